/*
 * Shows the saved favourites as a table, one section each, and drives loading, deleting and
 * opening them. Drawing the last section's row starts the next page through the list manager,
 * whose reply lands in pageLoaded, which reloads the table. Two flags, loading_ and
 * waitForScroll_, decide whether that row may ask again, so they must be right before any reload.
 * Deleting takes the favourite out of the manager's list at once and puts the row back if the
 * server refuses. Row heights are worked out apart from the cells, so heightForTreasure and
 * configCell have to agree on what each kind shows.
 */
#include "work/treasure/list/controller/TreasureListViewController.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/FormatFunctions.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/categories/StringDateDisplay.h"
#include "SDK/categories/views/TableViewAdditions.h"
#include "SDK/customViews/AlertBox.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "baseViewController/TreasureDetailPageProtocol.h"
#include "contacts/Contact.h"
#include "contacts/MLSCircleRemoteImageButtonContactBook.h"
#include "files/WorkFile.h"
#include "platform/foundation/Screen.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "shell/ObjectTypeRouter.h"
#include "work/treasure/basicModel/TreasureItem.h"
#include "work/treasure/list/controller/TreasureListCell.h"
#include "work/treasure/manager/TreasureListManager.h"
#include "work/treasure/manager/TreasureStore.h"

namespace {

constexpr double kListMessageSeconds = 1;

struct Logos {
    std::shared_ptr<platform::Image> workFile = bundleImage("TreasureWorkFileLogoImage");
    std::shared_ptr<platform::Image> message = bundleImage("TreasureMessageLogoImage");
    std::shared_ptr<platform::Image> audio = bundleImage("TreasureAudioLogoImage");
    std::shared_ptr<platform::Image> file = bundleImage("TreasureFileLogoImage");
    std::shared_ptr<platform::Image> link = bundleImage("TreasureLinkLogoImage");
    std::shared_ptr<platform::Image> location = bundleImage("regist_icon_location");
};

// The images are loaded on the first call and then shared by every row for the life of the
// process.
const Logos& logos()
{
    static const Logos loaded;
    return loaded;
}

// The prototype the work rows' content is measured on.
TreasureListCell& prototypeCell()
{
    // Built on the first measurement and kept, so measuring many favourites does not make a cell
    // for each.
    static TreasureListCell cell(platform::Screen::main().width());
    return cell;
}

// Fills the strip only for a work item without text. Pictures win over files: three pictures and
// two files give "包含3张图片" and the files go unmentioned. With neither, the strip stays untouched.
void configWorkAccessory(TreasureListCell& cell, const TreasureWorkItem& work)
{
    if (!work.content().empty())
        return;
    if (!work.imagesUrlStrings().empty()) {
        // front() needs a non-empty list, which the test above ensures. The first picture stands
        // for them all.
        cell.setAccessoryImageURL(work.imagesUrlStrings().front() + "/small");
        cell.setAccessoryTitle(std::string("包含") + std::to_string(work.imagesUrlStrings().size()) + "张图片");
        cell.setIconBackgroundColor(platform::Color::clear());
    } else if (!work.files().empty()) {
        cell.setAccessoryImage(logos().workFile);
        cell.setAccessoryTitle(std::string("包含") + std::to_string(work.files().size()) + "个附件");
        cell.setIconBackgroundColor(platform::Color::rgb(130, 149, 176));
    }
}

} // namespace

TreasureListViewController::TreasureListViewController()
    : QZViewController("TreasureListViewController")
{
}

// The table is handed out by tableView() and may outlive the screen, so it must stop calling back
// here. It is null when viewDidLoad never ran.
TreasureListViewController::~TreasureListViewController()
{
    if (tableView_) {
        tableView_->setDataSource({});
        tableView_->setDelegate({});
    }
}

