/*
 * Exercises the net disk browser and the pages around it: item menus and folder commands, sorting,
 * opening, the transfer badge, the file and folder pickers, moving, name conflicts, renaming and
 * deleting. The fake service answers each listing from a table keyed by folder id, which a test
 * can change before it opens a folder. A browser is pushed and its listing awaited; then commands
 * are called on it directly or chosen from its alerts, and the outcome is read from the screen,
 * the navigation stack and the requests the service logged. Handlers and tests share the table
 * under one mutex.
 */
#include "SDK/NetClient/QZClient.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/customViews/AlertBox.h"
#include "SDK/customViews/BadgeView.h"
#include "app/AppTest.h"
#include "app/FakeServer.h"
#include "files/FileDisplayViewController.h"
#include "files/FileItems.h"
#include "files/NetDiskCopyPromptVC.h"
#include "files/NetDiskInstance.h"
#include "files/NetDiskModel.h"
#include "files/NetDiskRenameVC.h"
#include "files/NetDiskVC.h"
#include "files/OAFileCenterFile.h"
#include "media/picker/PVImagePickerController.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "store/LocalCache.h"
#include "support/FakeRestService.h"
#include "support/TestHome.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <mutex>

using testsupport::FakeRestReply;
using testsupport::FakeRestRequest;
using testsupport::runUntil;

namespace {

// The position is the number of the right and "1" grants it; the values are strings, not numbers.
// A shorter array grants nothing past its end: the folder picker refuses D2, whose array stops at
// right 0.
const Json kAllRights = Json::array({ "1", "1", "1", "1", "1", "1", "1", "1", "1" });

Json diskFolder(const std::string& id, const std::string& name, Json access = kAllRights)
{
    return { { "id", id }, { "name", name }, { "access", std::move(access) }, { "type", "1" },
        { "createdOrUpdatedAt", "1772442000000" }, { "creatorId", "1001" } };
}

Json diskFile(const std::string& id, const std::string& name, Json access = kAllRights)
{
    return { { "id", id }, { "name", name }, { "access", std::move(access) }, { "length", "2048" },
        { "createdAt", "1772442000000" }, { "creatorId", "1001" } };
}

class NetDiskBrowserTest : public apptest::AppTest {
protected:
    void SetUp() override
    {
        useFakeServer(service);
        QZUser::currentUser().setUserId(std::string("1001"));
        QZClient::instance().setAccessToken("T1");
        // Every listing answers from the table below, by the folder id in
        // the path ("tenant" for the root).
        service.on("GET", "/api/onlinedisk/show/*", [this](const FakeRestRequest& request) {
            std::lock_guard lock(mutex);
            // request.path is already decoded, so the table is keyed by plain ids: the folder "D
            // 1/.." is found under that name although its slash and space travel encoded.
            const std::string id = request.path.substr(std::string("/api/onlinedisk/show/").size());
            auto found = listings.find(id);
            if (found == listings.end())
                return FakeRestReply::json({ { "status", "404" }, { "message", "文件夹不存在" } });
            return FakeRestReply::json({ { "status", "0" }, { "data", found->second } });
        });
        // The root is asked for as "tenant" but gives its id as ROOT. Its rights end at 1, so it
        // allows new folders, no uploads, and lacks right 8. D2 grants only right 0.
        setListing("tenant", { { "id", "ROOT" }, { "access", Json::array({ "0", "1" }) },
            { "children", Json::array({ diskFolder("D1", "制度"), diskFolder("D2", "只读", Json::array({ "1" })) }) },
            { "fileMetaDataDTOs", Json::array() } });
        // D1 fills three rows, the folder D11 in row 0 and the files after it. F1 is listed before
        // F2 although A预算 sorts before b计划, which makes an ordering by name visible.
        setListing("D1", { { "id", "D1" }, { "access", kAllRights },
            { "children", Json::array({ diskFolder("D11", "子目录") }) },
            { "fileMetaDataDTOs", Json::array({ diskFile("F1", "b计划.docx"), diskFile("F2", "A预算.xls") }) } });
        setListing("D11", { { "id", "D11" }, { "access", kAllRights }, { "children", Json::array() },
            { "fileMetaDataDTOs", Json::array() } });
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        driver.settle();
    }
    void TearDown() override
    {
        AlertBox::removeBoxes();
        platform::Reachability::shared().setOverride(std::nullopt);
    }

