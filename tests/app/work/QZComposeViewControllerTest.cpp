/*
 * Opens the report composer for a general, daily, weekly or monthly report and checks its title
 * row, the order of its complaints, the body it posts and the drafts it offers and restores. The
 * type and draft are set before the screen is pushed, since the title row depends on both. Dates
 * come from the fixture's clock, read in a fixed time zone, so day names and list positions can be
 * written out. The helper send taps the button, waits for one more request at the service and
 * returns its body.
 */
#include "work/QZComposeViewController.h"

#include <nlohmann/json.hpp>

#include "OAAppDelegate.h"
#include "app/work/FeedFixture.h"
#include "baseViewController/ContactPickerRequest.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "contacts/Contact.h"
#include "files/OAFileCenterFile.h"
#include "platform/foundation/TimeZone.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "work/reports/ReportPeriods.h"

using testsupport::FakeRestRequest;

namespace {

std::shared_ptr<Contact> reportPerson(const char* id, const char* name)
{
    return Contact::fromDict({ { "id", id }, { "fullname", name }, { "type", "0" } });
}

// In seconds, like the clock. Shanghai keeps no daylight saving time in these months, so a step of
// this size moves the date by exactly one and keeps the time of day.
constexpr double kReportDay = 86400;

} // namespace

class QZComposeViewControllerTest : public FeedFixture {
protected:
    void SetUp() override
    {
        FeedFixture::SetUp();
        // Titles show calendar days, so the same instant could read as another date in another
        // zone. The default is shared, which is why TearDown puts it back.
        platform::TimeZone::setDefault("Asia/Shanghai");
        QZComposeBaseViewController::resetSendTapForTesting();
        service.on("POST", "/api/reports", ok(Json::object()));
    }
    void TearDown() override
    {
        platform::TimeZone::resetDefault();
        FeedFixture::TearDown();
    }
    std::shared_ptr<QZComposeViewController> openComposer(int type, Json draft = nullptr)
    {
        auto screen = std::make_shared<QZComposeViewController>();
        screen->setReportType(type);
        screen->setDraft(std::move(draft));
        navigation->pushViewController(screen, false);
        driver->settle();
        return screen;
    }
    // Sends the report and gives back the body the service got.
    Json send(QZComposeViewController& screen)
    {
        // Counting first lets a test send several times: the wait ends at one request more than
        // before, and the last in the list is then the new one. GoogleTest's ASSERT macros do not
        // work in a function that returns a value, so a failed wait goes on to the return, which
        // has to cope with an empty list.
        const auto before = requestsTo("POST", "/api/reports").size();
        screen.tapSend();
        EXPECT_TRUE(testsupport::runUntil([&] { return requestsTo("POST", "/api/reports").size() > before; }));
        const auto sent = requestsTo("POST", "/api/reports");
        return sent.empty() ? Json() : *sent.back().json();
    }
    static std::int64_t millis(double seconds) { return std::int64_t(seconds * 1000); }
};

TEST_F(QZComposeViewControllerTest, EachTypeHasItsTitleRowAndToolbar)
{
    const double now = clock.now();
    struct Case {
        int type;
        int storedType;
        const char* screenTitle;
        const char* caption;
        bool editable;
        std::string field;
        std::int64_t toolbar;
    };
    // Type 7 is stored as 0 and behaves as a general report. On 2 March 2026, a Monday, the weekly
    // row runs to Sunday 8 March. The daily field comes from ReportPeriods itself, so the last
    // line of the test pins its text.
    const Case cases[] = {
        { 0, 0, "发汇报", "标题", true, "", QZComposeViewController::kGeneralInputMode },
        { 1, 1, "发日报", "日期", false, ReportPeriods::titles(1, now).front(), QZComposeViewController::kTypedInputMode },
        { 2, 2, "发周报", "日期", false, "3月2日 - 3月8日", QZComposeViewController::kTypedInputMode },
        { 3, 3, "发月报", "日期", false, "2026年3月", QZComposeViewController::kTypedInputMode },
        { 7, 0, "发汇报", "标题", true, "", QZComposeViewController::kGeneralInputMode },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        auto screen = openComposer(c.type);
        EXPECT_EQ(screen->reportType(), c.storedType);
        EXPECT_EQ(screen->title(), c.screenTitle);
        EXPECT_EQ(screen->titleName()->text(), c.caption);
        EXPECT_EQ(screen->titleTextLabel()->isEnabled(), c.editable);
        EXPECT_EQ(screen->titleTextLabel()->text(), c.field);
        EXPECT_EQ(screen->inputMode(), c.toolbar);
        EXPECT_EQ(screen->addDateButton() != nullptr, !c.editable);
        navigation->popViewController(false);
    }
    EXPECT_EQ(ReportPeriods::titles(1, now).front(), "2026年3月2日 星期一");
}