void TreasureListViewController::viewDidLoad()
{
    QZViewController::viewDidLoad();
    setTitle(kTitle);
    listManager_ = TreasureStore::currentStore().oneListManager();
    // Needs the screen to be owned by a shared pointer already, which is why the table is set up
    // here and not in the constructor.
    auto me = std::static_pointer_cast<TreasureListViewController>(sharedFromThis());
    tableView_ = std::make_shared<platform::TableView>(view()->bounds(), platform::TableViewStyle::Grouped);
    tableView_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    tableView_->setBackgroundColor(platform::Color::rgb(243, 246, 248));
    tableView_->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
    tableView_->setEstimatedRowHeight(kChatItemHeight);
    tableView_->setDataSource(std::static_pointer_cast<platform::TableViewDataSource>(me));
    tableView_->setDelegate(std::static_pointer_cast<platform::TableViewDelegate>(me));
    view()->addSubview(tableView_);
    // The empty notice is a plain cell laid over the table as a subview. cellForRow never returns
    // it, so it is not counted as a section and showEmptyContentIfNeeded alone places and shows
    // it.
    emptyContentCell_ = std::make_shared<platform::TableViewCell>();
    emptyContentCell_->setBackgroundColor(platform::Color::rgb(243, 246, 248));
    emptyContentImageView_ = std::make_shared<platform::ImageView>(bundleImage("TreasureEmptyLogo"));
    emptyContentImageView_->setAccessibilityIdentifier("TreasureListViewController.empty");
    emptyContentCell_->contentView()->addSubview(emptyContentImageView_);
    emptyContentCell_->setHidden(true);
    tableView_->addSubview(emptyContentCell_);
}

int TreasureListViewController::numberOfSections(platform::TableView&)
{
    // With 25 held and more to come this gives 26 sections, indexes 0 to 24 for favourites and 25
    // for the loading row. A fresh list holds none but expects more, so its single section is the
    // loading row, and drawing that starts the first load.
    const auto held = listManager_ ? int(listManager_->treasureList().size()) : 0;
    return held + (listManager_ && listManager_->hasMoreData() ? 1 : 0);
}

// Everything that reads treasureList() by section checks this first, since the loading row's index
// is one past the last favourite.
bool TreasureListViewController::indexPathIsLoadMoreCell(const platform::IndexPath& path) const
{
    return listManager_ && std::size_t(path.section) >= listManager_->treasureList().size();
}

std::shared_ptr<platform::TableViewCell> TreasureListViewController::cellForRow(platform::TableView& table, const platform::IndexPath& path)
{
    if (indexPathIsLoadMoreCell(path)) {
        // Being asked for this row is the signal that the user has reached the end. Repeated
        // requests are harmless, as loadMoreData returns early while a page is under way.
        loadMoreData();
        if (!loadMoreCell_) {
            loadMoreCell_ = std::make_shared<platform::TableViewCell>();
            loadMoreCell_->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
            loadMoreCell_->setBackgroundColor(platform::Color::clear());
        }
        return loadMoreCell_;
    }
    // An empty reuse queue and a cell of another class both end up null here, and a new cell is
    // made.
    auto cell = std::dynamic_pointer_cast<TreasureListCell>(table.dequeueReusableCell(TreasureListCell::kReuseIdentifier));
    if (!cell)
        cell = std::make_shared<TreasureListCell>(table.bounds().size.width);
    configCell(*cell, listManager_->treasureList()[std::size_t(path.section)]);
    return cell;
}

// Asks for a page unless one is under way, a failed one still waits for a drag, or the list has
// ended. The progress sign appears only while nothing is held; later pages load quietly.
void TreasureListViewController::loadMoreData()
{
    if (loading_ || waitForScroll_ || !listManager_->hasMoreData())
        return;
    // Set before the request goes out, so that another draw of the loading row cannot start a
    // second one.
    loading_ = true;
    if (listManager_->treasureList().empty())
        showHudInView(tableView_);
    // A weak reference, so a pending request does not keep a closed screen alive; its reply is
    // then ignored.
    std::weak_ptr<platform::Responder> weak = weak_from_this();
    // Later: the table is asking for a row while it draws.
    listManager_->loadMoreWithDoneBlock([weak](const auto&, const std::optional<std::string>& message) {
        if (auto screen = std::static_pointer_cast<TreasureListViewController>(weak.lock()))
            screen->pageLoaded(message);
    });
}