    void setListing(const std::string& id, Json listing)
    {
        std::lock_guard lock(mutex);
        listings[id] = std::move(listing);
    }
    // Waits for the listing, then settles again so that the rows are laid out from it. data()
    // holds the whole answer, id and rights included, so a folder without entries ends the wait
    // too.
    std::shared_ptr<NetDiskVC> showBrowser(std::shared_ptr<NetDiskVC> browser)
    {
        navigation->pushViewController(browser, false);
        driver.settle();
        EXPECT_TRUE(runUntil([&] { return !browser->data().empty(); }));
        driver.settle();
        return browser;
    }
    std::shared_ptr<NetDiskVC> browserAt(const std::string& folderId)
    {
        auto browser = std::make_shared<NetDiskVC>();
        browser->parentFolderId = folderId;
        return showBrowser(browser);
    }
    // Copies the logged requests whose path starts with prefix, the latest last. A prefix without
    // a closing slash matches longer ids as well: show/D1 would also count show/D11.
    std::vector<FakeRestRequest> requestsTo(const std::string& prefix) const
    {
        std::vector<FakeRestRequest> found;
        for (auto& r : service.requests())
            if (r.path.rfind(prefix, 0) == 0)
                found.push_back(r);
        return found;
    }
    std::vector<std::string> sheetTitles() const
    {
        std::vector<std::string> titles;
        if (auto sheet = driver.visibleAlert())
            for (const auto& action : sheet->actions())
                titles.push_back(action->title());
        return titles;
    }
    // Calls the table's selection handler directly. Folders and files share section 0, with the
    // folders first.
    void tapRow(NetDiskVC& browser, int row)
    {
        browser.didSelectRow(*browser.tableview, platform::IndexPath::forRow(row, 0));
        driver.settle();
    }
    // A missing id is recorded as a failure and gives null, without stopping the test.
    std::shared_ptr<OAFileCenterFile> item(NetDiskVC& browser, const std::string& id)
    {
        for (const auto& file : browser.allItems())
            if (file->fileID() == id)
                return file;
        ADD_FAILURE() << "no item " << id;
        return nullptr;
    }