TEST_F(QZComposeViewControllerTest, ChecksComeInOrder)
{
    struct Case {
        const char* name;
        int type;
        const char* title;
        const char* body;
        bool reportTo;
        bool file;
        std::optional<std::string> problem;
    };
    // The title comes first, then the recipients, then the content. The second case lacks both
    // recipients and content and must name the recipients. A null title leaves the field as the
    // screen filled it, which for a daily report is its day.
    const Case cases[] = {
        { "blank title", 0, "  ", "内容", true, false, "请填写汇报标题" },
        { "no report-to before no content", 0, "周总结", "", false, false, "没有选择汇报对象" },
        { "blank content", 0, "周总结", " \n ", true, false, "请填写汇报内容" },
        { "a file is content", 0, "周总结", "", true, true, std::nullopt },
        { "a daily report has its period for a title", 1, nullptr, "今天做了", true, false, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto screen = openComposer(c.type);
        if (c.title)
            screen->titleTextLabel()->setText(c.title);
        screen->composeTextView()->setText(c.body);
        if (c.reportTo)
            screen->setReportToContacts({ reportPerson("u2", "李四") });
        if (c.file)
            screen->setSelectedFileRecords({ FileItem(OAFileCenterFile::instanceFromDict({ { "id", "f1" }, { "name", "a.pdf" }, { "length", "10" } })) });
        EXPECT_EQ(screen->checkContent(), c.problem);
        navigation->popViewController(false);
    }
}

TEST_F(QZComposeViewControllerTest, DailyReportIsSentForTheChosenDayWithoutTitle)
{
    auto screen = openComposer(ReportPeriods::kDaily);
    screen->composeTextView()->setText("今天做了");
    screen->setReportToContacts({ reportPerson("u2", "李四"), reportPerson("u3", "王五") });
    screen->setScope({ reportPerson("u4", "赵六") }, {}, {});

    // Once the rows are laid out.
    clock.advance(QZComposeBaseViewController::kLayoutDelay);
    driver->settle();
    ASSERT_TRUE(driver->tap(screen->addDateButton()));
    clock.advance(1);
    driver->settle();
    auto list = std::dynamic_pointer_cast<ReviewSelectionViewController>(navigation->topViewController());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->title(), "日期");
    EXPECT_EQ(screen->titlesOfSelectionRows().size(), 7u);
    // Rows run from today at index 0 to six days back, so index 3 counts from 2 March over 1 March
    // and 28 February to 27 February. The choice is handed to the composer directly, and the test
    // then closes the list itself.
    screen->didSelectRowsWithIndex({ 3 });
    navigation->popViewController(false);
    EXPECT_EQ(screen->titleTextLabel()->text(), "2026年2月27日 星期五");

    const Json body = send(*screen);
    EXPECT_EQ(body["type"], "1");
    // The day goes out as the moment of sending less 3 * 86400 seconds, in milliseconds, not as
    // midnight of that day. The comparison needs the clock to stand still between the send and
    // this line.
    EXPECT_EQ(body["reportDate"], millis(clock.now() - 3 * kReportDay));
    EXPECT_FALSE(body.contains("title"));
    EXPECT_FALSE(body.contains("workType"));
    EXPECT_EQ(body["reportToIds"], Json::array({ "u2", "u3" }));
    EXPECT_EQ(body["userScope"], Json::array({ "u4" }));
    EXPECT_EQ(body["receiptRequired"], "0");
}