void TreasureListViewController::pageLoaded(const std::optional<std::string>& message)
{
    // Both flags change before reloadData, because the reload can draw the loading row and so call
    // loadMoreData again. After a success that may fetch the next page straight away; after a
    // failure waitForScroll_ stops it.
    loading_ = false;
    waitForScroll_ = bool(message);
    hideHudInView(tableView_);
    tableView_->reloadData();
    if (message)
        AlertBox::showMessage(*message, kListMessageSeconds);
    // Comes after the reload: if that has already begun another load, loading_ is true again and
    // the empty notice stays hidden.
    showEmptyContentIfNeeded();
}

// The first drag after a failed page lifts the block. The reload makes the table ask for the
// loading row again, and that sends the request; later drags return at once.
void TreasureListViewController::scrollViewWillBeginDragging(platform::ScrollView&)
{
    if (!waitForScroll_)
        return;
    waitForScroll_ = false;
    if (listManager_->hasMoreData())
        tableView_->reloadData();
}

void TreasureListViewController::showEmptyContentIfNeeded()
{
    // Nothing held once a load has answered: either nothing more to load,
    // or only the row that asks again.
    const bool empty = listManager_->treasureList().empty() && !loading_;
    // The frame is worked out anew at each showing, so it follows the table's current size.
    if (empty) {
        emptyContentCell_->setFrame(tableView_->bounds());
        const auto size = emptyContentImageView_->image() ? emptyContentImageView_->image()->size() : platform::Size { 120, 120 };
        // Centred across, 120 points down. A table 360 wide and a picture 120 wide give x = (360 -
        // 120) / 2 = 120. Without an image a 120 by 120 size is assumed.
        emptyContentImageView_->setFrame({ (tableView_->bounds().size.width - size.width) / 2, 120, size.width, size.height });
        tableView_->bringSubviewToFront(emptyContentCell_.get());
    }
    emptyContentCell_->setHidden(!empty);
}

std::vector<std::shared_ptr<platform::TableViewRowAction>> TreasureListViewController::editActionsForRow(platform::TableView&,
                                                                                                         const platform::IndexPath& path)
{
    if (indexPathIsLoadMoreCell(path))
        return {};
    std::weak_ptr<platform::Responder> weak = weak_from_this();
    // The title is only blanks; the background picture set below is what the user sees. The
    // handler takes the path passed at the tap, not the one this action was made for.
    auto action = platform::TableViewRowAction::create(platform::TableViewRowActionStyle::Default, kDeleteTitle,
        [weak](platform::TableViewRowAction&, const platform::IndexPath& at) {
            if (auto screen = std::static_pointer_cast<TreasureListViewController>(weak.lock()))
                screen->actuallyDeleteStuffAtIndexPath(at);
        });
    // Tasks (90) and chat items (88) get the short picture, and so does a post without text (34 +
    // 44 + 10 = 88). A titled work item without text comes to 60 + 44 + 10 = 114 and gets the long
    // one.
    const double height = cachedHeightForTreasure(listManager_->treasureList()[std::size_t(path.section)]);
    action->setBackgroundPattern(bundleImage(height > 100 ? "icon_delete_fav_long" : "icon_delete_fav"));
    return { action };
}

void TreasureListViewController::commitEditingStyle(platform::TableView&, platform::TableViewCellEditingStyle style,
                                                    const platform::IndexPath& path)
{
    if (style == platform::TableViewCellEditingStyle::Delete)
        actuallyDeleteStuffAtIndexPath(path);
}

