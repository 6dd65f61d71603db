// The demo world's vote pages and web mail, fetched as a web view fetches
// them: what each page links to is what the app's vote and mail screens act on.
#include "DemoService.h"
#include "DemoWorld.h"
#include "demo/DemoTestAccount.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/AppTest.h"
#include "platform/foundation/Reachability.h"
#include "platform/net/HttpClient.h"
#include "support/TestHome.h"
#include "workbench/QRBH5MailViewController.h"
#include "workbench/VoteModelPages.h"

namespace {

// Starts the service without signing in; a test fetches pages by address alone and feeds the links
// it finds to the app's own parsers.
class DemoWebVotesMailTest : public apptest::AppTest {
protected:
    void SetUp() override
    {
        platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWiFi);
        // A fatal failure inside the helper only leaves the helper; this wrapper ends SetUp as
        // well, and gtest then skips the test body.
        ASSERT_NO_FATAL_FAILURE(demotest::startRepositoryWorld(world, service, console));
    }
    // The override sits on a shared object and would carry over into later tests.
    void TearDown() override { platform::Reachability::shared().setOverride(std::nullopt); }

    struct Page {
        int status = 0;
        std::string body;
    };
    // The path has no leading slash, as it is appended directly to the base URL. If no answer
    // comes, the status stays 0 and fails the caller's check for 200.
    Page fetch(const std::string& path)
    {
        Page page;
        bool done = false;
        platform::HttpRequest request;
        request.url = service->baseUrl() + path;
        platform::HttpClient::shared().send(std::move(request), [&](const platform::HttpResponse& response) {
            page.status = response.statusCode;
            page.body = response.body;
            done = true;
        });
        EXPECT_TRUE(testsupport::runUntil([&] { return done; }));
        return page;
    }
    // The href of the element with that id, with "&amp;" read back.
    static std::string href(const std::string& body, const std::string& id)
    {
        // Matches only when href follows id directly, one space apart; otherwise the result is
        // empty. For id "done", id="done" href="a?b=1" gives a?b=1.
        const auto at = body.find("id=\"" + id + "\" href=\"");
        if (at == std::string::npos)
            return {};
        const auto start = body.find("href=\"", at) + 6;
        return body.substr(start, body.find('"', start) - start);
    }

    // Members are destroyed in reverse order, so the service goes first, while the world and the
    // console stream it was given still exist.
    std::unique_ptr<DemoWorld> world;
    std::ostringstream console;
    std::unique_ptr<DemoService> service;
};

constexpr const char* kPages = "web-static/voting/mobile/";

TEST_F(DemoWebVotesMailTest, TheListFiltersByType)
{
    // Types "1" and "0" split the three votes between them, and "-1" shows them all.
    struct Case {
        const char* type;
        std::vector<std::string> shown;
        std::vector<std::string> hidden;
    } cases[] = {
        { "-1", { "年会节目投票", "团建目的地", "午餐供应商" }, {} },
        { "1", { "年会节目投票", "团建目的地" }, { "午餐供应商" } },
        { "0", { "午餐供应商" }, { "年会节目投票", "团建目的地" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        const auto page = fetch(VoteModelPages::listAddress("", "1001", "tok", c.type));
        // Checked first, since an error page would also lack the hidden titles.
        ASSERT_EQ(page.status, 200);
        for (const auto& title : c.shown)
            EXPECT_NE(page.body.find(title), std::string::npos) << title;
        for (const auto& title : c.hidden)
            EXPECT_EQ(page.body.find(title), std::string::npos) << title;
    }
}

// The detail page's share links are the success addresses the vote screen
// reads; the create page ends on the one that hands the new vote back.
TEST_F(DemoWebVotesMailTest, VotePagesLinkToTheSuccessAddresses)
{
    const auto detail = fetch(std::string(kPages) + "votingDetail.html?votingId=502");
    ASSERT_EQ(detail.status, 200);
    // The links are relative to the pages' folder, so this prefix turns them into the full
    // addresses the parsers take.
    const std::string base = service->baseUrl() + kPages;
    struct Case {
        const char* id;
        VoteModelPages::ShareTarget target;
    } cases[] = {
        { "share-chat", VoteModelPages::ShareTarget::Contact },
        { "share-post", VoteModelPages::ShareTarget::Post },
        { "share-announcement", VoteModelPages::ShareTarget::Announcement },
        { "share-report", VoteModelPages::ShareTarget::Report },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const auto share = VoteModelPages::shareOf(base + href(detail.body, c.id));
        ASSERT_TRUE(share);
        EXPECT_EQ(share->target, c.target);
        EXPECT_EQ(share->vote.voteId(), "502");
        EXPECT_EQ(share->vote.voteTitle(), "团建目的地");
    }
    // The role says the link was followed from a detail page, and the expected opening depends on
    // it.
    const auto step = VoteModelPages::stepFor(base + href(detail.body, "vote"), VoteModelPages::Roles { .detailedPage = true });
    EXPECT_EQ(step.opening, VoteModelPages::Opening::ResultReplacing);
    EXPECT_EQ(fetch(std::string(kPages) + "votingDetail.html?votingId=999").status, 404);

    // Fetching this address is what creates the vote; the escaped title is the UTF-8 form of the
    // one compared below.
    const auto created = fetch(std::string(kPages) + "addVoting.html?title=%E8%81%9A%E9%A4%90&option1=A&option2=B");
    ASSERT_EQ(created.status, 200);
    const auto vote = VoteModelPages::addedVoteOf(base + href(created.body, "done"));
    ASSERT_TRUE(vote);
    EXPECT_EQ(vote->voteTitle(), "聚餐");
    EXPECT_NE(fetch(VoteModelPages::listAddress("", "1001", "tok", "1")).body.find("聚餐"), std::string::npos);
    // The new id is known only from the "done" link, so this shows that the link leads to a vote
    // the service really holds.
    const auto shown = fetch(std::string(kPages) + "votingDetail.html?votingId=" + vote->voteId());
    EXPECT_EQ(shown.status, 200);
}

// A mail's attachment link names the file as the mail screen reads it, and
// serves its bytes.
TEST_F(DemoWebVotesMailTest, MailLinksItsAttachment)
{
    const auto inbox = fetch("mail/index.html?token=t&tel=1&time=0&user=u");
    ASSERT_EQ(inbox.status, 200);
    EXPECT_NE(inbox.body.find("第四季度预算表"), std::string::npos);
    EXPECT_NE(inbox.body.find("href=\"exitweb\""), std::string::npos);
    const auto mail = fetch("mail/read.html?id=m1");
    ASSERT_EQ(mail.status, 200);
    const std::string link = href(mail.body, "attachment");
    // The link is relative to mail/, so the same prefix serves here for parsing and below for the
    // download.
    const auto attachment = QRBH5MailViewController::attachmentOf(service->baseUrl() + "mail/" + link);
    EXPECT_EQ(attachment.fileName, "四季度预算.pdf");
    EXPECT_EQ(attachment.extension, "pdf");
    EXPECT_EQ(attachment.fid, "f7781");
    EXPECT_EQ(attachment.emailIdentity, "m1");
    const auto bytes = fetch("mail/" + link);
    EXPECT_EQ(bytes.status, 200);
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(bytes.body.rfind("%PDF", 0), 0u);
    // The mail exists but the fid is not its attachment's, so the mail's id alone must not be
    // enough.
    EXPECT_EQ(fetch("mail/attachDownload.do?emailIdentity=m1&fid=other&fileName=x.pdf&").status, 404);
}

} // namespace
