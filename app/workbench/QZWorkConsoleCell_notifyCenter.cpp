/*
 * Turns the store's unread subjects into the card's grouped rows and the badge total. Store
 * callbacks and reloads only note what changed and schedule a recount under one key. The recount
 * brings the unread list up to date, by merging the named subjects or by rebuilding, then groups
 * it, publishes the total and reports to the layout delegate. The table callbacks read the rows
 * the last recount left, so they check the index first.
 */
#include "workbench/QZWorkConsoleCell_notifyCenter.h"

#include <set>
#include <sstream>
#include <utility>

#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/StoredValues.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/QZToastView.h"
#include "SDK/utils/AmbushPoint/AmbushPointManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "shell/QZPlaceholderViewController.h"
#include "store/LocalCache.h"
#include "workbench/NotifyCenterGroups.h"
#include "workbench/NotifyCenterItem.h"
#include "workbench/NotifyCenterOpener.h"
#include "workbench/NotifyCenterVC.h"
#include "workbench/QZNotifyCenterCell.h"
#include "workbench/WorkbenchNotifications.h"

QZWorkConsoleCell_notifyCenter::~QZWorkConsoleCell_notifyCenter()
{
    // The key is empty until internalInit() has run, and then there is nothing to cancel.
    if (!recountKey_.empty())
        platform::RunLoop::main().cancel(recountKey_);
}

void QZWorkConsoleCell_notifyCenter::internalInit()
{
    QZWorkConsoleCell::internalInit();
    std::ostringstream key;
    // The object's address makes the key this card's own, so two cards do not share one pending
    // recount.
    key << kClassName << ".recount." << static_cast<const void*>(this);
    recountKey_ = key.str();
    titleLabel()->setText(kTitle);
    rightHeaderLabel()->setHidden(true);
    tableView()->registerCell(QZNotifyCenterCell::kReuseIdentifier, [] { return std::make_shared<QZNotifyCenterCell>(); });
    auto self = std::dynamic_pointer_cast<QZWorkConsoleCell_notifyCenter>(sharedFromThis());
    LocalCache::instance().registerMsgDelegate(std::weak_ptr<MsgNotifyDelegate>(self));
}

void QZWorkConsoleCell_notifyCenter::reloadData(bool)
{
    // Marks the unread list stale, so the coming recount reads the store again instead of merging.
    unreadCurrent_ = false;
    scheduleRecount();
}

void QZWorkConsoleCell_notifyCenter::onNotifyCenterChanged()
{
    // Each push is one store change; a burst of them is one recount. The
    // store names the subjects of most changes right after this call.
    ++unnamedChanges_;
    scheduleRecount();
}

void QZWorkConsoleCell_notifyCenter::onNotifyCenterChangedWithItems(
    const std::optional<std::vector<std::shared_ptr<NotifyCenterItem>>>& items)
{
    // Pairs this call with an earlier unnamed change: two pushes make 2, one naming leaves 1, and
    // a recount that finds 1 rebuilds. The check for zero matters because a rebuild resets the
    // count, and a naming that comes after it must not make it negative.
    if (unnamedChanges_ > 0)
        --unnamedChanges_;
    // Named subjects wait for the next recount to merge them; a change without names can't be
    // merged, so it forces a rebuild.
    if (items)
        pendingItems_.insert(pendingItems_.end(), items->begin(), items->end());
    else
        unreadCurrent_ = false;
    scheduleRecount();
}

void QZWorkConsoleCell_notifyCenter::scheduleRecount()
{
    auto* loop = &platform::RunLoop::main();
    auto weak = std::weak_ptr<platform::View>(sharedFromThis());
    loop->schedule(recountKey_, kRecountDelay, [weak] {
        if (auto card = std::dynamic_pointer_cast<QZWorkConsoleCell_notifyCenter>(weak.lock()))
            card->recount();
    });
}

void QZWorkConsoleCell_notifyCenter::recount()
{
    ++recounts_;
    // Takes the waiting subjects and leaves the list empty for later changes. If the rebuild below
    // runs they are simply dropped, since it reads the store itself.
    auto changed = std::exchange(pendingItems_, {});
    // The order matters: merging is tried only on a current list with no unnamed change
    // outstanding, and a merge that returns false also falls back to the rebuild.
    if (!unreadCurrent_ || unnamedChanges_ > 0 || !unread_.applyMergedChanges(changed)) {
        NotifyCenterListModel::Filter unreadOnly;
        unreadOnly.hideReadItems = true;
        unread_.setFilter(unreadOnly);
        unread_.rebuild();
        unreadCurrent_ = true;
        unnamedChanges_ = 0;
    }
    auto result = NotifyCenterGroups::group(unread_.allData());
    const std::size_t oldCount = refinedNotifyItems_.size();
    refinedNotifyItems_ = std::move(result.rows);
    const std::size_t newCount = refinedNotifyItems_.size();
    // Set before the post, so an observer that reads the card finds the new total.
    setUnreadCount(result.total);
    platform::NotificationCenter::defaultCenter().post(kShouldUpdateWorkConsoleTabBadgeNotification);
    tableView()->reloadData();
    setNeedsLayout();
    if (uiLayoutDelegate()) {
        // The first recount with a delegate reports a show even with no rows, and so does each
        // step from none to some. After that 3 rows to 2 is a reload, and 2 to 2 reports nothing,
        // as the height is the same.
        if (!isInitialized_ || (oldCount == 0 && newCount > 0)) {
            isInitialized_ = true;
            reportLayout(QZWorkConsoleBaseCell_UILayoutProtocol::kShow);
        } else if (newCount != oldCount) {
            reportLayout(QZWorkConsoleBaseCell_UILayoutProtocol::kReload);
        }
    }
    showMsgNotifySettingIfNeeded(result.total);
}