    // The listings outlive the service: a request still in flight at the
    // end is answered from them until the service has stopped.
    std::mutex mutex;
    std::map<std::string, Json> listings;
    testsupport::VirtualClock clock;
    testsupport::FakeRestService service;
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    std::shared_ptr<platform::NavigationController> navigation =
        platform::NavigationController::create(std::make_shared<platform::ViewController>());
    platform::testing::ScreenDriver driver { window };
};

TEST_F(NetDiskBrowserTest, TheItemMenuAndTheFolderCommandsFollowTheRights)
{
    // The item's own rights give its menu (move 3, rename 5, delete 6,
    // settings 7 on a root folder); the listed folder's rights give the
    // "+" commands (upload 0, new folder 1). Right 8 is the folder picker's
    // (TheFolderPickerEntersAndChoosesOnlyFoldersItMayWriteInto).
    const Json none = Json::array();
    const Json uploadOnly = Json::array({ "1", "0" });
    const Json createOnly = Json::array({ "0", "1" });
    struct Case {
        const char* where;  // "tenant": the root
        bool folder;
        Json access;
        std::vector<std::string> menu;
        Json listingAccess;
        bool mayCreate;
        bool mayUpload;
    };
    // To read one row: the file with rights 3 and 6 gets move and delete, besides send, copy and
    // cancel, which need no right; its listing grants nothing, so both commands are refused. Right
    // 7 brings the settings entry at the root but adds nothing inside D1, and a null access counts
    // as no rights. The item's array and the listing's mostly differ, so a check against the wrong
    // one would fail.
    const Case cases[] = {
        { "tenant", true, kAllRights, { "设置文件夹", "复制", "移动", "删除", "取消" }, kAllRights, true, true },
        { "tenant", true, Json::array({ "1", "1", "1" }), { "复制", "取消" }, createOnly, true, false },
        { "tenant", true, Json::array({ "0", "0", "0", "0", "0", "0", "0", "1" }), { "设置文件夹", "复制", "取消" }, none, false, false },
        { "D1", true, kAllRights, { "重命名", "复制", "移动", "删除", "取消" }, uploadOnly, false, true },
        { "D1", true, Json::array({ "0", "0", "0", "0", "0", "0", "0", "1" }), { "复制", "取消" }, kAllRights, true, true },
        { "D1", false, kAllRights, { "发送给联系人", "重命名", "复制", "移动", "删除", "取消" }, createOnly, true, false },
        { "D1", false, Json::array({ "0", "0", "0", "1", "0", "0", "1" }), { "发送给联系人", "复制", "移动", "删除", "取消" }, none, false, false },
        { "D1", false, Json::array({ "0", "0", "0", "0", "0", "1" }), { "发送给联系人", "重命名", "复制", "取消" }, kAllRights, true, true },
        { "D1", false, nullptr, { "发送给联系人", "复制", "取消" }, Json::array({ "1", "1", "1" }), true, true },
    };
    for (const Case& c : cases) {
        const std::string label = std::string(c.where) + (c.folder ? " folder " : " file ") + c.access.dump() + " in " + c.listingAccess.dump();
        const Json entry = c.folder ? diskFolder("X", "项目", c.access) : diskFile("X", "项目.txt", c.access);
        // The table is changed before the browser opens, since the rights come with the listing it
        // loads. Each case names its item X, so one lookup serves them all.
        setListing(c.where, { { "id", c.where }, { "access", c.listingAccess },
            { "children", c.folder ? Json::array({ entry }) : Json::array() },
            { "fileMetaDataDTOs", c.folder ? Json::array() : Json::array({ entry }) } });
        auto browser = browserAt(std::string(c.where) == "tenant" ? "" : c.where);
        browser->processAction(item(*browser, "X"));
        driver.settle();
        EXPECT_EQ(sheetTitles(), c.menu) << label;
        ASSERT_TRUE(driver.answerAlert("取消"));

        browser->onNewFolder();
        driver.settle();
        EXPECT_EQ(driver.isShown(NetDiskVC::kNoRight), !c.mayCreate) << label;
        EXPECT_EQ(navigation->topViewController() != browser, c.mayCreate) << label << ": the new-folder form";
        AlertBox::removeBoxes();
        // Returns to the browser whether or not the form was pushed, so the upload check starts
        // from the same place.
        navigation->popToViewController(browser.get(), false);
        driver.settle();

        browser->onUploadFile();
        driver.settle();
        EXPECT_EQ(driver.isShown(NetDiskVC::kNoRight), !c.mayUpload) << label;
        EXPECT_EQ(std::dynamic_pointer_cast<PVImagePickerController>(browser->presentedViewController()) != nullptr, c.mayUpload)
            << label << ": the photo picker";
        AlertBox::removeBoxes();
        // A photo picker still up is dismissed first, so that the browser beneath it can be popped
        // for the next case.
        if (browser->presentedViewController())
            browser->dismissViewController(false);
        navigation->popViewController(false);
        driver.settle();
    }
}

// The odd id has a space and a slash on purpose: sent raw, the slash would split the path.
// Encoded, the space becomes %20 and the slash %2F, while the dots stay as they are.
TEST_F(NetDiskBrowserTest, SortsByNameOrTimeAndEncodesFolderIds)
{
    setListing("D 1/..", { { "id", "D 1/.." }, { "access", kAllRights }, { "children", Json::array() },
        { "fileMetaDataDTOs", Json::array() } });
    auto root = browserAt("");
    EXPECT_EQ(requestsTo("/api/onlinedisk/show/tenant").back().queryValue("sortType"), "0");
    root->setSortType("2");
    // A new sort order is applied by asking the service again, so the latest listing request must
    // carry it.
    ASSERT_TRUE(runUntil([&] { return requestsTo("/api/onlinedisk/show/tenant").back().queryValue("sortType") == "2"; }));

    auto odd = browserAt("D 1/..");
    const auto request = requestsTo("/api/onlinedisk/show/D").back();
    EXPECT_EQ(request.rawPath, "/api/onlinedisk/show/D%201%2F..");
    EXPECT_EQ(request.queryValue("sortType"), "0") << "a folder opened below starts sorted by name";
    EXPECT_TRUE(odd->blankView->isHidden() == false);
}

// D1 shows its sub-folder in row 0 and its first file in row 1. A tap pushes another browser for
// the one and a preview for the other.
TEST_F(NetDiskBrowserTest, BrowseModeOpensFoldersAndPreviewsFiles)
{
    auto browser = browserAt("D1");
    ASSERT_EQ(browser->allItems().size(), 3u);
    tapRow(*browser, 0);
    auto sub = std::dynamic_pointer_cast<NetDiskVC>(navigation->topViewController());
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->parentFolderId, "D11");
    EXPECT_EQ(sub->title(), "子目录");
    navigation->popViewController(false);
    driver.settle();
    tapRow(*browser, 1);
    auto preview = std::dynamic_pointer_cast<FileDisplayViewController>(navigation->topViewController());
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->actionSheetMask(), FileDisplayViewController::kNetDiskActions);
}

