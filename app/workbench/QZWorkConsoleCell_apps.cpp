/*
 * Feeds the app grid and tells the workbench when the card should appear or be measured again. A
 * reload starts the layout fetch and the unread mail request; the fetch's reply and
 * loadLocalData() both end in showLayout(), which moves a layout into the grid and then compares
 * heights. The grid can also report a height change through its own callback. Editing
 * notifications go straight to the layout delegate.
 */
#include "workbench/QZWorkConsoleCell_apps.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/RequestFunctions.h"
#include "platform/foundation/NotificationCenter.h"
#include "workbench/AppLayout.h"
#include "workbench/QZAppsView.h"
#include "workbench/WorkbenchNotifications.h"

QZWorkConsoleCell_apps::~QZWorkConsoleCell_apps()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void QZWorkConsoleCell_apps::internalInit()
{
    QZWorkConsoleBaseCell::internalInit();
    setBackgroundColor(platform::Color::rgb(244, 246, 248));
    bFirstLoad_ = true;
    appsView_ = QZAppsView::create(3, QZAppsView::kMainCellName);
    contentView()->addSubview(appsView_);
    // The card owns the grid and the grid keeps a closure, so a strong pointer here would be a
    // cycle that keeps the card alive.
    std::weak_ptr<platform::View> weak = sharedFromThis();
    auto card = [weak] { return std::dynamic_pointer_cast<QZWorkConsoleCell_apps>(weak.lock()); };
    appsView_->NoticeCellHeightChange = [card] {
        if (auto self = card())
            self->reportLayout(QZWorkConsoleBaseCell_UILayoutProtocol::kReload);
    };
    auto& centre = platform::NotificationCenter::defaultCenter();
    centre.addObserver(this, kWorkConsoleBecomeEditing, [card](const platform::Notification&) {
        if (auto self = card(); self && self->uiLayoutDelegate())
            self->uiLayoutDelegate()->tableViewCellDidEditing(*self, true);
    });
    centre.addObserver(this, kWorkConsoleEndEditing, [card](const platform::Notification&) {
        if (auto self = card(); self && self->uiLayoutDelegate())
            self->uiLayoutDelegate()->tableViewCellDidEditing(*self, false);
    });
}

void QZWorkConsoleCell_apps::reloadData(bool)
{
    loadData();
    appsView_->requestForUnreadMail();
}

void QZWorkConsoleCell_apps::loadData()
{
    std::weak_ptr<platform::View> weak = sharedFromThis();
    apiRequest(AppLayout::kFetchApi, ApiRequestMethod::GET, { { "maxAppCode", AppLayout::kMaxAppCode } },
        [weak](const Json& data, const std::optional<std::string>& message, const std::optional<std::string>&) {
            auto self = std::dynamic_pointer_cast<QZWorkConsoleCell_apps>(weak.lock());
            if (self)
                self->loadReply(data, message);
        });
}

void QZWorkConsoleCell_apps::loadReply(const Json& data, const std::optional<std::string>& message)
{
    showLayout(AppLayout::shownLayoutAfterFetch(data, message));
}

void QZWorkConsoleCell_apps::loadLocalData()
{
    showLayout(AppLayout::loadShownLayout());
}

void QZWorkConsoleCell_apps::showLayout(AppLayout::ShownLayout shown)
{
    auto& stored = shown.stored;
    // Titles are replaced only when the result brings some; otherwise the grid keeps those it has.
    if (shown.titles)
        appsView_->appTitles = std::move(*shown.titles);
    appsView_->appsNew.clear();
    appsView_->apps = std::move(stored.layout.main);
    if (!stored.isDefault)
        appsView_->apps.push_back(AppLayout::kMoreAppCode);
    appsView_->anotherApps = std::move(stored.layout.more);
    appsView_->hideApps = std::move(stored.layout.hidden);
    appsView_->reloadData(true);
    setNeedsLayout();
    if (!uiLayoutDelegate())
        return;
    // Reported once, for the first layout with a visible app. Without a delegate the method has
    // already returned, so the flag stays set and a later call can still report it.
    if (bFirstLoad_ && !appsView_->visibleApps().empty()) {
        bFirstLoad_ = false;
        reportLayout(QZWorkConsoleBaseCell_UILayoutProtocol::kShow);
    }
    // Compared as floats, the precision layoutSubviews() gives the grid's height, so a smaller
    // difference causes no reload.
    if (float(bounds().height()) != float(appsView_->cellHeight()) && !bFirstLoad_)
        reportLayout(QZWorkConsoleBaseCell_UILayoutProtocol::kReload);
}

double QZWorkConsoleCell_apps::cellHeight()
{
    // The grid must have the card's width before it is asked for its height. A card not yet laid
    // out has width 0 and leaves the grid's frame alone.
    if (appsView_->bounds().width() != bounds().width() && bounds().width() > 0)
        appsView_->setFrame({ 0, 0, bounds().width(), appsView_->bounds().height() });
    return appsView_->cellHeight();
}

void QZWorkConsoleCell_apps::layoutSubviews()
{
    QZWorkConsoleBaseCell::layoutSubviews();
    const double width = double(float(bounds().width()));
    // Two steps: the new width goes in with the old height, then cellHeight() is asked at that
    // width and sets the final height.
    appsView_->setFrame({ 0, 0, width, appsView_->bounds().height() });
    appsView_->setFrame({ 0, 0, width, double(float(appsView_->cellHeight())) });
}
