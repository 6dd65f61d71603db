#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Scheme, host and port of a web URL, read by the parser the transport itself
// uses, so that a judgement made on them holds for where a request really
// goes.
struct UrlOrigin {
    // Nothing for a URL that is not http or https, that holds a control
    // character (a NUL included) or that the parser refuses.
    static std::optional<UrlOrigin> of(std::string_view url);

    bool operator==(const UrlOrigin&) const = default;

    std::string scheme;  // "http" or "https"
    std::string host;    // lower case; an IPv6 address keeps its brackets
    int port = 0;        // the scheme's default when the URL names none
};

// The absolute URL that `reference` (a redirect's Location) names when met on
// a reply from `base`, resolved by the transport's own parser as it resolves
// it to follow; nothing when it cannot be read.
std::optional<std::string> resolvedUrl(std::string_view base, std::string_view reference);

// Any byte below 0x20, or DEL.
bool hasControlCharacter(std::string_view text);

} // namespace platform
