/*
 * Browses one folder of the net disk, either freely or as a picker of files or of a target folder.
 * Entering a folder pushes a new screen with the same settings; the picks are handed down to it
 * and come back through selectFilesChanged when it disappears. The latest listing is kept whole in
 * data_, from which both the rows and the checks of rights are read. Changes on the server are
 * announced by a notification, so that other open folders list again and drop removed files from
 * their picks.
 */
#include "files/NetDiskVC.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "SDK/customViews/BadgeView.h"
#include "files/FileDisplayViewController.h"
#include "files/FileItems.h"
#include "files/FilesActionBarView.h"
#include "files/NetDiskAccess.h"
#include "files/NetDiskCopyPromptVC.h"
#include "files/NetDiskInstance.h"
#include "files/NetDiskRootVC.h"
#include "files/NetDiskSelectSearchViewController.h"
#include "files/OAFileCenterFile.h"
#include "files/OAFileCenterRecordCell.h"
#include "platform/graphics/Font.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"

#include <nlohmann/json.hpp>

namespace {

constexpr double kDiskMessageSeconds = 2;
constexpr double kBarHeight = 50;

// A maximum of 9 gives "最多添加9个文档!".
std::string diskLimitText(std::int64_t maximum)
{
    return "最多添加" + std::to_string(maximum) + "个文档!";
}

} // namespace

std::shared_ptr<NetDiskVC> NetDiskVC::netDiskFolderPicker(std::function<void(const Json& folder)> block)
{
    auto picker = std::make_shared<NetDiskVC>();
    picker->selectMode = true;
    picker->bSelectFolderMode = true;
    picker->selectFolderBlock = std::move(block);
    // Leaves out the header with search and sort, not the table: its rows are still needed to walk
    // into folders.
    picker->hideTableView = true;
    return picker;
}

NetDiskVC::NetDiskVC() = default;

NetDiskVC::~NetDiskVC()
{
    // These tokens were taken in viewDidLoad and last as long as the screen. The visible ones are
    // normally released in viewWillDisappear; the second loop covers a screen that is destroyed
    // without it.
    for (auto token : observers_)
        platform::NotificationCenter::defaultCenter().removeObserver(token);
    for (auto token : visibleObservers_)
        platform::NotificationCenter::defaultCenter().removeObserver(token);
    // The badge hangs in the navigation bar, not in this screen's view, so it would stay behind if
    // it were not taken off.
    if (transferBadge_)
        transferBadge_->removeFromSuperview();
}

std::shared_ptr<NetDiskVC> NetDiskVC::self()
{
    return std::static_pointer_cast<NetDiskVC>(sharedFromThis());
}

void NetDiskVC::showMessage(const std::string& text)
{
    AlertBox::showMessage(text, kDiskMessageSeconds);
}

// --- Loading the view ---

