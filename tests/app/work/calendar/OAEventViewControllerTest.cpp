/*
 * Runs the event screen against a fake service, a store and a virtual clock, in its two roles:
 * showing an event with its comments, and editing one as a form. A test registers replies, opens
 * the screen, then settles the driver or moves the clock until the awaited state is there, and
 * compares rows, notices, stored events and the requests sent. Replies must be registered before
 * the action that asks for them, and a later reply for the same route takes the place of the
 * earlier one. Requests and notices pile up, so tests clear them before the step they measure.
 */
#include "app/work/calendar/OAEventScreenFixture.h"

#include <cmath>

#include "PushHooks.h"
#include "SDK/customViews/Avatars/QRBUserThumbnail.h"
#include "SDK/customViews/OAActionButtonView.h"
#include "SDK/customViews/attachments/AddPhotoCollectionViewCell.h"
#include "baseViewController/QZGetTextViewController.h"
#include "contacts/ContactContactBook.h"
#include "contacts/ContactsScreens.h"
#include "contacts/QZContactBookViewController.h"
#include "crm/customers/CrmCustomer.h"
#include "crm/customers/CrmScreenRequests.h"
#include "platform/graphics/Image.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextView.h"
#include "store/ImageCache.h"
#include "support/FakeRestService.h"
#include "work/calendar/OAContact.h"
#include "work/calendar/OAEventContentCell.h"
#include "work/calendar/OAEventInviteeCell.h"
#include "work/calendar/OAEventInviterInfoCell.h"
#include "work/calendar/OAEventInviterNameCell.h"
#include "work/calendar/OAEventLocationCell.h"
#include "work/calendar/OAEventNoteCell.h"
#include "work/calendar/OAEventRemindCell.h"
#include "work/calendar/OAEventTimeCell.h"
#include "work/calendar/OAEventTimeSummaryCell.h"
#include "work/calendar/OAShowEventSuggestedTimeController.h"

using testsupport::FakeRestGate;
using testsupport::FakeRestReply;
using testsupport::runUntil;

