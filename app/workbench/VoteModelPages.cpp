/*
 * Builds the addresses of vote pages and sorts the ones a vote screen meets: which screen an
 * address opens, whether the current screen drops it, and which vote a success address hands back.
 * Pages are recognised by substring over the whole address, so a match inside the query counts as
 * well. No state is kept between calls; shareOf and addedVoteOf take their parameters through
 * queryValue.
 */
#include "workbench/VoteModelPages.h"

#include "platform/net/QueryEncoding.h"

namespace VoteModelPages {

namespace {

bool holds(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

// Swaps the first occurrence alone and hands the text back unchanged when there is none, so a
// mobile address passes through as it is.
std::string replacedOnce(std::string text, const std::string& from, const std::string& to)
{
    if (const auto at = text.find(from); at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

constexpr const char* kDetailPage = "mobile/votingDetail.html";
constexpr const char* kDesktopDetailPage = "pc/vote.html";
constexpr const char* kResultPage = "mobile/votingResult.html";
constexpr const char* kDesktopResultPage = "pc/result.html";

} // namespace

std::string listAddress(const std::string& apiBase, const std::string& userId, const std::string& token,
    const std::string& typeText)
{
    return apiBase + "web-static/voting/mobile/votingList.html?id=" + platform::percentEncode(userId)
        + "&at=" + platform::percentEncode(token) + "&type=" + platform::percentEncode(typeText) + "&enabled=1";
}

std::string chatDetailAddress(const std::string& apiBase, const std::string& voteId)
{
    return apiBase + "web-static/voting/" + kDetailPage + "?votingId=" + platform::percentEncode(voteId);
}

// Tests the cases in order, and the first to match returns. A role already held turns its own case
// off, so a create screen loads "addVoting.html" itself instead of opening another create screen.
Step stepFor(const std::string& url, const Roles& roles)
{
    Step step;
    if (holds(url, "addVoting.html") && !roles.createPage) {
        step.opening = Opening::Create;
        step.url = url;
        step.cancel = true;
        return step;
    }
    const bool detail = holds(url, kDetailPage) || holds(url, kDesktopDetailPage);
    if (detail && !roles.detailedPage) {
        step.opening = Opening::Detail;
        step.url = replacedOnce(url, kDesktopDetailPage, kDetailPage);
        // A vote opened from a post, report or message starts on its detail
        // page: that screen shows it too.
        step.cancel = !(roles.isReport || roles.isPost || roles.isMessage);
        return step;
    }
    if (!detail && (holds(url, kResultPage) || holds(url, kDesktopResultPage))) {
        const std::string result = replacedOnce(url, kDesktopResultPage, kResultPage);
        // With "closePage=2", or on a screen that already has the closePage role, no result screen
        // opens and the address falls through to the checks below.
        if (!holds(result, "closePage=2") && !roles.closePage) {
            step.opening = holds(result, "closePage=1") ? Opening::ResultReplacing : Opening::Result;
            step.url = result;
            step.cancel = true;
            return step;
        }
    }
    // Reached only when no case above returned, so a step that opens a create, detail or result
    // screen leaves this false.
    step.marksResultDetail = roles.detailedPage;
    if (holds(url, "resultDetail.html") && !roles.resultDetail) {
        step.opening = Opening::ResultDetail;
        step.url = url;
        step.cancel = true;
    }
    return step;
}

std::optional<std::string> queryValue(const std::string& url, const std::string& name)
{
    const auto question = url.find('?');
    if (question == std::string::npos)
        return std::nullopt;
    auto end = url.find_first_of("?#", question + 1);
    if (end == std::string::npos)
        end = url.size();
    std::size_t at = question + 1;
    // After the last part, at becomes end + 1 and the loop stops; "a=1&b=2" takes two rounds.
    while (at <= end) {
        auto next = url.find('&', at);
        if (next == std::string::npos || next > end)
            next = end;
        const std::string part = url.substr(at, next - at);
        const auto equals = part.find('=');
        // The split comes before decoding and at the first "=", so "a=x=y" gives "x=y" and an
        // encoded "&" or "=" stays inside its value. The first parameter of that name wins.
        if (equals != std::string::npos && platform::percentDecode(part.substr(0, equals)) == name)
            return platform::percentDecode(part.substr(equals + 1));
        at = next + 1;
    }
    return std::nullopt;
}

std::optional<Share> shareOf(const std::string& url)
{
    // Only the marker is looked for in the decoded text; the parameters are read from the raw
    // address, where an encoded "&" in a title cannot cut it short.
    if (!holds(platform::percentDecode(url), "sharevotingsuccess"))
        return std::nullopt;
    const auto id = queryValue(url, "a");
    const auto target = queryValue(url, "b");
    const auto title = queryValue(url, "c");
    if (!id || !target || !title || id->empty() || title->empty())
        return std::nullopt;
    ShareTarget chosen;
    if (*target == "0")
        chosen = ShareTarget::Contact;
    else if (*target == "1")
        chosen = ShareTarget::Post;
    else if (*target == "2")
        chosen = ShareTarget::Announcement;
    else if (*target == "4")
        chosen = ShareTarget::Report;
    else
        return std::nullopt;
    return Share { VoteModel(*id, *title), chosen };
}

std::optional<VoteModel> addedVoteOf(const std::string& url)
{
    if (!holds(platform::percentDecode(url), "addvotingsuccess"))
        return std::nullopt;
    const auto id = queryValue(url, "a");
    const auto title = queryValue(url, "b");
    if (!id || !title || id->empty() || title->empty())
        return std::nullopt;
    return VoteModel(*id, *title);
}

bool isSaveAddress(const std::string& url)
{
    return holds(platform::percentDecode(url), "save=1");
}

} // namespace VoteModelPages