void NetDiskVC::viewDidLoad()
{
    QZViewController::viewDidLoad();
    setEdgesForExtendedLayout(platform::RectEdge::None);
    // Has to come before the title is set, which falls back to this name.
    if (parentFolderName.empty())
        parentFolderName = kRootName;
    // A title set beforehand wins. goIntoFolder passes the picker's title on, and an empty one
    // when browsing or picking files, so that the folder's name shows instead.
    if (title().empty())
        setTitle(bSelectFolderMode && selectMode ? std::string(kPickerTitle) : parentFolderName);
    auto root = view();
    root->setBackgroundColor(platform::Color::rgb(244, 246, 248));
    const double width = root->bounds().size.width;
    // The handlers below are stored in views that this screen owns, or in the notification center.
    // A strong pointer in them would keep the screen alive, so they hold it weakly and do nothing
    // once it is gone.
    std::weak_ptr<NetDiskVC> weak = self();

    if (selectMode) {
        navigationItem().setRightBarButtonItem(barButtonWithTitle("取消", [weak](platform::BarButtonItem&) {
            if (auto screen = weak.lock())
                screen->cancelSelect();
        }));
    } else {
        auto plus = barButtonWithImage(bundleImage(isRootFolder() ? "netdisk_root_newfolder" : "nav_plus"),
            [weak](platform::BarButtonItem&) {
                if (auto screen = weak.lock())
                    screen->showUpload();
            });
        plus->setAccessibilityLabel(kNewFolderTitle);
        navigationItem().setRightBarButtonItem(plus);
    }

    auto bounds = root->bounds();
    // Leaves room for the selection bar or the folder bar; select mode makes one of the two. In a
    // view 600 high the table gets 550 and the bar starts at 550.
    if (selectMode)
        bounds.size.height -= kBarHeight;
    tableview = std::make_shared<platform::TableView>(bounds);
    tableview->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    tableview->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
    tableview->setDataSource(std::static_pointer_cast<platform::TableViewDataSource>(self()));
    tableview->setDelegate(std::static_pointer_cast<platform::TableViewDelegate>(self()));
    if (!hideTableView) {
        headerBar = std::make_shared<platform::View>(platform::Rect { { 0, 0 }, { width, 84 } });
        headerBar->setBackgroundColor(platform::Color::rgb(244, 246, 248));
        searchButton = std::make_shared<platform::Button>(platform::Rect { { 10, 7 }, { width - 20, 30 } });
        searchButton->setTitle("搜索");
        searchButton->setTitleColor(platform::Color::rgb(153, 153, 153));
        searchButton->setBackgroundColor(platform::Color::white(1));
        searchButton->setCornerRadius(4);
        searchButton->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
            if (auto screen = weak.lock())
                screen->searchClick();
        });
        headerBar->addSubview(searchButton);
        sortButton = std::make_shared<platform::Button>(platform::Rect { { 0, 44 }, { width, 40 } });
        sortButton->setTitle(kSortByName);
        sortButton->setTitleColor(platform::Color::rgb(102, 102, 102));
        sortButton->setBackgroundColor(platform::Color::rgb(244, 246, 248));
        sortButton->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
            if (auto screen = weak.lock())
                screen->showSortMenu();
        });
        headerBar->addSubview(sortButton);
        tableview->setTableHeaderView(headerBar);
    }
    tableview->setTableFooterView(std::make_shared<platform::View>());
    root->addSubview(tableview);

    blankView = std::make_shared<platform::View>(bounds);
    blankView->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    auto blankImage = std::make_shared<platform::ImageView>(bundleImage("netdisk_blank"));
    blankImage->setFrame({ { (width - 120) / 2, 120 }, { 120, 120 } });
    blankView->addSubview(blankImage);
    auto blankText = std::make_shared<platform::Label>(platform::Rect { { 0, 250 }, { width, 20 } });
    blankText->setText("这个文件夹是空的");
    blankText->setFont(platform::Font::systemFont(14));
    blankText->setTextColor(platform::Color::rgb(153, 153, 153));
    blankText->setTextAlignment(platform::TextAlignment::Center);
    blankView->addSubview(blankText);
    blankView->setHidden(true);
    // The blank view lies over the table and would otherwise take the touches meant for it.
    blankView->setUserInteractionEnabled(false);
    root->addSubview(blankView);

    if (selectMode && !bSelectFolderMode) {
        selectionBar = std::make_shared<FilesActionBarView>(platform::Rect { { 0, bounds.size.height }, { width, kBarHeight } });
        selectionBar->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleTopMargin);
        selectionBar->setLable();
        selectionBar->setDoneText(doneBtnText);
        selectionBar->setMaxSelectedCount(maxSelectedCount);
        // The picks may have been set before the view loaded, as goIntoFolder does, when there was
        // no bar to show them. The bar catches up here.
        selectionBar->updateStatusBar(selectFiles_);
        selectionBar->selectDoneBlock = [weak] {
            if (auto screen = weak.lock())
                screen->doneSelect();
        };
        // A toggle in the list of picks is this browser's toggle.
        selectionBar->selectFilesChanged = [weak](const FilesActionBarView::Selection& files) {
            auto screen = weak.lock();
            if (!screen)
                return;
            // The bar is not refreshed here, since the change came from it; the map and the rows
            // follow.
            screen->selectFiles_ = files;
            platform::NotificationCenter::defaultCenter().post("netdisk_noti_searchfilelist_change");
            screen->tableview->reloadData();
        };
        root->addSubview(selectionBar);
    } else if (selectMode) {
        folderBar = std::make_shared<platform::View>(platform::Rect { { 0, bounds.size.height }, { width, kBarHeight } });
        folderBar->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleTopMargin);
        folderBar->setBackgroundColor(platform::Color::white(1));
        struct BarButton {
            std::string title;
            double x;
            std::function<void(NetDiskVC&)> action;
        };
        std::vector<BarButton> buttons;
        buttons.push_back({ kNewFolderTitle, 0, [](NetDiskVC& s) { s.onNewFolder(); } });
        // Each button takes one half of the bar, less a margin of 10 on both sides. At a width of
        // 320 they start at 10 and 170, and each is 140 wide.
        buttons.push_back({ kChooseTitle, width / 2, [](NetDiskVC& s) { s.onSelectFolder(); } });
        for (auto& entry : buttons) {
            auto button = std::make_shared<platform::Button>(platform::Rect { { entry.x + 10, 7 }, { width / 2 - 20, 36 } });
            button->setTitle(entry.title);
            button->setTitleColor(platform::Color::white(1));
            button->setBackgroundColor(platform::Color::rgb(0, 145, 234));
            button->setCornerRadius(6);
            button->setClipsToBounds(true);
            // The action is copied into the handler, because the list of buttons is gone when
            // viewDidLoad returns.
            button->addTarget(platform::ControlEvent::TouchUpInside, [weak, action = entry.action](platform::Control&) {
                if (auto screen = weak.lock())
                    action(*screen);
            });
            folderBar->addSubview(button);
        }
        root->addSubview(folderBar);
    }

    auto& center = platform::NotificationCenter::defaultCenter();
    // Observed until the destructor, not just while visible, so a folder lower in the stack is
    // already up to date when the user returns to it.
    for (const char* name : { kFolderChanged, NetDiskInstance::kFolderChange })
        observers_.push_back(center.addObserver(this, name, [weak](const platform::Notification& notification) {
            auto screen = weak.lock();
            if (!screen)
                return;
            // Runs for the sender as well, before it is sorted out below, because its own picks
            // may hold the removed file.
            screen->forgetRemovedItems(notification.userInfo);
            // The browser that made the change reloads itself with its
            // indicator.
            if (notification.object != screen.get())
                screen->requestFiles(false);
        }));
}