namespace {

// The rows of the screen's sections, by kind: "content|time" is one
// section of two rows.
std::vector<std::string> eventScreenRows(const OAEventViewController& screen)
{
    // Names a cell by its class. A cell of no listed class gives "?" instead of being skipped, so
    // an unexpected row shows up as a difference in the compared lists.
    const auto kind = [](const std::shared_ptr<platform::TableViewCell>& cell) -> std::string {
        if (std::dynamic_pointer_cast<OAEventContentCell>(cell))
            return "content";
        if (std::dynamic_pointer_cast<OAEventTimeCell>(cell))
            return "time";
        if (std::dynamic_pointer_cast<OAEventTimeSummaryCell>(cell))
            return "summary";
        if (std::dynamic_pointer_cast<OAEventNoteCell>(cell))
            return "note";
        if (std::dynamic_pointer_cast<OAEventLocationCell>(cell))
            return "place";
        if (std::dynamic_pointer_cast<OAEventRemindCell>(cell))
            return "remind";
        if (std::dynamic_pointer_cast<OAEventInviteeCell>(cell))
            return "invitees";
        if (std::dynamic_pointer_cast<OAEventInviterInfoCell>(cell))
            return "inviter";
        if (std::dynamic_pointer_cast<OAEventInviterNameCell>(cell))
            return "creator";
        return "?";
    };
    std::vector<std::string> sections;
    for (const auto& section : screen.cells()) {
        std::string line;
        // A section is either a list of cells or a single cell. An empty list still adds an empty
        // string, which keeps the result as long as the screen's list of sections.
        if (const auto* list = std::get_if<std::vector<std::shared_ptr<platform::TableViewCell>>>(&section)) {
            for (const auto& cell : *list)
                line += (line.empty() ? "" : "|") + kind(cell);
        } else {
            line = kind(std::get<std::shared_ptr<platform::TableViewCell>>(section));
        }
        sections.push_back(line);
    }
    return sections;
}

class OAEventViewControllerTest : public OAEventScreenFixture {
protected:
    void SetUp() override
    {
        OAEventScreenFixture::SetUp();
        // The editors' double-send guard outlives a test, and every test
        // starts its clock at the same moment.
        QZGetTextViewController::resetForTesting();
        // An event opened for viewing also asks for its comments. No comments is the default here,
        // and the comment test registers its own list over it.
        service.on("GET", "/api/comments/list/withLog", FakeRestReply::json(ok(Json::array())));
    }
    // Files the reply under the event's own id. Calling it again with the same id changes what the
    // next load receives, which is how tests let an event change on the server while its screen is
    // open.
    void serve(const Json& event)
    {
        service.on("GET", "/api/schedule/" + event["id"].get<std::string>(), FakeRestReply::json(ok(event)));
    }
    // Returns once the screen has an event, from wherever it came. With a stored copy that is true
    // at once, while the server's answer may still be under way, so a test that depends on the
    // server's copy has to wait for it separately. The wait is an EXPECT because a fatal ASSERT
    // can't be used in a function that returns a value.
    std::shared_ptr<OAEventViewController> openLoaded(const Json& event)
    {
        serve(event);
        auto screen = openById(event["id"].get<std::string>());
        EXPECT_TRUE(runUntil([&] {
            driver.settle();
            return screen->event() != nullptr;
        }));
        driver.settle();
        return screen;
    }
    // Null when the screen offers no button, which is itself a checked result: a plain onlooker,
    // an unanswered invitation and a deleted event have none.
    std::shared_ptr<platform::BarButtonItem> rightButton(const OAEventViewController& screen) const
    {
        return const_cast<OAEventViewController&>(screen).navigationItem().rightBarButtonItem();
    }
};

TEST_F(OAEventViewControllerTest, ViewModeRowsFollowTheEventAndTheUsersPart)
{
    const Json me = person("1001", "王小明");
    const Json li = person("1002", "李雷");
    // The list names one invitee while the total is 2, so the counts and the list are separate
    // data and need not agree.
    const Json invitedLi = { { "accepted", 1 }, { "total", 2 }, { "singleInviteItems", { "1002" } },
        { "singleInviteItemsInfo", { li } } };
    // The user of these tests is 1001, the creator in the first and fourth cases. The others are
    // created by 1002, and there inviteStatus tells a pending invitation (0) from an accepted one
    // (1). Note and place get a section of their own only when the event has them, and the last
    // section joins whatever is left of creator, invitees and reminder.
    struct Case {
        const char* name;
        Json event;
        std::vector<std::string> rows;
        bool moreButton;
        bool answerBar;  // "拒绝" and "接受" in place of the comment bar
    } cases[] = {
        { "creator with note, place, invitees and reminder",
            serverEvent("ev-1", "周会", me,
                { { "note", "带电脑" }, { "loc", "三楼会议室" }, { "alert", 1 }, { "alertTime", -900000 }, { "invited", invitedLi } }),
            { "content|summary", "note", "place", "creator|invitees|remind" }, true, false },
        { "pending invitation", serverEvent("ev-2", "评审", li, { { "inviteStatus", 0 }, { "isInvited", 1 } }),
            { "inviter", "content|summary" }, false, true },
        { "accepted invitation", serverEvent("ev-3", "评审", li, { { "inviteStatus", 1 }, { "isInvited", 1 } }),
            { "content|summary", "creator" }, true, false },
        { "only a linked customer makes a note", serverEvent("ev-4", "拜访", me, { { "associateCustomer", { { "id", "88" }, { "name", "华为" } } } }),
            { "content|summary", "note", "creator" }, true, false },
        { "not invited: no menu", serverEvent("ev-5", "旁听", li, { { "isInvited", 0 } }), { "content|summary", "creator" }, false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The wait inside openLoaded ends on a loaded event, so rows, button and bar can be
        // compared without further waiting.
        auto screen = openLoaded(c.event);
        EXPECT_EQ(eventScreenRows(*screen), c.rows);
        EXPECT_EQ(screen->title(), "日程详情");
        EXPECT_EQ(screen->getPageCode(), "M00025");
        EXPECT_EQ(rightButton(*screen) != nullptr, c.moreButton);
        EXPECT_FALSE(screen->actionView()->isHidden());
        // The answer bar may not exist at all, so its pointer is tested before its parent. Both
        // bars share actionView as their place: exactly one of them may sit in it, which this line
        // and the next check from both sides.
        EXPECT_EQ(screen->viewActionView() && screen->viewActionView()->superview() == screen->actionView(), c.answerBar);
        EXPECT_EQ(screen->editCreateActionView()->superview() == screen->actionView(), !c.answerBar);
        // The comment section follows.
        EXPECT_EQ(screen->tableView()->numberOfSections(), int(c.rows.size()) + 1);
        // Takes the screen off the stack again, so that the next case opens over the same root and
        // not over this event.
        navigation->popViewController(false);
        driver.settle();
    }
}

TEST_F(OAEventViewControllerTest, ViewModeTextsOfTheRows)
{
    const Json li = person("1002", "李雷");
    auto screen = openLoaded(serverEvent("ev-1", "周会", person("1001", "王小明"),
        { { "invited", { { "accepted", 2 }, { "total", 4 }, { "singleInviteItemsInfo", { li } } } } }));
    // The counts leave the creator out, as the service sends them.
    EXPECT_EQ(screen->inviteeCell_view()->inviteeNameLabel()->text(), "2人接受(共4人)");
    EXPECT_EQ(screen->inviterNameCell()->inviterNameLabel()->text(), "王小明");
    EXPECT_EQ(screen->contentCell_view()->content(), "周会");
}

TEST_F(OAEventViewControllerTest, TheNotesPicturesComeFromTheServiceInTheirSmallSize)
{
    // A fresh shared cache makes the screen fetch the pictures from the service. With one filled
    // earlier, the requests counted below might not be sent.
    ImageCache::setSharedCache(std::make_shared<ImageCache>());
    // Plain colours survive the trip through PNG, so one pixel from the middle is enough to tell
    // which picture a tile shows.
    const auto red = platform::Image::solid({ 8, 8 }, platform::Color::rgb(200, 0, 0));
    const auto green = platform::Image::solid({ 8, 8 }, platform::Color::rgb(0, 160, 0));
    service.on("GET", "/files/p1/small", FakeRestReply::text(red->pngData(), 200, "image/png"));
    service.on("GET", "/files/p2/small", FakeRestReply::text(green->pngData(), 200, "image/png"));
    // The request succeeds with status 200, but the body can't be read as a picture. It covers the
    // failure that the status alone doesn't reveal.
    service.on("GET", "/files/p3/small", FakeRestReply::text("<html>忙</html>", 200, "text/html"));
    const auto placeholder = ImageCache::sharedCache().imageForURL("bundle://placeholder");
    ASSERT_TRUE(placeholder);
    // The small size is asked for by adding "/small" to the address, and an address that already
    // ends so is used as it is: /files/p1 becomes /files/p1/small, while /files/p2/small gets no
    // second ending. The pictures come as objects in two cases and as a bare address in the other,
    // and both forms must load.
    struct Case {
        const char* name;
        Json picture;  // as the service lists it under "attachments"
        std::string asked;
        std::shared_ptr<platform::Image> shown;  // null: the placeholder
    } cases[] = {
        { "an entry with its address", { { "id", "p1" }, { "url", service.url("/files/p1") } }, "/files/p1/small", red },
        { "an address already small", service.url("/files/p2/small"), "/files/p2/small", green },
        { "a reply that is no picture", { { "id", "p3" }, { "url", service.url("/files/p3") } }, "/files/p3/small", nullptr },
    };
    // Keeps the order of the cases, because the loop at the end takes the case's index for the row
    // of its tile.
    Json pictures = Json::array();
    for (const auto& c : cases)
        pictures.push_back(c.picture);
    forgetRequests();
    // With files and a customer below the pictures, stored first as the
    // calendar keeps it (without the customer), then the server's copy. The
    // server's copy is held until the stored one is laid out with its
    // pictures, so the grid always grows under the shown row.
    const Json withAll = serverEvent("ev-1", "看样品", person("1001", "王小明"),
        { { "attachments", pictures }, { "associateCustomer", { { "id", "88" }, { "name", "华为" } } },
            { "newAttachments", { { { "id", "f1" }, { "name", "报价.xlsx" }, { "length", 35 } } } } });
    ASSERT_TRUE(cache.insertEvent(*OAEvent::eventWithDictionary(withAll)));
    auto serverCopy = FakeRestGate::create();
    service.on("GET", "/api/schedule/ev-1", FakeRestReply::heldBy(serverCopy, FakeRestReply::json(ok(withAll))));
    auto screen = openById("ev-1");
    ASSERT_TRUE(screen->event());
    // Both halves are needed. No load is pending before the first request either, so the count of
    // sent requests makes sure that loading has started, and the pending count that it has ended.
    ASSERT_TRUE(runUntil([&] {
        driver.settle();
        return sent("GET /files/").size() >= std::size(cases) && qrb::pendingImageLoads() == 0;
    }));
    ASSERT_FALSE(screen->noteCell_view()->selectedCustomer()) << "the stored copy links no customer";
    serverCopy->release();
    // The customer is in the server's copy and not in the stored one, so its arrival marks the
    // moment the second copy is on the screen.
    ASSERT_TRUE(runUntil([&] {
        driver.settle();
        return screen->noteCell_view()->selectedCustomer() && qrb::pendingImageLoads() == 0;
    }));
    driver.settle();
    auto grid = screen->noteCell_view()->fileAndPhotoListView();
    // Every row of the grid is there to be seen, the customer's last.
    ASSERT_TRUE(grid->isCustomerSection(3));
    EXPECT_EQ(grid->collectionView()->indexPathsForVisibleItems().size(), std::size(cases) + 2);
    EXPECT_TRUE(grid->collectionView()->cellForItem({ 3, 0 }));
    ASSERT_TRUE(grid->isPhotoSection(0));
    ASSERT_EQ(grid->collectionView()->numberOfItems(0), int(std::size(cases)));
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(c.name);
        const auto asked = sent("GET /files/");
        EXPECT_NE(std::find(asked.begin(), asked.end(), "GET " + c.asked), asked.end());
        auto tile = std::dynamic_pointer_cast<AddPhotoCollectionViewCell>(grid->collectionView()->cellForItem({ 0, int(row) }));
        ASSERT_TRUE(tile);
        const auto image = tile->imageView()->image();
        ASSERT_TRUE(image);
        // A case without a picture of its own is compared with the placeholder. Size and middle
        // pixel are compared, not pointers, since a picture decoded from the reply is another
        // object than the one it was made from.
        const auto& expected = c.shown ? c.shown : placeholder;
        EXPECT_EQ(image->size(), expected->size());
        EXPECT_EQ(image->colorAt(image->pixelWidth() / 2, image->pixelHeight() / 2),
            expected->colorAt(expected->pixelWidth() / 2, expected->pixelHeight() / 2));
    }
}

TEST_F(OAEventViewControllerTest, OpeningByIdShowsTheStoredCopyThenTheServersAndAGoneEventOnlyItsHint)
{
    auto stored = OAEvent::eventWithDictionary(serverEvent("ev-1", "旧的周会", person("1001", "王小明")));
    ASSERT_TRUE(cache.insertEvent(*stored));
    auto gate = FakeRestGate::create();
    // The gate holds the server's answer back, so the stored title can be seen first. Without it
    // the new title might already be there when the old one is checked.
    service.on("GET", "/api/schedule/ev-1",
        FakeRestReply::heldBy(gate, FakeRestReply::json(ok(serverEvent("ev-1", "改期后的周会", person("1001", "王小明"))))));
    auto screen = openById("ev-1");
    // No wait comes before this check: the stored copy has to be on the screen as soon as it is
    // opened.
    ASSERT_TRUE(screen->event());
    EXPECT_EQ(screen->contentCell_view()->content(), "旧的周会");
    gate->release();
    ASSERT_TRUE(runUntil([&] {
        driver.settle();
        return screen->contentCell_view()->content() == "改期后的周会";
    }));

    // Unknown to the store, gone on the server.
    auto goneGate = FakeRestGate::create();
    service.on("GET", "/api/schedule/ev-9",
        FakeRestReply::heldBy(goneGate, FakeRestReply::json(failure("40012", "该日程已被删除"))));
    // With neither a stored copy nor an answer the screen shows the hint for an unloaded event.
    // The refusal then has to swap that hint for the deleted one and hide the table, the bar and
    // the button, since none of them has an event to work on.
    auto gone = openById("ev-9");
    EXPECT_FALSE(gone->unloadedEventHintView()->isHidden()) << "nothing to show until the server answers";
    goneGate->release();
    ASSERT_TRUE(runUntil([&] {
        driver.settle();
        return gone->isEventDeleted();
    }));
    EXPECT_FALSE(gone->deletedEventHintView()->isHidden());
    EXPECT_TRUE(gone->unloadedEventHintView()->isHidden());
    EXPECT_TRUE(gone->tableView()->isHidden());
    EXPECT_TRUE(gone->actionView()->isHidden());
    EXPECT_FALSE(rightButton(*gone));
    EXPECT_EQ(gone->title(), "日程详情");

    // A stored copy of an event the server has deleted goes too.
    service.on("GET", "/api/schedule/ev-1", FakeRestReply::json(failure("40012", "该日程已被删除")));
    auto again = openById("ev-1");
    ASSERT_TRUE(runUntil([&] {
        driver.settle();
        return again->isEventDeleted();
    }));
    EXPECT_FALSE(cache.eventWithID("ev-1"));
    EXPECT_TRUE(again->tableView()->isHidden());
}

TEST_F(OAEventViewControllerTest, APushForTheOpenEventReloadsIt)
{
    auto screen = openLoaded(serverEvent("ev-1", "周会", person("1001", "王小明")));
    // Connects the push hook to the event manager. The hook is given just the id, so the new text
    // can reach the open screen only by another load, and the reply for that load is changed
    // before the hook is called.
    OAEventManager::installShellHooks();
    serve(serverEvent("ev-1", "周会改到周五", person("1001", "王小明")));
    PushHooks::shared().getEventWithID("ev-1");
    EXPECT_TRUE(runUntil([&] {
        driver.settle();
        return screen->contentCell_view()->content() == "周会改到周五";
    }));
    // The hooks are shared by the process. Left in place, this one would outlive the test and its
    // fixture.
    PushHooks::shared().getEventWithID = nullptr;
}

TEST_F(OAEventViewControllerTest, AnInvitationIsAnsweredFromTheBarAndFromTheMenu)
{
    const Json li = person("1002", "李雷");
    // Both answers are registered at the start, each returning the event with its new status: 2
    // after refusing and 1 after accepting.
    service.on("PUT", "/api/schedule/ev-2/invite/refuse",
        FakeRestReply::json(ok(serverEvent("ev-2", "评审", li, { { "inviteStatus", 2 }, { "isInvited", 1 } }))));
    service.on("PUT", "/api/schedule/ev-2/invite/accept",
        FakeRestReply::json(ok(serverEvent("ev-2", "评审", li, { { "inviteStatus", 1 }, { "isInvited", 1 } }))));
    auto screen = openLoaded(serverEvent("ev-2", "评审", li, { { "inviteStatus", 0 }, { "isInvited", 1 } }));
    EXPECT_EQ(screen->inviterInfoCell()->inviterNameLabel()->text(), "李雷");
    forgetRequests();
    // From here on a plain load gives status 2 too. The screen therefore ends up refused whether
    // it takes the event from the answer or loads it again, and an old pending copy can't undo the
    // change.
    serve(serverEvent("ev-2", "评审", li, { { "inviteStatus", 2 }, { "isInvited", 1 } }));
    ASSERT_TRUE(driver.tap(screen->viewActionView()->button1()));
    EXPECT_TRUE(toastShows("拒绝成功"));
    EXPECT_EQ(sent("PUT").size(), 1u);
    EXPECT_EQ(sent("PUT").front(), "PUT /api/schedule/ev-2/invite/refuse");
    ASSERT_TRUE(runUntil([&] {
        driver.settle();
        return screen->event() && screen->event()->inviteStatus() == 2;
    }));
    // Once answered, the invitation's row at the top is gone, the creator has a row at the bottom,
    // and the menu button appears. The answer can be changed from that menu.
    EXPECT_EQ(eventScreenRows(*screen), (std::vector<std::string> { "content|summary", "creator" }));
    ASSERT_TRUE(rightButton(*screen));
    // The button's action is called with the button itself as the sender, as a tap would do. The
    // sheet then offers the opposite of the present answer and a way out.
    rightButton(*screen)->action(*rightButton(*screen));
    driver.settle();
    auto sheet = driver.visibleAlert();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->title(), "你已拒绝李雷的邀请");
    std::vector<std::string> titles;
    for (const auto& action : sheet->actions())
        titles.push_back(action->title());
    EXPECT_EQ(titles, (std::vector<std::string> { "接受", "取消" }));
    serve(serverEvent("ev-2", "评审", li, { { "inviteStatus", 1 }, { "isInvited", 1 } }));
    ASSERT_TRUE(driver.answerAlert("接受"));
    EXPECT_TRUE(toastShows("接受成功"));
    EXPECT_EQ(sent("PUT").back(), "PUT /api/schedule/ev-2/invite/accept");

