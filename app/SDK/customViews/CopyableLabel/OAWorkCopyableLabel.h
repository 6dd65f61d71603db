#pragma once
#include "SDK/customViews/CopyableLabel/WQCopyableLabel.h"

// A copyable label whose custom links draw in a colour of the owner's choice
// (recipients in the share detail).
class OAWorkCopyableLabel : public WQCopyableLabel {
public:
    using WQCopyableLabel::WQCopyableLabel;

    platform::Color customColor() const { return customColor_; }
    void setCustomColor(platform::Color color) { customColor_ = color; }

    // Links the characters of a range (UTF-16) of the shown text, drawn only
    // in customColor; an empty range adds nothing.
    void AddRangeLink(platform::Utf16Range range);

private:
    platform::Color customColor_ = platform::Color::black();
};