void QZWorkConsoleCell_notifyCenter::showMsgNotifySettingIfNeeded(std::int64_t total)
{
    // The hint needs a screen to sit in, so a delegate that is not a view controller gets none. A
    // total of 19 returns here and 20 goes on.
    auto screen = std::dynamic_pointer_cast<platform::ViewController>(uiLayoutDelegate());
    if (!screen || total < kSettingsHintTotal)
        return;
    // The flag is kept per organisation: a missing value reads as 1, and writing 0 stops the hint
    // from coming back at the next recount.
    const std::string key = kSettingsHintKeyFormat + QZUser::currentUser().organizationId().value_or("");
    if (cachedInt(key, 1) != 1)
        return;
    setCachedInt(key, 0);
    auto toast = QZToastView::create();
    if (!toast)
        return;
    toast->setMessage(kSettingsHint);
    auto open = [](QZToastView&) {
        openViewController(QZPlaceholderViewController::screenOrPlaceholder("QZMsgNotifySettingVC", std::monostate {}, "消息通知"));
    };
    toast->setOnTap(open);
    toast->setOnOpenAccessory(open);
    toast->toastInView(screen->view());
}

std::shared_ptr<platform::TableViewCell> QZWorkConsoleCell_notifyCenter::cellForRow(platform::TableView& table,
                                                                                 const platform::IndexPath& path)
{
    auto cell = std::dynamic_pointer_cast<QZNotifyCenterCell>(table.dequeueReusableCell(QZNotifyCenterCell::kReuseIdentifier, path));
    if (!cell)
        cell = std::make_shared<QZNotifyCenterCell>();
    // A row past the end gets a cell with no item set.
    if (path.row >= 0 && std::size_t(path.row) < refinedNotifyItems_.size()) {
        cell->setShouldHideBottomSeparator(true);
        cell->setItem(refinedNotifyItems_[std::size_t(path.row)]);
    }
    return cell;
}

void QZWorkConsoleCell_notifyCenter::didSelectRow(platform::TableView& table, const platform::IndexPath& path)
{
    table.deselectRow(path, false);
    if (path.row < 0 || std::size_t(path.row) >= refinedNotifyItems_.size())
        return;
    // A copy, so the row stays valid if a recount replaces the list while a screen opens.
    const auto row = refinedNotifyItems_[std::size_t(path.row)];
    const auto& last = row.lastItem();
    auto& usage = AmbushPointManager::shareInstanced();
    // With a count of 5 and 5 unread in the last subject, that subject holds them all and opens
    // directly; with only 2 unread in it, the others are elsewhere and the group's list opens. A
    // count of 1 opens the subject whatever its own unread number says.
    if (last && (row.count() == 1 || row.count() == std::int64_t(last->unread()))) {
        NotifyCenterOpener::openDetailViewController(last);
        if (auto code = NotifyCenterGroups::ambushCodeForObjectType(last->objectType()))
            usage.saveAmbushPointWithCode(*code);
        return;
    }
    const auto codes = NotifyCenterGroups::objectTypesOfGroup(row.type());
    auto list = NotifyCenterVC::create();
    NotifyCenterListModel::Filter filter;
    filter.hideReadItems = true;
    filter.passthroughObjectTypes = std::set<std::string>(codes.begin(), codes.end());
    list->setFilter(filter);
    list->setNavigationBarTitle(row.typeName().value_or(""));
    openViewController(list);
    if (auto code = NotifyCenterGroups::ambushCodeForObjectType(codes.front()))
        usage.saveAmbushPointWithCode(*code);
}

void QZWorkConsoleCell_notifyCenter::openDetailList()
{
    AmbushPointManager::shareInstanced().saveAmbushPointWithCode("M10056");
    auto list = NotifyCenterVC::create();
    NotifyCenterListModel::Filter filter;
    // The reverse of the filter recount() uses, so this list leaves out the subjects the card's
    // rows are built from.
    filter.hideUnreadItems = true;
    list->setFilter(filter);
    openViewController(list);
}