    // A failed answer says so and keeps the screen.
    service.on("PUT", "/api/schedule/ev-2/invite/refuse", FakeRestReply::json(failure()));
    ASSERT_TRUE(runUntil([&] {
        driver.settle();
        return screen->event() && screen->event()->inviteStatus() == 1;
    }));
    // Called directly, without the menu, because this step is about the failed request: the notice
    // must appear and the screen must stay on top.
    screen->refuseEvent();
    EXPECT_TRUE(toastShows("拒绝失败"));
    EXPECT_EQ(navigation->topViewController(), screen);
}

TEST_F(OAEventViewControllerTest, TheCreatorDeletesAfterConfirmingOrEditsFromTheMenu)
{
    // Stored first so that the end of the test can show the deletion reaching the store and not
    // just the server.
    auto stored = OAEvent::eventWithDictionary(serverEvent("ev-1", "周会", person("1001", "王小明")));
    ASSERT_TRUE(cache.insertEvent(*stored));
    service.on("DELETE", "/api/schedule/ev-1", FakeRestReply::json(ok(Json::object())));
    auto screen = openLoaded(serverEvent("ev-1", "周会", person("1001", "王小明")));
    rightButton(*screen)->action(*rightButton(*screen));
    driver.settle();
    // Editing turns the same screen into a form; no new one is opened. The title, the mode and the
    // button change, and the text is now read from contentCell instead of contentCell_view.
    ASSERT_TRUE(driver.answerAlert("编辑"));
    driver.settle();
    EXPECT_EQ(screen->title(), "编辑日程");
    EXPECT_EQ(screen->displayMode(), OAEventViewController::kEditMode);
    EXPECT_EQ(rightButton(*screen)->title(), "完成");
    EXPECT_EQ(screen->contentCell()->content(), "周会");
    EXPECT_EQ(screen->getPageCode(), "");
    // Leaves the form without saving. The deletion is tried on a newly opened screen, which starts
    // in view mode again.
    navigation->popViewController(false);
    driver.settle();

    screen = openLoaded(serverEvent("ev-1", "周会", person("1001", "王小明")));
    // The stored copy opened the screen at once; the server's copy, when it
    // comes, is stored again, so it must be in before the deletion.
    ASSERT_TRUE(runUntil([&] {
        driver.settle();
        return platform::HttpClient::shared().unfinishedCount() == 0;
    }));
    forgetRequests();
    rightButton(*screen)->action(*rightButton(*screen));
    driver.settle();
    // Two prompts follow each other, and both have a button with this same title. The first answer
    // only brings up the question, so the list of DELETE requests must still be empty between the
    // two.
    ASSERT_TRUE(driver.answerAlert("删除"));
    driver.settle();
    auto confirm = driver.visibleAlert();
    ASSERT_TRUE(confirm);
    EXPECT_EQ(confirm->message(), "确定删除该日程？");
    EXPECT_TRUE(sent("DELETE").empty()) << "nothing goes before the confirmation";
    ASSERT_TRUE(driver.answerAlert("删除"));
    EXPECT_TRUE(toastShows("删除成功"));
    EXPECT_EQ(sent("DELETE"), (std::vector<std::string> { "DELETE /api/schedule/ev-1" }));
    // The screen closes itself after the deletion, and this may take some turns, so the test waits
    // for the root to be on top before it looks into the store.
    EXPECT_TRUE(runUntil([&] {
        driver.settle();
        return navigation->topViewController() == root;
    }));
    EXPECT_FALSE(cache.eventWithID("ev-1"));
}

