/*
 * Carries the login cookie from a sign-in reply to the web engine's store: the installed hook
 * passes the reply to keep(), which picks the cookie out, tests it with isPlainValue() and stores
 * it for the API host.
 */
#include "shell/LoginCookie.h"

#include <optional>

#include "SDK/NetClient/AppShellHook.h"
#include "SDK/NetClient/ServerEnvironment.h"
#include "platform/net/UrlOrigin.h"
#include "platform/ui/web/WebCookieStore.h"

void LoginCookie::installSignInHook()
{
    AppShellHook::shared().signedInWithCookies = [](const std::string& url, const std::vector<std::string>& setCookies) {
        keep(url, setCookies);
    };
}

void LoginCookie::keep(const std::string& replyUrl, const std::vector<std::string>& setCookies, std::function<void()> done)
{
    const auto reply = platform::UrlOrigin::of(replyUrl);
    const auto api = platform::UrlOrigin::of(ServerEnvironment::instance().API_BASE_URL());
    std::optional<std::string> value;
    if (reply && api && *reply == *api)
        for (const auto& line : setCookies) {
            // "TQUID=value; Path=/; ...": the name and value alone count.
            const std::string pair = line.substr(0, line.find(';'));
            // Splits at the first '=', so the value may hold more of them: "TQUID=a=b" gives
            // "a=b". Among several matching lines the last wins.
            const auto equals = pair.find('=');
            if (equals != std::string::npos && pair.substr(0, equals) == kName)
                value = pair.substr(equals + 1);
        }
    // A value exists only if both origins were read, so api can be used below.
    if (!value || !isPlainValue(*value)) {
        if (done)
            done();
        return;
    }
    platform::web::Cookie cookie;
    cookie.name = kName;
    cookie.value = *value;
    cookie.domain = api->host;
    cookie.secure = api->scheme == "https";
    platform::web::WebCookieStore::setCookie(cookie, std::move(done));
}

bool LoginCookie::isPlainValue(const std::string& value)
{
    if (value.empty())
        return false;
    for (char c : value) {
        // Where char is signed, bytes from 0x80 up would be negative and fail the 0x20 test
        // without the cast.
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7f || c == '"' || c == ',' || c == ';' || c == '\\')
            return false;
    }
    return true;
}
