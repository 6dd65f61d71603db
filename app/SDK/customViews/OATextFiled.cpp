/*
 * Answers the text field's edit-action and caret queries from two flags, and falls back to the
 * base class otherwise.
 */
#include "SDK/customViews/OATextFiled.h"

bool OATextFiled::canPerformAction(platform::EditAction action) const
{
    switch (action) {
    case platform::EditAction::Paste:
    case platform::EditAction::Select:
    case platform::EditAction::SelectAll:
        return !disablePaste_;
    default:
        return TextField::canPerformAction(action);
    }
}

platform::Rect OATextFiled::caretRectForPosition(std::size_t position) const
{
    // An empty rectangle gives the caret no area.
    return hideCaret_ ? platform::Rect() : TextField::caretRectForPosition(position);
}