TEST_F(OAEventViewControllerTest, FormRowsRoundingAndWhatSavingRefuses)
{
    auto screen = OAEventViewController::create();
    auto event = formEvent();
    // Seven minutes and 31 seconds past the hour, as the calendar's "+"
    // proposes it.
    ASSERT_EQ(std::fmod(start, 3600.0), 0.0);
    // Both ends lie off the quarter. Dropping the seconds leaves 7 minutes past, which goes up to
    // 15, for the start and, an hour later, for the end.
    event->setTimeRange(OATimeRange(start + 7 * 60 + 31, start + 3600 + 7 * 60 + 31));
    screen->showCreateModeWithDefaultEvent(event);
    present(screen);
    EXPECT_EQ(eventScreenRows(*screen),
        (std::vector<std::string> { "content", "time|time", "remind", "invitees", "place", "note" }));
    EXPECT_EQ(screen->title(), "新建日程");
    EXPECT_EQ(screen->getPageCode(), "M00029");
    EXPECT_EQ(rightButton(*screen)->title(), "添加");
    EXPECT_TRUE(screen->actionView()->isHidden());
    ASSERT_TRUE(screen->customInputAccessoryView());
    EXPECT_EQ(screen->customInputAccessoryView()->customIAVMode(), 11);
    EXPECT_EQ(screen->startTimeCell()->date(), start + 15 * 60) << "up to the quarter, seconds dropped";
    EXPECT_EQ(screen->endTimeCell()->date(), start + 3600 + 15 * 60);

    // The end follows a new start by an hour, whatever it was.
    screen->endTimeCell()->setDate(screen->startTimeCell()->date() + 5 * 3600);
    screen->startTimeCell()->setDate(screen->startTimeCell()->date() + 1800);
    // setDate doesn't report to the delegate, so the change is reported by hand, as a pick would.
    // The start moves from 15 to 45 minutes past the hour, and the end, which had been set five
    // hours after the old start, must come back to one hour after the new one.
    screen->eventCellDidChangeValue(*screen->startTimeCell());
    EXPECT_EQ(screen->endTimeCell()->date(), screen->startTimeCell()->date() + 3600);

    forgetRequests();
    // Blanks and line breaks count as no content, so this is refused like an empty row.
    screen->contentCell()->setContent(" \n ");
    ASSERT_TRUE(driver.tap("添加"));
    EXPECT_TRUE(toastShows("你还没有填写日程内容"));
    // Takes the first notice away, so that the next check can't be met by a notice left from the
    // step before.
    AlertBox::removeBoxes();
    screen->contentCell()->setContent("周会");
    // An end equal to the start is refused too, although the notice speaks of an earlier end: an
    // event needs some length.
    screen->endTimeCell()->setDate(screen->startTimeCell()->date());
    ASSERT_TRUE(driver.tap("添加"));
    EXPECT_TRUE(toastShows("结束时间不能早于开始时间"));
    // Saving sends its request after a delay. Moving the clock gives a wrongly started save time
    // to show itself before the test states that nothing was sent.
    clock.advance(1);
    driver.settle();
    EXPECT_TRUE(sent().empty());
}

