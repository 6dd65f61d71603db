#include "account/AccountSetupScreens.h"

#include <nlohmann/json.hpp>

#include "account/ContactInitVC.h"
#include "account/QRBApplySMSVerifyFailVC.h"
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
    // The first-login overlay is not put up at login yet: of the first
    // synchronisations it waits for, not all are sent at login while the
    // workbench and chat screens are missing, and it would stand until its
    // five-minute time-out. Login success then registers the device at once.
}
