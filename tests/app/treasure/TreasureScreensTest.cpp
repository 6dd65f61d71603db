/*
 * Drives the favourites' screens through the real navigation stack, with the fake service as the
 * server and the virtual clock as time. Favourites are built as JSON, turned into items, and shown
 * either by the list or by a detail page from the screen registry. The tests then check rows,
 * opened pages, link taps, deletion, offline behaviour and voice playback. Most waits pair
 * runUntil with settle, because an answer from the service changes the screen only once the main
 * loop has run. The last test needs no screen and checks the voice player's state table by itself.
 */
#include "app/treasure/TreasureFixture.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/customViews/MZEmojiLabel/MZEmojiLabel.h"
#include "contacts/QPAddressBookUser.h"
#include "contacts/QZContactDoc.h"
#include "platform/foundation/UrlOpener.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "files/FileDisplayViewController.h"
#include "files/WorkFile.h"
#include "files/FilesScreens.h"
#include "platform/devices/AudioFilePlayer.h"
#include "platform/devices/ProximitySensor.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "shell/QZPlaceholderViewController.h"
#include "tasks/QZTaskDetailViewController2.h"
#include "tasks/TaskScreens.h"
#include "work/attendances/AttendanceScreens.h"
#include "work/detailPage/QZWorkStatusDetailViewController.h"
#include "work/detailPage/WorkDetailScreens.h"
#include "work/treasure/TreasureScreens.h"
#include "work/treasure/basicModel/TreasureItem.h"
#include "work/treasure/detail/controller/QZAudioPlayerController.h"
#include "work/treasure/detail/controller/TreasureDetailViewController.h"
#include "work/treasure/list/controller/TreasureListCell.h"
#include "work/treasure/list/controller/TreasureListViewController.h"
#include "work/treasure/manager/TreasureListManager.h"
#include "work/treasure/manager/TreasureStore.h"
#include "workbench/QZWebViewController.h"
#include "workbench/WorkbenchScreens.h"
#include "support/SilentWav.h"

#include <string>
#include <typeinfo>

using testsupport::FakeRestReply;

// Adds what the screen tests share: the registered screens, a sample favourite of each kind and
// helpers that open the list or the voice page. Tests refer to the samples by index, so the order
// in everyKind() is part of the contract.
class TreasureScreensTest : public TreasureFixture {
protected:
    void SetUp() override
    {
        // The base goes first: it signs u1 in and brings up the window and navigation stack that
        // the helpers below push onto.
        TreasureFixture::SetUp();
        registerTreasureScreens();
        registerFilesScreens();
        registerWebViewScreens();
    }

    // One favourite of every kind, newest first.
    Json everyKind() const
    {
        // The position matters as much as the content. Index 6 is the voice that openVoicePage()
        // takes, 7 the picture, 8 the file and 9 the web page, and the list shows index n as
        // section n. A new kind put in the middle would shift the numbers used in the tests.
        return Json::array({
            favourite("k101", "101", { { "title", "周报" }, { "content", "本周完成了搜索" } }),
            favourite("k103", "103", { { "title", "任务" }, { "dueDate", "1700000000000" } }),
            favourite("k104", "104", { { "title", "公告" }, { "content", "放假通知" } }),
            favourite("k105", "105", { { "content", "本周完成了搜索" } }),
            favourite("k106", "106", { { "title", "外勤" }, { "content", "拜访客户" }, { "place", "上海" } }),
            favourite("k108", "108", { { "text", "一条消息" } }),
            favourite("k109", "109", { { "id", "v9" }, { "duration", "3" }, { "length", std::to_string(wav.size()) } }),
            favourite("k110", "110", { { "url", service.url("/files/p1") } }),
            favourite("k111", "111", { { "id", "d1" }, { "name", "计划.doc" }, { "length", "2048" }, { "url", service.url("/files/d1") } }),
            favourite("k112", "112", { { "url", "https://example.com/a" }, { "title", "一个网页" } }),
        });
    }