TEST_F(OAEventViewControllerTest, SavingSendsTheFormAsTheServiceTakesIt)
{
    service.on("POST", "/api/schedule", FakeRestReply::json(ok(serverEvent("n1", "评审会", person("1001", "王小明")))));
    service.on("PUT", "/api/schedule/s1", FakeRestReply::json(ok(serverEvent("s1", "评审会", person("1001", "王小明")))));
    CrmChooseCustomerRequest asked;
    // Puts a plain screen where the customer list would open and keeps the request it was opened
    // with. The test then plays the list's part by calling the callback from that request.
    ScreenFactoryRegistry::registerFactory<CrmChooseCustomerRequest>("CrmChooseCustomerController",
        [&](const CrmChooseCustomerRequest& request) -> std::shared_ptr<platform::ViewController> {
            asked = request;
            return std::make_shared<platform::ViewController>();
        });

    auto screen = OAEventViewController::create();
    screen->showCreateModeWithDefaultEvent(formEvent());
    present(screen);
    screen->contentCell()->setContent("评审会");
    screen->locationCell()->setLocation("三楼");
    screen->noteCell()->setContent("带上样机");
    screen->remindCell()->setEnableAlarm(true);
    screen->remindCell()->setRelativeTime(-900);
    // Opens the customer list through the registry. The callback is checked before use, because it
    // stays empty if the list was never asked for, and calling an empty std::function throws.
    screen->ConnectCRMCustom();
    driver.settle();
    ASSERT_TRUE(asked.chosen);
    EXPECT_EQ(asked.title, "关联客户");
    auto customer = std::make_shared<CrmCustomer>(Json { { "id", 88 }, { "name", "华为" } });
    // The callback hands over the customer but doesn't leave the list, so the test goes back to
    // the form itself before it can tap the save button there.
    asked.chosen({ customer });
    screen->navigationController()->popToViewController(screen.get(), false);
    driver.settle();
    forgetRequests();
    ASSERT_TRUE(driver.tap("添加"));
    // The request leaves after this delay on the virtual clock. Until the clock is moved, nothing
    // has been sent and no notice can appear.
    clock.advance(OAEventViewController::kSaveDelay);
    EXPECT_TRUE(toastShows("添加成功"));
    auto body = lastBody("POST", "/api/schedule");
    ASSERT_TRUE(body);
    EXPECT_EQ((*body)["content"], "评审会");
    EXPECT_EQ((*body)["loc"], "三楼");
    EXPECT_EQ((*body)["note"], "带上样机");
    // The customer was made with the number 88, and the service is given the id as the string
    // "88".
    EXPECT_EQ((*body)["associateCustomer"], (Json { { "id", "88" }, { "name", "华为" } }));
    EXPECT_EQ((*body)["attachments"], Json::array());
    clock.advance(1);
    driver.settle();
    EXPECT_FALSE(root->presentedViewController());

    // A saved event without its customer any more.
    auto saved = formEvent("s1");
    saved->setTitle("评审会");
    saved->setCustomer({ { "id", "88" }, { "name", "华为" } });
    // Addresses of pictures the event already has become the form's selected images, so two
    // addresses must give two images before they are cleared below.
    saved->setImages(Json { "http://pics/a/p-1", "http://pics/a/p-2" });
    auto edit = OAEventViewController::create();
    edit->showEditModeWithEvent(saved);
    present(edit);
    EXPECT_EQ(edit->noteCell()->selectedImages().size(), 2u);
    ASSERT_TRUE(edit->noteCell()->selectedCustomer());
    edit->noteCell()->setSelectedCustomer(nullptr);
    edit->noteCell()->setSelectedImages({});
    forgetRequests();
    ASSERT_TRUE(driver.tap("完成"));
    clock.advance(OAEventViewController::kSaveDelay);
    EXPECT_TRUE(toastShows("修改成功"));
    body = lastBody("PUT", "/api/schedule/s1");
    ASSERT_TRUE(body);
    // A removed customer is sent as an empty object. If the field were left out, the request
    // wouldn't say that the link is to be taken away.
    EXPECT_EQ((*body)["associateCustomer"], Json::object());
}

// The day list hands the screen the stored event itself: the form works on
// its own copy, so the store and the list keep the event as it was until the
// service answers the save.
TEST_F(OAEventViewControllerTest, EditingAListedEventLeavesTheStoredOneUntilSaved)
{
    service.on("PUT", "/api/schedule/s1",
        FakeRestReply::json(ok(serverEvent("s1", "评审会", person("1001", "王小明"), { { "loc", "三楼" } }))));
    auto& store = OAEventInMemDB::sharedInstance();
    store.saveEvent(OAEvent::eventWithDictionary(serverEvent("s1", "周会", person("1001", "王小明"))));
    // The lookup by day is built here from the saved events. It has to follow saveEvent, so that
    // eventsInDay has this event to find.
    store.setupLookupTable();
    const auto listed = store.eventsInDay(start + 60);
    ASSERT_EQ(listed.size(), 1u);

    auto edit = OAEventViewController::create();
    // Hands over the very object that the store holds, which makes any change written straight
    // through the form visible in the checks below.
    edit->showEditModeWithEvent(listed.front());
    present(edit);
    edit->contentCell()->setContent("评审会");
    edit->locationCell()->setLocation("三楼");
    edit->startTimeCell()->setDate(start + 1800);
    // Reporting the changes makes the screen take the new values into the event it works on.
    // Without these calls the values would stay in the cells, and the checks on the store would
    // prove little.
    edit->eventCellDidChangeValue(*edit->startTimeCell());
    edit->remindCell()->setEnableAlarm(true);
    edit->eventCellDidChangeValue(*edit->remindCell());
    driver.settle();
    const auto stored = store.eventWithIdentifier("s1");
    // The same pointer, not just an equal event: the list and the store still share one object, so
    // checking its fields covers both.
    ASSERT_EQ(stored, listed.front());
    EXPECT_EQ(stored->title(), std::optional<std::string>("周会"));
    EXPECT_EQ(stored->location().value_or(""), "");
    EXPECT_EQ(stored->timeRange().startTime(), std::optional<double>(start));
    EXPECT_FALSE(stored->enableAlarm());

    ASSERT_TRUE(driver.tap("完成"));
    clock.advance(OAEventViewController::kSaveDelay);
    EXPECT_TRUE(toastShows("修改成功"));
    // The store receives the event from the answer under the same id. The list still holds the old
    // object, which keeps its old title until the list asks the store again.
    ASSERT_TRUE(runUntil([&] {
        driver.settle();
        const auto saved = store.eventWithIdentifier("s1");
        return saved && saved->title() == std::optional<std::string>("评审会");
    }));
    EXPECT_EQ(listed.front()->title(), std::optional<std::string>("周会")) << "the list's event is replaced, not changed";
}

