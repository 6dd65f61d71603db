/*
 * Shows the notification rows held by a list model in a table and turns taps, swipes and sheet
 * choices into calls on that model, the opener and the local store. Store changes travel one way:
 * the two callbacks record what changed, a run-loop task keyed to this screen applies it, and the
 * table reloads from the model. If the changes can't be merged row by row, the rows are rebuilt
 * whole. The callbacks are registered only between appearing and disappearing, so each appearance
 * starts with a full rebuild. The filter and title name must be set before the view loads, because
 * loading reads both.
 */
#include "workbench/NotifyCenterVC.h"

#include <sstream>
#include <utility>

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/utils/AmbushPoint/AmbushPointManager.h"
#include "baseViewController/ApprovalReturnTarget.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "store/LocalCache.h"
#include "workbench/NotifyCenterCell.h"
#include "workbench/NotifyCenterItem.h"
#include "workbench/NotifyCenterOpener.h"

std::shared_ptr<NotifyCenterVC> NotifyCenterVC::create()
{
    return std::make_shared<NotifyCenterVC>();
}

NotifyCenterVC::NotifyCenterVC()
{
    // The object's address is part of the key, so two of these lists alive at once schedule and
    // cancel their own tasks and not each other's.
    std::ostringstream key;
    key << kClassName << ".rebuild." << static_cast<const void*>(this);
    rebuildKey_ = key.str();
}

NotifyCenterVC::~NotifyCenterVC()
{
    platform::RunLoop::main().cancel(rebuildKey_);
}

std::string NotifyCenterVC::navigationBarTitleText() const
{
    // An empty set still counts as set here: with the name "审批" the title is "审批通知", even if the
    // set holds no codes.
    if (model_.filter().passthroughObjectTypes)
        return navigationBarTitle_ + "通知";
    return kTitle;
}

void NotifyCenterVC::viewDidLoad()
{
    QZViewController::viewDidLoad();
    setTitle(navigationBarTitleText());
    auto root = view();
    root->setBackgroundColor(platform::Color::rgb(244, 246, 248));
    // The button belongs to this screen's navigation item, so a strong capture in its handler
    // would form a cycle and keep the screen alive. The handlers lock the weak pointer and do
    // nothing once the screen is gone.
    std::weak_ptr<platform::ViewController> weak = sharedFromThis();
    navigationItem().setRightBarButtonItem(barButtonWithImage(bundleImage("remind_iocn_more.png"), [weak](platform::BarButtonItem&) {
        if (auto self = std::dynamic_pointer_cast<NotifyCenterVC>(weak.lock()))
            self->showActionSheet();
    }));
    navigationItem().rightBarButtonItem()->setAccessibilityLabel("更多");
    // The pull is skipped only for a list narrowed to at least one type code. Unlike the title,
    // this test treats an empty set like no set.
    if (!model_.filter().passthroughObjectTypes || model_.filter().passthroughObjectTypes->empty())
        LocalCache::instance().pullAllNotifyCenterItems();

    tableView_ = std::make_shared<platform::TableView>(root->bounds());
    tableView_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    tableView_->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
    // Every row has the same height: with it as the estimate the table asks
    // only the rows it shows, not each of thousands on every reload.
    tableView_->setEstimatedRowHeight(NotifyCenterCell::kHeight);
    tableView_->setBackgroundColor(platform::Color::rgb(244, 246, 248));
    tableView_->registerCell(NotifyCenterCell::kReuseIdentifier, [] { return std::make_shared<NotifyCenterCell>(); });
    auto self = std::dynamic_pointer_cast<NotifyCenterVC>(sharedFromThis());
    tableView_->setDataSource(std::weak_ptr<platform::TableViewDataSource>(self));
    tableView_->setDelegate(std::weak_ptr<platform::TableViewDelegate>(self));
    root->addSubview(tableView_);

    // Built through a local Label pointer because the member is a plain View, which the text
    // setters can't be reached through. It stays hidden until the first rebuild knows whether
    // there are rows.
    auto empty = std::make_shared<platform::Label>(platform::Rect(0, 80, root->bounds().width(), 40));
    empty->setText(kEmptyText);
    empty->setTextAlignment(platform::TextAlignment::Center);
    empty->setTextColor(platform::Color::rgb(153, 153, 153));
    empty->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
    empty->setHidden(true);
    emptyCell_ = empty;
    root->addSubview(emptyCell_);

    constexpr double kGotoTopSide = 44;
    // Sits 12 points in from the right and bottom edges: a root 375 wide gives x = 375 - 44 - 12 =
    // 319. The flexible left and top margins keep that distance when the root is resized.
    gotoTopButton_ = std::make_shared<platform::Button>(platform::Rect(root->bounds().width() - kGotoTopSide - 12,
        root->bounds().height() - kGotoTopSide - 12, kGotoTopSide, kGotoTopSide));
    gotoTopButton_->setAutoresizingMask(platform::Autoresizing::FlexibleLeftMargin | platform::Autoresizing::FlexibleTopMargin);
    gotoTopButton_->setImage(bundleImage("filecenter_gototop"));
    gotoTopButton_->setAccessibilityLabel("回到顶部");
    gotoTopButton_->setHidden(true);
    gotoTopButton_->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto self = std::dynamic_pointer_cast<NotifyCenterVC>(weak.lock()))
            self->onGotoTop();
    });
    root->addSubview(gotoTopButton_);
    // An approval acted on from here comes back to this list.
    markAsApprovalReturnTarget(sharedFromThis());
}