    // Returns once the screen is pushed and the loop has settled, which may be before the list's
    // answer has arrived. Callers therefore wait for the expected number of favourites themselves,
    // and set up the service's route before calling this.
    std::shared_ptr<TreasureListViewController> openList()
    {
        // Made by class name through the registry, as the app does, so this depends on
        // registerTreasureScreens() in SetUp. The cast gives null if another type of screen is
        // registered under the name.
        auto screen = std::dynamic_pointer_cast<TreasureListViewController>(
            ScreenFactoryRegistry::make<std::monostate>(TreasureListViewController::kClassName, std::monostate {}));
        // EXPECT and not ASSERT, because a fatal gtest assertion returns without a value and does
        // not compile in a function that returns a pointer.
        EXPECT_TRUE(screen);
        navigation->pushViewController(screen, false);
        driver->settle();
        return screen;
    }

    // The voice favourite's page, opened on the stack.
    std::shared_ptr<TreasureDetailViewController_audio> openVoicePage()
    {
        // The path ends in v9, the id in the voice favourite's payload, so the player's download
        // finds these bytes. The route has to be there before play is tapped.
        service.on("GET", "/files/v9", FakeRestReply::text(wav, 200, "audio/wav"));
        const auto item = TreasureItem::treasureWithDictionary(everyKind()[6]);
        auto page = std::dynamic_pointer_cast<TreasureDetailViewController_audio>(
            ScreenFactoryRegistry::make<std::shared_ptr<TreasureItem>>("TreasureDetailViewController_audio", item));
        // A failed make skips the push and hands null to the caller, which is why each test
        // asserts the page before it uses the player.
        if (page) {
            navigation->pushViewController(page, false);
            driver->settle();
        }
        return page;
    }
    // Play tapped, the voice fetched and started.
    bool tapPlayUntilPlaying(const QZAudioPlayerController& player)
    {
        // A tap that hits nothing returns false at once, since && then skips the wait. Otherwise
        // the loop is settled on every round, so that the download's answer can move the player on
        // to playing.
        return driver->tap("QZAudioPlayerController.toggle") && testsupport::runUntil([&] {
            driver->settle();
            return player.state() == QZAudioPlayerControllerStateMachineStatePlaying;
        });
    }

    // Three seconds of silence. The same string is the file the service hands out and the source
    // of the favourite's length, so the byte count that the player reports can be compared with
    // wav.size().
    const std::string wav = testsupport::silentWav(3);
};

namespace {

// The registered screen of that class (never its placeholder).
bool isScreen(const std::shared_ptr<platform::ViewController>& top, const char* className)
{
    // The placeholder is turned away first, because a screen that was never registered must not
    // count as opened.
    if (!top || std::dynamic_pointer_cast<QZPlaceholderViewController>(top))
        return false;
    // Bound to a reference so that typeid gets a plain expression and still yields the dynamic
    // type. The name it returns is decorated in a way that depends on the compiler, hence the
    // search for the class name inside it and not a comparison.
    const auto& shown = *top;
    return std::string(typeid(shown).name()).find(className) != std::string::npos;
}

} // namespace

