/*
 * Tests the draft box: how a row presents each kind of draft, when the list is fetched, how a tap
 * opens a draft in its composer, and how drafts leave the list. The fixture gives the service
 * default answers and an empty list, which a test replaces before opening the box. A tap fetches
 * the single draft first and presents the composer once the answer is in, so the tests wait on
 * requests and on the box's state. They move the clock by hand to get past the tap interval.
 */
#include "work/draft/QZDraftViewController.h"
#include "work/draft/QZdraftCell.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/StoredValues.h"
#include "SDK/categories/CalendarAdditions.h"
#include "app/work/FeedFixture.h"
#include "platform/foundation/TimeZone.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TextField.h"
#include "work/QZComposeAnnouncementViewController.h"
#include "work/QZComposeViewController.h"

using testsupport::FakeRestRequest;

namespace {

// The title is built from the id, so "4" gives 草稿4 and a row can be told by its text. Keys in
// `extra` replace the defaults.
Json draftEntry(const char* id, const char* workType, Json extra = Json::object())
{
    Json entry { { "id", id }, { "workType", workType }, { "title", std::string("草稿") + id }, { "content", "内容" },
        { "updatedAt", "1772442000000" } };
    entry.update(extra);
    return entry;
}

} // namespace

class QZDraftViewControllerTest : public FeedFixture {
protected:
    void SetUp() override
    {
        FeedFixture::SetUp();
        // The expected texts hold local dates and hours, so the zone is pinned here and given back
        // in TearDown.
        platform::TimeZone::setDefault("Asia/Shanghai");
        // The tap state is reset through a static function, as it does not belong to one box. A
        // tap in the test before could otherwise suppress the first one here.
        QZDraftViewController::resetTapForTesting();
        service.on("PUT", "/api/draftBox/clear/unread", ok(Json::object()));
        // A draft for which a test sets no answer counts as gone. The wildcard fits the list's
        // path as well, so the list gets its own answer right after.
        service.on("GET", "/api/draftBox/get/*", failure("40004", "不存在"));
        setList(Json::array());
    }
    void TearDown() override
    {
        platform::TimeZone::resetDefault();
        FeedFixture::TearDown();
    }
    // Changes what later fetches return. An open box keeps its old entries until it fetches again,
    // which lets a test make the two differ.
    void setList(Json drafts) { service.on("GET", "/api/draftBox/get/list", ok(std::move(drafts))); }
    std::shared_ptr<QZDraftViewController> openBox()
    {
        auto box = std::make_shared<QZDraftViewController>();
        navigation->pushViewController(box, false);
        // Settling first gives the box the chance to start loading; otherwise the wait below could
        // pass before the load has begun.
        driver->settle();
        EXPECT_TRUE(testsupport::runUntil([&] { return !box->isLoadingList(); }));
        // Notes how many list requests the opening took, as the base from which a test counts
        // further ones.
        lists = requestsTo("GET", "/api/draftBox/get/list").size();
        driver->settle();
        return box;
    }
    // `count` is the total since the start of the test, not the number of new fetches, hence
    // `lists + 1` at the callers. The loading flag is needed too, because a request is counted
    // before its answer has been handled.
    void waitForLists(const QZDraftViewController& box, std::size_t count)
    {
        EXPECT_TRUE(testsupport::runUntil([&] {
            return requestsTo("GET", "/api/draftBox/get/list").size() >= count && !box.isLoadingList();
        }));
        driver->settle();
    }
    // Each draft has a section of its own with a single row. Calling the handler directly also
    // allows a tap on a section the table does not have.
    void tapDraft(QZDraftViewController& box, int section)
    {
        box.didSelectRow(*box.tableView(), platform::IndexPath { section, 0 });
    }
    // The composer the box presented, inside its navigation controller.
    template <class Screen>
    std::shared_ptr<Screen> presentedComposer()
    {
        // Gives null while nothing is presented, when the navigation controller is empty, or when
        // its first screen is of another type, so it can be polled safely.
        auto nav = std::dynamic_pointer_cast<platform::NavigationController>(navigation->presentedViewController());
        return nav && !nav->viewControllers().empty() ? std::dynamic_pointer_cast<Screen>(nav->viewControllers().front()) : nullptr;
    }
    std::size_t draftFetches() const
    {
        std::size_t count = 0;
        // The list shares the path prefix of the single drafts and has to be left out. The
        // comparison with position 0 makes rfind a test for "starts with".
        for (const auto& request : service.requests())
            if (request.method == "GET" && request.rawPath.rfind("/api/draftBox/get/", 0) == 0
                && request.rawPath != "/api/draftBox/get/list")
                ++count;
        return count;
    }

