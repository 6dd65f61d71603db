#pragma once
#include <memory>

namespace platform {
class ViewController;
}

// Screens that an approval detail returns to after an action: the approval
// lists and the notification centre mark themselves when they load, so the
// detail finds them on the stack without knowing their classes. Main thread.
void markAsApprovalReturnTarget(const std::shared_ptr<platform::ViewController>& screen);
bool isApprovalReturnTarget(const platform::ViewController& screen);