// Loads one favourite of each kind, then selects rows and checks the type of the page on top of
// the stack. The file and web kinds are checked on pages that are made but not pushed.
TEST_F(TreasureScreensTest, EveryKindOpensItsPage)
{
    // The work objects' pages as the app registers them.
    registerWorkDetailScreens();
    registerTaskScreens();
    registerAttendanceScreens();
    // Set before openList(), because the list asks for its first page as it opens.
    service.on("GET", "/api/favorites/list", ok({ { "items", everyKind() } }));
    auto list = openList();
    ASSERT_TRUE(testsupport::runUntil([&] {
        driver->settle();
        return list->listManager()->treasureList().size() == 10;
    }));
    // Ten favourites are fewer than a full page of 25, and a short page marks the end of the list.
    EXPECT_FALSE(list->listManager()->hasMoreData());
    // Each favourite has a section of its own with a single row, so the index paths in this file
    // are { position, 0 }.
    EXPECT_EQ(list->tableView()->numberOfSections(), 10);
    EXPECT_TRUE(list->emptyContentCell()->isHidden());
    EXPECT_TRUE(driver->isShown("语音消息"));
    EXPECT_TRUE(driver->isShown("3.0秒"));
    shoot("favorites-list");
    // The picture is the eighth favourite, so its row is scrolled into view before the second
    // screenshot is taken.
    ASSERT_TRUE(driver->scrollTableToRow(*list->tableView(), { 7, 0 }));
    shoot("favorites-list-picture");

    // The section is the index in everyKind(), and the predicate judges the page that selecting it
    // leaves on top. Pages whose class is not included here are recognised by name through
    // isScreen, the others by a cast.
    struct Case {
        int section;
        std::function<bool(const std::shared_ptr<platform::ViewController>&)> opened;
    } cases[] = {
        { 0, [](const auto& top) { return isScreen(top, "QZReportDetailViewController"); } },
        { 1, [](const auto& top) { return bool(std::dynamic_pointer_cast<QZTaskDetailViewController2>(top)); } },
        { 4, [](const auto& top) { return isScreen(top, "OutDoorDetailVC"); } },
        { 5, [](const auto& top) {
             // A search with rfind that may only match at position 0 is a prefix test. The date
             // after the prefix is left out of the comparison, and the text itself must match in
             // full.
             auto page = std::dynamic_pointer_cast<TreasureDetailViewController_text>(top);
             return page && page->textLabel()->text() == "一条消息" && page->dateLabel()->text().rfind("收藏于 ", 0) == 0;
         } },
        { 6, [](const auto& top) { return bool(std::dynamic_pointer_cast<TreasureDetailViewController_audio>(top)); } },
        { 7, [](const auto& top) { return bool(std::dynamic_pointer_cast<TreasureDetailViewController_image>(top)); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.section);
        // The selection is called on the list directly instead of tapping, so a section that is
        // scrolled out of view can be opened as well.
        list->didSelectRow(*list->tableView(), { c.section, 0 });
        driver->settle();
        EXPECT_TRUE(c.opened(navigation->topViewController()));
        navigation->popViewController(false);
        driver->settle();
        // Fatal, because the next case would otherwise start from the wrong page and its failure
        // would say nothing about its own kind.
        ASSERT_EQ(navigation->topViewController(), list);
    }
    // The file preview and the browser, made as the list makes them (not
    // opened here: neither downloads nor loads anything in this test).
    const auto& items = list->listManager()->treasureList();
    // Index 8 is the file and index 9 the web page. The static factory only builds the page, so
    // its properties can be read without the page ever being shown.
    auto preview = std::dynamic_pointer_cast<FileDisplayViewController>(TreasureListViewController::detailPageForTreasure(items[8]));
    ASSERT_TRUE(preview);
    ASSERT_TRUE(preview->workFile());
    EXPECT_EQ(preview->workFile()->name(), "计划.doc");
    auto browser = std::dynamic_pointer_cast<QZWebViewController>(TreasureListViewController::detailPageForTreasure(items[9]));
    ASSERT_TRUE(browser);
    EXPECT_EQ(browser->url(), "https://example.com/a");
    EXPECT_FALSE(browser->needTreasure()) << "no second 收藏 from a favourite";
    // The registry is shared by the whole process and keeps its factories after the test, so the
    // work pages registered at the top are taken out again by name.
    for (const char* name : { "QZReportDetailViewController", "PublishDetailVC", "ShareDetailVC", "OutDoorDetailVC", "QZTaskDetailViewController2" })
        ScreenFactoryRegistry::unregisterFactory(name);
}

// A saved chat text keeps its links alive: a tap on an address opens the
// browser, on a number dials it, on an @mention opens that colleague.
TEST_F(TreasureScreensTest, ASavedTextOpensItsLinksNumbersAndMentions)
{
    // The contact directory is a shared instance as well. The test fills it with two colleagues so
    // that one of the two mentions in the text finds a person and the other does not.
    auto& doc = QZContactDoc::instance();
    // What the test replaces is put back however it ends.
    struct Restore {
        // A destructor also runs when an ASSERT leaves the test early. Registering the web screens
        // again matters most: the factory set below holds a reference to the local string browsed,
        // which is gone once the test returns.
        ~Restore()
        {
            ScreenFactoryRegistry::unregisterFactory(ScreenFactoryRegistry::kContactDetailsViewController);
            registerWebViewScreens();
            auto& directory = QZContactDoc::instance();
            // The directory is closed and its merges waited for before the hooks are cleared, so
            // no merge still under way sees them change.
            directory.closeContactDoc();
            directory.waitForMerges();
            directory.hooks() = {};
        }
    } restore;
    // Set before the directory is opened, so that the opening and the merges after it already see
    // nobody logged in.
    doc.hooks().isLoggedIn = [] { return false; };
    doc.openContactDoc();
    doc.waitForMerges();
    doc.mergeContacts(Json::array({ { { "id", "u2" }, { "type", "1" }, { "fullname", "李四" }, { "status", "1" } },
                                    { { "id", "u3" }, { "type", "1" }, { "fullname", "王五" }, { "status", "1" } } }),
                      false);
    // The merge must be finished before the page is shown and tapped, or @王五 might not be found
    // yet.
    doc.waitForMerges();
    ScreenFactoryRegistry::registerFactory<std::shared_ptr<QPAddressBookUser>>(ScreenFactoryRegistry::kContactDetailsViewController,
        [](const std::shared_ptr<QPAddressBookUser>& user) {
            // A bare screen whose title is the user's id is enough to tell who was opened: the
            // mention of 王五 has to give "u3".
            auto screen = std::make_shared<platform::ViewController>();
            screen->setTitle(user ? user->userID() : "");
            return screen;
        });
    // The browser as a screen that shows the address it was given (the real
    // one would load it).
    std::string browsed;
    ScreenFactoryRegistry::registerFactory<std::string>(ScreenFactoryRegistry::kWebViewController, [&browsed](const std::string& url) {
        browsed = url;
        return std::make_shared<platform::ViewController>();
    });
    // The opener is shared and keeps a record of what it was given. Cleared here, that record can
    // later be compared as a whole with a single expected address.
    platform::UrlOpener::shared().clearOpenedURLs();

    const auto item = TreasureItem::treasureWithDictionary(
        favourite("t", "108", { { "text", "看 https://example.com/a 或打 13812345678，找 @王五 和 @没有这人 " } }));
    auto page = std::dynamic_pointer_cast<TreasureDetailViewController_text>(
        ScreenFactoryRegistry::make<std::shared_ptr<TreasureItem>>("TreasureDetailViewController_text", item));
    ASSERT_TRUE(page);
    navigation->pushViewController(page, false);
    driver->settle();
    shoot("favorites-text-links");
    const auto& label = *page->textLabel();
    // Finds the link whose decoded text equals the given one and taps it on the screen. False
    // means that no such link exists, that it has no visible rectangle or that the tap failed.
    auto tapLink = [&](const std::string& shown) {
        for (const auto& link : label.links()) {
            const auto decoded = MZEmojiLabel::decodeLink(link.result.replacementString);
            if (!decoded || decoded->second != shown)
                continue;
            // A link that wraps over two lines has more than one rectangle, and the centre of the
            // first is a point on the link. The label works in its own coordinates, so the point
            // is converted to the window's before the tap.
            const auto rects = label.rectsForRange(link.result.range);
            return !rects.empty() && driver->tapAt(label.convertPointToWindow(rects.front().center()));
        }
        return false;
    };
    struct Case {
        const char* link;
        std::function<bool()> opened;
    } cases[] = {
        { "https://example.com/a", [&] {
             return navigation->topViewController() != page && browsed == "https://example.com/a";
         } },
        { "13812345678", [&] {
             // The whole record is compared, so this also shows that the web address of the case
             // before did not go through the opener. The page stays on top because dialling pushes
             // no screen.
             const auto urls = platform::UrlOpener::shared().openedURLs();
             return navigation->topViewController() == page && urls == std::vector<std::string> { "tel://13812345678" };
         } },
        { "@王五", [&] { return navigation->topViewController() != page && navigation->topViewController()->title() == "u3"; } },
        { "@没有这人", [&] { return navigation->topViewController() == page; } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        ASSERT_TRUE(tapLink(c.link));
        driver->settle();
        EXPECT_TRUE(c.opened());
        // Works for both outcomes: it removes a pushed screen and leaves the stack alone if the
        // page is already on top, so each case starts from the same text.
        navigation->popToViewController(page.get(), false);
        driver->settle();
    }
}

TEST_F(TreasureScreensTest, AWorkObjectsOwnPageDoesNotOfferToSaveItAgain)
{
    registerWorkDetailScreens();
    registerTaskScreens();
    registerAttendanceScreens();
    const Json kinds = everyKind();
    // Indices 0, 2, 3 and 4 are the kinds 101, 104, 105 and 106, whose pages share one base class.
    // Index 1, the task, has a page of another type and is checked after the loop.
    for (const int i : { 0, 2, 3, 4 }) {
        SCOPED_TRACE(i);
        auto page = std::dynamic_pointer_cast<QZWorkStatusDetailViewController>(
            TreasureListViewController::detailPageForTreasure(TreasureItem::treasureWithDictionary(kinds[std::size_t(i)])));
        ASSERT_TRUE(page);
        EXPECT_FALSE(page->needTreasure());
    }
    auto task = std::dynamic_pointer_cast<QZTaskDetailViewController2>(
        TreasureListViewController::detailPageForTreasure(TreasureItem::treasureWithDictionary(kinds[1])));
    ASSERT_TRUE(task);
    EXPECT_FALSE(task->needTreasure);
    for (const char* name : { "QZReportDetailViewController", "PublishDetailVC", "ShareDetailVC", "OutDoorDetailVC", "QZTaskDetailViewController2" })
        ScreenFactoryRegistry::unregisterFactory(name);
}

TEST_F(TreasureScreensTest, RowHeightsFollowTheKind)
{
    const auto items = TreasureItem::treasuresWithDictionaries(everyKind());
    ASSERT_EQ(items.size(), 10u);
    auto height = [&](std::size_t i) { return TreasureListViewController::heightForTreasure(items[i]); };
    // Both samples hold the same content, so the difference of 26 comes from the title line alone.
    EXPECT_DOUBLE_EQ(height(0) - height(3), 26) << "a share post has no title line";
    EXPECT_DOUBLE_EQ(height(1), 90);
    for (std::size_t i = 5; i < 10; ++i)
        EXPECT_DOUBLE_EQ(height(i), 88);
    const auto empty = TreasureItem::treasureWithDictionary(favourite("e", "101", { { "title", "无内容" } }));
    // The sample has a title but neither content nor attachments, which gives 60 + 44 + 10 = 114.
    EXPECT_DOUBLE_EQ(TreasureListViewController::heightForTreasure(empty), 60 + 44 + 10);
}

// Every row shows all it holds within its height: nothing is cut at the
// bottom or the right edge, a picture's thumbnail included.
TEST_F(TreasureScreensTest, EveryKindOfRowFitsItsHeight)
{
    // Used for the cell, its frame and the right edge it is measured against, so all three have to
    // stay the same number.
    constexpr double kWidth = 375;
    Json kinds = everyKind();
    // A report without content shows its attachments in the accessory.
    kinds.push_back(favourite("k101b", "101", { { "title", "周报" }, { "attachments", { "http://h/a.jpg" } } }));
    // Three hundred characters without a space test the long-text case: the height worked out for
    // the item must still hold what the cell lays out.
    kinds.push_back(favourite("k106b", "106", { { "title", "外勤" }, { "content", std::string(300, 'x') } }));
    for (const auto& dict : kinds) {
        const auto item = TreasureItem::treasureWithDictionary(dict);
        ASSERT_TRUE(item);
        SCOPED_TRACE(item->treasureId());
        auto cell = std::make_shared<TreasureListCell>(kWidth);
        TreasureListViewController::configCell(*cell, item);
        const double height = TreasureListViewController::heightForTreasure(item);
        // No table view is involved, so the test gives the cell and its content view the frames a
        // table would. This has to come before layoutIfNeeded(), since the subviews are measured
        // after that layout.
        cell->setFrame({ 0, 0, kWidth, height });
        cell->contentView()->setFrame({ 0, 0, kWidth, height });
        cell->layoutIfNeeded();
        int shown = 0;
        for (const auto& view : cell->contentView()->subviews()) {
            // Cells of one class serve every kind, so views that a kind does not use are hidden or
            // have no height. They take no room on the row and are not measured.
            if (view->isHidden() || view->frame().size.height <= 0)
                continue;
            ++shown;
            const platform::View& shownView = *view;
            EXPECT_LE(view->frame().maxY(), height) << typeid(shownView).name();
            EXPECT_LE(view->frame().maxX(), kWidth) << typeid(shownView).name();
        }
        // Without this lower bound a cell that hid everything would pass, because the loop would
        // have nothing to measure.
        EXPECT_GE(shown, 3) << "avatar, name and the content";
    }
}

TEST_F(TreasureScreensTest, AnEmptyListShowsThePictureAndASwipeDeletes)
{
    service.on("GET", "/api/favorites/list", ok({ { "items", page(0, 2) } }));
    service.on("DELETE", "/api/favorites/f0", ok(Json::object()));
    service.on("DELETE", "/api/favorites/f1", ok(Json::object()));
    auto list = openList();
    ASSERT_TRUE(testsupport::runUntil([&] {
        driver->settle();
        return list->listManager()->treasureList().size() == 2;
    }));
    EXPECT_TRUE(list->emptyContentCell()->isHidden());
    const auto actions = list->editActionsForRow(*list->tableView(), { 0, 0 });
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0]->title(), TreasureListViewController::kDeleteTitle);
    // Both rounds delete section 0: once f0 is gone, f1 has moved up into its place.
    for (int i = 0; i < 2; ++i) {
        list->actuallyDeleteStuffAtIndexPath({ 0, 0 });
        driver->settle();
    }
    EXPECT_EQ(list->tableView()->numberOfSections(), 0);
    // The rows leave the table without waiting for the service, so the second request may still be
    // on its way here. Waiting for it shows that the deletion was really sent.
    ASSERT_TRUE(testsupport::runUntil([&] {
        driver->settle();
        return requestsTo("DELETE", "/api/favorites/f1").size() == 1;
    }));
    EXPECT_FALSE(list->emptyContentCell()->isHidden());
    shoot("favorites-empty");
}

