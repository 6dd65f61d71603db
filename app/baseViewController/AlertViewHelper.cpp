/*
 * Builds a one-button alert and presents it over the topmost screen; when there is no such screen,
 * the text is not shown and only a warning is logged.
 */
#include "baseViewController/AlertViewHelper.h"

#include "SDK/NetClient/screen/ScreenFunctions.h"

#include "platform/foundation/Log.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Window.h"

void showAlertWithTitle(const std::string& title, const std::string& message, const std::string& button)
{
    auto top = topMostViewController();
    if (!top) {
        platform::Log::warning("ui", "An alert has no screen to show on");
        return;
    }
    auto alert = platform::AlertController::create(title, message, platform::AlertControllerStyle::Alert);
    // The action has no handler, so callers are not told of the tap.
    alert->addAction(platform::AlertAction::create(button, platform::AlertActionStyle::Cancel));
    top->presentViewController(alert, true);
}