void NotifyCenterVC::viewWillAppear(bool animated)
{
    QZViewController::viewWillAppear(animated);
    auto self = std::dynamic_pointer_cast<NotifyCenterVC>(sharedFromThis());
    // Changes made while the screen was hidden were not heard, so registering is followed by a
    // full rebuild instead of a merge.
    LocalCache::instance().registerMsgDelegate(std::weak_ptr<MsgNotifyDelegate>(self));
    rebuildRows();
}

void NotifyCenterVC::viewWillDisappear(bool animated)
{
    QZViewController::viewWillDisappear(animated);
    auto self = std::dynamic_pointer_cast<NotifyCenterVC>(sharedFromThis());
    LocalCache::instance().unregisterMsgDelegate(self);
    // Whatever was pending can be dropped without loss, since the next appearance rereads the
    // store. Dropping the counter as well keeps a change left unnamed here from being matched with
    // a later one.
    platform::RunLoop::main().cancel(rebuildKey_);
    pendingItems_.clear();
    unnamedChanges_ = 0;
    pendingRebuild_ = false;
    if (tableView_)
        tableView_->setEditing(false, true);
}

void NotifyCenterVC::onNotifyCenterChanged()
{
    // The store names the subjects of most changes right after this call;
    // until it does, this change counts as one that needs a whole rebuild.
    ++unnamedChanges_;
    scheduleRebuild();
}

void NotifyCenterVC::onNotifyCenterChangedWithItems(const std::optional<std::vector<std::shared_ptr<NotifyCenterItem>>>& items)
{
    // Pairs with the increment in the plain callback. The guard matters when a rebuild has reset
    // the counter between the two calls: without it the count would reach -1 and hide the next
    // unnamed change.
    if (unnamedChanges_ > 0)
        --unnamedChanges_;
    // A missing list means the subjects are unknown and forces a whole rebuild, while an empty
    // list adds nothing. Subjects are appended in arrival order because the merge lets the last
    // entry for a subject win.
    if (items)
        pendingItems_.insert(pendingItems_.end(), items->begin(), items->end());
    else
        pendingRebuild_ = true;
    scheduleRebuild();
}

void NotifyCenterVC::scheduleRebuild()
{
    // Every push is a store change: the pushes of one burst make one update.
    std::weak_ptr<platform::ViewController> weak = sharedFromThis();
    platform::RunLoop::main().schedule(rebuildKey_, 0, [weak] {
        if (auto self = std::dynamic_pointer_cast<NotifyCenterVC>(weak.lock()))
            self->applyPendingChanges();
    });
}

void NotifyCenterVC::applyPendingChanges()
{
    // Two changes with only one named leave the counter at 2 - 1 = 1, so the rows are rebuilt
    // whole even though some subjects are known.
    const bool whole = pendingRebuild_ || unnamedChanges_ > 0;
    auto items = std::exchange(pendingItems_, {});
    // The merge is not tried when a whole rebuild is due. When it returns false the rows may be
    // half updated, so the rebuild must follow before the table reads them.
    if (whole || !model_.applyMergedChanges(items)) {
        rebuildRows();
        return;
    }
    // Merged updates count too, so this is the number of times the rows were brought up to date,
    // not just of full rebuilds.
    ++rebuilds_;
    if (tableView_)
        tableView_->reloadData();
    updateEmptyState();
}

