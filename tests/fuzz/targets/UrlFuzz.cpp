// The access token goes only to the service's own hosts. The app decides that
// on the URL text (QZClient::isTrustedUrl); the transport hands the text to
// curl, which connects where its own URL parser says. The two must agree: a
// URL is trusted exactly when curl would reach the API or file host's scheme,
// host and port, and never when the text holds a control character (the
// transport refuses those).
#include "FuzzTarget.h"

#include <nlohmann/json.hpp>

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "SDK/NetClient/QZClient.h"
#include "SDK/NetClient/ServerEnvironment.h"
#include "platform/foundation/Utf16.h"
#include "platform/net/HttpRequest.h"

namespace {

constexpr const char* kApiBase = "http://127.0.0.1:8080/api/";
constexpr const char* kFileBase = "https://files.quorbel.com/f/";

// scheme://host:port as curl reaches it; nothing when curl refuses the URL.
std::optional<std::string> curlOrigin(const char* url)
{
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> handle(curl_url(), curl_url_cleanup);
    // The flags libcurl itself parses a transfer's URL with.
    if (!handle || curl_url_set(handle.get(), CURLUPART_URL, url, CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME))
        return std::nullopt;
    auto part = [&](CURLUPart which, unsigned flags) -> std::optional<std::string> {
        char* text = nullptr;
        if (curl_url_get(handle.get(), which, &text, flags) != CURLUE_OK)
            return std::nullopt;
        std::string value(text);
        curl_free(text);
        return value;
    };
    const auto scheme = part(CURLUPART_SCHEME, 0);
    const auto host = part(CURLUPART_HOST, 0);
    const auto port = part(CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if (!scheme || !host || !port)
        return std::nullopt;
    return platform::asciiLowercased(*scheme + "://" + *host + ":" + *port);
}

bool hasControlCharacter(std::string_view url)
{
    return std::any_of(url.begin(), url.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

void checkUrl(const std::string& url)
{
    static const std::string api = *curlOrigin(kApiBase);
    static const std::string files = *curlOrigin(kFileBase);
    // What curl sees: the text up to its first NUL.
    const auto origin = curlOrigin(url.c_str());
    const bool curlTrusted = origin && (*origin == api || *origin == files) && !hasControlCharacter(url);
    const bool appTrusted = QZClient::instance().isTrustedUrl(url);
    fuzzCheck(!appTrusted || curlTrusted, "the token goes only where curl reaches the service's hosts");
    // Only a URL that names its scheme is taken as it is; the app puts others
    // under the API base.
    const std::string lowered = platform::asciiLowercased(url);
    if (lowered.starts_with("http://") || lowered.starts_with("https://"))
        fuzzCheck(appTrusted || !curlTrusted, "a URL of the service's hosts gets the token");
}

// A redirect's Location on a reply of the API: the service's own request
// follows it only where curl, resolving it as it follows, stays on the API's
// scheme, host and port.
void checkRedirect(const std::string& location)
{
    static const std::string api = *curlOrigin(kApiBase);
    platform::HttpRequest request;
    request.url = std::string(kApiBase) + "profile/login?lang=utf8";
    request.method = platform::HttpMethod::post;
    request.redirects = platform::HttpRedirects::sameOrigin;
    if (request.redirectRefusal(request.url, location) || location.empty())
        return;
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> handle(curl_url(), curl_url_cleanup);
    fuzzCheck(handle && curl_url_set(handle.get(), CURLUPART_URL, request.url.c_str(), 0) == CURLUE_OK,
              "the request's URL reads");
    fuzzCheck(curl_url_set(handle.get(), CURLUPART_URL, location.c_str(), CURLU_URLENCODE | CURLU_ALLOW_SPACE) == CURLUE_OK,
              "a followed Location resolves");
    char* resolved = nullptr;
    fuzzCheck(curl_url_get(handle.get(), CURLUPART_URL, &resolved, 0) == CURLUE_OK && resolved, "a followed Location reads");
    const auto origin = curlOrigin(resolved);
    curl_free(resolved);
    fuzzCheck(origin == api, "a followed redirect stays on the API's origin");
}

void fuzzUrl(std::string_view data)
{
    static const bool configured = ServerEnvironment::instance().initFromLoginSetting(Json {
        { "api", { { "baseUri", kApiBase } } },
        { "file", { { "baseUri", kFileBase } } },
        { "mqtt", { { "host", "127.0.0.1" } } },
    });
    fuzzCheck(configured, "the fuzzed service's addresses are set");
    const std::string url(data);
    checkUrl(url);
    checkRedirect(url);
    // A resource id from a message becomes a URL under the file base.
    checkUrl(ServerEnvironment::instance().urlForResourceId(url));
}

[[maybe_unused]] const bool registeredUrl = registerFuzzTarget("url", fuzzUrl);

} // namespace