TEST_F(TreasureScreensTest, OfflineTheListShowsTheCachedFirstPageOnce)
{
    // A full page of 25 at offset 0, so the list takes it as the first page and expects that more
    // may follow.
    TreasureStore::currentStore().saveToSimpleCache(page(0, 25), 0, 25);
    // Set before the list opens, so that even its first load finds no network and has to fall back
    // on the cache.
    platform::Reachability::shared().setOverride(platform::NetworkStatus::NotReachable);
    auto list = openList();
    ASSERT_TRUE(testsupport::runUntil([&] {
        driver->settle();
        return list->listManager()->treasureList().size() == 25;
    }));
    // The load-more row asks for offset 25, fails, and waits for a scroll
    // instead of asking again and again.
    for (int i = 0; i < 5; ++i) {
        driver->settle();
        clock.advance(1);
    }
    // Five more seconds have passed by now. A list that kept on asking would have had time to
    // append the cached page again, and the count would no longer be 25.
    driver->settle();
    EXPECT_EQ(list->listManager()->treasureList().size(), 25u);
    EXPECT_EQ(service.requestCount(), 0u) << "no network, no request";
}

TEST_F(TreasureScreensTest, ASavedVoicePlaysAndReturnsToIdle)
{
    auto page = openVoicePage();
    ASSERT_TRUE(page);
    auto player = page->audioPlayerController();
    EXPECT_EQ(player->length(), std::int64_t(wav.size())) << "bytes, not seconds";
    EXPECT_EQ(player->currentTimeLabel()->text(), "0:00");

    ASSERT_TRUE(tapPlayUntilPlaying(*player));
    EXPECT_TRUE(platform::ProximitySensor::shared().isProximityMonitoringEnabled());
    shoot("favorites-voice");
    // The label steps with the 0.1 s ticks.
    clock.advance(1.15);
    driver->settle();
    // 1.15 seconds have been played and the label shows whole seconds only. The extra 0.15 keeps
    // the checks clear of the moment at which the label changes.
    EXPECT_EQ(player->currentTimeLabel()->text(), "0:01");
    clock.advance(1);
    driver->settle();
    EXPECT_EQ(player->currentTimeLabel()->text(), "0:02");
    clock.advance(1);
    driver->settle();
    // 3.15 seconds in all, just past the end of the three-second voice. The player falls back to
    // idle by itself, and the label keeps the full time.
    EXPECT_EQ(player->state(), QZAudioPlayerControllerStateMachineStateIdle);
    EXPECT_EQ(player->currentTimeLabel()->text(), "0:03");
    EXPECT_FALSE(platform::ProximitySensor::shared().isProximityMonitoringEnabled());

    // Played again, the file is at hand: a second's delay, then playing;
    // leaving the page stops it.
    ASSERT_TRUE(driver->tap("QZAudioPlayerController.toggle"));
    // The first play went through a download. This one skips it and passes through the delaying
    // state, which lasts until the clock has moved on by a second.
    EXPECT_EQ(player->state(), QZAudioPlayerControllerStateMachineStateDelaying);
    clock.advance(1);
    driver->settle();
    EXPECT_EQ(player->state(), QZAudioPlayerControllerStateMachineStatePlaying);
    // Popped while the voice is playing. The local pointer keeps the player alive, so its state
    // can still be read after the page has left the stack.
    navigation->popViewController(false);
    driver->settle();
    EXPECT_EQ(player->state(), QZAudioPlayerControllerStateMachineStateIdle);
    EXPECT_FALSE(platform::ProximitySensor::shared().isProximityMonitoringEnabled());
}