TEST_F(NetDiskBrowserTest, TheTransferBadgeCountsUnfinishedTransfersWhileTheFolderIsOnScreen)
{
    LocalCache& store = LocalCache::instance();
    ASSERT_TRUE(store.openCommonDB());
    NetDiskInstance& manager = NetDiskInstance::instance();
    manager.clearUploadList();
    manager.setFolderId("D1");
    // Runs at every later exit, also when an ASSERT returns early, and empties the queue before it
    // closes the database.
    struct Cleanup {
        NetDiskInstance& manager;
        LocalCache& store;
        ~Cleanup()
        {
            manager.clearUploadList();
            store.closeDB();
        }
    } cleanup { manager, store };
    // The text on the bar, or "" when no badge is there.
    auto badgeOnBar = [&](const NetDiskVC& browser) -> std::string {
        auto badge = browser.transferBadge();
        // The browsers pushed here share one bar, so the badge must be this browser's own and also
        // sit on that bar; one that has been taken off counts as absent.
        if (!badge || badge->superview() != navigation->navigationBar())
            return {};
        return badge->text();
    };

    auto root = browserAt("");
    auto folder = browserAt("D1");
    EXPECT_EQ(badgeOnBar(*folder), "") << "nothing to upload";

    // Staged but not started: both wait, unfinished.
    auto first = manager.stageFile("IMG_1", "jpg", std::string(300, 'a'), "photo");
    auto second = manager.stageFile("IMG_2", "jpg", std::string(300, 'b'), "photo");
    ASSERT_TRUE(first && second);
    driver.settle();
    EXPECT_EQ(badgeOnBar(*folder), "2");
    manager.removeNetDiskModel(first);
    driver.settle();
    EXPECT_EQ(badgeOnBar(*folder), "1");

    // Hidden under a sub-folder, the folder neither shows nor follows it.
    tapRow(*folder, 0);
    auto sub = std::dynamic_pointer_cast<NetDiskVC>(navigation->topViewController());
    ASSERT_TRUE(sub);
    ASSERT_TRUE(runUntil([&] { return !sub->data().empty(); }));
    EXPECT_EQ(badgeOnBar(*folder), "");
    EXPECT_EQ(badgeOnBar(*sub), "1");
    auto third = manager.stageFile("IMG_3", "jpg", std::string(300, 'c'), "photo");
    driver.settle();
    EXPECT_EQ(badgeOnBar(*sub), "2");
    // sub stays alive through the pointer held here, so its badge can still be asked for after the
    // pop.
    navigation->popViewController(false);
    driver.settle();
    EXPECT_EQ(badgeOnBar(*sub), "");
    EXPECT_EQ(badgeOnBar(*folder), "2") << "counted again on appearance";

    // The root and the pickers never show it.
    navigation->popToViewController(root.get(), false);
    driver.settle();
    EXPECT_EQ(badgeOnBar(*root), "");
    // The picker shows D1, the folder whose plain browser had the badge, so selectMode makes the
    // difference.
    auto picker = std::make_shared<NetDiskVC>();
    picker->parentFolderId = "D1";
    picker->selectMode = true;
    showBrowser(picker);
    EXPECT_EQ(badgeOnBar(*picker), "");
    navigation->popToViewController(root.get(), false);
    driver.settle();

    // The queue emptied: the badge goes.
    folder = browserAt("D1");
    // A newly made browser counts the queue as it appears, with no change in the queue to prompt
    // it.
    EXPECT_EQ(badgeOnBar(*folder), "2");
    manager.clearUploadList();
    driver.settle();
    EXPECT_EQ(badgeOnBar(*folder), "");
}

