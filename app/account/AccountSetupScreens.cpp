#include "account/AccountSetupScreens.h"

#include <nlohmann/json.hpp>

#include "AppLifecycleHooks.h"
#include "PushHooks.h"
#include "account/ContactInitVC.h"
#include "account/QRBApplySMSVerifyFailVC.h"
#include "account/QRBLoginLoadingView.h"
#include "baseViewController/ScreenFactoryRegistry.h"

void registerAccountSetupScreens()
{
    // The set-password screen goes on to the first profile with its reply;
    // the recovery shows a failed SMS check with its message.
    ScreenFactoryRegistry::registerFactory<Json>(ContactInitVC::kNibName,
        [](const Json& response) -> std::shared_ptr<platform::ViewController> {
            auto screen = std::make_shared<ContactInitVC>();
            screen->setResponse(response);
            return screen;
        });
    ScreenFactoryRegistry::registerFactory<std::string>(QRBApplySMSVerifyFailVC::kNibName,
        [](const std::string& message) -> std::shared_ptr<platform::ViewController> {
            return QRBApplySMSVerifyFailVC::initWithErrMessage(message);
        });
    // A first login waits under the overlay for the directory, the chat list
    // and the notification centre; the device registration follows it.
    AppLifecycleHooks::shared().showLoginLoadingView = [](std::function<void()> whenGone) {
        // Two of the signals the overlay waits for come from the contact
        // directory; a program without it would keep the overlay up until
        // the time-out.
        if (!PushHooks::shared().synchronizeContact)
            return false;
        return QRBLoginLoadingView::show(std::move(whenGone));
    };
}
