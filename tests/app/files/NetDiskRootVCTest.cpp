/*
 * Checks the file picker that puts the net disk browser and the recent documents on two pages of
 * one root screen. The pages, the bar's list of picks and the search share one selection, held to
 * the maximum the picker was opened with. The fixture answers both listings from a fake service,
 * pushes the root onto a navigation stack and waits for the disk's two files. The tests then pick
 * through the screens' own methods or by tapping, and compare what the done callback is handed.
 */
#include "AppLifecycleHooks.h"
#include "SDK/NetClient/QZClient.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/StoredValues.h"
#include "SDK/customViews/AlertBox.h"
#include "app/AppTest.h"
#include "app/FakeServer.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "chat/NetDiskFilePickerRequest.h"
#include "files/FileItems.h"
#include "files/FileSelectListVC.h"
#include "files/FilesActionBarView.h"
#include "files/NetDiskSelectSearchViewController.h"
#include "files/FilesScreens.h"
#include "files/NetDiskRootVC.h"
#include "files/NetDiskVC.h"
#include "files/OAFileCenterFile.h"
#include "files/OAFileCenterRecord.h"
#include "files/OAMyFileCenterController.h"
#include "platform/foundation/TimeZone.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "shell/TestVC.h"
#include "store/LocalCache.h"
#include "support/FakeRestService.h"
#include "support/TestHome.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using testsupport::FakeRestReply;
using testsupport::runUntil;

namespace {

const Json kRootRights = Json::array({ "1", "1", "1", "1", "1", "1", "1", "1", "1" });

// Length and time are strings in this reply, whereas a recent record carries its time as a number.
Json rootDiskFile(const std::string& id, const std::string& name)
{
    return { { "id", id }, { "name", name }, { "access", kRootRights }, { "length", "2048" },
        { "createdAt", "1772442000000" }, { "creatorId", "1001" } };
}

// The id also sets the age, one second per step back from the clock's start, so record 6 is newer
// than record 7. The file inside has an id of its own: record 7 holds file R7.
Json recentItem(std::int64_t id, const std::string& name)
{
    return { { "id", id }, { "carrierId", "c" + std::to_string(id) }, { "carrierType", 0 },
        { "createdAt", static_cast<std::int64_t>(testsupport::VirtualClock::kDefaultStart * 1000) - id * 1000 },
        { "fileMetaDataDTO", { { "id", "R" + std::to_string(id) }, { "name", name }, { "length", "2048" } } } };
}

// The disk's root holds two files, the recent documents two records.
class NetDiskRootTest : public apptest::AppTest {
protected:
    // The replies are registered before a root is pushed, since its pages ask for them.
    void SetUp() override
    {
        // A fixed zone keeps dates the same on any machine; TearDown puts the default back.
        platform::TimeZone::setDefault("Asia/Shanghai");
        useFakeServer(service);
        QZUser::currentUser().setUserId(std::string("1001"));
        QZUser::currentUser().setOrganizationId(std::string("3003"));
        QZClient::instance().setAccessToken("T1");
        ASSERT_TRUE(store.openCommonDB());
        service.on("GET", "/api/onlinedisk/show/tenant",
            FakeRestReply::json({ { "status", "0" },
                { "data", { { "id", "ROOT" }, { "access", Json::array({ "1", "1" }) }, { "children", Json::array() },
                              { "fileMetaDataDTOs",
                                  Json::array({ rootDiskFile("F1", "c周报.docx"), rootDiskFile("F2", "A预算.xls") }) } } } }));
        service.on("GET", "/api/documents/list",
            FakeRestReply::json({ { "status", "0" },
                { "data", { { "items", Json::array({ recentItem(7, "b会议.pdf"), recentItem(6, "d合同.doc") }) } } } }));
        // The feature card has been seen.
        setUserDefault(NetDiskRootVC::kFeatureCardKey, "0");
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        driver.settle();
    }
    void TearDown() override
    {
        AlertBox::removeBoxes();
        // Has to come before closeDB, as it works on the open store.
        store.removeAllFileRecords();
        store.closeDB();
        // What registerFilesScreens filled.
        store.hooks().didOpenCommonDB = nullptr;
        store.hooks().clearUploadList = nullptr;
        AppLifecycleHooks::shared() = AppLifecycleHooks();
        platform::TimeZone::resetDefault();
    }