// The limit is checked at each pick. With a maximum of 1, F1 is taken and F2 refused, with the
// number in the message; raised to 5, the second try takes F2. F1 was picked first, but the files
// are handed over by name, so A预算 leads.
TEST_F(NetDiskBrowserTest, FileSelectionTicksUpToTheMaximumAndHandsFilesOverByName)
{
    auto browser = std::make_shared<NetDiskVC>();
    browser->parentFolderId = "D1";
    browser->selectMode = true;
    browser->maxSelectedCount = 1;
    std::vector<std::string> handed;
    browser->selectFilesDone = [&](const NetDiskVC::Items& items) {
        for (const auto& item : items)
            handed.push_back(fileOfFileItem(item)->fileName());
    };
    showBrowser(browser);
    browser->changeSelectFile(item(*browser, "F1"));
    browser->changeSelectFile(item(*browser, "F2"));
    driver.settle();
    EXPECT_TRUE(driver.isShown("最多添加1个文档!"));
    browser->maxSelectedCount = 5;
    browser->changeSelectFile(item(*browser, "F2"));
    browser->doneSelect();
    EXPECT_EQ(handed, (std::vector<std::string> { "A预算.xls", "b计划.docx" }));
}

TEST_F(NetDiskBrowserTest, TheFolderPickerEntersAndChoosesOnlyFoldersItMayWriteInto)
{
    std::vector<std::string> chosen;
    // No parent folder is set, so the picker starts at the root. The callback receives the
    // folder's JSON, of which only the id is kept.
    auto picker = NetDiskVC::netDiskFolderPicker([&](const Json& folder) { chosen.push_back(folder["id"]); });
    showBrowser(picker);
    // The root grants no right 8: choosing it is refused like entering one.
    picker->onSelectFolder();
    driver.settle();
    EXPECT_TRUE(driver.isShown("你没有写入该文件夹的权限"));
    EXPECT_TRUE(chosen.empty());
    AlertBox::removeBoxes();

    tapRow(*picker, 1);  // 只读: no right 8
    EXPECT_TRUE(driver.isShown("你没有写入该文件夹的权限"));
    EXPECT_EQ(navigation->topViewController(), picker);
    tapRow(*picker, 0);  // 制度
    auto inside = std::dynamic_pointer_cast<NetDiskVC>(navigation->topViewController());
    ASSERT_TRUE(inside && inside != picker);
    ASSERT_TRUE(runUntil([&] { return !inside->data().empty(); }));
    driver.settle();
    tapRow(*inside, 1);  // a file: grey, nothing happens
    EXPECT_EQ(navigation->topViewController(), inside);
    // D1 grants all nine rights, 8 among them, so the folder now on screen is chosen, and the
    // callback given to the first picker hears of it.
    inside->onSelectFolder();
    EXPECT_EQ(chosen, (std::vector<std::string> { "D1" }));
}

// D1 grants every right, so a lack of rights cannot be what stops the tap; being the moved folder
// is. Moved into itself, a folder would have no place left in the tree.
TEST_F(NetDiskBrowserTest, AMoveNeverOffersTheMovedFolder)
{
    auto root = browserAt("");
    root->processAction(item(*root, "D1"));
    driver.settle();
    ASSERT_TRUE(driver.answerAlert("移动"));
    driver.settle();
    // The folder picker sits in a navigation controller of its own, presented over the main one,
    // so entering a folder would show on that stack.
    auto presented = std::dynamic_pointer_cast<platform::NavigationController>(navigation->presentedViewController());
    ASSERT_TRUE(presented);
    auto picker = std::dynamic_pointer_cast<NetDiskVC>(presented->topViewController());
    ASSERT_TRUE(picker);
    // The tap must wait for the listing, or the picker would stay on top merely because there was
    // no row to enter.
    ASSERT_TRUE(runUntil([&] { return !picker->data().empty(); }));
    driver.settle();
    picker->didSelectRow(*picker->tableview, platform::IndexPath::forRow(0, 0));
    driver.settle();
    EXPECT_EQ(presented->topViewController(), picker) << "the moved folder cannot be entered";
}

