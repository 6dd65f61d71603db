/*
 * Collects small app-wide helpers: comparing dotted version numbers, adding and encoding query
 * parameters, reading the stored token and opening an update address from an alert. The version
 * comparison splits both strings into parts and compares them as numbers from the left. The alert
 * handler opens the address it holds only after checking its scheme and characters.
 */
#include "SDK/customViews/Teplix.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "platform/foundation/Log.h"
#include "platform/foundation/Screen.h"
#include "platform/foundation/UrlOpener.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/QueryEncoding.h"

namespace teplix {

// Empty parts are kept: "1.2." gives "1", "2" and "", and an empty string gives one empty part, so
// the result has at least one element.
std::vector<std::string> versionParts(const std::string& version)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const auto dot = version.find('.', start);
        parts.push_back(version.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos)
            return parts;
        start = dot + 1;
    }
}

// A part's integer value the way the product reads it: leading spaces, an
// optional sign, the digits that follow (none gives 0), held to the range of
// an int; then taken as unsigned, so "-1" counts as a very high part.
std::uint32_t partValue(const std::string& part)
{
    std::size_t i = 0;
    while (i < part.size() && (part[i] == ' ' || part[i] == '\t' || part[i] == '\n'))
        ++i;
    bool negative = false;
    if (i < part.size() && (part[i] == '+' || part[i] == '-'))
        negative = part[i++] == '-';
    long long value = 0;
    for (; i < part.size() && part[i] >= '0' && part[i] <= '9'; ++i) {
        value = value * 10 + (part[i] - '0');
        // Holding the value at one past INT_MAX keeps long digit runs from overflowing, yet still
        // lets a negated value reach INT_MIN. The positive case is brought down to INT_MAX below.
        if (value > 1LL + INT_MAX)
            value = 1LL + INT_MAX;
    }
    if (negative)
        value = -value;
    value = std::max<long long>(INT_MIN, std::min<long long>(INT_MAX, value));
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(value));
}

bool hasControlCharacter(const std::string& text)
{
    // The bytes are read as unsigned because, where char is signed, the bytes of non-ASCII UTF-8
    // text would be negative and count as control characters.
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f)
            return true;
    return false;
}

} // namespace teplix

Teplix& Teplix::sharedInstance()
{
    static Teplix instance;
    return instance;
}

bool Teplix::isIPhone5() { return platform::Screen::main().height() == 568; }

double Teplix::screenHeight() { return platform::Screen::main().height(); }

std::string Teplix::urlString(const std::string& url, const std::string& param)
{
    // The parameter is appended as given, so its value has to be encoded beforehand. "a?x=1" with
    // "y=2" becomes "a?x=1&y=2".
    if (url.find('?') == std::string::npos)
        return url + "?" + param;
    if (!url.empty() && url.back() == '&')
        return url + param;
    return url + "&" + param;
}

std::string Teplix::urlEncodeWithString(const std::string& text) { return platform::percentEncode(text); }

std::optional<std::string> Teplix::token() { return platform::UserDefaults::standard().stringForKey(kTokenKey); }

int Teplix::compareVersionString(const std::string& a, const std::string& b) const
{
    auto left = teplix::versionParts(a);
    auto right = teplix::versionParts(b);
    const std::size_t count = std::max(left.size(), right.size());
    // Padding the shorter list with "0" makes "1.2" equal to "1.2.0". Parts compare as numbers, so
    // "1.10" against "1.9" gives 1.
    left.resize(count, "0");
    right.resize(count, "0");
    for (std::size_t i = 0; i < count; ++i) {
        const auto x = teplix::partValue(left[i]), y = teplix::partValue(right[i]);
        if (x != y)
            return x > y ? 1 : -1;
    }
    return 0;
}

void Teplix::alertView(const platform::AlertController*, int buttonIndex)
{
    if (buttonIndex != kUpdateButtonIndex || updateURLString_.empty())
        return;
    // The address comes from the server: only a web address may leave the
    // app, never a scheme that would start another app or a call.
    const auto scheme = platform::UrlOpener::schemeOf(updateURLString_);
    const bool web = scheme && (*scheme == "http" || *scheme == "https");
    // An address without a scheme is refused too, and the log message leaves the address out.
    if (!web || teplix::hasControlCharacter(updateURLString_)) {
        platform::Log::warning("Teplix", "update address refused: not a plain http(s) address");
        return;
    }
    platform::UrlOpener::shared().openURL(updateURLString_);
}