    // Waits for both files, so that diskFile can find them afterwards. A failed ASSERT in here
    // leaves only this helper, and the calling test goes on.
    void show(const std::shared_ptr<NetDiskRootVC>& root)
    {
        navigation->pushViewController(root, false);
        driver.settle();
        ASSERT_TRUE(runUntil([&] { return root->netDiskVC()->allItems().size() == 2; }));
    }
    // Looks in what the page has loaded, so a pick is made with the page's own object. Null means
    // the file is not in the listing.
    static std::shared_ptr<OAFileCenterFile> diskFile(const NetDiskRootVC& root, const std::string& id)
    {
        for (const auto& file : root.netDiskVC()->allItems())
            if (file->fileID() == id)
                return file;
        return nullptr;
    }
    // Null until the record has loaded, which makes it usable as a wait condition.
    static std::shared_ptr<OAFileCenterRecord> recentRecord(const NetDiskRootVC& root, std::int64_t id)
    {
        for (const auto& record : root.fileCenterVC()->list().records())
            if (record->Id() == id)
                return record;
        return nullptr;
    }
    // An item is a disk file or a recent record. fileOfFileItem gives the file of either kind, so
    // mixed picks can be compared by name.
    static std::vector<std::string> names(const NetDiskRootVC::Items& items)
    {
        std::vector<std::string> found;
        for (const auto& item : items)
            found.push_back(fileOfFileItem(item)->fileName());
        return found;
    }

