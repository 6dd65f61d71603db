#pragma once
#include <memory>

namespace platform {
class View;
}

// The text field or text view under the view that holds the keyboard,
// searched depth first through the subviews in order before the view itself;
// none when nothing there is editing. Compose screens remember it before they
// open a picker.
std::shared_ptr<platform::View> getFocus(const std::shared_ptr<platform::View>& view);