TEST_F(OAEventViewControllerTest, LeavingTheFormAsksWhatToKeep)
{
    // Each case opens a form, taps back, answers the sheet if there is one, and checks what was
    // sent and whether the form closed. Three things decide the sheet: a draft asks even when
    // empty, a form that is no draft asks when it has content, and an empty new form closes
    // silently. Only a successful request closes the form after a save. A failed one leaves it
    // open with its text, so nothing typed is lost.
    struct Case {
        const char* name;
        bool draft;            // opened from the draft box as "d1"
        const char* savedId;   // edit mode for a saved event
        const char* content;
        bool endBeforeStart;
        bool draftBoxFails;
        std::vector<std::string> sheet;  // empty: no prompt
        const char* choice;
        std::vector<std::string> requests;
        bool closed;
        const char* notice;
    } cases[] = {
        { "an empty new form closes", false, nullptr, "", false, false, {}, nullptr, {}, true, nullptr },
        // Typed content is never dropped without a word, whatever the times.
        { "content with its end before its start asks", false, nullptr, "周会", true, false,
            { "不保存", "保存到草稿箱", "取消" }, "不保存", {}, true, nullptr },
        { "a new form goes to the draft box", false, nullptr, "周会", false, false, { "不保存", "保存到草稿箱", "取消" },
            "保存到草稿箱", { "POST /api/draftBox/create" }, true, "保存成功" },
        // A saved event's id is never sent as a draft's.
        { "a saved event makes a new draft", false, "s1", "周会", false, false, { "不保存", "保存到草稿箱", "取消" },
            "保存到草稿箱", { "POST /api/draftBox/create" }, true, "保存成功" },
        { "a failed draft keeps the form", false, nullptr, "周会", false, true, { "不保存", "保存到草稿箱", "取消" },
            "保存到草稿箱", { "POST /api/draftBox/create" }, false, "保存失败" },
        { "cancel keeps the form", false, nullptr, "周会", false, false, { "不保存", "保存到草稿箱", "取消" }, "取消", {},
            false, nullptr },
        { "a draft always asks and saves as itself", true, nullptr, "周会", false, false,
            { "删除草稿", "保存修改", "放弃修改", "取消" }, "保存修改", { "PUT /api/draftBox/update" }, true, "修改成功" },
        { "a draft deleted", true, nullptr, "", false, false, { "删除草稿", "保存修改", "放弃修改", "取消" }, "删除草稿",
            { "DELETE /api/draftBox/delete/d1" }, true, "删除成功" },
        { "a failed draft update keeps the form", true, nullptr, "周会", false, true,
            { "删除草稿", "保存修改", "放弃修改", "取消" }, "保存修改", { "PUT /api/draftBox/update" }, false, "修改失败" },
        { "a draft left as it was", true, nullptr, "周会", false, false, { "删除草稿", "保存修改", "放弃修改", "取消" },
            "放弃修改", {}, true, nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One pattern answers every kind of draft box request. It is registered again in each
        // case, so a failure set for one doesn't carry over to the next.
        service.on("*", "/api/draftBox/*",
            c.draftBoxFails ? FakeRestReply::json(failure()) : FakeRestReply::json(ok({ { "id", "d9" } })));
        int deletedDrafts = 0;
        auto screen = OAEventViewController::create();
        // A draft is opened in edit mode like a saved event, and setDraft and setIsDraft make the
        // difference. That is why the saved event "s1" leads to a POST that creates a draft, while
        // "d1" is updated with a PUT.
        if (c.draft) {
            screen->showEditModeWithEvent(formEvent("d1"));
            screen->setDraft(Json { { "id", "d1" }, { "workType", "107" } });
            screen->setIsDraft(true);
            screen->onDelete = [&](const Json&) { ++deletedDrafts; };
        } else if (c.savedId) {
            screen->showEditModeWithEvent(formEvent(c.savedId));
        } else {
            screen->showCreateModeWithDefaultEvent(formEvent());
        }
        present(screen);
        screen->contentCell()->setContent(c.content);
        if (c.endBeforeStart)
            screen->endTimeCell()->setDate(screen->startTimeCell()->date() - 3600);
        // Cleared after the form is filled and before the way back is taken, so the requests and
        // notices compared below come from leaving alone.
        forgetRequests();
        AlertBox::removeBoxes();
        ASSERT_TRUE(driver.tap("返回"));
        driver.settle();
        // Null when the form closed without asking. The titles then stay empty and match the empty
        // list in the case.
        auto sheet = driver.visibleAlert();
        std::vector<std::string> titles;
        if (sheet) {
            for (const auto& action : sheet->actions())
                titles.push_back(action->title());
        }
        EXPECT_EQ(titles, c.sheet);
        if (c.choice) {
            ASSERT_TRUE(driver.answerAlert(c.choice));
        }
        driver.settle();
        // First the delay after which the request is sent, with the notice checked straight after
        // it. The two further seconds let the form close and would also bring out a second
        // request.
        clock.advance(OAEventViewController::kSaveDelay);
        if (c.notice) {
            EXPECT_TRUE(toastShows(c.notice));
        }
        clock.advance(2);
        driver.settle();
        EXPECT_EQ(sent(), c.requests);
        EXPECT_EQ(root->presentedViewController() == nullptr, c.closed);
        EXPECT_FALSE(driver.findId("OAEvent.touchShield")) << "nothing is left covering the screen";
        if (std::string(c.name) == "a draft deleted") {
            EXPECT_EQ(deletedDrafts, 1);
        }
        if (!c.closed) {
            EXPECT_EQ(screen->contentCell()->content(), c.content) << "the form keeps what was typed";
            // A form that was kept is closed by hand. Otherwise the next case would present its
            // own form while this one is still up.
            root->dismissViewController(false);
            driver.settle();
        }
    }
}

TEST_F(OAEventViewControllerTest, ADraftBecomesOneEventAndOnlyItsDeletionIsRetried)
{
    // Turning a draft into an event takes two requests in a fixed order: the event is created,
    // then the draft is deleted. In that order a failure in between leaves an extra draft and
    // never loses the content. The screen must remember that the first step is done, because a
    // second try would otherwise create the event again.
    service.on("POST", "/api/schedule", FakeRestReply::json(ok(serverEvent("n1", "周会", person("1001", "王小明")))));
    service.on("DELETE", "/api/draftBox/delete/d1", FakeRestReply::json(failure()));
    int deletedDrafts = 0;
    auto screen = OAEventViewController::create();
    auto draft = formEvent("d1");
    draft->setTitle("周会");
    screen->showEditModeWithEvent(draft);
    screen->setDraft(Json { { "id", "d1" } });
    screen->setIsDraft(true);
    // Called after the service has deleted the draft, not when the form is saved. The count is
    // therefore still 0 after the failed deletion and 1 after the retry.
    screen->onDelete = [&](const Json& gone) {
        EXPECT_EQ(gone["id"], "d1");
        ++deletedDrafts;
    };
    present(screen);
    forgetRequests();
    ASSERT_TRUE(driver.tap("完成"));
    clock.advance(OAEventViewController::kSaveDelay);
    EXPECT_TRUE(toastShows("日程已添加，草稿删除失败"));
    EXPECT_EQ(sent(), (std::vector<std::string> { "POST /api/schedule", "DELETE /api/draftBox/delete/d1" }));
    EXPECT_TRUE(root->presentedViewController()) << "the draft is still there: the form stays";
    EXPECT_EQ(deletedDrafts, 0);

    service.on("DELETE", "/api/draftBox/delete/d1", FakeRestReply::json(ok(Json::object())));
    // Emptied before the second tap, so the list below shows the retry alone: one DELETE and no
    // second POST.
    forgetRequests();
    AlertBox::removeBoxes();
    ASSERT_TRUE(driver.tap("完成"));
    clock.advance(OAEventViewController::kSaveDelay);
    EXPECT_TRUE(toastShows("添加成功"));
    EXPECT_EQ(sent(), (std::vector<std::string> { "DELETE /api/draftBox/delete/d1" })) << "the event is not made twice";
    EXPECT_EQ(deletedDrafts, 1);
    EXPECT_TRUE(runUntil([&] {
        driver.settle();
        return !root->presentedViewController();
    }));
}

TEST(OAEventCommentFoldingTest, TheUnreadAndThreeMoreShowUntilUnfolded)
{
    // The number shown is the unread plus three, held to the total: 10 comments with 2 unread show
    // 5 and hide 5, while 7 with 4 unread show all 7. More unread than comments, 5 of 2, must give
    // 2 shown and none hidden; the counts are unsigned, so a plain subtraction would wrap around.
    struct Case {
        std::size_t total, unread;
        bool showAll;
        std::size_t visible, hidden;
        bool moreRow;
    } cases[] = {
        { 0, 0, false, 0, 0, false },
        { 3, 0, false, 3, 0, false },
        { 4, 0, false, 3, 1, true },
        { 10, 0, false, 3, 7, true },
        { 10, 2, false, 5, 5, true },
        { 7, 4, false, 7, 0, false },
        { 10, 8, false, 10, 0, false },
        { 10, 0, true, 10, 0, true },  // unfolded: the row stays to fold again
        { 2, 5, false, 2, 0, false },
    };
    for (const auto& c : cases) {
        const auto folding = OAEventViewController::foldComments(c.total, c.unread, c.showAll);
        EXPECT_EQ(folding.visible, c.visible) << c.total << "/" << c.unread;
        EXPECT_EQ(folding.hidden, c.hidden) << c.total << "/" << c.unread;
        EXPECT_EQ(folding.showMoreRow, c.moreRow) << c.total << "/" << c.unread;
    }
    EXPECT_TRUE(OAEventViewController::isUnreadComment(Json::object())) << "no mark counts as unread";
    EXPECT_TRUE(OAEventViewController::isUnreadComment({ { "unread", 1 } }));
    // The mark may come as a number or as a string, and both forms of zero mean read.
    EXPECT_FALSE(OAEventViewController::isUnreadComment({ { "unread", "0" } }));
    EXPECT_FALSE(OAEventViewController::isUnreadComment({ { "unread", 0 } }));
}

TEST_F(OAEventViewControllerTest, CommentsFoldAndAReplyIsSent)
{
    // Ten comments, all marked read, so no unread ones widen the folded view. The time is start in
    // milliseconds, converted to a 64-bit integer because start is a double and the product is too
    // large for 32 bits.
    Json comments = Json::array();
    for (int i = 0; i < 10; ++i)
        comments.push_back({ { "id", "c" + std::to_string(i) }, { "content", "第" + std::to_string(i) + "条" },
            { "unread", "0" }, { "createdByIdInfo", person("1002", "李雷") }, { "createdAt", std::int64_t(start * 1000) } });
    service.on("GET", "/api/comments/list/withLog", FakeRestReply::json(ok(comments)));
    service.on("POST", "/api/comments", FakeRestReply::json(ok({ { "id", "c10" } })));
    auto screen = openLoaded(serverEvent("ev-1", "周会", person("1001", "王小明")));
    // The comments come in a request of their own, so an event that has loaded doesn't mean they
    // are there yet.
    ASSERT_TRUE(runUntil([&] {
        driver.settle();
        return screen->allComments().size() == 10;
    }));
    // Folding keeps the end of the list: c7, c8 and c9 stay, and the seven before them are counted
    // in the label.
    EXPECT_EQ(screen->visibleComments().size(), 3u);
    EXPECT_EQ(screen->visibleComments().front()["id"], "c7");
    EXPECT_EQ(screen->moreCommentLabel()->text(), "查看7条历史回复");
    const int section = screen->tableView()->numberOfSections() - 1;
    // Three comments and the row that unfolds them. That row is the first of the section, and
    // selecting it again folds the list, so it keeps index 0 in both states.
    EXPECT_EQ(screen->tableView()->numberOfRows(section), 4);
    screen->didSelectRow(*screen->tableView(), { section, 0 });
    EXPECT_EQ(screen->visibleComments().size(), 10u);
    EXPECT_EQ(screen->moreCommentLabel()->text(), "隐藏历史回复");
    screen->didSelectRow(*screen->tableView(), { section, 0 });
    EXPECT_EQ(screen->visibleComments().size(), 3u);

    forgetRequests();
    ASSERT_TRUE(driver.tap("OAEvent.comment"));
    driver.settle();
    ASSERT_TRUE(driver.presentedController());
    // Blanks alone are refused with a notice and no request, and the editor stays open for the
    // real text that follows.
    ASSERT_TRUE(driver.type("   "));
    ASSERT_TRUE(driver.tap("发送"));
    EXPECT_TRUE(toastShows("没有填写内容"));
    EXPECT_TRUE(sent("POST").empty());
    AlertBox::removeBoxes();
    ASSERT_TRUE(driver.type("收到"));
    ASSERT_TRUE(driver.tap("发送"));
    // Sending may wait for the virtual clock, so each turn moves it by 0.2 seconds. Settling alone
    // wouldn't bring that time closer.
    ASSERT_TRUE(runUntil([&] {
        clock.advance(0.2);
        driver.settle();
        return !sent("POST").empty();
    }));
    auto body = lastBody("POST", "/api/comments");
    ASSERT_TRUE(body);
    EXPECT_EQ((*body)["objectType"], "107");
    EXPECT_EQ((*body)["objectId"], "ev-1");
    // The text is looked for inside the content instead of being compared with the whole of it.
    // The missing replyToId marks a comment on the event itself and not an answer to another
    // comment.
    EXPECT_NE((*body)["content"].get<std::string>().find("收到"), std::string::npos);
    EXPECT_FALSE(body->contains("replyToId"));
    EXPECT_TRUE(toastShows("发送成功"));
}

} // namespace
namespace {

// The event form as a user works in it: rows that open below themselves,
// the invitee picker and the suggested times.
class OAEventFormInteractionTest : public OAEventScreenFixture {
protected:
    void SetUp() override
    {
        OAEventScreenFixture::SetUp();
        // The invitee row opens the contact picker by name, as in the app.
        registerContactsScreens();
    }
    // The list of invitees also picks the mode: an empty one opens a new form, any other an
    // existing event. The event has the id "e1" in both. The screen is pushed, so that the pickers
    // opened from it land on the same navigation stack.
    std::shared_ptr<OAEventViewController> openForm(std::vector<std::string> inviteeIds = {})
    {
        auto event = formEvent("e1");
        std::vector<std::shared_ptr<OAContact>> invitees;
        for (const auto& id : inviteeIds)
            invitees.push_back(std::make_shared<OAContact>(ContactBook::fromId(id)));
        event->setUserInviteesInfo(std::move(invitees));
        auto screen = OAEventViewController::create();
        if (inviteeIds.empty())
            screen->showCreateModeWithDefaultEvent(event);
        else
            screen->showEditModeWithEvent(event);
        return push(screen);
    }
    // Selects the row through the screen's own handler and then waits out the delay before the
    // table is reloaded; without that, heights and open states might be read too early. An ASSERT
    // that fails in here ends this helper but not the test that called it.
    void tapRow(OAEventViewController& screen, const std::shared_ptr<platform::TableViewCell>& cell)
    {
        auto path = screen.tableView()->indexPathForCell(*cell);
        ASSERT_TRUE(path);
        screen.didSelectRow(*screen.tableView(), *path);
        clock.advance(OAEventViewController::kReloadDelay);
        driver.settle();
    }
    // Keeps the order of the list, so the comparisons check the order of the contacts as well as
    // who is in it.
    static std::vector<std::string> idsOf(const OAEventViewController::ContactList& contacts)
    {
        std::vector<std::string> ids;
        for (const auto& contact : contacts)
            ids.push_back(contact->cid());
        return ids;
    }
};

} // namespace