// Drops deleted files from the picks. userInfo may be null or lack the list of ids, in which case
// nothing happens.
void NetDiskVC::forgetRemovedItems(const Json& userInfo)
{
    if (!userInfo.is_object())
        return;
    auto removed = userInfo.find(kRemovedIds);
    if (removed == userInfo.end() || !removed->is_array())
        return;
    bool changed = false;
    // The |= runs the erase for each string id; a short-circuiting || would stop erasing after the
    // first hit. Files are matched by fileID, not by the map's key, and items of another kind
    // stay.
    for (const auto& id : *removed)
        if (id.is_string())
            changed |= std::erase_if(selectFiles_, [&](const auto& entry) {
                auto* file = std::get_if<File>(&entry.second);
                return file && *file && (*file)->fileID() == id.get<std::string>();
            }) > 0;
    // Without a hit, the bar, the rows and other listeners are left alone.
    if (!changed)
        return;
    platform::NotificationCenter::defaultCenter().post("netdisk_noti_searchfilelist_change");
    if (selectionBar)
        selectionBar->updateStatusBar(selectFiles_);
    if (tableview)
        tableview->reloadData();
}

// Called after a change has been made on the server. With an empty removedId the notification
// carries null, which forgetRemovedItems ignores, so the other folders just list again.
void NetDiskVC::changedOnServer(const std::string& removedId, bool indicator)
{
    Json userInfo = nullptr;
    if (!removedId.empty())
        userInfo = { { kRemovedIds, Json::array({ removedId }) } };
    // Passing this as the sender keeps the screen's own observer from listing too; the request
    // below is then its one reload, with the indicator the caller asked for.
    platform::NotificationCenter::defaultCenter().post(kFolderChanged, this, userInfo);
    requestFiles(indicator);
}

