#include "account/AccountSetupScreens.h"

#include "AppLifecycleHooks.h"
#include "PushHooks.h"
#include "account/QRBLoginLoadingView.h"

void registerAccountSetupScreens()
{
    AppLifecycleHooks::shared().showLoginLoadingView = [](std::function<void()> whenGone) {
        // Two of the signals the overlay waits for come from the contact
        // directory; a program without it would keep the overlay up until
        // the time-out.
        if (!PushHooks::shared().synchronizeContact)
            return false;
        return QRBLoginLoadingView::show(std::move(whenGone));
    };
}