TEST_F(OAEventFormInteractionTest, AnOpeningRowClosesTheOthersAndASecondTapClosesIt)
{
    auto screen = openForm();
    auto start = screen->startTimeCell();
    auto end = screen->endTimeCell();
    auto remind = screen->remindCell();
    struct Case {
        std::shared_ptr<platform::TableViewCell> tapped;
        bool start, end, remind;
    };
    // The cases build on each other, each starting from the state the one before left. The
    // reminder opens in the third and is tapped again in the fourth, which must close it without
    // opening another row. The last one opens the start row, and the checks after the loop rely on
    // that.
    const Case cases[] = {
        { start, true, false, false },
        { end, false, true, false },
        { remind, false, false, true },
        { remind, false, false, false },
        { start, true, false, false },
    };
    for (const auto& c : cases) {
        tapRow(*screen, c.tapped);
        EXPECT_EQ(start->expanded(), c.start);
        EXPECT_EQ(end->expanded(), c.end);
        EXPECT_EQ(remind->expanded(), c.remind);
    }
    // The cell knows its height as soon as it expands, but the table shows it only after a reload.
    // Comparing the two proves that the table has asked again.
    EXPECT_DOUBLE_EQ(screen->tableView()->rectForRow(*screen->tableView()->indexPathForCell(*start)).height(),
        start->eventCellHeight())
        << "the open row is as tall as its picker";

    // A text row taking the keyboard is the row to keep in sight, and opens
    // or closes nothing.
    screen->cellDidBecomeFirstResponder(*screen->contentCell(), true);
    EXPECT_EQ(screen->firstResponderCell(), screen->contentCell());
    EXPECT_TRUE(start->expanded());
}

