/*
 * Drives the announcement composer from opening to leaving: checking its fields, uploading and
 * sending, saving or restoring drafts, and choosing a publication period. Screens are pushed on
 * the fixture's navigation stack and changed mostly through their own methods, then judged by the
 * requests the fake service recorded and by the screen left on top. Sending runs in steps,
 * pictures first and then the post that names their ids, so the cases wait for a state and not for
 * a call to return. Time moves only with the virtual clock, which the tap interval and the delayed
 * leaving depend on.
 */
#include "work/QZComposeAnnouncementViewController.h"

#include "platform/ui/PickerView.h"
#include "platform/ui/ScrollView.h"
#include "work/QZComposeAnnouncementDatePickerCell.h"

#include <atomic>
#include <cmath>

#include <nlohmann/json.hpp>

#include "contacts/Contact.h"
#include "media/QRBMetaImage.h"
#include "platform/foundation/TimeZone.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "app/work/FeedFixture.h"
#include "baseViewController/ScreenFactoryRegistry.h"

using testsupport::FakeRestReply;
using testsupport::FakeRestRequest;

namespace {

// The type decides where a contact ends up: in these cases 0 is a person, 1 a department and 2 a
// group. It is written as text, as in the drafts below.
std::shared_ptr<Contact> scopeContact(const char* id, const char* name, int type)
{
    return Contact::fromDict({ { "id", id }, { "fullname", name }, { "type", std::to_string(type) } });
}

// Different shades give pictures with different pixels, so two of them can't pass for the same
// image.
std::shared_ptr<QRBMetaImage> picture(int shade)
{
    return std::make_shared<QRBMetaImage>(platform::Image::solid({ 8, 8 }, platform::Color::rgb(shade, 0, 0)), 1.0,
        QRBMetaImageShotTypeAlbum);
}

// A composer that names no path to post to.
class PathlessComposer : public QZComposeBaseViewController {
public:
    void viewDidLoad() override
    {
        QZComposeBaseViewController::viewDidLoad();
        addSendButton();
    }
};

} // namespace

class QZComposeAnnouncementViewControllerTest : public FeedFixture {
protected:
    void SetUp() override
    {
        FeedFixture::SetUp();
        // Date labels and the "today" check depend on the zone, so it is fixed here and put back
        // in TearDown.
        platform::TimeZone::setDefault("Asia/Shanghai");
        // The last send tap is remembered beyond a single screen, so without the reset a tap in
        // one test could block the first tap in the next.
        QZComposeBaseViewController::resetSendTapForTesting();
        // Gives the pictures the ids i1, i2 and so on in the order they arrive, and the counter
        // shows whether anything was uploaded twice.
        service.on("POST", "/api/files/uploader", [this](const FakeRestRequest&) {
            const std::string id = "i" + std::to_string(++uploads);
            return ok({ { "url", service.url("/files/" + id) }, { "id", id } });
        });
        service.on("POST", "/api/announcements", ok(Json::object()));
    }
    void TearDown() override
    {
        platform::TimeZone::resetDefault();
        FeedFixture::TearDown();
    }
    template <class Screen = QZComposeAnnouncementViewController>
    std::shared_ptr<Screen> openComposer(Json draft = nullptr)
    {
        // The draft has to be in place before the push, which loads the screen. A null draft opens
        // an empty composer.
        auto screen = std::make_shared<Screen>();
        screen->setDraft(std::move(draft));
        navigation->pushViewController(screen, false);
        driver->settle();
        return screen;
    }
    static void fill(QZComposeBaseViewController& screen, const char* title, const char* body)
    {
        screen.titleTextLabel()->setText(title);
        screen.composeTextView()->setText(body);
    }
    std::size_t announcementsSent() const { return requestsTo("POST", "/api/announcements").size(); }

    // Atomic because the upload handler may run on another thread than the checks that read it.
    std::atomic<int> uploads { 0 };
};