    std::size_t lists = 0;
};

TEST_F(QZDraftViewControllerTest, RowsShowEachKind)
{
    const double start = Calendar::defaultCalendar().dateFromComponents(2026, 3, 2, 10, 0);
    // Turns seconds into the milliseconds the entries carry as text. The cast comes first, as
    // to_string on a double would add decimals.
    const auto ms = [](double seconds) { return std::to_string(std::int64_t(seconds) * 1000); };
    struct Case {
        const char* name;
        Json draft;
        const char* kind;
        bool postText;
        std::string title;
        std::string second;
    };
    // A weekly report shows its kind in place of its title, and an event shows its content there.
    // The end of an event repeats the date only when it falls on another day: one hour later gives
    // 10:00-11:00, seven days later gives the full 2026-3-9.
    const std::vector<Case> cases {
        { "weekly report", draftEntry("1", "101", { { "type", "2" } }), "汇报", false, "周报", "内容" },
        { "general report without title", draftEntry("2", "101", { { "type", "0" }, { "title", "" } }), "汇报", false,
            "(无标题)", "内容" },
        { "post without content", draftEntry("3", "105", { { "content", "" } }), "分享", true, "", "" },
        { "task without due date", draftEntry("4", "103"), "任务", false, "草稿4", "截止时间  未限制" },
        { "event within a day", draftEntry("5", "107", { { "startAt", ms(start) }, { "endAt", ms(start + 3600) } }), "日程",
            false, "内容", "2026-3-2 星期一 10:00-11:00" },
        { "event over a week", draftEntry("6", "107", { { "startAt", ms(start) }, { "endAt", ms(start + 7 * 86400) } }),
            "日程", false, "内容", "2026-3-2 星期一 10:00-2026-3-9 星期一 10:00" },
    };
    // One cell serves all the cases, as a reused row would, so anything left over from the case
    // before shows up as a failure.
    QZdraftCell cell;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cell.setData(c.draft);
        EXPECT_EQ(cell.workType()->text(), c.kind);
        EXPECT_EQ(cell.shareDetail()->isHidden(), !c.postText);
        EXPECT_EQ(cell.title()->isHidden(), c.postText);
        // A post has one text in place of title and second line, so the last two columns of its
        // case are not looked at.
        if (c.postText) {
            EXPECT_EQ(cell.shareDetail()->text(), "(无内容)");
        } else {
            EXPECT_EQ(cell.title()->text(), c.title);
            EXPECT_EQ(cell.content()->text(), c.second);
        }
    }
    EXPECT_TRUE(cell.fileIcon()->isHidden());
    // The key alone brings the icon out, even with an empty array.
    cell.setData(draftEntry("7", "104", { { "newAttachments", Json::array() } }));
    EXPECT_FALSE(cell.fileIcon()->isHidden());
    EXPECT_EQ(cell.leftLine()->backgroundColor(), platform::Color::rgb(245, 166, 35));

    // A reused row given a kind it does not know shows none of the last look.
    cell.setData(draftEntry("3", "105"));
    // The post before it has hidden the title, so the unknown kind must bring the title back and
    // hide the post's text.
    cell.setData(draftEntry("8", "102"));
    EXPECT_EQ(cell.workType()->text(), "");
    EXPECT_EQ(cell.leftLine()->backgroundColor(), platform::Color::clear());
    EXPECT_TRUE(cell.shareDetail()->isHidden());
    EXPECT_FALSE(cell.title()->isHidden());
    EXPECT_EQ(cell.title()->text(), "草稿8");
}

