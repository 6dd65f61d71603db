/*
 * Works on form fields and a button held by shared pointers, skipping null ones, so a screen may
 * pass controls it has not got. The edit check keeps no state and judges only what it is passed.
 */
#include "account/AccountFormInput.h"

#include "platform/ui/Button.h"

namespace accountform {

void resignFields(std::initializer_list<std::shared_ptr<platform::TextField>> fields)
{
    for (const auto& field : fields)
        if (field)
            field->resignFirstResponder();
}

void setInputsEnabled(std::initializer_list<std::shared_ptr<platform::TextField>> fields,
                      const std::shared_ptr<platform::Button>& button, bool enabled)
{
    for (const auto& field : fields)
        if (field)
            field->setEnabled(enabled);
    if (button)
        button->setEnabled(enabled);
}

void submitOrResign(platform::TextField& field, const std::shared_ptr<platform::Button>& button,
                    const std::function<void()>& submit)
{
    if (button && button->isEnabled()) {
        submit();
        return;
    }
    field.resignFirstResponder();
}

std::optional<bool> buttonAfterPairedEdit(platform::TextRange range, const std::string& replacement,
                                          std::size_t otherLength, std::size_t firstLength, std::size_t secondLength)
{
    // A non-empty replacement counts as typing even when it overwrites a selection.
    if (!replacement.empty())
        return otherLength > 0;
    // With lengths 2 and 6 a deletion gives true; with 1 and 6 it gives false.
    if (range.length > 0)
        return firstLength >= 2 && secondLength >= 2;
    return std::nullopt;
}

} // namespace accountform