TEST_F(QZComposeAnnouncementViewControllerTest, ChecksTitleContentScopeAndPeriod)
{
    const double now = clock.now();
    // The first row is complete and the others each change one thing. A missing period leaves
    // setPeriod uncalled, and a missing problem means that the content passes. The picture row
    // shows that a picture can stand in for the text.
    struct Case {
        const char* name;
        const char* title;
        const char* body;
        bool picture;
        bool scope;
        std::optional<double> period;
        std::optional<std::string> problem;
    } cases[] = {
        { "all there", "通知", "明天放假", false, true, std::nullopt, std::nullopt },
        { "no title", "", "明天放假", false, true, std::nullopt, "尚未填写公告标题" },
        { "no content", "通知", "", false, true, std::nullopt, "尚未填写公告内容" },
        { "a picture for content", "通知", "", true, true, std::nullopt, std::nullopt },
        { "no scope", "通知", "明天放假", false, false, std::nullopt, "缺少可见范围" },
        { "until today", "通知", "明天放假", false, true, now + 3600, std::nullopt },
        { "until yesterday", "通知", "明天放假", false, true, now - 86400, "公示期必须等于或晚于今天" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto screen = openComposer();
        fill(*screen, c.title, c.body);
        if (c.picture)
            screen->setMetaImages({ picture(10) });
        if (c.scope)
            screen->setScope({}, { scopeContact("d1", "研发部", 1) }, {});
        // The period is judged by the day: an hour from now is still today and passes, while 86400
        // seconds back is yesterday and doesn't.
        if (c.period)
            screen->setPeriod(true, *c.period);
        EXPECT_EQ(screen->checkContent(), c.problem);
        navigation->popViewController(false);
    }
    // A long title is accepted.
    auto screen = openComposer();
    std::string longTitle(300, 'x');
    EXPECT_TRUE(screen->textFieldShouldChangeCharacters(*screen->titleTextLabel(), { 0, 0 }, longTitle));
    // The label shows the end of the day whatever the hour, with no leading zero in month or day.
    EXPECT_EQ(QZComposeAnnouncementViewController::dateLabelTextForDate(now), "2026-3-2 23:59");
}

TEST_F(QZComposeAnnouncementViewControllerTest, SendsOnceAfterUploadingItsPictures)
{
    // The first attempt is made to fail so that the second can show what is kept between them.
    service.on("POST", "/api/announcements", failure("50000", "发送失败了"));
    auto screen = openComposer();
    fill(*screen, "通知", "明天放假");
    screen->setMetaImages({ picture(10), picture(200) });
    screen->setScope({ scopeContact("u2", "李四", 0) }, { scopeContact("d1", "研发部", 1) }, { scopeContact("g1", "项目群", 2) });
    screen->receiptButtonClick(true);
    // Sent in whole seconds.
    const double until = clock.now() + 0.75;
    screen->setPeriod(true, until);

    screen->tapSend();
    // The second tap comes while the clock stands still and the first is under way; it must not
    // lead to a second announcement.
    screen->tapSend();
    // Waits for isSending to end as well, since the post is recorded before its failure has been
    // handled.
    ASSERT_TRUE(testsupport::runUntil([&] { return announcementsSent() == 1 && !screen->isSending(); }));
    EXPECT_EQ(uploads, 2);
    const Json body = *requestsTo("POST", "/api/announcements")[0].json();
    EXPECT_EQ(body["title"], "通知");
    EXPECT_EQ(body["content"], "明天放假");
    EXPECT_EQ(body["attachments"], Json::array({ "i1", "i2" }));
    EXPECT_EQ(body["receiptRequired"], "1");
    // The fraction is dropped before the change to milliseconds: 1000.75 seconds would go out as
    // "1000000", not "1000750". The number is sent as text.
    EXPECT_EQ(body["publicPeriodUntil"], std::to_string(std::int64_t(std::floor(until)) * 1000));
    // People go to userScope; departments and groups share groupScope, departments first, as d1
    // before g1 shows.
    EXPECT_EQ(body["userScope"], Json::array({ "u2" }));
    EXPECT_EQ(body["groupScope"], Json::array({ "d1", "g1" }));
    EXPECT_EQ(body["atUser"], Json::array());
    ASSERT_TRUE(testsupport::runUntil([&] { return boxText() == "发送失败了"; }));
    EXPECT_FALSE(screen->submited());

    // After the failure a new tap sends again, without uploading again.
    service.on("POST", "/api/announcements", ok(Json::object()));
    // Taps closer together than the interval are ignored, so the clock has to move on before a
    // retry counts.
    clock.advance(QZComposeBaseViewController::kSendTapInterval);
    screen->tapSend();
    ASSERT_TRUE(testsupport::runUntil([&] { return announcementsSent() == 2 && screen->submited(); }));
    // The uploaded pictures keep their ids after the failed post, so the retry only repeats the
    // post.
    EXPECT_EQ(uploads, 2);
    // Moving the clock again rules out the tap interval, so only the submitted state can be what
    // stops this tap.
    clock.advance(QZComposeBaseViewController::kSendTapInterval);
    screen->tapSend();
    driver->settle();
    EXPECT_EQ(announcementsSent(), 2u) << "a sent screen sends no more";
}

TEST_F(QZComposeAnnouncementViewControllerTest, AComposerWithoutAPathSaysSo)
{
    auto screen = openComposer<PathlessComposer>();
    screen->tapSend();
    // With no path there is no request to wait for, so the end of the sending state is the signal
    // that the attempt is over.
    ASSERT_TRUE(testsupport::runUntil([&] { return !screen->isSending(); }));
    EXPECT_EQ(boxText(), QZComposeBaseViewController::kNoPathMessage);
    EXPECT_FALSE(screen->submited());
}

TEST_F(QZComposeAnnouncementViewControllerTest, LeavePromptChoicesSendTheirRequests)
{
    service.on("POST", "/api/draftBox/create", ok(Json::object()));
    service.on("PUT", "/api/draftBox/update", ok(Json::object()));
    service.on("DELETE", "/api/draftBox/delete/*", ok(Json::object()));
    const Json stored { { "id", "d/9" }, { "title", "旧标题" }, { "content", "旧内容" }, { "workType", "104" } };
    // A row without a choice expects no prompt at all, and one with a choice but no method expects
    // the screen to close without a request. The draft rows type nothing and are still asked, so a
    // stored draft prompts even when unchanged.
    struct Case {
        const char* name;
        Json draft;
        bool typed;
        std::vector<std::string> titles;
        std::optional<std::string> choice;
        std::string method, rawPath;
    } cases[] = {
        { "empty new compose", nullptr, false, {}, std::nullopt, "", "" },
        { "new compose, save", nullptr, true, { "保存到草稿箱", "不保存", "取消" }, "保存到草稿箱", "POST", "/api/draftBox/create" },
        { "new compose, drop", nullptr, true, { "保存到草稿箱", "不保存", "取消" }, "不保存", "", "" },
        { "draft, save changes", stored, false, { "删除草稿", "保存修改", "放弃修改", "取消" }, "保存修改", "PUT", "/api/draftBox/update" },
        { "draft, delete", stored, false, { "删除草稿", "保存修改", "放弃修改", "取消" }, "删除草稿", "DELETE", "/api/draftBox/delete/d%2F9" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto screen = openComposer(c.draft);
        if (c.typed)
            fill(*screen, "标题", "内容");
        const auto before = service.requestCount();
        if (!c.choice) {
            // With nothing typed and no draft, the back button leaves at once.
            EXPECT_FALSE(screen->checkNeedSaveDraft());
            screen->backButtonPressed();
            driver->settle();
            EXPECT_NE(navigation->topViewController(), screen);
            continue;
        }
        ASSERT_TRUE(screen->checkNeedSaveDraft());
        EXPECT_EQ(screen->leavePromptTitles(), c.titles);
        screen->leavePromptChose(*c.choice);
        if (c.method.empty()) {
            driver->settle();
            EXPECT_EQ(service.requestCount(), before);
            EXPECT_NE(navigation->topViewController(), screen);
            continue;
        }
        ASSERT_TRUE(testsupport::runUntil([&] { return service.requestCount() > before; }));
        const auto request = *service.lastRequest();
        EXPECT_EQ(request.method, c.method);
        EXPECT_EQ(request.rawPath, c.rawPath);
        // An update has to name the draft it replaces and its kind, while a new draft must go
        // without an id, as the next check shows.
        if (c.method == "PUT") {
            EXPECT_EQ(request.json()->at("id"), "d/9");
            EXPECT_EQ(request.json()->at("workType"), "104");
        }
        if (c.method == "POST") {
            EXPECT_FALSE(request.json()->contains("id"));
        }
        ASSERT_TRUE(testsupport::runUntil([&] {
            // The screen closes some time after the reply, on the virtual clock, so each round of
            // the wait pushes the clock 0.6 seconds further; without that it would never leave.
            clock.advance(0.6);
            return navigation->topViewController() != screen;
        }));
    }
}

TEST_F(QZComposeAnnouncementViewControllerTest, AFailedDraftSaveKeepsTheScreenAndItsContent)
{
    service.on("POST", "/api/draftBox/create", failure("50000", "草稿箱已满"));
    auto screen = openComposer();
    fill(*screen, "标题", "写了很久的内容");
    // Counted before the save so that anything laid over the window can be noticed afterwards. One
    // more view is allowed, which leaves room for the message box.
    const auto windowViews = window->subviews().size();
    screen->leavePromptChose("保存到草稿箱");
    ASSERT_TRUE(testsupport::runUntil([&] { return boxText() == "草稿箱已满"; }));
    // An accepted save closes the screen after a delay, so the clock is moved 3 seconds to show
    // that no such closing is waiting after a failure.
    clock.advance(3);
    driver->settle();
    EXPECT_EQ(navigation->topViewController(), screen);
    EXPECT_EQ(screen->composeTextView()->text(), "写了很久的内容");
    EXPECT_LE(window->subviews().size(), windowViews + 1) << "no cover left over the window";
    EXPECT_FALSE(screen->isSending());
}

TEST_F(QZComposeAnnouncementViewControllerTest, RestoresADraftAndSwallowsTheMentionSign)
{
    // Holds something for every part a draft can bring back in this case. The slots differ in
    // form: ids and lengths are text, the votes sit one level deeper in elementsObject, and
    // groupScopeInfo mixes a group with a department.
    const Json draft { { "id", "d1" }, { "title", "旧标题" }, { "content", "旧内容" }, { "receiptRequired", "1" },
        { "publicPeriodUntil", "1772500000123" },
        { "attachments", { { { "url", "http://127.0.0.1:1/files/i7" }, { "id", "i7" } } } },
        { "newAttachments", { { { "id", "f1" }, { "name", "计划.pdf" }, { "length", "4096" } } } },
        { "associateCustomer", { { "id", "12" }, { "name", "华为" } } },
        { "elementsObject", { { "voteList", { { { "id", "v1" }, { "title", "聚餐" } } } } } },
        { "userScopeInfo", { { { "id", "u2" }, { "fullname", "李四" }, { "type", "0" } } } },
        { "groupScopeInfo", { { { "id", "g1" }, { "fullname", "项目群" }, { "type", "2" } }, { { "id", "d1" }, { "fullname", "研发部" }, { "type", "1" } } } } };
    auto screen = openComposer(draft);
    EXPECT_EQ(screen->titleTextLabel()->text(), "旧标题");
    EXPECT_EQ(screen->composeTextView()->text(), "旧内容");
    ASSERT_EQ(screen->metaImages().size(), 1u);
    EXPECT_EQ(screen->metaImages()[0]->imageId(), "i7");
    ASSERT_EQ(screen->fileList().size(), 1u);
    EXPECT_EQ(screen->customers().size(), 1u);
    EXPECT_EQ(screen->voteList().size(), 1u);
    EXPECT_TRUE(screen->isReceiptRequired());
    EXPECT_TRUE(screen->periodOn());
    // The draft's "1772500000123" is in milliseconds; the last 123 are dropped and whole seconds
    // remain.
    EXPECT_EQ(screen->periodDate(), 1772500000.0);
    // The type splits the mixed list again: d1 with type 1 goes to the departments, g1 with type 2
    // to the groups.
    ASSERT_EQ(screen->departmentListContacts().size(), 1u);
    EXPECT_EQ(screen->departmentListContacts()[0]->cid(), "d1");
    ASSERT_EQ(screen->groupScopeContacts().size(), 1u);
    EXPECT_EQ(screen->groupScopeContacts()[0]->cid(), "g1");
    Json body = Json::object();
    screen->buildSpecificJson(body);
    // The body follows the order of the draft's list, g1 before d1, although the two are held
    // apart above.
    EXPECT_EQ(body["groupScope"], Json::array({ "g1", "d1" }));

    // A restored picture is not uploaded again.
    screen->tapSend();
    ASSERT_TRUE(testsupport::runUntil([&] { return announcementsSent() == 1; }));
    EXPECT_EQ(uploads, 0);

    // "@" opens the mention picker only where mentions are wanted.
    auto announcement = openComposer();
    // Returning false keeps the sign out of the text, since the picker will write the mention
    // itself.
    EXPECT_FALSE(announcement->textViewShouldChangeText(*announcement->composeTextView(), { 0, 0 }, "@"));
    auto plain = openComposer<PathlessComposer>();
    EXPECT_TRUE(plain->textViewShouldChangeText(*plain->composeTextView(), { 0, 0 }, "@"));
    plain->composeTextView()->setText("好的");
    // The cursor is put behind the two characters, so the name lands at the end, with a space
    // before the sign and another after the name.
    plain->composeTextView()->setSelectedRange({ 2, 0 });
    plain->componentComposeTextByFullname("李四");
    EXPECT_EQ(plain->composeTextView()->text(), "好的 @李四 ");
}

TEST_F(QZComposeAnnouncementViewControllerTest, TheVoteIsOfferedWhileTheVoteAppIsOnTheWorkbench)
{
    // The vote counts as on when the number 10 is in either list. No saved layout and the text
    // "default" count as on too, but the string "10" doesn't match the number, and a layout that
    // can't be parsed counts as off.
    struct Case {
        const char* name;
        std::optional<std::string> layout;
        bool vote;
    } cases[] = {
        { "never saved", std::nullopt, true },
        { "the default", std::string("default"), true },
        { "on the main page", std::string(R"({"mainComponentIdList":[3,10],"moreComponentIdList":[]})"), true },
        { "among the more apps", std::string(R"({"mainComponentIdList":[3],"moreComponentIdList":[7,10]})"), true },
        { "taken off", std::string(R"({"mainComponentIdList":[3],"moreComponentIdList":[7]})"), false },
        { "as a text", std::string(R"({"mainComponentIdList":["10"]})"), false },
        { "unreadable", std::string("{not json"), false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows don't clear the layout of the one before, so the row without one has to come first.
        if (c.layout)
            LocalCache::instance().storeValueForKey(*c.layout, "AppsView");
        EXPECT_EQ(QZComposeBaseViewController::switchOpenVote(), c.vote);
        EXPECT_EQ(std::make_shared<QZComposeAnnouncementViewController>()->isNeedVote(), c.vote);
    }
}

TEST_F(QZComposeAnnouncementViewControllerTest, SearchOpensTheAnnouncementSearch)
{
    Json given;
    ScreenFactoryRegistry::registerFactory<Json>("SubSearchViewController",
        [&given](const Json& arguments) -> std::shared_ptr<platform::ViewController> {
            given = arguments;
            auto stand = std::make_shared<platform::ViewController>();
            stand->setTitle("搜索");
            return stand;
        });
    auto screen = openComposer();
    screen->searchClick();
    driver->settle();
    // The factory holds a reference to the local given, so it must be gone from the registry
    // before the test ends.
    ScreenFactoryRegistry::unregisterFactory("SubSearchViewController");
    // The fallback is 0, so a search opened without a type fails here as well as one with the
    // wrong type.
    EXPECT_EQ(given.value("type", 0), 4);
    EXPECT_EQ(driver->topController()->title(), "搜索");
}

TEST_F(QZComposeAnnouncementViewControllerTest, ThePeriodPickerOpensInPlaceAndClosesForTheKeyboard)
{
    const double now = clock.now();
    auto screen = openComposer();
    // The keyboard and the picker exclude each other, so the keyboard is put away before the
    // closed height and position are measured.
    screen->titleTextLabel()->resignFirstResponder();
    driver->settle();
    auto cell = screen->datePickerCell();
    ASSERT_TRUE(cell);
    // Where the title and body block stands on the page.
    const auto contentTop = [&] { return screen->titleTextLabel()->superview()->frame().origin.y; };
    const double closedTop = contentTop();
    EXPECT_EQ(cell->frame().size.height, 44);
    EXPECT_TRUE(screen->dateLabel()->isHidden());

    // On: the picker opens below the row, the page moves down, the day reads to its end.
    ASSERT_TRUE(driver->tap("QZComposeAnnouncement.period"));
    driver->settle();
    EXPECT_TRUE(cell->expanded());
    EXPECT_TRUE(screen->periodOn());
    // The row keeps its 44 points and the picker adds its height below; the content underneath
    // moves by that same amount, so nothing is covered.
    EXPECT_EQ(cell->frame().size.height, 44 + QZClickExpandDatePickerCell::kPickerHeight);
    EXPECT_EQ(contentTop(), closedTop + QZClickExpandDatePickerCell::kPickerHeight);
    EXPECT_FALSE(screen->dateLabel()->isHidden());
    EXPECT_EQ(screen->dateLabel()->text(), "2026-3-2 23:59");
    // No day before the screen opened can be chosen.
    cell->datePicker()->pick(now - 3 * 86400);
    EXPECT_EQ(screen->periodDate(), now);
    cell->datePicker()->pick(now + 2 * 86400);
    // Two days on from 2026-3-2, again shown to the end of the day, while periodDate keeps the
    // exact time picked.
    EXPECT_EQ(screen->dateLabel()->text(), "2026-3-4 23:59");
    ASSERT_TRUE(screen->periodDate());
    EXPECT_EQ(*screen->periodDate(), cell->datePicker()->date());

    // The keyboard closes it and the page comes back up; the period stays.
    screen->composeTextView()->becomeFirstResponder();
    driver->settle();
    EXPECT_FALSE(cell->expanded());
    EXPECT_EQ(contentTop(), closedTop);
    EXPECT_TRUE(screen->periodOn());
    // A short body needs no scrolling once the picker is closed: the title stays in sight.
    clock.advance(0.5);
    driver->settle();
    EXPECT_EQ(std::dynamic_pointer_cast<platform::ScrollView>(cell->superview())->contentOffset().y, 0);
    screen->composeTextView()->resignFirstResponder();
    // The row must be in sight for the taps that follow, so the page is put back at its top.
    std::dynamic_pointer_cast<platform::ScrollView>(cell->superview())->setContentOffset({ 0, 0 });
    driver->settle();

    // Off: nothing is sent and the date goes back to when the screen opened.
    ASSERT_TRUE(driver->tap("QZComposeAnnouncement.period"));
    driver->settle();
    EXPECT_FALSE(screen->periodOn());
    EXPECT_TRUE(screen->dateLabel()->isHidden());
    // The body is built directly, without sending; the key has to be absent and not merely empty.
    Json body = Json::object();
    screen->buildSpecificJson(body);
    EXPECT_FALSE(body.contains("publicPeriodUntil"));
    // The row itself opens the picker and turns the period on, from the opening time.
    ASSERT_TRUE(driver->tap("QZComposeAnnouncement.periodRow"));
    driver->settle();
    EXPECT_TRUE(cell->expanded());
    EXPECT_TRUE(screen->periodOn());
    // The date picked earlier, two days on, was forgotten when the period was switched off, so
    // reopening starts from now again.
    EXPECT_EQ(screen->periodDate(), now);
}
