/*
 * Attaches a length limit and its warning to an input. The overloads for fields and text views
 * meet in registerWithWarning(), which hands the input to the shared length delegator, and the
 * short forms supply the default warning.
 */
#include "SDK/customViews/textLimits/QRBMaximumLength.h"

#include "SDK/customViews/AlertBox.h"
#include "SDK/customViews/textLimits/QRBTextLengthDelegator.h"

namespace {

// The format's "%d" (the product's only placeholder here) becomes the number.
std::string maxLengthWarningText(const std::string& format, std::int64_t maxLength)
{
    std::string text = format;
    // Only the first "%d" is filled, so "最多输入%d个字" with 20 becomes "最多输入20个字"; a format without
    // one is shown unchanged.
    if (auto at = text.find("%d"); at != std::string::npos)
        text.replace(at, 2, std::to_string(maxLength));
    return text;
}

void registerWithWarning(const std::shared_ptr<platform::View>& view, std::int64_t maxLength,
                         const std::string& warningMessage)
{
    // The text is built now and owned by the block, which therefore does not depend on the
    // caller's string. No change block is given.
    QRBTextLengthDelegator::regiterTextViewOrField(view, maxLength, nullptr,
        [text = maxLengthWarningText(warningMessage, maxLength)] { AlertBox::showMessage(text, 1); });
}

} // namespace

void qrb_setMaxLength(const std::shared_ptr<platform::TextField>& field, std::int64_t maxLength)
{
    qrb_setMaxLength(field, maxLength, kDefaultMaxLengthWarning);
}

void qrb_setMaxLength(const std::shared_ptr<platform::TextField>& field, std::int64_t maxLength,
                      const std::string& warningMessage)
{
    registerWithWarning(field, maxLength, warningMessage);
}

void qrb_setMaxLength(const std::shared_ptr<platform::TextView>& view, std::int64_t maxLength)
{
    qrb_setMaxLength(view, maxLength, kDefaultMaxLengthWarning);
}

void qrb_setMaxLength(const std::shared_ptr<platform::TextView>& view, std::int64_t maxLength,
                      const std::string& warningMessage)
{
    registerWithWarning(view, maxLength, warningMessage);
}