TEST_F(QZDraftViewControllerTest, ListsDraftsAndClearsTheUnreadCountOnEveryAppearance)
{
    setCachedValue("UNREAD_DRAFT_COUNT", std::string("3"));
    auto box = openBox();
    EXPECT_FALSE(box->emptyCell()->isHidden());
    EXPECT_EQ(box->tableView()->numberOfSections(), 0);
    ASSERT_TRUE(testsupport::runUntil([&] { return requestsTo("PUT", "/api/draftBox/clear/unread").size() == 1; }));
    EXPECT_EQ(cachedValue("UNREAD_DRAFT_COUNT").value_or("-"), "");

    setList(Json::array({ draftEntry("1", "101"), draftEntry("2", "103"), draftEntry("3", "104"), draftEntry("4", "105"),
        draftEntry("5", "107") }));
    // Covering the box and uncovering it again makes it appear a second time, which must send a
    // second request to clear the count.
    navigation->pushViewController(std::make_shared<platform::ViewController>(), false);
    driver->settle();
    navigation->popViewController(false);
    driver->settle();
    ASSERT_TRUE(testsupport::runUntil([&] { return requestsTo("PUT", "/api/draftBox/clear/unread").size() == 2; }));

    platform::NotificationCenter::defaultCenter().post(QZComposeBaseViewController::kUpdateDraftListNotification);
    // Counts from the total noted by openBox, so at least one fetch since then has to be complete
    // before the sections are checked.
    waitForLists(*box, lists + 1);
    ASSERT_TRUE(testsupport::runUntil([&] { return box->tableView()->numberOfSections() == 5; }));
    EXPECT_TRUE(box->emptyCell()->isHidden());
    const std::vector<std::string> kinds { "汇报", "任务", "公告", "分享", "日程" };
    // The sections follow the order of the list, one draft in each.
    for (int section = 0; section < 5; ++section) {
        auto cell = std::dynamic_pointer_cast<QZdraftCell>(box->tableView()->cellForRow({ section, 0 }));
        ASSERT_TRUE(cell) << section;
        EXPECT_EQ(cell->workType()->text(), kinds[std::size_t(section)]);
    }
}

TEST_F(QZDraftViewControllerTest, ATapOpensTheDraftOnceWithItsPeriod)
{
    // Seven days before the test's clock, so that the draft's period differs from the current one.
    const double lastWeek = clock.now() - 7 * 86400;
    setList(Json::array({ draftEntry("d/1", "101"), draftEntry("d2", "102") }));
    service.on("GET", "/api/draftBox/get/d/1",
        ok(draftEntry("d/1", "101", { { "type", "2" }, { "reportDate", std::to_string(std::int64_t(lastWeek) * 1000) } })));
    auto box = openBox();
    ASSERT_EQ(box->drafts().size(), 2u);

    // Two taps at once and a third 0.3 seconds later must end in a single fetch and a single
    // composer.
    tapDraft(*box, 0);
    tapDraft(*box, 0);
    clock.advance(0.3);
    tapDraft(*box, 0);
    ASSERT_TRUE(testsupport::runUntil([&] { return presentedComposer<QZComposeViewController>() != nullptr; }));
    EXPECT_EQ(draftFetches(), 1u);
    // The service matches the decoded path, so the raw path is what proves that the slash in the
    // id was sent as %2F.
    EXPECT_EQ(requestsTo("GET", "/api/draftBox/get/d/1").at(0).rawPath, "/api/draftBox/get/d%2F1");
    auto composer = presentedComposer<QZComposeViewController>();
    driver->settle();
    EXPECT_EQ(composer->reportType(), 2);
    // The date a week back falls in the week from Monday 23 February to Sunday 1 March, and the
    // composer has entry 1 of its periods selected for it.
    EXPECT_EQ(composer->titleTextLabel()->text(), "2月23日 - 3月1日");
    EXPECT_EQ(composer->selectedDateIndex(), 1);
    EXPECT_FALSE(box->isTaped());

    // The composer deleted its draft: the entry with its id leaves the list,
    // though the fetched draft holds more than the entry.
    composer->onDelete(composer->draft());
    EXPECT_EQ(box->drafts().size(), 1u);
    EXPECT_EQ(box->tableView()->numberOfSections(), 1);

    // A kind without a composer opens nothing.
    navigation->dismissViewController(false);
    driver->settle();
    // Moves past the earlier taps, which would otherwise hold this one back. With d/1 gone,
    // section 0 is now d2.
    clock.advance(1);
    service.on("GET", "/api/draftBox/get/d2", ok(draftEntry("d2", "102")));
    tapDraft(*box, 0);
    // Waits until the second fetch is answered. Checking at once that nothing is presented would
    // pass before the box had decided anything.
    ASSERT_TRUE(testsupport::runUntil([&] { return draftFetches() == 2 && !box->isTaped(); }));
    driver->settle();
    EXPECT_FALSE(navigation->presentedViewController());
}

