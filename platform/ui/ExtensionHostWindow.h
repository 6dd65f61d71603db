#pragma once
#include "platform/ui/Window.h"

#include <functional>
#include <string>

namespace platform {

// A responder that answers openURL: (the application object does on the
// phone). Code that walks the responder chain sends it the URL.
class UrlOpeningResponder {
public:
    virtual ~UrlOpeningResponder() = default;
    virtual bool openURL(const std::string& url) = 0;
};

// The window an app extension is shown in. It ends the responder chain as
// the host's application object would, so openURL: reaches UrlOpener (which
// records it); `onOpenURL` hears of each URL first (the program prints it).
class ExtensionHostWindow : public Window, public UrlOpeningResponder {
public:
    using Window::Window;

    bool openURL(const std::string& url) override;
    std::function<void(const std::string& url)> onOpenURL;
};

} // namespace platform