void TreasureListViewController::actuallyDeleteStuffAtIndexPath(const platform::IndexPath& path)
{
    if (indexPathIsLoadMoreCell(path))
        return;
    std::weak_ptr<platform::Responder> weak = weak_from_this();
    // The favourite must leave the list inside this block, so that the section count matches the
    // table after the removal. deleteItemAtRow erases it before asking the server, so
    // numberOfSections is already one lower when it returns.
    qzSafelyDeleteSection(*tableView_, path.section, [&] {
        listManager_->deleteItemAtRow(std::size_t(path.section), [weak](const std::optional<std::string>& message) {
            auto screen = std::static_pointer_cast<TreasureListViewController>(weak.lock());
            if (!screen)
                return;
            if (message) {
                // The favourite is back in the list: show it again.
                screen->tableView_->reloadData();
                AlertBox::showMessage(*message, kListMessageSeconds);
            }
            screen->showEmptyContentIfNeeded();
        });
    });
    // Does not wait for the server: deleting the last favourite can show the empty notice at once.
    // If the server refuses, the same call in the handler hides it again.
    showEmptyContentIfNeeded();
}

std::optional<double> TreasureListViewController::heightForRow(platform::TableView&, const platform::IndexPath& path)
{
    if (indexPathIsLoadMoreCell(path))
        return kLoadMoreHeight;
    return cachedHeightForTreasure(listManager_->treasureList()[std::size_t(path.section)]);
}

// Entries are never dropped or renewed here, so an id must keep its kind and text for its height
// to stay right. A favourite that returns after a refused delete reuses its old height.
double TreasureListViewController::cachedHeightForTreasure(const std::shared_ptr<TreasureItem>& item)
{
    auto found = heights_.find(item->treasureId());
    if (found == heights_.end())
        found = heights_.emplace(item->treasureId(), heightForTreasure(item)).first;
    return found->second;
}

void TreasureListViewController::didSelectRow(platform::TableView& table, const platform::IndexPath& path)
{
    table.deselectRow(path, true);
    if (indexPathIsLoadMoreCell(path))
        return;
    presentDetailPageForTreasure(listManager_->treasureList()[std::size_t(path.section)]);
}

std::shared_ptr<platform::ViewController> TreasureListViewController::detailPageForTreasure(const std::shared_ptr<TreasureItem>& item)
{
    if (!item)
        return nullptr;
    // Stays null when the type table has no name for the kind. The cast below then yields null as
    // well, so null is returned without a separate check.
    std::shared_ptr<platform::ViewController> page;
    if (std::dynamic_pointer_cast<TreasureWorkItem>(item)) {
        page = detailControllerForObjectType(item->objectType(), item->objectId());
    } else if (const auto name = TreasureStore::typeTo_detailPage(item->objectType())) {
        // Each page registers under its type-table name, made with the item.
        page = ScreenFactoryRegistry::make<std::shared_ptr<TreasureItem>>(*name, item);
    }
    // The favourite is saved already: its page does not offer "收藏" again.
    if (auto offering = std::dynamic_pointer_cast<TreasureDetailPageProtocol>(page))
        offering->setNeedTreasure(false);
    return page;
}

void TreasureListViewController::presentDetailPageForTreasure(const std::shared_ptr<TreasureItem>& item)
{
    if (auto page = detailPageForTreasure(item))
        openViewController(page);
}