void NotifyCenterVC::rebuildRows()
{
    ++rebuilds_;
    // The rebuild covers everything recorded so far, so the records are cleared with it. A task
    // already scheduled is not cancelled; it finds nothing pending and merges an empty list.
    pendingItems_.clear();
    unnamedChanges_ = 0;
    pendingRebuild_ = false;
    model_.rebuild();
    if (tableView_)
        tableView_->reloadData();
    updateEmptyState();
}

void NotifyCenterVC::updateEmptyState()
{
    // The label exists only after the view has loaded; this check, like the one on the table, lets
    // the rows be rebuilt before that.
    if (emptyCell_)
        emptyCell_->setHidden(!model_.allData().empty());
}

void NotifyCenterVC::scrollViewDidScroll(platform::ScrollView& scrollView)
{
    if (&scrollView == tableView_.get() && gotoTopButton_)
        gotoTopButton_->setHidden(isScrolledToTop(scrollView));
}

void NotifyCenterVC::onGotoTop()
{
    // Row 0 must exist before it can be scrolled to, so an empty table is left alone. The button
    // is hidden in either case.
    if (tableView_ && !isScrolledToTop(*tableView_) && tableView_->numberOfSections() > 0 && tableView_->numberOfRows(0) > 0)
        tableView_->scrollToRow({ 0, 0 }, platform::TableViewScrollPosition::Top, true);
    if (gotoTopButton_)
        gotoTopButton_->setHidden(true);
}

int NotifyCenterVC::numberOfRows(platform::TableView&, int)
{
    return int(model_.allData().size());
}

std::shared_ptr<platform::TableViewCell> NotifyCenterVC::praiseCell(const NotifyCenterItem& item)
{
    // Built on first use and kept outside the table's reuse pool. Each call returns the same
    // object, so it can stand for one row at a time.
    if (!praiseCell_) {
        praiseCell_ = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Default, "NotifyPraiseRow");
        praiseCell_->setBackgroundColor(platform::Color::whiteColor());
        auto icon = std::make_shared<platform::ImageView>(bundleImage("notice_icon_praise.png"));
        icon->setFrame({ 14, 14, 40, 40 });
        praiseCell_->contentView()->addSubview(icon);
        auto title = std::make_shared<platform::Label>(platform::Rect(64, 0, 200, NotifyCenterCell::kHeight));
        title->setText(kPraiseTitle);
        title->setFont(platform::Font::systemFont(15));
        praiseCell_->contentView()->addSubview(title);
        praiseCountLabel_ = std::make_shared<platform::Label>(platform::Rect(0, 24, 0, 20));
        praiseCountLabel_->setTextAlignment(platform::TextAlignment::Right);
        praiseCountLabel_->setTextColor(platform::Color::rgb(231, 76, 60));
        praiseCell_->contentView()->addSubview(praiseCountLabel_);
    }
    // Set on each call, not once at creation, so the count follows the view's current width: at
    // 375 it starts at 281 and ends 14 points from the right edge.
    praiseCountLabel_->setFrame({ view()->bounds().width() - 14 - 80, 24, 80, 20 });
    praiseCountLabel_->setText(std::to_string(item.unread()));
    praiseCountLabel_->setHidden(item.unread() == 0);
    return praiseCell_;
}

std::shared_ptr<platform::TableViewCell> NotifyCenterVC::cellForRow(platform::TableView& table, const platform::IndexPath& path)
{
    const auto& rows = model_.allData();
    // An index outside the current rows gets a blank cell rather than a read past the end of the
    // vector.
    if (path.row < 0 || std::size_t(path.row) >= rows.size())
        return std::make_shared<platform::TableViewCell>();
    const auto& item = rows[std::size_t(path.row)];
    if (item->isPraiseType())
        return praiseCell(*item);
    auto cell = std::dynamic_pointer_cast<NotifyCenterCell>(table.dequeueReusableCell(NotifyCenterCell::kReuseIdentifier, path));
    if (!cell)
        cell = std::make_shared<NotifyCenterCell>();
    cell->setData(item);
    return cell;
}

