/*
 * Passes cookie calls on to the shared engine, or calls back directly when runningEngine() gives
 * none.
 */
#include "platform/ui/web/WebCookieStore.h"

#include "platform/ui/web/WebEngineLoader.h"

namespace platform::web {

namespace {

// The flag is tested first: while it is off, a cookie call loads nothing. While it is on, the
// first cookie call may itself load the engine.
Engine* runningEngine() { return isEngineEnabled() ? sharedEngine() : nullptr; }

} // namespace

void WebCookieStore::cookiesForURL(const std::string& url, std::function<void(std::vector<Cookie>)> done)
{
    if (auto* engine = runningEngine())
        engine->cookies(url, std::move(done));
    else if (done)
        done({});
}

void WebCookieStore::setCookie(const Cookie& cookie, std::function<void()> done)
{
    if (auto* engine = runningEngine())
        engine->setCookie(cookie, std::move(done));
    else if (done)
        done();
}

void WebCookieStore::deleteCookiesForDomain(const std::string& domain, std::function<void()> done)
{
    if (auto* engine = runningEngine())
        engine->deleteCookies(domain, std::move(done));
    else if (done)
        done();
}

} // namespace platform::web
