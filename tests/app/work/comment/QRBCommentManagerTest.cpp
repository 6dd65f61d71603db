/*
 * Follows a comment from the cache and the server to the composer and back to the service. Lists
 * are cached by object id and kind together; a query hands over the cached list first and the
 * server's answer afterwards. Composers come from the manager already set up, and their send
 * button posts the text with the mentions that still apply. The tests use the contacts of the
 * shared fixture for author names and a virtual clock for the time between two sends.
 */
#include "work/comment/QRBCommentManager.h"

#include "CommentFixture.h"
#include "contacts/Contact.h"
#include "platform/foundation/Reachability.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/TextView.h"
#include "work/comment/QZComments.h"
#include "work/comment/QZGetTextAndFileAndPhotoViewController.h"

using testsupport::FakeRestReply;
using testsupport::FakeRestRequest;
using testsupport::runUntil;

namespace {

class QRBCommentManagerTest : public CommentFixture {
protected:
    struct Answer {
        Json data;
        std::optional<std::string> message;
    };
    std::vector<Answer> query(const std::string& objectId, const std::string& objectType)
    {
        // Shared with the callback, so an answer that arrives after this method gave up waiting
        // still has a list to write to.
        auto answers = std::make_shared<std::vector<Answer>>();
        QRBCommentManager::queryCommentsWithObjectId(objectId, objectType,
            [answers](const Json& data, const std::optional<std::string>& message, const std::optional<std::string>&) {
                answers->push_back({ data, message });
            });
        // The cached list answers at once, the server's later.
        const std::size_t cachedAnswers = answers->size();
        // The size was read right after the call, so it is 1 with a cached list and 0 without one;
        // exactly one more answer is awaited. EXPECT is used because ASSERT cannot stand in a
        // method that returns a value.
        EXPECT_TRUE(runUntil([&] { return answers->size() == cachedAnswers + 1; }));
        return *answers;
    }
    // Opens the composer on the stack and types the text.
    void open(const std::shared_ptr<QZGetTextAndFileAndPhotoViewController>& composer, const std::string& text)
    {
        // A failed assertion only leaves this helper, not the calling test, which then runs on.
        ASSERT_TRUE(composer);
        navigation->pushViewController(composer, false);
        driver->settle();
        ASSERT_TRUE(driver->typeInto(composer->myTextView(), text));
    }
    bool sendAndWait(std::size_t commentsBefore)
    {
        // Sends of any editor closer than half a second are one: the user
        // takes a moment between two.
        clock.advance(1);
        // No button to tap means no send, reported as false instead of waiting for a request that
        // cannot come.
        if (!driver->tap("发送"))
            return false;
        clock.advance(0.2);
        // The caller passes the number of comment requests made so far, 0 before the first send
        // and 1 before the second, so an earlier request is not taken for the new one.
        return runUntil([&] { return requestsTo("/api/comments") > commentsBefore; });
    }
};

TEST_F(QRBCommentManagerTest, TheCachedListComesFirstThenTheServersAndKindsNeverMix)
{
    // A status other than "0" marks a failure here, and its message reaches the callback as the
    // second answer.
    service.on("GET", "/api/comments/list/withLog", FakeRestReply::json({ { "status", "1" }, { "message", "服务器忙" } }));
    const Json cached = Json::array({ { { "id", "c1" }, { "content", "旧的" } } });
    QRBCommentManager::saveLocalCommentInfo("p1", "105", cached.dump());

    auto answers = query("p1", "105");
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0].data, cached);
    EXPECT_FALSE(answers[0].message);
    EXPECT_EQ(answers[1].message, "服务器忙");
    EXPECT_EQ(QRBCommentManager::loadLocalCommentInfo("p1", "105"), cached) << "a failure keeps the cache";

    // A report with the same id has no cached list of its own.
    answers = query("p1", "101");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].message, "服务器忙");

    // The server's list is cached for its kind; odd ids travel encoded.
    const Json fresh = Json::array({ { { "id", "c2" }, { "content", "新的" } } });
    service.on("GET", "/api/comments/list/withLog", FakeRestReply::json({ { "status", "0" }, { "data", fresh } }));
    answers = query("a&b=c d", "101");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].data, fresh);
    EXPECT_EQ(service.lastRequest()->queryValue("objectId"), "a&b=c d");
    EXPECT_EQ(service.lastRequest()->queryValue("objectType"), "101");
    EXPECT_EQ(QRBCommentManager::loadLocalCommentInfo("a&b=c d", "101"), fresh);
    EXPECT_FALSE(QRBCommentManager::loadLocalCommentInfo("a&b=c d", "105"));

    // A cached entry that is no list of dictionaries is not handed over.
    QRBCommentManager::saveLocalCommentInfo("p9", "105", R"([1, 2])");
    EXPECT_FALSE(QRBCommentManager::loadLocalCommentInfo("p9", "105"));

    // Removing a comment from the cache.
    QRBCommentManager::saveLocalCommentInfo("p1", "105",
        Json::array({ { { "id", "c1" } }, { { "id", "c2" } }, { { "id", "c1" } } }).dump());
    EXPECT_EQ(QRBCommentManager::deleteFromLocalCacheWithCommentOfId("c9", "p1", "105")->size(), 3u);
    EXPECT_EQ(QRBCommentManager::deleteFromLocalCacheWithCommentOfId("c1", "p1", "105"), Json::array({ { { "id", "c2" } } }));
    EXPECT_EQ(QRBCommentManager::loadLocalCommentInfo("p1", "105"), Json::array({ { { "id", "c2" } } }));
    EXPECT_FALSE(QRBCommentManager::deleteFromLocalCacheWithCommentOfId("", "p1", "105"));
}