TEST_F(OAEventFormInteractionTest, TheInviteePickerKeepsTheCurrentUserAndItsChoiceFillsTheRow)
{
    // 1001 is the current user and 1002 another invitee; having invitees, the form opens in edit
    // mode.
    auto screen = openForm({ "1001", "1002" });
    tapRow(*screen, screen->inviteeCell());
    auto picker = std::dynamic_pointer_cast<QZContactBookViewController>(navigation->topViewController());
    ASSERT_TRUE(picker) << "the contact book itself";
    EXPECT_EQ(picker->navigationItem().title(), "被邀请人");
    EXPECT_TRUE(picker->needFavorite());
    EXPECT_EQ(idsOf(picker->selectedContacts()), (std::vector<std::string> { "1001", "1002" }));

    // The user's own tick stays; another's goes and comes back.
    picker->changeSelUser(ContactBook::fromId("1001"));
    picker->changeSelUser(ContactBook::fromId("1002"));
    EXPECT_EQ(idsOf(picker->selectedContacts()), (std::vector<std::string> { "1001" }));
    picker->changeSelUser(ContactBook::fromId("1003"));
    // Confirming hands the choice to the form and closes the picker. The clock is moved before the
    // checks to let that finish.
    picker->onSelOK();
    clock.advance(1);
    driver.settle();
    EXPECT_EQ(navigation->topViewController(), screen) << "back on the form";
    EXPECT_EQ(idsOf(screen->userScope()), (std::vector<std::string> { "1001", "1003" }));
    // The new invitee's name must be on the screen, not just the id in the form's data. The dump
    // is printed if it isn't found.
    EXPECT_TRUE(driver.findTextContaining("韩梅梅")) << driver.dump();
}

TEST_F(OAEventFormInteractionTest, SuggestedTimesOpenOnlyWithInvitees)
{
    auto empty = openForm();
    // Checked before the call, since an empty std::function would throw instead of failing the
    // test with a clear message.
    ASSERT_TRUE(empty->inviteeCell()->showSuggestedTimeBlock);
    empty->inviteeCell()->showSuggestedTimeBlock();
    driver.settle();
    EXPECT_EQ(navigation->topViewController(), empty) << "nobody invited: nothing opens";
    EXPECT_FALSE(driver.presentedController());

    // Removes the first form, so the screen found on top at the end can't be left from the first
    // half.
    navigation->popViewController(false);
    auto invited = openForm({ "1001", "1002" });
    invited->inviteeCell()->showSuggestedTimeBlock();
    driver.settle();
    EXPECT_TRUE(std::dynamic_pointer_cast<OAShowEventSuggestedTimeController>(navigation->topViewController()));
}
