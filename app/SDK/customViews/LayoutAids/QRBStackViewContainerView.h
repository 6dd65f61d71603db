#pragma once
#include "platform/ui/View.h"

// The plain view that holds an auto-laid-out table header, so that the table
// sees one view with a frame while what it holds sizes itself by its
// constraints.
class QRBStackViewContainerView : public platform::View {
public:
    explicit QRBStackViewContainerView(platform::Rect frame = {}) : platform::View(frame) { }
};