    testsupport::VirtualClock clock;
    testsupport::FakeRestService service;
    LocalCache& store = LocalCache::instance();
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    std::shared_ptr<platform::NavigationController> navigation =
        platform::NavigationController::create(std::make_shared<platform::ViewController>());
    platform::testing::ScreenDriver driver { window };
};

// F1, F2 and record 7 make three, so record 6 is the fourth pick and is refused. Taking F2 out
// again leaves record 7 and F1 for the done callback.
TEST_F(NetDiskRootTest, BothPagesShareOneSelectionUpToTheMaximum)
{
    std::optional<NetDiskRootVC::Items> handed;
    auto root = NetDiskRootVC::netDiskFilePicker(3, {}, [&](const NetDiskRootVC::Items& items) { handed = items; },
        [] {});
    show(root);
    root->netDiskVC()->changeSelectFile(diskFile(*root, "F1"));
    root->netDiskVC()->changeSelectFile(diskFile(*root, "F2"));

    root->switchTo(1);
    driver.settle();
    // The recent page loads a listing of its own, and a pick needs the loaded record.
    ASSERT_TRUE(runUntil([&] { return recentRecord(*root, 7) && recentRecord(*root, 6); }));
    EXPECT_EQ(root->fileCenterVC()->selectedRecords().size(), 2u) << "the net disk's picks came along";
    root->fileCenterVC()->changeSelectFile(recentRecord(*root, 7));
    root->fileCenterVC()->changeSelectFile(recentRecord(*root, 6));
    driver.settle();
    EXPECT_TRUE(driver.isShown("最多添加3个文档!")) << "the maximum holds for both pages together";

    // Back on the net disk the recent pick is still there; one file goes.
    root->switchTo(0);
    driver.settle();
    EXPECT_EQ(root->netDiskVC()->selectFiles().size(), 3u);
    // The same call picks and unpicks; F2 was selected, so this takes it out.
    root->netDiskVC()->changeSelectFile(diskFile(*root, "F2"));
    root->netDiskVC()->doneSelect();
    ASSERT_TRUE(handed);
    EXPECT_EQ(names(*handed), (std::vector<std::string> { "b会议.pdf", "c周报.docx" }))
        << "records and files together, by name";
}

// The screen is made by name from a request, so the caller needs to know only the request. The
// cast below checks that a picker root comes back.
TEST_F(NetDiskRootTest, ThePickerTakesItsRequestFromTheRegistry)
{
    // Fills the registry and also installs hooks, which TearDown removes.
    registerFilesScreens();
    std::optional<std::vector<NetDiskFilePickerRequest::Item>> handed;
    int cancels = 0;
    NetDiskFilePickerRequest request;
    request.maximum = 2;
    request.doneBtnText = "发送";
    // F9 is not in the listing the service returns, so it can reach the result only through the
    // request.
    auto already = OAFileCenterFile::initFromNetDiskFiles(rootDiskFile("F9", "旧.txt"));
    request.selected = { already };
    request.done = [&](const std::vector<NetDiskFilePickerRequest::Item>& items) { handed = items; };
    request.cancel = [&] { ++cancels; };
    auto root = std::dynamic_pointer_cast<NetDiskRootVC>(ScreenFactoryRegistry::make("netDiskFilePicker", request));
    ASSERT_TRUE(root);
    show(root);
    EXPECT_EQ(root->netDiskVC()->doneBtnText, "发送");
    root->netDiskVC()->changeSelectFile(diskFile(*root, "F1"));
    // F9 counts towards the maximum of 2: F1 filled it, and F2 is refused.
    root->netDiskVC()->changeSelectFile(diskFile(*root, "F2"));
    driver.settle();
    EXPECT_TRUE(driver.isShown("最多添加2个文档!")) << "the request's maximum, with the item already picked";
    root->netDiskVC()->doneSelect();
    ASSERT_TRUE(handed);
    ASSERT_EQ(handed->size(), 2u);
    // std::get throws if the item is not a disk file, so this checks the kind as well. The items
    // come by name, with c周报.docx ahead of 旧.txt, although F9 was picked first.
    EXPECT_EQ(std::get<std::shared_ptr<OAFileCenterFile>>(handed->at(0))->fileID(), "F1");
    EXPECT_EQ(std::get<std::shared_ptr<OAFileCenterFile>>(handed->at(1))->fileID(), "F9");

    // One browser class reports two page codes, depending on whether it sits inside the root or
    // was pushed by itself.
    EXPECT_EQ(root->netDiskVC()->getPageCode(), "M00030") << "the page inside the root";
    auto alone = std::make_shared<NetDiskVC>();
    navigation->pushViewController(alone, false);
    driver.settle();
    EXPECT_EQ(alone->getPageCode(), "M00068") << "a browser on its own";
    navigation->popViewController(false);
    driver.settle();

    auto cancel = root->navigationItem().rightBarButtonItem();
    ASSERT_TRUE(cancel);
    EXPECT_EQ(cancel->title(), "取消");
    root->cancelSelect();
    EXPECT_EQ(cancels, 1);

    // Opened plain (the workbench), there is nothing to cancel.
    auto plain = std::dynamic_pointer_cast<NetDiskRootVC>(
        ScreenFactoryRegistry::make(NetDiskRootVC::kClassName, TestVC::NetDiskRootRequest {}));
    ASSERT_TRUE(plain);
    show(plain);
    auto right = plain->navigationItem().rightBarButtonItem();
    // A plain root may have another button here or none at all; both are accepted.
    EXPECT_TRUE(!right || right->title() != "取消");
}

// The third item is a null file pointer and is left out rather than written as an empty entry. A
// record is written as the file it holds, so its id is R7 and not 7.
TEST_F(NetDiskRootTest, SerialisingPicksKeepsFilesAndRecordsOnly)
{
    auto file = OAFileCenterFile::initFromNetDiskFiles(rootDiskFile("F1", "c周报.docx"));
    auto record = OAFileCenterRecord::instancesFromArray(Json::array({ recentItem(7, "b会议.pdf") })).value().at(0);
    const Json dicts = NetDiskRootVC::kvd_serializeSelectedFiles({ file, record, std::shared_ptr<OAFileCenterFile>() });
    ASSERT_EQ(dicts.size(), 2u);
    EXPECT_EQ(dicts[0]["id"], "F1");
    EXPECT_EQ(dicts[1]["id"], "R7");
}

// The keyword reply lists F2, F3 and F4. With F1 picked in the browser, the search can fill the
// maximum of three and still has one file too many to offer.
TEST_F(NetDiskRootTest, TheBrowsersBarItsListAndItsSearchKeepOnePickersSelection)
{
    service.on("GET", "/api/onlinedisk/queryKeyword",
        FakeRestReply::json({ { "status", "0" }, { "data", { { "folders", Json::array() },
            { "fileMetaDataDTOs", Json::array({ rootDiskFile("F2", "A预算.xls"), rootDiskFile("F3", "B预算.xls"), rootDiskFile("F4", "C预算.xls") }) } } } }));
    std::optional<NetDiskRootVC::Items> handed;
    auto root = NetDiskRootVC::netDiskFilePicker(3, {}, [&](const NetDiskRootVC::Items& items) { handed = items; },
        [] {});
    show(root);
    auto browser = root->netDiskVC();
    auto bar = browser->selectionBar;
    ASSERT_TRUE(bar);
    // The title contains the number of picks, so finding it checks the count too. With nothing
    // picked, the tap brings a notice instead of the list.
    ASSERT_TRUE(driver.tap("查看已选的0个文件"));
    EXPECT_TRUE(driver.isShown(FilesActionBarView::kNothingSelected));
    AlertBox::removeBoxes();

    browser->changeSelectFile(diskFile(*root, "F1"));
    driver.settle();
    EXPECT_TRUE(driver.isShown("确定(1)"));
    ASSERT_TRUE(driver.tap("查看已选的1个文件"));
    auto list = bar->selectListVC();
    ASSERT_TRUE(list);
    EXPECT_TRUE(driver.isShown("已选1个文件"));
    EXPECT_TRUE(driver.isVisible(*list->view())) << "slid up into sight";
    // Unticked in the list, the entry stays listed and leaves the picks.
    list->changeSelectFile(diskFile(*root, "F1"));
    driver.settle();
    EXPECT_TRUE(driver.isShown("已选0个文件"));
    EXPECT_EQ(list->allFiles().size(), 1u);
    EXPECT_TRUE(browser->selectFiles().empty());
    EXPECT_TRUE(driver.isShown("确定(0)"));
    // The entry can be picked again because unticking left it in the list.
    list->changeSelectFile(diskFile(*root, "F1"));
    EXPECT_EQ(browser->selectFiles().size(), 1u);
    ASSERT_TRUE(driver.tap("关闭"));
    // Closed means taken out of the view tree, not just moved out of sight.
    EXPECT_FALSE(list->view()->superview());

    // The search picks into the same selection, under the same maximum.
    browser->searchClick();
    driver.settle();
    auto search = std::dynamic_pointer_cast<NetDiskSelectSearchViewController>(navigation->topViewController());
    ASSERT_TRUE(search);
    ASSERT_TRUE(search->fileActionBar);
    // Setting the text is enough to start the search; no button is tapped.
    search->searchBar->setText("预算");
    ASSERT_TRUE(runUntil([&] { return search->searchResults().size() == 3; }));
    driver.settle();
    EXPECT_TRUE(driver.isShown("确定(1)")) << "the bar shows the browser's picks above the keyboard";
    // The results are sorted by name, so these two are F2 and F3, which make three with the
    // browser's F1.
    search->changeSelectFile(search->searchResults()[0]);
    search->changeSelectFile(search->searchResults()[1]);
    driver.settle();
    EXPECT_TRUE(driver.isShown("确定(3)"));
    EXPECT_EQ(browser->selectFiles().size(), 3u) << "the browser's picks are the search's";
    // F4 would be the fourth pick.
    search->changeSelectFile(search->searchResults()[2]);
    driver.settle();
    EXPECT_TRUE(driver.isShown("最多添加3个文档!")) << "the picker's maximum, not eight";
    EXPECT_EQ(search->selectFiles.size(), 3u);
    AlertBox::removeBoxes();

    // Done in the search has to close it and finish the whole picker, with the browser's F1 among
    // the items handed over.
    ASSERT_TRUE(driver.tap("确定(3)"));
    driver.settle();
    EXPECT_EQ(navigation->topViewController(), root) << "done closes the search";
    ASSERT_TRUE(handed);
    EXPECT_EQ(names(*handed), (std::vector<std::string> { "A预算.xls", "B预算.xls", "c周报.docx" }));
}

} // namespace