// Judged by the top screen of the navigation stack, not by this object. Without a navigation
// controller, or with another kind of screen on top, the code is empty.
std::string NetDiskVC::getPageCode() const
{
    auto navigation = navigationController();
    auto top = navigation ? navigation->topViewController() : nullptr;
    if (std::dynamic_pointer_cast<NetDiskRootVC>(top))
        return "M00030";
    if (std::dynamic_pointer_cast<NetDiskVC>(top))
        return "M00068";
    return {};
}

void NetDiskVC::viewWillAppear(bool animated)
{
    QZViewController::viewWillAppear(animated);
    // Lists anew on each appearance, so coming back from a deeper folder or a preview also
    // refreshes the rows and the rights in data_.
    requestFiles(true);
    // Appearing again without having disappeared must not register a second observer.
    if (visibleObservers_.empty()) {
        std::weak_ptr<NetDiskVC> weak = self();
        visibleObservers_.push_back(platform::NotificationCenter::defaultCenter().addObserver(this,
            NetDiskInstance::kUploadFileListChange, [weak](const platform::Notification&) {
                if (auto screen = weak.lock())
                    screen->updateTransferHint();
            }));
    }
    // The notification tells of later changes alone; uploads already under way are shown by this
    // call.
    updateTransferHint();
}

void NetDiskVC::viewWillDisappear(bool animated)
{
    QZViewController::viewWillDisappear(animated);
    for (auto token : visibleObservers_)
        platform::NotificationCenter::defaultCenter().removeObserver(token);
    // The empty list is what lets the next viewWillAppear register again.
    visibleObservers_.clear();
    // The bar belongs to the whole stack: the screen above must not show
    // this folder's badge.
    if (transferBadge_)
        transferBadge_->removeFromSuperview();
    // Runs when a deeper screen covers this one as well as when it is left, so the receiver can be
    // told the same picks more than once and has to replace its own, as setSelectedFiles does.
    if (selectFilesChanged)
        selectFilesChanged(selectedItems());
}

void NetDiskVC::updateTransferHint()
{
    const auto& manager = NetDiskInstance::instance();
    auto navigation = navigationController();
    auto bar = navigation ? navigation->navigationBar() : nullptr;
    // Takes the badge off the bar but keeps the object, which is used again at the next upload.
    if (selectMode || isRootFolder() || !manager.isUploadingFiles() || !bar) {
        if (transferBadge_)
            transferBadge_->removeFromSuperview();
        return;
    }
    if (!transferBadge_) {
        transferBadge_ = std::make_shared<BadgeView>();
        transferBadge_->setAccessibilityIdentifier("netdisk.transferBadge");
        transferBadge_->setAutoresizingMask(platform::Autoresizing::FlexibleLeftMargin);
    }
    // Counts the whole queue, waiting transfers included.
    transferBadge_->setText(std::to_string(manager.uploadingList().size()));
    const auto size = transferBadge_->sizeThatFits({});
    // The top right corner of the "+" button at the bar's right edge.
    transferBadge_->setFrame({ { bar->bounds().size.width - 8 - size.width, 2 }, size });
    // Adds the badge when it is new, was taken off on disappearing, or hangs in another bar; a
    // mere change of the count leaves it where it is.
    if (transferBadge_->superview().get() != bar.get())
        bar->addSubview(transferBadge_);
}

// --- Listing ---

void NetDiskVC::requestFiles(bool indicator)
{
    if (indicator)
        showHudInView(view());
    // The listing's completion holds the screen until the reply.
    auto screen = self();
    apiRequest(netdiskaccess::listingPath(parentFolderId, sortType_), ApiRequestMethod::GET, nullptr,
        [screen, indicator](const Json& data, const std::optional<std::string>& message, const std::optional<std::string>&) {
            // Comes before the check for an error, so that a failed request does not leave the
            // indicator up. The rows of the last good listing stay in that case.
            if (indicator)
                hideHudInView(screen->view());
            if (message) {
                screen->showMessage(*message);
                return;
            }
            screen->showListing(data);
        });
}

