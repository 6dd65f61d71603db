/*
 * Checks how addresses are built for the voting pages and for links tapped in content. The voting
 * addresses join the API base, the signed-in user and the token. A content link becomes an opening
 * only if its text fits its kind, and otherwise there is none.
 */
#include "work/WorkWebLinks.h"

#include "SDK/customViews/MZEmojiLabel/MZEmojiLabelDelegate.h"
#include "app/work/FeedFixture.h"

class WorkWebLinksTest : public FeedFixture { };

TEST_F(WorkWebLinksTest, VotePagesStandOnTheApiBaseWithEveryValueEncoded)
{
    // The id and the token hold characters that mean something in a query. Left as it is, "&"
    // would begin a new parameter and "+" could be read as a space.
    QZUser::currentUser().setUserId(std::string("u 1&x"));
    QZUser::currentUser().setAccessToken(std::string("T/1+=&"));
    const std::string base = service.url("/api/") + "web-static/voting/mobile/";
    EXPECT_EQ(votingListPageUrl(), base + "votingList.html?id=u%201%26x&at=T%2F1%2B%3D%26&type=1&enabled=0");
    EXPECT_EQ(votingDetailPageUrl("v#1?a"), base + "votingDetail.html?id=u%201%26x&at=T%2F1%2B%3D%26&votingId=v%231%3Fa");
    EXPECT_FALSE(votingDetailPageUrl(""));

    // Another server's pages are the other server's own base.
    QZUser::saveMySetting({ { "api", { { "baseUri", "https://other.example/api" } } },
        { "file", { { "baseUri", "https://other.example/files/" } } }, { "mqtt", { { "host", "127.0.0.1" } } } });
    // rfind with position 0 looks only at the beginning, so a result of 0 means "starts with".
    EXPECT_EQ(votingDetailPageUrl("v1")->rfind("https://other.example/api/web-static/voting/mobile/votingDetail.html?", 0), 0u);
}

TEST_F(WorkWebLinksTest, ContentLinksOpenOnlyWhatTheyReadAs)
{
    struct Case {
        const char* link;
        EmojiLabelLinkKind kind;
        std::optional<std::string> url;
        bool inBrowser;
    } cases[] = {
        { "https://quorbel.com/a?b=1", EmojiLabelLinkKind::url, "https://quorbel.com/a?b=1", true },
        { "www.quorbel.com", EmojiLabelLinkKind::url, "http://www.quorbel.com", true },
        { "javascript://alert(1)", EmojiLabelLinkKind::url, std::nullopt, false },
        { "file:///etc/passwd", EmojiLabelLinkKind::url, std::nullopt, false },
        { "http://a b.com", EmojiLabelLinkKind::url, std::nullopt, false },
        { "a.bu<q+el.com", EmojiLabelLinkKind::url, std::nullopt, false },
        { "https://q.com/a>b", EmojiLabelLinkKind::url, std::nullopt, false },
        { "https://q.com/?a=\"b", EmojiLabelLinkKind::url, std::nullopt, false },
        { "138-0013 8000", EmojiLabelLinkKind::phoneNumber, "tel://13800138000", false },
        { "+86 (10) 1234", EmojiLabelLinkKind::phoneNumber, "tel://%2B86101234", false },
        { "10086;call", EmojiLabelLinkKind::phoneNumber, std::nullopt, false },
        { "1234#5", EmojiLabelLinkKind::phoneNumber, std::nullopt, false },
        { "12", EmojiLabelLinkKind::phoneNumber, std::nullopt, false },
        { "a.b+c@quorbel.com", EmojiLabelLinkKind::email, "mailto://a.b%2Bc@quorbel.com", false },
        { "a@b@c.com", EmojiLabelLinkKind::email, std::nullopt, false },
        { "a@quorbel", EmojiLabelLinkKind::email, std::nullopt, false },
        { "a?subject=x@q.com", EmojiLabelLinkKind::email, "mailto://a%3Fsubject%3Dx@q.com", false },
        { "a@q.com?cc=b@q.com", EmojiLabelLinkKind::email, std::nullopt, false },
        { "a b@q.com", EmojiLabelLinkKind::email, std::nullopt, false },
        { "@张三", EmojiLabelLinkKind::at, std::nullopt, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        const auto opening = workContentLinkOpening(c.link, c.kind);
        // Has to be an ASSERT: it makes sure that c.url holds a value before it is dereferenced
        // below.
        ASSERT_EQ(bool(opening), bool(c.url));
        if (opening) {
            EXPECT_EQ(opening->url, *c.url);
            EXPECT_EQ(opening->inBrowser, c.inBrowser);
        }
    }
}
