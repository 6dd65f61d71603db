/*
 * Builds the shared controls of the account forms and wraps API calls with the global loading
 * indicator. The factories return controls that belong to no view yet, so the caller adds them and
 * wires their actions. A button starts in the enabled colours, and setAccountButtonEnabled() later
 * switches its state and colours together.
 */
#include "account/AccountLook.h"

#include "SDK/NetClient/FormatFunctions.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/customViews/textLimits/QRBTextFieldWithSeparator.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

platform::Color accountColor(const char* hex)
{
    // Text that does not parse as a colour gives black rather than an error, so a mistyped
    // constant shows up as black on screen.
    return colorFromHexString(hex).value_or(platform::Color::black());
}

std::shared_ptr<QRBTextFieldWithSeparator> accountField(platform::Rect frame, const std::string& placeholder,
                                                        const std::string& identifier)
{
    auto field = std::make_shared<QRBTextFieldWithSeparator>(frame);
    field->setPlaceholder(placeholder);
    field->setFont(platform::Font::systemFont(16));
    field->setAccessibilityIdentifier(identifier);
    field->setClearButtonMode(platform::TextFieldViewMode::WhileEditing);
    return field;
}

std::shared_ptr<platform::Button> accountButton(platform::Rect frame, const std::string& title,
                                                const std::string& identifier)
{
    auto button = std::make_shared<platform::Button>(frame);
    button->setTitle(title);
    button->setTitleColor(platform::Color::whiteColor());
    button->setBackgroundColor(accountColor(kAccountBlue));
    button->setCornerRadius(4);
    button->setAccessibilityIdentifier(identifier);
    return button;
}

std::shared_ptr<platform::Label> accountFeedbackLabel(platform::Rect frame, const std::string& identifier)
{
    auto label = std::make_shared<platform::Label>(frame);
    label->setFont(platform::Font::systemFont(13));
    label->setTextColor(accountColor(kAccountNoticeGrey));
    label->setNumberOfLines(3);
    label->setAccessibilityIdentifier(identifier);
    return label;
}

void setAccountButtonEnabled(platform::Button& button, bool enabled)
{
    button.setEnabled(enabled);
    const auto title = enabled ? platform::Color::whiteColor() : accountColor(kAccountDisabledTitle);
    button.setTitleColor(title);
    // The title colour is set for the Disabled state as well, so the grey title does not depend on
    // what the button falls back to when disabled.
    button.setTitleColor(title, platform::ControlState::Disabled);
    button.setBackgroundColor(enabled ? accountColor(kAccountBlue) : accountColor(kAccountDisabledBackground));
}

void accountRequest(const std::string& path, ApiRequestMethod method, const Json& params, ApiCompletion completion)
{
    showGlobalLoading();
    apiRequest(path, method, params,
        [completion = std::move(completion)](const Json& data, const std::optional<std::string>& message,
                                             const std::optional<std::string>& status) {
            // Balances the show above on success and failure alike, before looking at the
            // completion, which may be empty.
            hideGlobalLoading();
            if (completion)
                completion(data, message, status);
        });
}