void NetDiskVC::showListing(Json data)
{
    // A reply that is not an object counts as an empty folder, and onSelectFolder then has nothing
    // to hand over.
    data_ = data.is_object() ? std::move(data) : Json::object();
    // Read in place: a folder's listing can be thousands of files long.
    static const Json none = Json::array();
    // Returns a reference into data_, or to the static empty array when the key is missing. The
    // explicit return type prevents a copy, and the array has to be static so that the reference
    // outlives the call.
    auto member = [this](const char* key) -> const Json& {
        const auto it = data_.find(key);
        return it == data_.end() ? none : *it;
    };
    // Folders go before files, whatever the sort type; within each group nothing is reordered
    // here.
    allItems_ = OAFileCenterFile::instancesFromNetDiskFolders(member("children"));
    auto files = OAFileCenterFile::instancesFromNetDiskFiles(member("fileMetaDataDTOs"));
    allItems_.insert(allItems_.end(), std::make_move_iterator(files.begin()), std::make_move_iterator(files.end()));
    tableview->reloadData();
    if (headerBar)
        headerBar->setHidden(allItems_.empty());
    blankView->setHidden(!allItems_.empty());
}

// The server does the sorting: the code goes into the listing path, so a change needs a new
// request. The menu offers "0" for name and "2" for time, and a code other than "2" gets the label
// for name.
void NetDiskVC::setSortType(const std::string& code)
{
    sortType_ = code;
    if (sortButton)
        sortButton->setTitle(code == "2" ? kSortByTime : kSortByName);
    requestFiles(true);
}

void NetDiskVC::showSortMenu()
{
    auto sheet = platform::AlertController::create("", "", platform::AlertControllerStyle::ActionSheet);
    std::weak_ptr<NetDiskVC> weak = self();
    for (auto [title, code] : { std::pair { kSortByName, "0" }, std::pair { kSortByTime, "2" } })
        sheet->addAction(platform::AlertAction::create(title, platform::AlertActionStyle::Default,
            [weak, code = std::string(code)](platform::AlertAction&) {
                if (auto screen = weak.lock())
                    screen->setSortType(code);
            }));
    sheet->addAction(platform::AlertAction::create("取消", platform::AlertActionStyle::Cancel));
    presentViewController(sheet, true);
}

// Asks about the folder on screen itself, from its last listing. The rights in a child folder are
// looked up with AccessForItem instead.
bool NetDiskVC::CurrentHasRightsFor(int right) const
{
    return netdiskaccess::accessAryHasRight(jsonArrayAtPath(data_, "access"), right);
}

// --- Rows ---

int NetDiskVC::numberOfRows(platform::TableView&, int)
{
    return static_cast<int>(allItems_.size());
}

// Tells which rows cannot be used while a target folder is picked: files and excluded folders. In
// the other modes no row is grey. The item must not be null.
bool NetDiskVC::isGrey(const File& item) const
{
    if (!selectMode || !bSelectFolderMode)
        return false;
    return !item->isFolder() || excludedFolderIds.count(item->fileID()) > 0;
}

std::shared_ptr<platform::TableViewCell> NetDiskVC::cellForRow(platform::TableView& table, const platform::IndexPath& indexPath)
{
    auto cell = std::dynamic_pointer_cast<OAFileCenterRecordCell>(table.dequeueReusableCell(OAFileCenterRecordCell::kReuseIdentifier));
    if (!cell)
        cell = std::make_shared<OAFileCenterRecordCell>();
    const File& item = allItems_.at(static_cast<std::size_t>(indexPath.row));
    cell->setRecord(item);
    cell->setShowSeperator(indexPath.row + 1 < static_cast<int>(allItems_.size()));
    const bool pickingFiles = selectMode && !bSelectFolderMode && !item->isFolder();
    cell->setMode(pickingFiles, !selectMode);
    cell->setAccessoryType(selectMode && bSelectFolderMode && item->isFolder() && !isGrey(item)
            ? platform::TableViewCellAccessoryType::DisclosureIndicator : platform::TableViewCellAccessoryType::None);
    cell->setBGrayMode(isGrey(item));
    // Uses the same key under which changeSelectFile stores a pick, so a file picked in a search
    // or another folder shows its tick here too.
    if (pickingFiles)
        cell->setIsRecordSelected(selectFiles_.count(recordIdOfFileItem(item)) > 0);
    std::weak_ptr<NetDiskVC> weak = self();
    // Both blocks hold the item and not the row number, so they still act on the right file after
    // a new listing has shifted the rows.
    cell->setDetailAction([weak, item](const OAFileCenterRecordCell::Item&) {
        if (auto screen = weak.lock())
            screen->processAction(item);
    });
    cell->setSelectBlock([weak, item](const OAFileCenterRecordCell::Item&) {
        if (auto screen = weak.lock())
            screen->changeSelectFile(item);
    });
    return cell;
}