TEST_F(QZComposeViewControllerTest, TheReportToRowPicksTheRecipientsAndTheReportIsSent)
{
    std::optional<ContactPickerRequest> picker;
    ScreenFactoryRegistry::registerFactory<ContactPickerRequest>(OAAppDelegate::kContactBookViewController,
        [&picker](const ContactPickerRequest& request) -> std::shared_ptr<platform::ViewController> {
            picker = request;
            return std::make_shared<platform::ViewController>();
        });
    auto screen = openComposer(ReportPeriods::kGeneral);
    screen->titleTextLabel()->setText("周总结");
    screen->composeTextView()->setText("本周完成了上线");
    clock.advance(QZComposeBaseViewController::kLayoutDelay);
    driver->settle();

    // The row shows before anybody is picked, and a tap on it opens the picker.
    ASSERT_TRUE(driver->tap("汇报对象 >")) << driver->dump();
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->title, "汇报对象");
    ASSERT_TRUE(picker->selectContactMetaBlock);
    // The composer closes the picker by itself here; the test does not pop it.
    picker->selectContactMetaBlock({ reportPerson("u2", "李四") }, {}, {});
    driver->settle();
    EXPECT_EQ(navigation->topViewController(), screen);
    EXPECT_EQ(screen->addReviewsLabel()->text(), "汇报对象 李四");

    const Json body = send(*screen);
    EXPECT_EQ(body["reportToIds"], Json::array({ "u2" }));
    EXPECT_EQ(body["title"], "周总结");
    ScreenFactoryRegistry::unregisterFactory(OAAppDelegate::kContactBookViewController);
}

TEST_F(QZComposeViewControllerTest, RestoredDailyDraftsKeepTheirDay)
{
    const double now = clock.now();
    struct Case {
        const char* name;
        double draftDate;
        std::string shown;
        int index;
        // Days back from the moment of sending, or the draft's own date.
        std::optional<int> sentDaysBack;
    };
    // The list holds today and the six days before it. Five days back is entry 5, 25 February.
    // Seven days less 60 seconds is 23 February, one day past the oldest entry, 24 February: the
    // row shows that day while the index stays 0, and the draft's own date is sent. At eight days
    // the draft's date gives way to today.
    const Case cases[] = {
        { "eight days back reopens on today", now - 8 * kReportDay, "2026年3月2日 星期一", 0, 0 },
        { "five days back selects that entry", now - 5 * kReportDay, "2026年2月25日 星期三", 5, 5 },
        // Its day is no longer an entry of the list: it goes out for the day
        // the row shows, not for whatever entry was selected before.
        { "just under seven days back", now - 7 * kReportDay + 60, "2026年2月23日 星期一", 0, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Json draft { { "id", "d1" }, { "workType", "101" }, { "type", "1" }, { "content", "草稿内容" },
            { "reportDate", std::to_string(millis(c.draftDate)) },
            { "reportToIdsInfo", Json::array({ { { "id", "u2" }, { "fullname", "李四" }, { "type", "0" } } }) } };
        auto screen = openComposer(ReportPeriods::kDaily, draft);
        EXPECT_EQ(screen->titleTextLabel()->text(), c.shown);
        EXPECT_EQ(screen->selectedDateIndex(), c.index);
        EXPECT_EQ(screen->composeTextView()->text(), "草稿内容");
        ASSERT_EQ(screen->reportToContacts().size(), 1u);
        const double sentAt = clock.now();
        const Json body = send(*screen);
        // An entry of the list is sent relative to the moment of sending, so index 5 gives sentAt
        // minus 5 days; without an entry the draft's stored time goes out unchanged.
        EXPECT_EQ(body["reportDate"], millis(c.sentDaysBack ? sentAt - *c.sentDaysBack * kReportDay : c.draftDate));
        // SetUp clears the send-tap state once per test, but this loop sends once per case.
        QZComposeBaseViewController::resetSendTapForTesting();
        navigation->popToRootViewController(false);
        driver->settle();
    }
}

TEST_F(QZComposeViewControllerTest, OffersADraftOnlyForSomethingWritten)
{
    struct Case {
        int type;
        const char* title;
        bool offered;
    };
    // A daily report's row already holds a date, yet that does not count as something written. For
    // a general report a title alone is enough.
    for (const Case& c : { Case { 1, nullptr, false }, Case { 0, "", false }, Case { 0, "只写了标题", true } }) {
        auto screen = openComposer(c.type);
        if (c.title)
            screen->titleTextLabel()->setText(c.title);
        EXPECT_EQ(screen->checkNeedSaveDraft(), c.offered) << c.type << (c.title ? c.title : "");
        navigation->popViewController(false);
    }
}
