/*
 * Turns a UTF-16 range of the shown text into a link in the label's own colour.
 */
#include "SDK/customViews/CopyableLabel/OAWorkCopyableLabel.h"

#include "platform/foundation/Utf16.h"

void OAWorkCopyableLabel::AddRangeLink(platform::Utf16Range range)
{
    if (range.length == 0 || !attributedText())
        return;
    const std::string& shown = attributedText()->text();
    // The range may reach past the text; clamping can leave it empty, hence the second length
    // check.
    range = platform::clampUtf16Range(shown, range);
    if (range.length == 0)
        return;
    platform::LinkStyle style;
    style.color = customColor_;
    addLink({ platform::TextCheckingResult::Type::Correction, range, "custom->" + platform::utf16Substr(shown, range) },
        style);
}