std::optional<double> NetDiskVC::heightForRow(platform::TableView&, const platform::IndexPath&)
{
    return OAFileCenterRecordCell::kHeight;
}

void NetDiskVC::didSelectRow(platform::TableView& table, const platform::IndexPath& indexPath)
{
    table.deselectRow(indexPath, true);
    // A tap may refer to a row that a newer, shorter listing no longer has.
    if (indexPath.row >= static_cast<int>(allItems_.size()))
        return;
    // A copy of the shared pointer, so the file stays alive if allItems_ is replaced while it is
    // in use.
    const File item = allItems_[static_cast<std::size_t>(indexPath.row)];
    if (isGrey(item))
        return;
    // A tap on the row previews the file even while files are being picked; ticking goes through
    // the cell's select block.
    if (!item->isFolder()) {
        FileDisplayViewController::presentViewForNetDiskFile(item->getWorkFile());
        return;
    }
    // While a folder is being picked, one without the right to write cannot even be entered. The
    // rights come from this folder's listing, so no request is needed.
    if (selectMode && bSelectFolderMode
        && !netdiskaccess::accessAryHasRight(netdiskaccess::AccessForItem(data_, item->fileID()), netdiskaccess::kWriteInto)) {
        showMessage(netdiskaccess::kNoWriteRight);
        return;
    }
    goIntoFolder(item);
}

// Copies the picker's settings and callbacks into the new screen, so that done, choose and cancel
// work at whatever depth the user stops. A new setting of this kind has to be copied here too, or
// it is lost one level down.
void NetDiskVC::goIntoFolder(const File& folder)
{
    auto next = std::make_shared<NetDiskVC>();
    next->parentFolderId = folder->fileID();
    next->setTitle(bSelectFolderMode && selectMode ? title() : std::string());
    next->doneBtnText = doneBtnText;
    next->parentFolderName = folder->fileName();
    next->selectMode = selectMode;
    next->maxSelectedCount = maxSelectedCount;
    next->bSelectFolderMode = bSelectFolderMode;
    next->hideTableView = hideTableView;
    next->selectFolderBlock = selectFolderBlock;
    next->selectFilesDone = selectFilesDone;
    next->cancelBlock = cancelBlock;
    next->excludedFolderIds = excludedFolderIds;
    // Done before the push, while the new screen has no view yet; its bar reads the picks in
    // viewDidLoad.
    next->setSelectedFiles(selectedItems());
    std::weak_ptr<NetDiskVC> weak = self();
    // Brings the picks made further down back into this screen, which passes them on in turn when
    // it disappears.
    next->selectFilesChanged = [weak](const Items& items) {
        if (auto screen = weak.lock())
            screen->setSelectedFiles(items);
    };
    if (auto navigation = navigationController())
        navigation->pushViewController(next, true);
    else
        openViewController(next);
}

// --- Selection ---

void NetDiskVC::setSelectedFiles(const Items& items)
{
    selectFiles_.clear();
    // Items without an id are dropped, and of two with the same id the later one stays. The
    // maximum is not checked here, only when a file is ticked.
    for (const auto& item : items)
        if (const std::string key = recordIdOfFileItem(item); !key.empty())
            selectFiles_[key] = item;
    if (selectionBar)
        selectionBar->updateStatusBar(selectFiles_);
    if (tableview)
        tableview->reloadData();
}

// The items come out in the order of their record ids, not in the order of picking.
NetDiskVC::Items NetDiskVC::selectedItems() const
{
    Items items;
    for (const auto& [key, item] : selectFiles_)
        items.push_back(item);
    return items;
}