TEST_F(QRBCommentManagerTest, ACommentReadsItsReplyTargetLogMarksAndUnreadMark)
{
    // An ordinary comment reports system type 2, and so does the one marked "1a", whatever its own
    // type says. A missing unread mark counts as unread; "0" clears it.
    struct Case {
        const char* name;
        Json dict;
        std::string content;
        std::int32_t systemType;
        bool system;
        bool unread;
    } cases[] = {
        { "reply", { { "content", "好的" }, { "replyToIdInfo", { { "id", "u2" }, { "fullname", "李四" } } } }, "回复李四: 好的", 2, false, true },
        { "reply to a nameless author", { { "content", "好的" }, { "replyToIdInfo", { { "id", "u2" } } } }, "好的", 2, false, true },
        { "log line 0", { { "content", "x" }, { "isSystemComment", "1" }, { "systemCommentType", "0" }, { "unread", "0" } }, "x", 0, true, false },
        { "log line 1 as number", { { "content", "x" }, { "isSystemComment", 1 }, { "systemCommentType", "1" } }, "x", 1, true, true },
        { "letters are no mark", { { "content", "x" }, { "isSystemComment", "1a" }, { "systemCommentType", "7" }, { "unread", "1" } }, "x", 2, false, true },
    };
    for (const auto& c : cases) {
        const QZComments comment(c.dict);
        EXPECT_EQ(comment.content(), c.content) << c.name;
        EXPECT_EQ(comment.systemType(), c.systemType) << c.name;
        EXPECT_EQ(comment.isSystemComment(), c.system) << c.name;
        EXPECT_EQ(comment.unread(), c.unread) << c.name;
    }
}

TEST_F(QRBCommentManagerTest, TheComposerIsSetUpForACommentOrAReply)
{
    // The title depends on the comment id alone, the hint on whether the author is found in the
    // directory. A reply to "nobody" therefore keeps the reply title but falls back to the general
    // hint.
    struct Case {
        const char* name;
        std::optional<std::string> commentId;
        std::optional<std::string> authorId;
        const char* hint;
        const char* title;
    } cases[] = {
        { "reply to a known author", "c1", "u2", "回复李四:", "回复" },
        { "new comment", std::nullopt, std::nullopt, "请输入评论内容", "评论" },
        { "reply to an unknown author", "c1", "nobody", "请输入评论内容", "回复" },
    };
    for (const auto& c : cases) {
        auto composer = QRBCommentManager::commentToCommentOfId(c.commentId, c.authorId, "p1", "105", 7, nullptr, nullptr);
        ASSERT_TRUE(composer) << c.name;
        EXPECT_EQ(composer->hintText(), c.hint) << c.name;
        EXPECT_EQ(composer->navTitle(), c.title) << c.name;
        EXPECT_EQ(composer->sendTitle(), "发送") << c.name;
        EXPECT_EQ(composer->customIAVmodes(), 7) << c.name;
    }

    // An empty object id gives no composer but a message on the screen.
    EXPECT_FALSE(QRBCommentManager::commentToReport("", "105", 7, nullptr, nullptr));
    EXPECT_TRUE(driver->isShown("本地参数验证失败"));
    // The first message is cleared away, so the next check can only be met by a new one.
    AlertBox::removeBoxes();
    platform::Reachability::shared().setOverride(platform::NetworkStatus::NotReachable);
    EXPECT_FALSE(QRBCommentManager::commentToReport("p1", "105", 7, nullptr, nullptr));
    EXPECT_TRUE(driver->isShown("当前网络不可用!"));
}

