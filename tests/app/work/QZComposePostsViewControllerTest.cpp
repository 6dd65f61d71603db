/*
 * Opens the share-post composer, with or without a draft, and checks what it demands before
 * sending, what it posts and what it takes back from a draft. Scope and content are set directly
 * on the screen; checkContent then gives the first problem found, or nothing when the post may go.
 * Sending goes through tapSend to a service that answers with an empty object.
 */
#include "work/QZComposePostsViewController.h"

#include <nlohmann/json.hpp>

#include "app/work/FeedFixture.h"
#include "contacts/Contact.h"
#include "files/OAFileCenterFile.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"

namespace {

std::shared_ptr<Contact> scopePerson(const char* id, const char* name)
{
    return Contact::fromDict({ { "id", id }, { "fullname", name }, { "type", "0" } });
}

std::shared_ptr<Contact> scopeGroup(const char* id, const char* name, const char* type)
{
    return Contact::fromDict({ { "id", id }, { "fullname", name }, { "name", name }, { "type", type } });
}

FileItem postFile()
{
    return FileItem(OAFileCenterFile::instanceFromDict({ { "id", "f1" }, { "name", "a.pdf" }, { "length", "10" } }));
}

} // namespace

class QZComposePostsViewControllerTest : public FeedFixture {
protected:
    void SetUp() override
    {
        FeedFixture::SetUp();
        QZComposeBaseViewController::resetSendTapForTesting();
        service.on("POST", "/api/posts", ok(Json::object()));
    }
    std::shared_ptr<QZComposePostsViewController> openComposer(Json draft = nullptr)
    {
        auto screen = std::make_shared<QZComposePostsViewController>();
        // Set before the push, so that the draft is there by the time the screen loads; null
        // stands for no draft.
        screen->setDraft(std::move(draft));
        navigation->pushViewController(screen, false);
        driver->settle();
        return screen;
    }
};

TEST_F(QZComposePostsViewControllerTest, ChecksScopeFirstAndCountsBlanksAsContent)
{
    struct Case {
        const char* name;
        bool scope;
        const char* text;
        bool file;
        std::optional<std::string> problem;
    };
    // The first case has both text and a file and still fails, which shows that the scope is
    // checked before the content. Blanks pass where an empty text does not, and a file makes up
    // for having no text.
    const Case cases[] = {
        { "no scope whatever it holds", false, "内容", true, "缺少可见范围" },
        { "nothing written", true, "", false, "尚未填写分享内容" },
        { "blanks are content", true, "  \n", false, std::nullopt },
        { "a file alone", true, "", true, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto screen = openComposer();
        EXPECT_EQ(screen->title(), "分享");
        EXPECT_EQ(screen->inputMode(), QZComposePostsViewController::kPostInputMode);
        EXPECT_TRUE(screen->titleTextLabel()->isHidden()) << "a share post has no title";
        if (c.scope)
            screen->setScope({ scopePerson("u2", "李四") }, {}, {});
        screen->composeTextView()->setText(c.text);
        if (c.file)
            screen->setSelectedFileRecords({ postFile() });
        EXPECT_EQ(screen->checkContent(), c.problem);
        navigation->popViewController(false);
    }
}

TEST_F(QZComposePostsViewControllerTest, SendsTheScopeWithoutAWorkType)
{
    auto screen = openComposer();
    screen->setScope({ scopePerson("u2", "李四"), scopePerson("u3", "王五") }, { scopeGroup("d1", "研发部", "1") },
        { scopeGroup("g1", "项目群", "2") });
    screen->composeTextView()->setText(" ");
    screen->tapSend();
    // The request may go out after tapSend returns, and the next line takes the last one, so there
    // must be at least one by then.
    ASSERT_TRUE(testsupport::runUntil([&] { return !requestsTo("POST", "/api/posts").empty(); }));
    const Json body = requestsTo("POST", "/api/posts").back().json().value_or(Json());
    EXPECT_EQ(body["content"], " ");
    EXPECT_EQ(body["userScope"], Json::array({ "u2", "u3" }));
    // The department and the chat group go out in one list, 1 + 1 = 2, apart from the users.
    EXPECT_EQ(body["groupScope"].size(), 2u);
    EXPECT_FALSE(body.contains("workType"));
}

TEST_F(QZComposePostsViewControllerTest, OffersADraftForAnythingWrittenAndRestoresOne)
{
    {
        auto screen = openComposer();
        EXPECT_FALSE(screen->checkNeedSaveDraft()) << "nothing typed";
        screen->composeTextView()->setText(" ");
        EXPECT_TRUE(screen->checkNeedSaveDraft()) << "one blank";
        Json work;
        // The work type is written into the JSON passed by reference, while the post sent in the
        // test above carries none.
        screen->buildWorkType(work);
        EXPECT_EQ(work["workType"], "105");
        navigation->popViewController(false);
    }
    const Json draft { { "id", "d9" }, { "workType", "105" }, { "content", "草稿的内容" },
        { "userScopeInfo", Json::array({ { { "id", "u2" }, { "fullname", "李四" }, { "type", "0" } } }) },
        { "groupScopeInfo", Json::array({ { { "id", "d1" }, { "name", "研发部" }, { "type", "1" } } }) } };
    auto restored = openComposer(draft);
    EXPECT_EQ(restored->composeTextView()->text(), "草稿的内容");
    ASSERT_EQ(restored->userScopeContacts().size(), 1u);
    EXPECT_EQ(restored->groupAndDepartListContacts().size(), 1u);
    // Nothing was changed after restoring; having come from a draft is enough for the offer.
    EXPECT_TRUE(restored->checkNeedSaveDraft()) << "opened from a draft";
    EXPECT_EQ(restored->checkContent(), std::nullopt);
}