std::optional<double> NotifyCenterVC::heightForRow(platform::TableView&, const platform::IndexPath& path)
{
    const auto& rows = model_.allData();
    if (path.row < 0 || std::size_t(path.row) >= rows.size())
        return NotifyCenterCell::kHeight;
    return NotifyCenterCell::heightForData(*rows[std::size_t(path.row)]);
}

void NotifyCenterVC::didSelectRow(platform::TableView& table, const platform::IndexPath& path)
{
    // The gate records the time of a tap it accepts: after one at 10.0 a tap at 10.3 is dropped,
    // and one at 10.5 counts because the gap is no longer below 0.5.
    if (!NotifyCenterOpener::acceptTap(platform::RunLoop::main().now()))
        return;
    table.deselectRow(path, false);
    const auto& rows = model_.allData();
    if (path.row < 0 || std::size_t(path.row) >= rows.size())
        return;
    // Copies the shared pointer instead of keeping a reference into the rows: opening marks the
    // subject read in the store, and the item is still needed afterwards.
    const auto item = rows[std::size_t(path.row)];
    NotifyCenterOpener::openDetailViewController(item);
    if (item->isPraiseType())
        AmbushPointManager::shareInstanced().saveAmbushPointWithCode("M10059");
}

void NotifyCenterVC::commitEditingStyle(platform::TableView&, platform::TableViewCellEditingStyle style, const platform::IndexPath& path)
{
    if (style == platform::TableViewCellEditingStyle::Delete)
        deleteAtRow(path.row, true);
}

void NotifyCenterVC::deleteAtRow(int row, bool prompt)
{
    // Checked before the cast, which would turn -1 into the largest size_t.
    if (row < 0)
        return;
    // Ignored and Deleted both end here without touching the table; only an unread subject goes on
    // to the question.
    if (model_.deleteAtRow(std::size_t(row), prompt) != NotifyCenterListModel::DeleteOutcome::AskFirst)
        return;
    std::weak_ptr<platform::ViewController> weak = sharedFromThis();
    auto sheet = platform::AlertController::create(NotifyCenterListModel::kUnreadDeleteQuestion, "", platform::AlertControllerStyle::ActionSheet);
    sheet->addAction(platform::AlertAction::create("取消", platform::AlertActionStyle::Cancel, [weak](platform::AlertAction&) {
        if (auto self = std::dynamic_pointer_cast<NotifyCenterVC>(weak.lock())) {
            // Cancelling changes nothing in the store, so no callback will refresh the table and
            // the reload is done here.
            self->model_.cancelPendingDelete();
            if (self->tableView_)
                self->tableView_->reloadData();
        }
    }));
    sheet->addAction(platform::AlertAction::create(NotifyCenterListModel::kDeleteAnywayTitle, platform::AlertActionStyle::Destructive,
        [weak](platform::AlertAction&) {
            if (auto self = std::dynamic_pointer_cast<NotifyCenterVC>(weak.lock()))
                self->model_.confirmPendingDelete();
        }));
    presentViewController(sheet, true);
}

void NotifyCenterVC::showActionSheet()
{
    std::weak_ptr<platform::ViewController> weak = sharedFromThis();
    auto sheet = platform::AlertController::create("", "", platform::AlertControllerStyle::ActionSheet);
    sheet->addAction(platform::AlertAction::create("取消", platform::AlertActionStyle::Cancel, [weak](platform::AlertAction&) {
        if (auto self = std::dynamic_pointer_cast<NotifyCenterVC>(weak.lock()); self && self->tableView_)
            self->tableView_->reloadData();
    }));
    // The model decides from its filter which buttons exist, so the sheet may lack either one. The
    // chosen action works on the model as it is at the tap, not as it was when the sheet opened.
    if (auto title = model_.destructiveSheetButton())
        sheet->addAction(platform::AlertAction::create(*title, platform::AlertActionStyle::Destructive, [weak](platform::AlertAction&) {
            if (auto self = std::dynamic_pointer_cast<NotifyCenterVC>(weak.lock()))
                self->model_.deleteAllShownRead();
        }));
    if (auto title = model_.otherSheetButton())
        sheet->addAction(platform::AlertAction::create(*title, platform::AlertActionStyle::Default, [weak](platform::AlertAction&) {
            if (auto self = std::dynamic_pointer_cast<NotifyCenterVC>(weak.lock()))
                self->model_.markAllRead();
        }));
    presentViewController(sheet, true);
}
