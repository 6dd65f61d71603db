/*
 * Splits a web URL into scheme, host and port, and resolves a reference against a base, both
 * through curl's URL API. Each entry point first turns away empty text and control characters,
 * then parses into a CURLU handle that a unique_ptr frees, then copies the pieces out through
 * part(). A failure at any step gives nullopt, never a half-filled result.
 */
#include "platform/net/UrlOrigin.h"

#include "platform/foundation/Utf16.h"
#include "platform/net/CurlLibrary.h"


#include <charconv>
#include <memory>

namespace platform {

namespace {

struct UrlHandleFree {
    void operator()(CURLU* handle) const { curlLibrary().url_cleanup(handle); }
};

struct CurlTextFree {
    void operator()(char* text) const { curlLibrary().free(text); }
};

std::optional<std::string> part(CURLU* handle, CURLUPart which, unsigned flags = 0)
{
    char* raw = nullptr;
    if (curlLibrary().url_get(handle, which, &raw, flags) != CURLUE_OK || !raw)
        return std::nullopt;
    // curl allocated this text, so curl's own free has to release it, even if the copy below
    // throws.
    std::unique_ptr<char, CurlTextFree> text(raw);
    return std::string(text.get());
}

} // namespace

bool hasControlCharacter(std::string_view text)
{
    for (const char c : text) {
        // Where char is signed, bytes from 0x80 up are negative and would count as below 0x20; the
        // cast lets UTF-8 text pass.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f)
            return true;
    }
    return false;
}

std::optional<std::string> resolvedUrl(std::string_view base, std::string_view reference)
{
    if (base.empty() || reference.empty() || hasControlCharacter(base) || hasControlCharacter(reference))
        return std::nullopt;
    std::unique_ptr<CURLU, UrlHandleFree> handle(curlLibrary().url());
    // The base goes in first: setting a relative reference on a handle that already holds a URL
    // resolves it, so ../d on a base path of /b/c gives /d.
    if (!handle || curlLibrary().url_set(handle.get(), CURLUPART_URL, std::string(base).c_str(), 0) != CURLUE_OK)
        return std::nullopt;
    // The flags curl follows a Location with.
    if (curlLibrary().url_set(handle.get(), CURLUPART_URL, std::string(reference).c_str(), CURLU_URLENCODE | CURLU_ALLOW_SPACE)
        != CURLUE_OK)
        return std::nullopt;
    return part(handle.get(), CURLUPART_URL);
}

std::optional<UrlOrigin> UrlOrigin::of(std::string_view url)
{
    // curl reads a C string: whatever follows a NUL would never be seen.
    if (url.empty() || hasControlCharacter(url))
        return std::nullopt;
    std::unique_ptr<CURLU, UrlHandleFree> handle(curlLibrary().url());
    if (!handle)
        return std::nullopt;
    // The transport sets its URL with the same parser; unlike it, no scheme
    // is guessed here, so a URL without one is no origin at all.
    if (curlLibrary().url_set(handle.get(), CURLUPART_URL, std::string(url).c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return std::nullopt;
    auto scheme = part(handle.get(), CURLUPART_SCHEME);
    auto host = part(handle.get(), CURLUPART_HOST);
    // With this flag an https URL that names no port yields 443 instead of a missing part.
    auto port = part(handle.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if (!scheme || !host || !port || host->empty())
        return std::nullopt;
    UrlOrigin origin;
    origin.scheme = asciiLowercased(*scheme);
    if (origin.scheme != "http" && origin.scheme != "https")
        return std::nullopt;
    origin.host = asciiLowercased(*host);
    // The whole text must be a number from 1 to 65535.
    const auto [end, error] = std::from_chars(port->data(), port->data() + port->size(), origin.port);
    if (error != std::errc() || end != port->data() + port->size() || origin.port <= 0 || origin.port > 65535)
        return std::nullopt;
    return origin;
}

} // namespace platform
