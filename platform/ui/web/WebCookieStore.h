#pragma once
#include "platform/ui/web/WebEngine.h"

#include <functional>
#include <string>
#include <vector>

namespace platform::web {

// The web pages' cookies, kept by the engine in the sandbox's Library. The
// answers come later on the main loop; with no engine running they come at
// once, empty.
class WebCookieStore {
public:
    // The cookies a request to the address would send.
    static void cookiesForURL(const std::string& url, std::function<void(std::vector<Cookie>)> done);
    static void setCookie(const Cookie& cookie, std::function<void()> done = nullptr);
    // Every cookie of the domain and of its subdomains.
    static void deleteCookiesForDomain(const std::string& domain, std::function<void()> done = nullptr);
};

} // namespace platform::web