// One answer settles the whole conflict: a single request carries all the file and folder ids with
// the option, 1 for keep and 2 for replace. Copy is checked with keep and move with replace, each
// at its own path.
TEST_F(NetDiskBrowserTest, ConflictAnswersSendTheirOption)
{
    // exist describes the entry already in the target, toMoveOrCopy the incoming one, whose id is
    // sent. The prompt names the first file; the second pair comes without time or length.
    const Json conflict = { { "hasDuplicate", "1" }, { "from", "D1" }, { "to", "D2" },
        { "files", Json::array({ { { "exist", { { "name", "b计划.docx" }, { "createdAt", "1772442000000" }, { "length", "10" } } },
                                    { "toMoveOrCopy", { { "id", "F1" }, { "createdAt", "1772442000000" }, { "length", "20" } } } },
                       { { "exist", { { "name", "x.txt" } } }, { "toMoveOrCopy", { { "id", "F9" } } } } }) },
        { "folders", Json::array({ { { "exist", { { "name", "子目录" } } }, { "toMoveOrCopy", { { "id", "D11" } } } } }) } };
    service.on("POST", "/api/onlinedisk/copy/optional", FakeRestReply::json({ { "status", "0" }, { "data", Json::object() } }));
    service.on("POST", "/api/onlinedisk/move/optional", FakeRestReply::json({ { "status", "0" }, { "data", Json::object() } }));
    struct Case {
        bool moving;
        bool keep;
        const char* path;
        const char* option;
    };
    for (const Case& c : { Case { false, true, "/api/onlinedisk/copy/optional", "1" },
             Case { true, false, "/api/onlinedisk/move/optional", "2" } }) {
        auto prompt = std::make_shared<NetDiskCopyPromptVC>();
        prompt->bMoving = c.moving;
        prompt->setDuplicateDict(conflict);
        bool succeeded = false;
        prompt->onSuccess = [&] { succeeded = true; };
        // Loads the view once the mode and the conflict are set, before its labels are read.
        prompt->view();
        EXPECT_EQ(prompt->existNameLabel->text(), "b计划.docx");
        EXPECT_EQ(prompt->actionLabel->text(), c.moving ? "正在移动…" : "正在复制…");
        const std::size_t before = requestsTo(c.path).size();
        if (c.keep)
            prompt->onKeep();
        else
            prompt->onReplace();
        ASSERT_TRUE(runUntil([&] { return succeeded; })) << c.path;
        const auto sent = requestsTo(c.path);
        ASSERT_EQ(sent.size(), before + 1);
        EXPECT_EQ(sent.back().queryValue("option"), c.option);
        const Json body = sent.back().json().value_or(Json());
        EXPECT_EQ(body["files"], Json::array({ "F1", "F9" }));
        EXPECT_EQ(body["folderIds"], Json::array({ "D11" }));
        EXPECT_EQ(body["from"], "D1");
        EXPECT_EQ(body["to"], "D2");
    }
}

// The form edits the name without its extension and adds that again on sending: b计划.docx shows as
// b计划, and budget goes out as budget.docx. Three blanks are refused on the spot and no request is
// sent.
TEST_F(NetDiskBrowserTest, NamesOfBlanksAreRefusedAndFilesKeepTheirExtension)
{
    service.on("PUT", "/api/onlinedisk/file/rename", FakeRestReply::json({ { "status", "0" }, { "data", Json::object() } }));
    auto browser = browserAt("D1");
    browser->processAction(item(*browser, "F1"));
    driver.settle();
    ASSERT_TRUE(driver.answerAlert("重命名"));
    driver.settle();
    auto form = std::dynamic_pointer_cast<NetDiskRenameVC>(navigation->topViewController());
    ASSERT_TRUE(form);
    EXPECT_EQ(form->nameField->text(), "b计划");
    form->nameField->setText("   ");
    form->showFinish();
    driver.settle();
    EXPECT_TRUE(driver.isShown(NetDiskRenameVC::kInvalidName));
    EXPECT_TRUE(requestsTo("/api/onlinedisk/file/rename").empty());

    form->nameField->setText("budget");
    form->showFinish();
    ASSERT_TRUE(runUntil([&] { return !requestsTo("/api/onlinedisk/file/rename").empty(); }));
    const Json body = requestsTo("/api/onlinedisk/file/rename")[0].json().value_or(Json());
    EXPECT_EQ(body["newFileName"], "budget.docx");
    EXPECT_EQ(body["fileId"], "F1");
    EXPECT_EQ(body["folderId"], "D1");
}