void NetDiskVC::changeSelectFile(const File& file)
{
    if (!file)
        return;
    const std::string key = recordIdOfFileItem(file);
    // The erase is also the test: 1 means that the file was picked and is now unticked, 0 that it
    // has to be added. Unticking therefore works at the maximum as well.
    if (selectFiles_.erase(key) == 0) {
        // With a maximum of 3, the third tick passes as 2 >= 3 is false, and the fourth is refused
        // as 3 >= 3. A maximum of 0 refuses every tick.
        if (static_cast<std::int64_t>(selectFiles_.size()) >= maxSelectedCount) {
            showMessage(diskLimitText(maxSelectedCount));
            return;
        }
        selectFiles_[key] = file;
    }
    platform::NotificationCenter::defaultCenter().post("netdisk_noti_searchfilelist_change");
    if (selectionBar)
        selectionBar->updateStatusBar(selectFiles_);
    refreshTicks();
}

void NetDiskVC::refreshTicks()
{
    // Only the rows on screen show ticks; a folder of thousands is not laid
    // out again for one.
    for (const auto& path : tableview->indexPathsForVisibleRows()) {
        auto cell = std::dynamic_pointer_cast<OAFileCenterRecordCell>(tableview->cellForRow(path));
        // The table may still show rows of an earlier listing, so the row number is checked before
        // it is used as an index.
        if (!cell || static_cast<std::size_t>(path.row) >= allItems_.size())
            continue;
        const File& item = allItems_[static_cast<std::size_t>(path.row)];
        if (selectMode && !bSelectFolderMode && !item->isFolder())
            cell->setIsRecordSelected(selectFiles_.count(recordIdOfFileItem(item)) > 0);
    }
}

void NetDiskVC::searchClick()
{
    std::shared_ptr<NetDiskSearchViewController> search;
    // Only a screen with a receiver for finished picks opens the search that shares its selection;
    // otherwise the plain search opens.
    if (selectFilesDone) {
        std::set<std::string> picked;
        for (const auto& [key, item] : selectFiles_)
            picked.insert(key);
        // The empty last set means that each pick can be unticked in the search.
        auto picking = std::make_shared<NetDiskSelectSearchViewController>(picked, maxSelectedCount, std::set<std::string> {});
        std::weak_ptr<NetDiskVC> weak = self();
        picking->selectFilesChanged = [weak](const std::map<std::string, FileItem>& files) {
            auto screen = weak.lock();
            if (!screen)
                return;
            // The search reports its whole selection, not a difference, so it replaces the picks
            // here.
            screen->selectFiles_ = files;
            if (screen->selectionBar)
                screen->selectionBar->updateStatusBar(files);
            screen->tableview->reloadData();
        };
        // Done in the search finishes the picking here too, with the picks it has reported by
        // then.
        picking->doneBlock = [weak] {
            if (auto screen = weak.lock())
                screen->doneSelect();
        };
        picking->selectFiles = selectFiles_;
        search = picking;
    } else {
        search = std::make_shared<NetDiskSearchViewController>();
        // Not needed in the other branch, where the constructor turns select mode on.
        search->selectMode = selectMode;
    }
    search->needShowKeyBoard = true;
    search->doneBtnText = doneBtnText;
    search->maxSelectedCount = maxSelectedCount;
    search->bSelectFolderMode = bSelectFolderMode;
    search->parentFolderId = parentFolderId;
    openViewControllerAnimated(search, true);
}

void NetDiskVC::doneSelect()
{
    if (!selectFilesDone)
        return;
    // Hands the picks over sorted by name, as the map keeps them by id. The screen does not close
    // itself here, which leaves that to the receiver.
    selectFilesDone(sortFileItemsByName(selectedItems()));
}

void NetDiskVC::onSelectFolder()
{
    // Without a listing there is no folder to hand over, so a tap before the first reply does
    // nothing.
    if (!selectFolderBlock || data_.empty())
        return;
    // The folder on screen is a target like any entered on the way: the
    // server grants writing into it or not.
    if (!CurrentHasRightsFor(netdiskaccess::kWriteInto)) {
        showMessage(netdiskaccess::kNoWriteRight);
        return;
    }
    // The receiver gets the folder's whole listing as JSON, not just its id.
    selectFolderBlock(data_);
}

void NetDiskVC::cancelSelect()
{
    // A cancelBlock replaces the closing: when it is set, the screen is not popped here.
    if (cancelBlock)
        cancelBlock();
    else
        popOrDismissTop(true);
}
