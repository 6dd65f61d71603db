/*
 * Builds the addresses for the mail and votes pages as plain strings. mailAddress and
 * mailUnreadAddress first put the entry through isAcceptableMailEntry and return "" when it fails,
 * so a caller has to check for an empty result. mailAddress sends the account twice, once whole
 * and once as maskedAccount leaves it.
 */
#include "workbench/AppAddresses.h"

#include <algorithm>

#include "platform/foundation/Utf16.h"
#include "platform/net/QueryEncoding.h"
#include "platform/net/UrlOrigin.h"

namespace AppAddresses {

namespace {

constexpr std::size_t kMaskFrom = 3;
constexpr std::size_t kMaskLength = 4;

bool startsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

} // namespace

std::string maskedAccount(const std::string& account)
{
    // Counted in UTF-16 units, not bytes. "abcdefghijk" becomes "abc****hijk", "abcde" becomes
    // "abc**", and three units or fewer stay as they are.
    const std::size_t length = platform::utf16Length(account);
    if (length <= kMaskFrom)
        return account;
    const std::size_t masked = std::min(kMaskLength, length - kMaskFrom);
    std::string out = platform::utf16Substr(account, 0, kMaskFrom);
    out.append(masked, '*');
    if (kMaskFrom + masked < length)
        out += platform::utf16Substr(account, kMaskFrom + masked);
    return out;
}

bool isAcceptableMailEntry(const std::string& entry)
{
    // The prefix alone is 8 characters long and is refused.
    if (startsWith(entry, "https://"))
        return entry.size() > 8;
    // The ":" or "/" at the end closes the host name, so a longer name that begins with localhost
    // does not match.
    for (const char* local : { "http://127.0.0.1:", "http://127.0.0.1/", "http://localhost:", "http://localhost/" })
        if (startsWith(entry, local))
            return true;
    return false;
}

std::string mailAddress(const std::string& entry, const std::string& token, const std::string& account,
    std::int64_t nowSeconds)
{
    if (!isAcceptableMailEntry(entry))
        return {};
    return entry + "?token=" + platform::percentEncode(token) + "&tel=" + platform::percentEncode(account)
        + "&time=" + std::to_string(nowSeconds) + "000" + "&user=" + platform::percentEncode(maskedAccount(account));
}

std::string mailUnreadAddress(const std::string& entry,
    const std::vector<std::pair<std::string, std::string>>& parameters)
{
    if (!isAcceptableMailEntry(entry))
        return {};
    const auto base = platform::resolvedUrl(entry, "/mail/api/mailunread.do");
    // Checked again after resolving, as this result and not the entry gets the values.
    if (!base || !isAcceptableMailEntry(*base))
        return {};
    std::string address = *base + "?lang=utf8";
    // Keys go in as they are, so they must need no encoding.
    for (const auto& [key, value] : parameters)
        address += "&" + key + "=" + platform::percentEncode(value);
    return address;
}

std::string votesAddress(const std::string& apiBase, const std::string& userId, const std::string& token)
{
    return apiBase + "web-static/voting/mobile/votingList.html?id=" + platform::percentEncode(userId)
        + "&at=" + platform::percentEncode(token) + "&type=-1&enabled=1";
}

} // namespace AppAddresses