// A delete takes two answers, the menu entry and then a question worded for a file or a folder. On
// success the item also leaves the selection of a picker that took no part in the delete, and both
// pages reload. On refusal the server's text appears and the pick stays.
TEST_F(NetDiskBrowserTest, DeleteAsksByKindSendsItsBodyAndTheItemLeavesEveryPickersSelection)
{
    std::string refusal;
    service.on("DELETE", "/api/onlinedisk/delete", [&](const FakeRestRequest&) {
        // refusal is read when the request comes in, so one handler serves all cases; the loop
        // sets it under the same mutex.
        std::lock_guard lock(mutex);
        if (!refusal.empty())
            return FakeRestReply::json({ { "status", "40300" }, { "message", refusal } });
        return FakeRestReply::json({ { "status", "0" }, { "data", Json::object() } });
    });
    struct Case {
        const char* id;
        const char* title;
        const char* message;
        const char* listKey;
        const char* refusal;  // the server's answer; "" accepts
    };
    // A delete does not touch the table of listings, so D1 still lists all three items after a
    // reload and the later cases find theirs.
    const Case cases[] = {
        { "F1", "删除此文件?", "该文件将从网盘彻底删除", "files", "" },
        { "D11", "删除此文件夹?", "该文件夹将从网盘彻底删除", "folderIds", "" },
        { "F2", "删除此文件?", "该文件将从网盘彻底删除", "files", "文件被锁定，无法删除" },
    };
    auto browser = browserAt("D1");
    // A picker open elsewhere holds the item among its picks.
    auto picker = std::make_shared<NetDiskVC>();
    picker->selectMode = true;
    picker->maxSelectedCount = 8;
    picker->parentFolderId = "D1";
    // Loading the view is enough here; the picker is never pushed onto the stack.
    picker->view();
    for (const Case& c : cases) {
        {
            // The braces end the lock before the delete goes out, because the handler takes the
            // same mutex.
            std::lock_guard lock(mutex);
            refusal = c.refusal;
        }
        picker->setSelectedFiles({ item(*browser, c.id) });
        // Both counts are taken before the delete, so the checks measure growth and not totals.
        // D11 is not opened here, so the prefix for D1 counts D1 alone.
        const std::size_t deletes = requestsTo("/api/onlinedisk/delete").size();
        const std::size_t listings = requestsTo("/api/onlinedisk/show/D1").size();
        browser->processAction(item(*browser, c.id));
        driver.settle();
        ASSERT_TRUE(driver.answerAlert("删除")) << c.id;
        driver.settle();
        auto alert = driver.visibleAlert();
        ASSERT_TRUE(alert) << c.id;
        EXPECT_EQ(alert->title(), c.title);
        EXPECT_EQ(alert->message(), c.message);
        ASSERT_TRUE(driver.answerAlert("确定"));
        ASSERT_TRUE(runUntil([&] { return requestsTo("/api/onlinedisk/delete").size() == deletes + 1; })) << c.id;
        const Json body = requestsTo("/api/onlinedisk/delete").back().json().value_or(Json());
        EXPECT_EQ(body["parentId"], "D1") << "the body travels with the DELETE";
        EXPECT_EQ(body[c.listKey], Json::array({ c.id }));
        if (*c.refusal) {
            ASSERT_TRUE(runUntil([&] { driver.settle(); return driver.isShown(c.refusal); })) << "the server's own text";
            EXPECT_EQ(picker->selectFiles().size(), 1u) << "a refused delete keeps the pick";
            EXPECT_EQ(requestsTo("/api/onlinedisk/show/D1").size(), listings) << "nothing reloads after a refusal";
        } else {
            ASSERT_TRUE(runUntil([&] { return picker->selectFiles().empty(); })) << "a deleted item leaves the picks";
            // At least two more, one for each page; further reloads do not fail the check.
            ASSERT_TRUE(runUntil([&] { return requestsTo("/api/onlinedisk/show/D1").size() >= listings + 2; }))
                << "the browser and the picker both reload";
        }
        AlertBox::removeBoxes();
    }
}

} // namespace
