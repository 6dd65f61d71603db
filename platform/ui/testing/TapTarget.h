#pragma once
#include <memory>
#include <string_view>

namespace platform {
class View;
}

namespace platform::testing {

class ScreenDriver;

// What a user would touch for a text or identifier shown in several places:
// among the matches (shown texts first, then identifiers, then accessibility
// labels of views showing another text), one a tap reaches before one lying
// under something, then the one showing the largest share of itself (a
// button peeking in at a clipped edge loses to the whole one), then the
// topmost. None when nothing shown matches.
std::shared_ptr<View> findTapTarget(const ScreenDriver& driver, std::string_view textOrId);

} // namespace platform::testing
