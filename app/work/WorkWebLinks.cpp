/*
 * Builds the addresses that are handed to the browser or the system, and gives nothing back when
 * an input fails its check. Both vote pages join one base and one identity query, read from the
 * current server and user at each call, so an address built earlier goes stale once either
 * changes. Tapped links are sorted by the kind the label gave them, and each kind has its own
 * check before its result is returned.
 */
#include "work/WorkWebLinks.h"

#include <cctype>

#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/ServerEnvironment.h"
#include "SDK/NetClient/StoredValues.h"
#include "SDK/customViews/MZEmojiLabel/MZEmojiLabelDelegate.h"
#include "platform/net/QueryEncoding.h"

namespace {

// The service's own pages, or nothing when the base is no web address.
std::optional<std::string> votingPageBase()
{
    std::string base = ServerEnvironment::instance().API_BASE_URL();
    if (!isPlainWebAddress(base))
        return std::nullopt;
    // Must stay after the check above: back() is undefined on an empty string.
    if (base.back() != '/')
        base += '/';
    return base + "web-static/voting/mobile/";
}

// Carries no leading "?" or "&": callers put it straight after the "?" and append their own
// parameters with "&".
std::string votingIdentity()
{
    const auto& user = QZUser::currentUser();
    return "id=" + platform::percentEncode(user.userId()) + "&at=" + platform::percentEncode(user.accessToken());
}

// Digits with the usual separators, an optional leading "+"; what is dialled
// is the "+" and the digits.
std::optional<std::string> dialledNumber(const std::string& link)
{
    // "+86 (10) 1234-5678" is kept as "+861012345678". A "+" counts only as the first character
    // that is not a space, so "(+86) 10" and "86+10" are refused.
    std::string kept;
    for (std::size_t i = 0; i < link.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(link[i]);
        if (std::isdigit(c))
            kept += char(c);
        else if (c == '+' && kept.empty() && link.find_first_not_of(' ') == i)
            kept += '+';
        else if (c != ' ' && c != '-' && c != '(' && c != ')')
            return std::nullopt;
    }
    // The "+" is left out of the count, so "+12" has two digits and is refused.
    const std::size_t digits = kept.size() - (kept.starts_with('+') ? 1 : 0);
    if (digits < 3 || digits > 20)
        return std::nullopt;
    return kept;
}

bool isMailLocalCharacter(unsigned char c)
{
    return std::isalnum(c) || std::string_view("!#$%&'*+-/=?^_`{|}~.").find(char(c)) != std::string_view::npos;
}

bool isMailDomain(const std::string& domain)
{
    // The domain needs a dot inside it: "a.b" passes, while "localhost", ".com" and "a..b" do not.
    if (domain.empty() || domain.find('.') == std::string::npos || domain.front() == '.' || domain.back() == '.'
        || domain.find("..") != std::string::npos)
        return false;
    for (unsigned char c : domain)
        if (!std::isalnum(c) && c != '-' && c != '.')
            return false;
    return true;
}

std::optional<std::string> mailAddress(const std::string& link)
{
    const auto at = link.find('@');
    // Exactly one "@" is accepted, and not in first place; an empty domain is caught by
    // isMailDomain.
    if (at == std::string::npos || at == 0 || link.find('@', at + 1) != std::string::npos)
        return std::nullopt;
    const std::string local = link.substr(0, at);
    const std::string domain = link.substr(at + 1);
    for (unsigned char c : local)
        if (!isMailLocalCharacter(c))
            return std::nullopt;
    if (!isMailDomain(domain))
        return std::nullopt;
    // Each side is encoded by itself so that the "@" between them stays literal. The local part
    // may hold "?", "&" or "%", which would otherwise be read as address syntax.
    return platform::percentEncode(local) + "@" + platform::percentEncode(domain);
}

} // namespace

std::optional<std::string> votingListPageUrl()
{
    const auto base = votingPageBase();
    if (!base)
        return std::nullopt;
    return *base + "votingList.html?" + votingIdentity() + "&type=1&enabled=0";
}

std::optional<std::string> votingDetailPageUrl(const std::string& voteId)
{
    const auto base = votingPageBase();
    if (!base || voteId.empty())
        return std::nullopt;
    return *base + "votingDetail.html?" + votingIdentity() + "&votingId=" + platform::percentEncode(voteId);
}

std::optional<WorkLinkOpening> workContentLinkOpening(const std::string& link, EmojiLabelLinkKind kind)
{
    switch (kind) {
    case EmojiLabelLinkKind::url:
        // The label finds addresses without a scheme too ("www.x.com").
        if (const std::string url = link.find("://") == std::string::npos ? "http://" + link : link;
            isPlainWebAddress(url))
            return WorkLinkOpening { true, url };
        return std::nullopt;
    case EmojiLabelLinkKind::phoneNumber:
        if (auto number = dialledNumber(link))
            return WorkLinkOpening { false, "tel://" + platform::percentEncode(*number) };
        return std::nullopt;
    case EmojiLabelLinkKind::email:
        if (auto address = mailAddress(link))
            return WorkLinkOpening { false, "mailto://" + *address };
        return std::nullopt;
    default:
        return std::nullopt;
    }
}