TEST_F(QRBCommentManagerTest, SendsACommentAndAReplyWithTheMentionsStillInTheText)
{
    service.on("POST", "/api/comments", FakeRestReply::json({ { "status", "0" }, { "data", { { "id", "new" } } } }));
    std::vector<std::string> finished;

    // Of the mentioned contacts only those whose names still stand in the
    // text are sent (王五's was deleted).
    auto composer = QRBCommentManager::commentToReport("p1", "105", 7, nullptr,
        [&](const std::shared_ptr<QZComments>& comment, const Json& data, const std::optional<std::string>&,
            const std::optional<std::string>&) { finished.push_back(comment->content() + "|" + data.value("id", "")); });
    open(composer, "看看 @李四 和 @研发部 ");
    // The blanks around the department's name must be ignored when it is matched: the text holds
    // "@研发部" and not "@ 研发部".
    auto department = Contact::fromDict({ { "id", "d1" }, { "fullname", " 研发部 " } });
    // The contact type decides the field in the body: users go to atUser and departments to
    // atGroup.
    department->setContactType(Contact::kTypeDepartment);
    auto u2 = Contact::fromDict(user("u2", "李四"));
    auto u3 = Contact::fromDict(user("u3", "王五"));
    u2->setContactType(Contact::kTypeUser);
    u3->setContactType(Contact::kTypeUser);
    composer->setAtUsersAndGroups({ u3, u2, department });
    ASSERT_TRUE(sendAndWait(0));
    // The text is sent exactly as typed, with its trailing blank. The order of the keys does not
    // matter when Json objects are compared.
    EXPECT_EQ(lastBodyTo("/api/comments"), Json({ { "content", "看看 @李四 和 @研发部 " }, { "atUser", { "u2" } },
                                                   { "atGroup", { "d1" } }, { "objectType", "105" }, { "objectId", "p1" } }));
    ASSERT_TRUE(runUntil([&] { return !finished.empty(); }));
    EXPECT_EQ(finished.back(), "看看 @李四 和 @研发部 |new");

    // A reply to 李四's comment.
    auto reply = QRBCommentManager::commentToCommentOfId(std::string("c7"), std::string("u2"), "p1", "105", 7, nullptr, nullptr);
    open(reply, "收到");
    ASSERT_TRUE(sendAndWait(1));
    EXPECT_EQ(lastBodyTo("/api/comments"), Json({ { "content", "收到" }, { "atUser", Json::array() }, { "atGroup", Json::array() },
                                                   { "objectType", "105" }, { "objectId", "p1" }, { "id", "c7" },
                                                   { "commentToId", "c7" }, { "replyToId", "u2" } }));
}

TEST_F(QRBCommentManagerTest, NothingToSendOrAFailedSendKeepsTheComposerAndItsSendButton)
{
    service.on("POST", "/api/comments", FakeRestReply::json({ { "status", "1" }, { "message", "评论失败" } }));
    auto composer = QRBCommentManager::commentToReport("p1", "105", 7, nullptr, nullptr);
    // Blanks alone count as no text, so the message has to appear without any request being made.
    open(composer, "   ");
    ASSERT_TRUE(driver->tap("发送"));
    clock.advance(0.2);
    EXPECT_TRUE(driver->isShown("没有填写内容"));
    EXPECT_EQ(requestsTo("/api/comments"), 0u);
    AlertBox::removeBoxes();

    // The hint typed as the text counts as nothing.
    composer->myTextView()->setText("请输入评论内容");
    // Without this pause the tap would fall within half a second of the one before and be merged
    // with it, and the check below would test nothing.
    clock.advance(1);
    ASSERT_TRUE(driver->tap("发送"));
    clock.advance(0.2);
    EXPECT_TRUE(driver->isShown("没有填写内容"));
    EXPECT_EQ(requestsTo("/api/comments"), 0u);
    AlertBox::removeBoxes();

    composer->myTextView()->setText("一条评论");
    clock.advance(1);
    ASSERT_TRUE(sendAndWait(0));
    // The request has already gone out at this point, but its answer has not been shown yet, so
    // the screen is brought up to date on each try until the message appears.
    ASSERT_TRUE(runUntil([&] {
        driver->settle();
        return driver->isShown("评论失败");
    }));
    // After a failure the user must be able to try again: the composer stays on top, the text is
    // kept and the button works.
    EXPECT_EQ(navigation->topViewController(), composer);
    EXPECT_EQ(composer->myTextView()->text(), "一条评论");
    EXPECT_TRUE(composer->sendButton()->isEnabled());
}

} // namespace
