/*
 * Checks the rules for vote page addresses as plain functions, without showing a screen or loading
 * a page. Tables of addresses go through the functions that choose the next screen, read a share
 * or a created vote from a success address, build list and chat addresses and make a screen's
 * first request. The role of the screen a link is followed in is an input too, so one address can
 * give different steps.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "workbench/QZWebVoteViewController.h"
#include "workbench/VoteModelPages.h"

namespace {

using VoteModelPages::Opening;
using VoteModelPages::Roles;

const std::string kBase = "https://oa.example.com/api/web-static/voting/";

Roles rolesOf(const std::string& which)
{
    // At most one flag is set, and an unknown name gives the default roles. The list is marked by
    // isAppCenter and a result screen by closePage, as the flags have other names than the
    // screens.
    Roles roles;
    if (which == "list")
        roles.isAppCenter = true;
    else if (which == "detail")
        roles.detailedPage = true;
    else if (which == "result")
        roles.closePage = true;
    else if (which == "resultDetail")
        roles.resultDetail = true;
    else if (which == "create")
        roles.createPage = true;
    else if (which == "post")
        roles.isPost = true;
    else if (which == "message")
        roles.isMessage = true;
    return roles;
}

} // namespace

// Which screen each vote page opens from each kind of vote screen, and whether
// the screen the link was followed in still loads it.
TEST(VoteModelPagesTest, PagesOpenTheScreenOfTheirRole)
{
    // An opening of None goes with an empty opened address. cancel is true when the current screen
    // must not load the link itself.
    struct Case {
        const char* screen;
        std::string url;
        Opening opening;
        std::string opened;
        bool cancel;
        bool marksResultDetail;
    };
    // The same address gives different steps by role: votingDetail.html?votingId=7 opens a detail
    // screen from the list and is cancelled there, but loads in place in a detail screen. For
    // results closePage matters as well: with 1 a link in the list opens a replacing result, with
    // 2 a link in a detail screen loads there.
    const Case cases[] = {
        { "list", kBase + "mobile/votingList.html?type=1", Opening::None, "", false, false },
        { "list", kBase + "mobile/addVoting.html", Opening::Create, kBase + "mobile/addVoting.html", true, false },
        { "create", kBase + "mobile/addVoting.html?step=2", Opening::None, "", false, false },
        { "list", kBase + "pc/vote.html?votingId=7", Opening::Detail, kBase + "mobile/votingDetail.html?votingId=7", true, false },
        { "list", kBase + "mobile/votingDetail.html?votingId=7", Opening::Detail, kBase + "mobile/votingDetail.html?votingId=7", true, false },
        // Opened from a post or a message: a second detail screen, and this one shows it too.
        { "post", kBase + "mobile/votingDetail.html?votingId=7", Opening::Detail, kBase + "mobile/votingDetail.html?votingId=7", false, false },
        { "message", kBase + "mobile/votingDetail.html?votingId=7", Opening::Detail, kBase + "mobile/votingDetail.html?votingId=7", false, false },
        { "detail", kBase + "mobile/votingDetail.html?votingId=7", Opening::None, "", false, true },
        { "detail", kBase + "pc/result.html?votingId=7", Opening::Result, kBase + "mobile/votingResult.html?votingId=7", true, false },
        { "list", kBase + "mobile/votingResult.html?votingId=7&closePage=1", Opening::ResultReplacing, kBase + "mobile/votingResult.html?votingId=7&closePage=1", true, false },
        { "detail", kBase + "mobile/votingResult.html?votingId=7&closePage=2", Opening::None, "", false, true },
        // A result screen never opens another result.
        { "result", kBase + "mobile/votingResult.html?votingId=7&closePage=1", Opening::None, "", false, false },
        { "result", kBase + "mobile/resultDetail.html?votingId=7&option=2", Opening::ResultDetail, kBase + "mobile/resultDetail.html?votingId=7&option=2", true, false },
        { "resultDetail", kBase + "mobile/resultDetail.html?votingId=7&option=2", Opening::None, "", false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.screen) + " " + c.url);
        const auto step = VoteModelPages::stepFor(c.url, rolesOf(c.screen));
        EXPECT_EQ(step.opening, c.opening);
        EXPECT_EQ(step.url, c.opened);
        EXPECT_EQ(step.cancel, c.cancel);
        EXPECT_EQ(step.marksResultDetail, c.marksResultDetail);
    }
}

// Success addresses are read by parameter name: their order, other
// parameters and escaped separators inside a title change nothing.
TEST(VoteModelPagesTest, SuccessAddressesAreReadByName)
{
    struct Case {
        std::string url;
        std::optional<VoteModelPages::ShareTarget> target;
        std::string id;
        std::string title;
    };
    using T = VoteModelPages::ShareTarget;
    // b chooses the target: 0 is a contact, 1 a post, 2 an announcement and 4 a report. Splitting
    // comes before decoding, so c=A%26B%3DC gives the title A&B=C and no extra parameter, and #top
    // is not part of the title. The last row has all three parameters but is not a success
    // address.
    const Case cases[] = {
        { kBase + "sharevotingsuccess?a=17&b=0&c=%E5%8D%88%E9%A5%AD", T::Contact, "17", "午饭" },
        { kBase + "sharevotingsuccess?c=Lunch&a=17&b=1", T::Post, "17", "Lunch" },
        { kBase + "sharevotingsuccess?x=1&a=17&b=2&c=Lunch", T::Announcement, "17", "Lunch" },
        { kBase + "sharevotingsuccess?a=17&b=4&c=A%26B%3DC", T::Report, "17", "A&B=C" },
        { kBase + "sharevotingsuccess?a=17&b=4&c=Lunch#top", T::Report, "17", "Lunch" },
        // No composer for 3; missing or empty parameters are no share.
        { kBase + "sharevotingsuccess?a=17&b=3&c=Lunch", std::nullopt, "", "" },
        { kBase + "sharevotingsuccess?a=17&b=0", std::nullopt, "", "" },
        { kBase + "sharevotingsuccess?a=&b=0&c=Lunch", std::nullopt, "", "" },
        { kBase + "sharevotingsuccess", std::nullopt, "", "" },
        { kBase + "mobile/votingList.html?a=17&b=0&c=Lunch", std::nullopt, "", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const auto share = VoteModelPages::shareOf(c.url);
        // Ending the test on a mismatch keeps *c.target below from being read when it is empty.
        ASSERT_EQ(share.has_value(), c.target.has_value());
        if (!share)
            continue;
        EXPECT_EQ(share->target, *c.target);
        EXPECT_EQ(share->vote.voteId(), c.id);
        EXPECT_EQ(share->vote.voteTitle(), c.title);
    }

    // A created vote has its title in b, while a share address has it in c.
    struct Added {
        std::string url;
        bool found;
        std::string id;
        std::string title;
    };
    // The last row has both parameters, yet its page is not addvotingsuccess, so no vote is read.
    const Added added[] = {
        { kBase + "addvotingsuccess?a=31&b=%E5%9B%A2%E5%BB%BA", true, "31", "团建" },
        { kBase + "addvotingsuccess?b=Trip&a=31", true, "31", "Trip" },
        { kBase + "addvotingsuccess?a=31", false, "", "" },
        { kBase + "mobile/addVoting.html?a=31&b=Trip", false, "", "" },
    };
    for (const auto& c : added) {
        SCOPED_TRACE(c.url);
        const auto vote = VoteModelPages::addedVoteOf(c.url);
        ASSERT_EQ(vote.has_value(), c.found);
        if (!vote)
            continue;
        EXPECT_EQ(vote->voteId(), c.id);
        EXPECT_EQ(vote->voteTitle(), c.title);
    }
}

TEST(VoteModelPagesTest, AddressesEncodeEveryValue)
{
    // A space becomes %20, & becomes %26 and = becomes %3D, so t&k=1 stays one value of at and
    // cannot add a parameter k.
    EXPECT_EQ(VoteModelPages::listAddress("https://oa.example.com/api/", "10 01", "t&k=1", "-1"),
        "https://oa.example.com/api/web-static/voting/mobile/votingList.html?id=10%2001&at=t%26k%3D1&type=-1&enabled=1");
    EXPECT_EQ(VoteModelPages::chatDetailAddress("https://oa.example.com/api/", "7&at=x"),
        "https://oa.example.com/api/web-static/voting/mobile/votingDetail.html?votingId=7%26at%3Dx");
}

// The login cookie goes only to the API base's own origin and only as a
// header; a value that could add a header or a cookie is not sent.
TEST(VoteModelPagesTest, LoginCookieGoesOnlyToTheApiOrigin)
{
    const std::string api = "https://oa.example.com/api/";
    // cookie is the stored value and may be absent; a header without a value means that no Cookie
    // header is expected.
    struct Case {
        std::string url;
        std::optional<std::string> cookie;
        std::optional<std::string> header;
    };
    // Scheme, host and port must all match the API base, and the path does not matter: 443 is the
    // default port of https and still matches, while http or port 8443 does not. The API's name
    // inside a longer host, a query or a path does not count. Values with a line break or a
    // semicolon are left out whole, not shortened.
    const Case cases[] = {
        { api + "web-static/voting/mobile/votingList.html", "abc123", "TQUID=abc123" },
        { "https://oa.example.com:443/other/page.html", "abc123", "TQUID=abc123" },
        { "http://oa.example.com/api/web-static/voting/mobile/votingList.html", "abc123", std::nullopt },
        { "https://oa.example.com:8443/api/page.html", "abc123", std::nullopt },
        { "https://oa.example.com.evil.net/api/page.html", "abc123", std::nullopt },
        { "https://evil.net/?next=https://oa.example.com/api/", "abc123", std::nullopt },
        { "https://user@evil.net/oa.example.com/api/", "abc123", std::nullopt },
        { api + "page.html", std::nullopt, std::nullopt },
        { api + "page.html", "abc\r\nX-Evil: 1", std::nullopt },
        { api + "page.html", "abc; admin=1", std::nullopt },
        { api + "page.html", "", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url + " " + c.cookie.value_or("(none)"));
        // Leaving out the cookie changes nothing else: the request keeps its address and timeout,
        // so the page can still be asked for.
        const auto request = QZWebVoteViewController::firstRequest(c.url, api, c.cookie);
        EXPECT_EQ(request.url, c.url);
        EXPECT_EQ(request.header("Cookie"), c.header);
        EXPECT_EQ(request.timeoutSeconds, QZWebVoteViewController::kTimeoutSeconds);
        EXPECT_EQ(request.url.find("TQUID"), std::string::npos);
    }
}
