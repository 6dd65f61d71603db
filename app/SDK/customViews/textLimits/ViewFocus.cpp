/*
 * Finds the focused text input by recursion: a call asks the subviews first and tests the view
 * itself last, and a null view gives null.
 */
#include "SDK/customViews/textLimits/ViewFocus.h"

#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"

std::shared_ptr<platform::View> getFocus(const std::shared_ptr<platform::View>& view)
{
    if (!view)
        return nullptr;
    for (const auto& subview : view->subviews())
        if (auto found = getFocus(subview))
            return found;
    const bool input = dynamic_cast<platform::TextField*>(view.get()) || dynamic_cast<platform::TextView*>(view.get());
    return input && view->isFirstResponder() ? view : nullptr;
}