TEST_F(TreasureScreensTest, APausedVoiceGoesOnWhereItWasHeld)
{
    auto page = openVoicePage();
    ASSERT_TRUE(page);
    auto player = page->audioPlayerController();
    // True as well when the image cannot be loaded, so a run without the image resources tests the
    // states and not the pictures.
    const auto showsImage = [&](const char* name) {
        const auto image = bundleImage(name);
        return !image || player->toggleButton()->backgroundImage() == image;
    };
    ASSERT_TRUE(tapPlayUntilPlaying(*player));
    EXPECT_TRUE(showsImage(QZAudioPlayerController::kPauseImage));
    clock.advance(1.15);
    driver->settle();
    // The counter is static and includes voices started by earlier tests, so only its value before
    // and after the pause can be compared.
    const int starts = platform::AudioFilePlayer::startedCount();

    ASSERT_TRUE(driver->tap("QZAudioPlayerController.toggle"));
    EXPECT_EQ(player->state(), QZAudioPlayerControllerStateMachineStatePausing);
    EXPECT_TRUE(showsImage(QZAudioPlayerController::kPlayImage));
    EXPECT_FALSE(platform::ProximitySensor::shared().isProximityMonitoringEnabled());
    // Held: the time stands and the voice does not end while paused.
    clock.advance(5);
    // Five seconds are more than the 1.85 that were left, so a player that went on counting while
    // paused would have finished by now.
    driver->settle();
    EXPECT_EQ(player->state(), QZAudioPlayerControllerStateMachineStatePausing);
    EXPECT_EQ(player->currentTimeLabel()->text(), "0:01");

    ASSERT_TRUE(driver->tap("QZAudioPlayerController.toggle"));
    EXPECT_EQ(player->state(), QZAudioPlayerControllerStateMachineStatePlaying);
    EXPECT_EQ(platform::AudioFilePlayer::startedCount(), starts) << "resumed, not started again";
    clock.advance(1);
    driver->settle();
    EXPECT_EQ(player->currentTimeLabel()->text(), "0:02");
    // The rest of the three seconds, not three more.
    clock.advance(0.9);
    driver->settle();
    // 1.15 + 1 + 0.9 = 3.05 seconds played, just past the end. Had the voice started afresh on
    // resuming, only 1.9 seconds would have gone by and it would still be playing.
    EXPECT_EQ(player->state(), QZAudioPlayerControllerStateMachineStateIdle);
    EXPECT_TRUE(showsImage(QZAudioPlayerController::kPlayImage));
}

