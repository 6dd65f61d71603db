/*
 * Passes a URL to onOpenURL, if set, then to the shared UrlOpener, whose answer it returns.
 */
#include "platform/ui/ExtensionHostWindow.h"

#include "platform/foundation/UrlOpener.h"

namespace platform {

bool ExtensionHostWindow::openURL(const std::string& url)
{
    if (onOpenURL)
        onOpenURL(url);
    return UrlOpener::shared().openURL(url);
}

} // namespace platform