TEST_F(QZDraftViewControllerTest, ADraftGoneElsewhereSaysSoAndTheListIsFetchedAgain)
{
    setList(Json::array({ draftEntry("d1", "104") }));
    auto box = openBox();
    // The box still lists d1 while the service no longer does, as if the draft had been deleted on
    // another device. The tap then gets the 40004 set in SetUp.
    setList(Json::array());
    tapDraft(*box, 0);
    ASSERT_TRUE(testsupport::runUntil([&] { return boxText() == QZDraftViewController::kDeletedMessage; }));
    waitForLists(*box, lists + 1);
    ASSERT_TRUE(testsupport::runUntil([&] { return box->drafts().empty(); }));
    EXPECT_FALSE(box->emptyCell()->isHidden());
    EXPECT_FALSE(navigation->presentedViewController());
}

TEST_F(QZDraftViewControllerTest, ATapBeyondTheListFetchesItAndLetsTheNextTapThrough)
{
    setList(Json::array({ draftEntry("d1", "104") }));
    service.on("GET", "/api/draftBox/get/d1", ok(draftEntry("d1", "104")));
    auto box = openBox();
    // There is one draft, so section 4 has no entry. The box answers with a new fetch and must not
    // stay locked by the tap.
    tapDraft(*box, 4);
    waitForLists(*box, lists + 1);
    EXPECT_FALSE(box->isTaped());
    // Exactly the interval and no more: a tap at that moment already has to count.
    clock.advance(QZDraftViewController::kTapInterval);
    tapDraft(*box, 0);
    ASSERT_TRUE(testsupport::runUntil([&] { return presentedComposer<QZComposeAnnouncementViewController>() != nullptr; }));
}

TEST_F(QZDraftViewControllerTest, SwipeDeleteRemovesTheDraftByItsEncodedId)
{
    // The space and the slash in the id must reach the service as %20 and %2F.
    setList(Json::array({ draftEntry("a b/1", "104"), draftEntry("d2", "101") }));
    service.on("DELETE", "/api/draftBox/delete/*", ok(Json::object()));
    auto box = openBox();
    const auto actions = box->editActionsForRow(*box->tableView(), { 0, 0 });
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0]->title(), QZDraftViewController::kDeleteActionTitle);
    EXPECT_TRUE(actions[0]->backgroundPattern()) << "the title is blank: the picture says delete";
    actions[0]->handler(*actions[0], { 0, 0 });
    ASSERT_TRUE(testsupport::runUntil([&] { return boxText() == "删除成功"; }));
    EXPECT_EQ(service.lastRequest()->rawPath, "/api/draftBox/delete/a%20b%2F1");
    // The service's list would still answer with both drafts, so a count of one shows that the box
    // removed the entry from its own list.
    ASSERT_EQ(box->drafts().size(), 1u);
    EXPECT_EQ(box->drafts()[0]["id"], "d2");

    // A refused deletion shows the service's message and must leave the entry, by now d2 in
    // section 0, where it is.
    service.on("DELETE", "/api/draftBox/delete/*", failure("50000", "删除失败"));
    const auto again = box->editActionsForRow(*box->tableView(), { 0, 0 });
    again[0]->handler(*again[0], { 0, 0 });
    ASSERT_TRUE(testsupport::runUntil([&] { return boxText() == "删除失败"; }));
    EXPECT_EQ(box->drafts().size(), 1u);
}