TEST(QZAudioPlayerStateMachineTest, EveryStateAndSignal)
{
    // Stands in for the player's answer to the one question the machine asks from outside, so the
    // test can switch it without any audio file.
    struct Inputs : QZAudioPlayerStateMachineAdditionalInputs {
        bool buffered = false;
        bool stateMachineAudioIsBuffered(QZAudioPlayerStateMachine&) override { return buffered; }
    };
    auto inputs = std::make_shared<Inputs>();
    QZAudioPlayerStateMachine machine;
    // The local pointer keeps the inputs alive for the whole test and lets the flag be changed
    // after the machine has been given them.
    machine.additionalInputs = inputs;
    // The states are numbered 0 to 5, and N, one past the last, means that the signal leads
    // nowhere. In the table, state P with signal 2 gives Pa. State B with signal 6 gives 5, and
    // from 5 each signal gives P.
    constexpr unsigned I = 0, D = 1, P = 2, Pa = 3, B = 4, N = 6;
    // Rows: states Idle..BufferFinished; columns: the nine signals.
    const unsigned table[6][9] = {
        { B, N, N, B, N, N, N, N, N },
        { N, N, N, N, N, P, N, N, N },
        { N, I, Pa, Pa, I, N, N, N, N },
        { P, I, N, P, N, N, N, N, N },
        { N, N, N, N, N, N, 5, I, N },
        { P, P, P, P, P, P, P, P, P },
    };
    for (unsigned state = 0; state < 6; ++state)
        for (unsigned signal = 0; signal < 9; ++signal)
            EXPECT_EQ(machine.nextStateWithCurrentState(state, signal), table[state][signal]) << state << "/" << signal;
    inputs->buffered = true;
    // With the voice already buffered, the two signals that led from idle to B in the table lead
    // to D instead, which is the path a second play takes.
    EXPECT_EQ(machine.nextStateWithCurrentState(I, 0), D);
    EXPECT_EQ(machine.nextStateWithCurrentState(I, 3), D);
    // 75.6 seconds are one minute and 15.6 seconds. The fraction is dropped, not rounded, which
    // would give 1:16.
    EXPECT_EQ(QZAudioPlayerController::stringWithTimeInterval(75.6), "1:15");
}
