#pragma once
#include <memory>

namespace platform {
class ViewController;
}

// Embeds a child screen whose view fills the parent's view, pinned to its
// four edges so it follows the parent's size. Main thread.
void qzdpAddSubViewController(platform::ViewController& parent, const std::shared_ptr<platform::ViewController>& child);
