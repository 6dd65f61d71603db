#pragma once
#include "platform/graphics/Color.h"

#include <memory>

namespace platform {
class ImageView;
class TableViewCell;
}

// Cells drawn as rounded cards (the project board's task cards): an image
// view at the back of the content view shows a stretched rounded ground in
// the normal colour, and in the pressed colour while the cell is
// highlighted. The cell's own background is expected to be clear. Main
// thread.

constexpr const char* kKVDCornerImageViewKey = "kvd_cornerImageView";

// The cell's corner image view, or nullptr.
std::shared_ptr<platform::ImageView> kvd_cornerImageView(const platform::TableViewCell& cell);
// White, pressed "e5e5e5".
void kvd_addCornerRadiusOf(platform::TableViewCell& cell, double radius);
// Made once per cell, framed to the content view and following its size; a
// later call (other colours or radius) changes nothing, so reused cells keep
// the one they have.
void kvd_addCornerRadiusOf(platform::TableViewCell& cell, double radius, platform::Color normalColor,
    platform::Color highlightColor);