// Fills a cell for one favourite by its class, calling only the setters that class needs. A class
// not listed gets just the avatar, name and date.
void TreasureListViewController::configCell(TreasureListCell& cell, const std::shared_ptr<TreasureItem>& item)
{
    cell.setTreasureItem(item);
    qrb::qrb_setContact(*cell.userIconView(), item->objectCreatedByIdInfo());
    // A favourite without author details gets an empty name.
    cell.setName(item->objectCreatedByIdInfo() ? item->objectCreatedByIdInfo()->fullname() : std::string());
    cell.setDate(item->dateCreated());
    // Order matters in this chain. heightForTreasure treats an outdoor item as a work item too, so
    // it has to be tested before the general work case or it would lose its address and logo.
    if (auto task = std::dynamic_pointer_cast<TreasureTaskItem>(item)) {
        cell.setTitle(task->title());
        // A due time that is absent and one that is an empty string both read "未限制".
        cell.setContent(task->dueTo() && !task->dueTo()->empty() ? "截止时间：" + formatedDateString(*task->dueTo()) : "未限制");
    } else if (auto outdoor = std::dynamic_pointer_cast<TreasureOutdoorItem>(item)) {
        cell.setTitle(outdoor->title());
        cell.setContent(outdoor->poiAddress());
        cell.setOutdoorLogoImage(logos().location);
    } else if (auto work = std::dynamic_pointer_cast<TreasureWorkItem>(item)) {
        // A post shows no title, which is why heightForTreasure gives it the smaller base of 34
        // instead of 60.
        cell.setTitle(item->isPost() ? std::string() : work->title());
        cell.setContent(work->content());
        configWorkAccessory(cell, *work);
    } else if (auto text = std::dynamic_pointer_cast<TreasureTextItem>(item)) {
        cell.setAccessoryImage(logos().message);
        cell.setAccessoryTitle(text->text());
        cell.setIconBackgroundColor(platform::Color::rgb(69, 145, 233));
    } else if (auto audio = std::dynamic_pointer_cast<TreasureAudioItem>(item)) {
        cell.setAccessoryImage(logos().audio);
        cell.setAccessoryTitle("语音消息");
        cell.setAccessorySmallText(audio->audioDuration() + "秒");
        cell.setIconBackgroundColor(platform::Color::rgb(255, 194, 123));
    } else if (auto image = std::dynamic_pointer_cast<TreasureImageItem>(item)) {
        cell.setContentImageURL(image->smallImageURL());
    } else if (auto file = std::dynamic_pointer_cast<TreasureFileItem>(item)) {
        cell.setAccessoryImage(logos().file);
        // A favourite whose file is missing still gets its icon, with an empty name and size.
        cell.setAccessoryTitle(file->file() ? file->file()->name() : std::string());
        cell.setAccessorySmallText(file->file() ? fileSizeText(file->file()->length()) : std::string());
        cell.setIconBackgroundColor(platform::Color::rgb(255, 92, 92));
    } else if (auto link = std::dynamic_pointer_cast<TreasureLinkItem>(item)) {
        cell.setAccessoryImage(logos().link);
        cell.setAccessoryTitle(link->linkTitle());
        cell.setIconBackgroundColor(platform::Color::rgb(185, 192, 206));
    }
    // Last, because which pieces hold something decides where the rest are placed.
    cell.setNeedsLayout();
}

// Tasks and chat items have fixed heights. A work item adds a base for the lines above, its
// content and 10 more: a titled one whose text measures 30 gives 60 + 30 + 10 = 100.
double TreasureListViewController::heightForTreasure(const std::shared_ptr<TreasureItem>& item)
{
    if (std::dynamic_pointer_cast<TreasureTaskItem>(item))
        return kTaskHeight;
    auto work = std::dynamic_pointer_cast<TreasureWorkItem>(item);
    if (!work)
        return kChatItemHeight;
    const double base = item->isPost() ? 34 : 60;
    // Used when there is no text, which is when configWorkAccessory may show the strip instead.
    double content = 44;
    if (!work->content().empty()) {
        const bool outdoor = bool(std::dynamic_pointer_cast<TreasureOutdoorItem>(item));
        // An outdoor text is measured one character longer than it is, so one that just fills its
        // first line gets the height of two.
        content = prototypeCell().contentHeightForText(outdoor ? work->content() + "蛤" : work->content());
    }
    return base + content + 10;
}
