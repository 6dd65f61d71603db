#include "workbench/QZAppsView.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <variant>

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/NetClient/ServerEnvironment.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/categories/StringToNumber.h"
#include "SDK/customViews/AlertBox.h"
#include "SDK/utils/AmbushPoint/AmbushPointManager.h"
#include "platform/foundation/JsonParse.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Reachability.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Utf16.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/DisplayLink.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Window.h"
#include "platform/ui/ViewRenderer.h"
#include "shell/QZPlaceholderViewController.h"
#include "shell/TestVC.h"
#include "workbench/AppAddresses.h"
#include "workbench/WorkbenchNotifications.h"

namespace {

const platform::Color kGridLine = platform::Color::rgb(244, 246, 248);
constexpr std::size_t kLinesH = 7;
constexpr std::size_t kLinesV = 2;

void openByName(const char* className, const char* title)
{
    openViewController(QZPlaceholderViewController::screenOrPlaceholder(className, std::monostate {}, title));
}

struct Launcher {
    const char* usageCode;
    std::function<void()> open;
};

const std::map<std::string, Launcher>& launchers()
{
    static const std::map<std::string, Launcher> all = {
        { "launchAttendance", { "M10113", [] { openByName("QZMyAttendanceViewController", "外勤"); } } },
        { "launchCrm", { "M10233", [] { openByName("CrmMainPageViewController", "客户管理"); } } },
        { "launchCalendar", { "M10286", [] { openByName("OACalendarViewController", "日程"); } } },
        { "launchTask", { "M10211", [] { openByName("QZMyTaskViewController", "任务"); } } },
        { "launchReport", { "M10141", [] { openByName("QZMyReportViewController", "汇报"); } } },
        { "launchReview", { "M10302", [] { openViewController(QZPlaceholderViewController::screenOrPlaceholder("QZMyAllReviewViewController", false, "审批")); } } },
        { "launchAnnouncement", { "M10303", [] { openByName("QZAnnouncementCenterViewController", "公告"); } } },
        { "launchDocument", { "M10315", [] { openViewController(QZPlaceholderViewController::screenOrPlaceholder(TestVC::kNetDiskRootVC, TestVC::NetDiskRootRequest {}, "网盘")); } } },
        { "launchMail", { "M10337", [] {
              const auto& user = QZUser::currentUser();
              const auto now = std::int64_t(platform::RunLoop::main().now());
              const Json arguments = { { "url", AppAddresses::mailAddress(ServerEnvironment::instance().mailEntryUrl(), user.accessToken(), user.phone(), now) } };
              openViewController(QZPlaceholderViewController::screenOrPlaceholder("QRBH5MailViewController", arguments, "邮箱"));
          } } },
        { "launchVote", { "M10338", [] {
              const auto& user = QZUser::currentUser();
              const Json arguments = { { "url", AppAddresses::votesAddress(ServerEnvironment::instance().API_BASE_URL(), user.userId(), user.accessToken()) },
                  { "title", "投票" }, { "isHideRightButton", true }, { "isAppCenter", true } };
              openViewController(QZPlaceholderViewController::screenOrPlaceholder("QZWebVoteViewController", arguments, "投票"));
          } } },
        { "launchKaoqin", { "M10516", [] { openByName("QRBKaoqinViewController", "考勤"); } } },
        { "launchProject", { "M10398", [] { openByName("KVDNavigatorController", "项目"); } } },
        { "launchMore", { "M10478", [] {
              auto more = QZPlaceholderViewController::screenOrPlaceholder("QZLoadAppsMoreViewController", std::monostate {}, AppLayout::kMoreTitle);
              openViewController(more);
              more->setTitle(AppLayout::kMoreTitle);
          } } },
    };
    return all;
}

// A rectangle of `size` whose far corner is `point`.
platform::Rect rectEndingAtPoint(platform::Point point, platform::Size size)
{
    return { point.x - size.width, point.y - size.height, size.width, size.height };
}

} // namespace

platform::Rect qzappImageContentFrame(const platform::ImageView& view)
{
    const auto frame = view.frame();
    const auto image = view.image();
    if (!image || image->size().width <= 0 || image->size().height <= 0)
        return frame;
    const double ratioW = frame.width() / image->size().width;
    const double ratioH = frame.height() / image->size().height;
    double ratio = 0;
    switch (view.contentMode()) {
    case platform::ContentMode::ScaleAspectFit:
        ratio = std::min(ratioW, ratioH);
        break;
    case platform::ContentMode::ScaleAspectFill:
        ratio = std::max(ratioW, ratioH);
        break;
    default:
        return frame;
    }
    const platform::Size scaled { image->size().width * ratio, image->size().height * ratio };
    // Half the scaled size back from the centre of the frame.
    const auto corner = rectEndingAtPoint({ frame.midX(), frame.midY() }, { scaled.width / 2, scaled.height / 2 });
    return { corner.origin, scaled };
}

platform::Point AppFlightPath::pointAt(double t) const
{
    const double u = 1 - t;
    return { u * u * from.x + 2 * u * t * control.x + t * t * to.x, u * u * from.y + 2 * u * t * control.y + t * t * to.y };
}

AppFlightPath QZAppsView::pathFromPoint(platform::Point from, platform::Point to)
{
    const double dx = to.x - from.x, dy = to.y - from.y;
    const platform::Point control = from.y < to.y ? platform::Point { from.x + dx / 2, from.y - 100 }
                                                  : platform::Point { from.x + 4 * dx / 5, from.y + dy / 5 };
    return { from, control, to };
}

std::shared_ptr<QZAppsView> QZAppsView::create(int numInRow, const std::string& cellName)
{
    auto grid = std::make_shared<QZAppsView>(numInRow, cellName);
    std::weak_ptr<platform::View> weak = grid;
    auto& centre = platform::NotificationCenter::defaultCenter();
    centre.addObserver(grid.get(), kWorkConsoleAppsViewLoseState, [weak](const platform::Notification&) {
        if (auto self = std::static_pointer_cast<QZAppsView>(weak.lock()))
            self->loseState();
    });
    centre.addObserver(grid.get(), platform::kReachabilityChangedNotification, [weak](const platform::Notification&) {
        auto self = std::static_pointer_cast<QZAppsView>(weak.lock());
        if (!self || !platform::Reachability::shared().isReachable())
            return;
        // Replies are not read: the layout stored last is the one to send.
        self->sendLayout(self->GetAppsListAfterChange(nullptr));
    });
    return grid;
}

QZAppsView::QZAppsView(int numInRow, std::string cellName)
    : platform::View(platform::Rect(0, 0, 320, 0))
    , numInPerRow_(std::max(1, numInRow))
    , cellName_(std::move(cellName))
{
    std::ostringstream key;
    key << "QZAppsView." << static_cast<const void*>(this);
    timerKey_ = key.str();
    setBackgroundColor(platform::Color::whiteColor());
    setClipsToBounds(true);
    setAccessibilityIdentifier(isMoreGrid() ? "QZAppsView.more" : "QZAppsView.main");
}

QZAppsView::~QZAppsView()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    platform::RunLoop::main().cancel(timerKey_ + ".highlight");
    stopRequestingMailUnreadCount();
    if (flightLink_)
        flightLink_->invalidate();
    // A flight cut short by the grid going away leaves nothing on the window.
    if (flyer_)
        flyer_->removeFromSuperview();
}

void QZAppsView::requestForUnreadMail()
{
    if (!QZUser::isLogin())
        return;
    stopRequestingMailUnreadCount();
    const auto& user = QZUser::currentUser();
    std::vector<std::pair<std::string, std::string>> parameters;
    if (const auto device = platform::UserDefaults::standard().stringForKey("deviceId"); device && !device->empty())
        parameters.emplace_back("dev_uuid", *device);
    if (const auto token = user.accessToken(); !token.empty())
        parameters.emplace_back("token", token);
    // Only a mobile number's shape is sent, never a shorter account.
    if (const auto masked = AppAddresses::maskedAccount(user.loginAccount()); platform::utf16Length(masked) == 11)
        parameters.emplace_back("user", masked);
    // The address carries the token: it is never logged.
    const auto address = AppAddresses::mailUnreadAddress(ServerEnvironment::instance().mailEntryUrl(), parameters);
    if (address.empty())
        return;
    platform::HttpRequest request;
    request.method = platform::HttpMethod::get;
    request.url = address;
    request.setHeader("Accept", "application/json");
    request.setHeader("Content-Type", "application/json");
    request.setHeader("X-Requested-With", "XMLHttpRequest");
    request.setHeader("Cache-Control", "no-cache");
    request.timeoutSeconds = kMailUnreadTimeout;
    // A redirect elsewhere would take the token along.
    request.redirects = platform::HttpRedirects::sameOrigin;
    const auto generation = ++mailGeneration_;
    std::weak_ptr<platform::View> weak = sharedFromThis();
    mailConnection_ = platform::HttpClient::shared().send(std::move(request), [weak, generation](const platform::HttpResponse& response) {
        auto self = std::static_pointer_cast<QZAppsView>(weak.lock());
        if (!self || self->mailGeneration_ != generation)
            return;
        platform::RunLoop::main().cancel(self->timerKey_ + ".mail");
        self->mailConnection_.reset();
        // Failures and time-outs leave the mark as it was.
        if (!response.error)
            self->mailUnreadArrived(response.body);
    });
    // The time limit runs on the loop's clock, as every other delay does.
    platform::RunLoop::main().schedule(timerKey_ + ".mail", kMailUnreadTimeout, [weak, generation] {
        auto self = std::static_pointer_cast<QZAppsView>(weak.lock());
        if (self && self->mailGeneration_ == generation)
            self->stopRequestingMailUnreadCount();
    });
}

void QZAppsView::stopRequestingMailUnreadCount()
{
    platform::RunLoop::main().cancel(timerKey_ + ".mail");
    ++mailGeneration_;
    if (auto connection = std::move(mailConnection_))
        connection->cancel();
}

void QZAppsView::mailUnreadArrived(const std::string& body)
{
    const Json reply = platform::parseJson(body);
    if (!reply.is_object() || reply.empty())
        return;
    // A missing status reads as "" and counts as success, as the service
    // has always been read.
    if (intValue(jsonStringAtPath(reply, "status")) != 0)
        return;
    const Json data = jsonDictionaryAtPath(reply, "data");
    updateMailBadge(intValue(jsonStringAtPath(data, "inboxUnreadCnt")));
}

void QZAppsView::updateMailBadge(long long count)
{
    const auto entry = visibleAppForType(kMailAppCode);
    if (!entry)
        return;
    entry->feature = count > 0;
    if (const auto tile = cellForAppType(kMailAppCode))
        tile->setAppFeature(entry->feature);
}

bool QZAppsView::hasLauncher(const std::string& name)
{
    return launchers().count(name) > 0;
}

std::string QZAppsView::usageCodeOfLauncher(const std::string& name)
{
    const auto found = launchers().find(name);
    return found == launchers().end() ? std::string() : found->second.usageCode;
}

double QZAppsView::tileWidth(int column) const
{
    const double width = bounds().width();
    const double w = std::floor(width / numInPerRow_);
    return column % numInPerRow_ == numInPerRow_ - 1 ? width - (numInPerRow_ - 1) * w : w;
}

double QZAppsView::tileHeight() const
{
    return std::floor(tileWidth(0) * kCellSizeRatio);
}

int QZAppsView::rows() const
{
    const int count = int(visibleApps_.size());
    return count / numInPerRow_ + (count % numInPerRow_ ? 1 : 0);
}

double QZAppsView::cellHeight()
{
    return visibleApps_.empty() ? 0 : rows() * tileHeight() + 0.5;
}

std::shared_ptr<CustomApps> QZAppsView::visibleAppForType(int code) const
{
    for (const auto& entry : visibleApps_)
        if (entry->type == code)
            return entry;
    return nullptr;
}

std::shared_ptr<QZWorkConsoleCell_AppsCell> QZAppsView::cellForAppType(int code) const
{
    for (std::size_t i = 0; i < visibleApps_.size() && i < tiles_.size(); ++i)
        if (visibleApps_[i]->type == code)
            return tiles_[i];
    return nullptr;
}

void QZAppsView::reloadData(bool)
{
    visibleApps_ = AppLayout::visibleApps(apps, visibleApps_, appTitles, appsNew);
    if (isMoreGrid() && showEmptyBlock && !(apps.empty() && anotherApps.empty()))
        showEmptyBlock(apps.empty());
    // One tile per entry, handed out again in order.
    while (tiles_.size() < visibleApps_.size()) {
        auto tile = std::make_shared<QZWorkConsoleCell_AppsCell>();
        tile->awakeFromNib();
        if (isMoreGrid())
            tile->setIsAdd(true);
        std::weak_ptr<platform::View> weakGrid = sharedFromThis();
        std::weak_ptr<platform::View> weakTile = tile;
        tile->deleteBlock = [weakGrid, weakTile](AppTileEvent event, double x, double y) {
            auto grid = std::static_pointer_cast<QZAppsView>(weakGrid.lock());
            auto cell = std::static_pointer_cast<QZWorkConsoleCell_AppsCell>(weakTile.lock());
            if (grid && cell)
                grid->handleTileEvent(cell, event, x, y);
        };
        addSubview(tile);
        tiles_.push_back(tile);
    }
    while (tiles_.size() > visibleApps_.size()) {
        tiles_.back()->removeFromSuperview();
        tiles_.pop_back();
    }
    for (std::size_t i = 0; i < tiles_.size(); ++i) {
        const auto& tile = tiles_[i];
        const auto& entry = visibleApps_[i];
        tile->prepareForReuse();
        tile->setAppIcon(entry->icon);
        tile->setAppTitle(entry->title);
        tile->setAppBadge(entry->badgeText);
        tile->setAppFeature(entry->feature);
        tile->setIsNew(entry->bNew);
        tile->setNeedHighLight(entry->needHighLight);
    }
    layoutTiles();
}

void QZAppsView::layoutSubviews()
{
    platform::View::layoutSubviews();
    layoutTiles();
}

void QZAppsView::layoutTiles()
{
    const double h = tileHeight();
    double x = 0;
    for (std::size_t i = 0; i < tiles_.size(); ++i) {
        const int column = int(i) % numInPerRow_;
        if (column == 0)
            x = 0;
        const double w = tileWidth(column);
        const auto& tile = tiles_[i];
        if (tile != editCell_.lock() || !mockCell_)
            tile->setFrame({ x, double(int(i) / numInPerRow_) * h, w, h });
        x += w;
    }
    const double height = cellHeight();
    if (height != lastHeight_) {
        const bool first = lastHeight_ < 0;
        lastHeight_ = height;
        if (!first && NoticeCellHeightChange)
            NoticeCellHeightChange();
    }
    placeSeparators();
    if (mockCell_)
        bringSubviewToFront(mockCell_.get());
}

void QZAppsView::placeSeparators()
{
    const double w = tileWidth(0), h = tileHeight(), width = bounds().width();
    while (linesH_.size() < kLinesH) {
        auto line = std::make_shared<platform::View>();
        line->setBackgroundColor(kGridLine);
        line->setUserInteractionEnabled(false);
        addSubview(line);
        linesH_.push_back(line);
    }
    while (linesV_.size() < kLinesV) {
        auto line = std::make_shared<platform::View>();
        line->setBackgroundColor(kGridLine);
        line->setUserInteractionEnabled(false);
        addSubview(line);
        linesV_.push_back(line);
    }
    const int shownRows = visibleApps_.empty() ? -1 : rows();
    for (std::size_t i = 0; i < linesH_.size(); ++i) {
        linesH_[i]->setFrame({ 0, double(i) * h, width, 0.5 });
        linesH_[i]->setHidden(int(i) > shownRows);
        bringSubviewToFront(linesH_[i].get());
    }
    for (std::size_t i = 0; i < linesV_.size(); ++i) {
        const int column = int(i) + 1;
        // As long as the rows: a grid taller than its tiles shows no lines
        // below them.
        linesV_[i]->setFrame({ double(column) * w, 0, 0.5, std::min(5.0, double(std::max(0, shownRows))) * h });
        linesV_[i]->setHidden(visibleApps_.empty() || column >= numInPerRow_);
        bringSubviewToFront(linesV_[i].get());
    }
}

std::size_t QZAppsView::indexOfTile(const QZWorkConsoleCell_AppsCell& tile) const
{
    for (std::size_t i = 0; i < tiles_.size(); ++i)
        if (tiles_[i].get() == &tile)
            return i;
    return tiles_.size();
}

AppLayout::Layout QZAppsView::GetAppsListAfterChange(const CustomApps* leaving)
{
    return AppLayout::layoutAfterChange(!isMoreGrid(), visibleApps_, anotherApps, hideApps, leaving);
}

void QZAppsView::sendLayout(const AppLayout::Layout& layout)
{
    apiRequest(AppLayout::kSaveApi, ApiRequestMethod::PUT, layout.toJson(), nullptr);
}

void QZAppsView::removeMock()
{
    if (!mockCell_)
        return;
    mockCell_->removeFromSuperview();
    mockCell_.reset();
}

void QZAppsView::endEditing()
{
    if (auto edit = editCell_.lock()) {
        edit->setAppEdit(false);
        edit->setHighlighted(false);
        edit->setHidden(false);
    }
    editCell_.reset();
}

void QZAppsView::loseState()
{
    if (mockCell_) {
        removeMock();
        platform::NotificationCenter::defaultCenter().post(kWorkConsoleEndEditing);
    }
    endEditing();
    layoutTiles();
}

void QZAppsView::handleTileEvent(const std::shared_ptr<QZWorkConsoleCell_AppsCell>& tile, AppTileEvent event, double x, double y)
{
    switch (event) {
    case AppTileEvent::PressBegan:
        pressBegan(tile);
        break;
    case AppTileEvent::PressMoved:
        pressMoved(tile, x, y);
        break;
    case AppTileEvent::PressEnded:
    case AppTileEvent::PressCancelled:
        pressEnded(tile);
        break;
    case AppTileEvent::MarkTapped:
        markTapped(tile);
        break;
    case AppTileEvent::Tapped:
        tapTile(tile);
        break;
    }
}

void QZAppsView::tapTile(const std::shared_ptr<QZWorkConsoleCell_AppsCell>& tile)
{
    removeMock();
    if (editCell_.lock()) {
        // A tap while a mark shows only ends edit mode.
        endEditing();
        layoutTiles();
        return;
    }
    const std::size_t index = indexOfTile(*tile);
    if (index >= visibleApps_.size())
        return;
    tile->setHighlighted(true);
    const std::string launcher = visibleApps_[index]->launcher;
    if (hasLauncher(launcher)) {
        AmbushPointManager::shareInstanced().saveAmbushPointWithCode(usageCodeOfLauncher(launcher));
        platform::RunLoop::main().schedule(timerKey_ + ".launch", kLaunchDelay, [launcher] { launchers().at(launcher).open(); });
    }
    std::weak_ptr<platform::View> weak = sharedFromThis();
    platform::RunLoop::main().schedule(timerKey_ + ".highlight", kHighlightClearDelay, [weak] {
        if (auto self = std::static_pointer_cast<QZAppsView>(weak.lock()))
            for (const auto& each : self->tiles_)
                if (each->isHighlighted())
                    each->setHighlighted(false);
    });
}

void QZAppsView::pressBegan(const std::shared_ptr<QZWorkConsoleCell_AppsCell>& tile)
{
    removeMock();
    editIndex_ = indexOfTile(*tile);
    indexBegin_ = editIndex_;
    endEditing();
    if (tile->appTitle().empty())
        return;
    tile->setHighlighted(true);
    tile->setAppEdit(true);
    editCell_ = tile;
    if (editIndex_ < visibleApps_.size() && visibleApps_[editIndex_]->type == AppLayout::kMoreAppCode)
        return;
    mockCell_ = std::make_shared<platform::ImageView>(platform::ViewRenderer::render(*tile));
    mockCell_->setFrame(tile->frame());
    mockCell_->setUserInteractionEnabled(true);
    mockCell_->setAccessibilityIdentifier("QZAppsView.lifted");
    addSubview(mockCell_);
    platform::NotificationCenter::defaultCenter().post(kWorkConsoleBecomeEditing);
    auto mock = mockCell_;
    platform::View::animate(kLiftSeconds, [mock] { mock->setTransform(platform::AffineTransform::makeScale(1.1, 1.1)); });
}

void QZAppsView::pressMoved(const std::shared_ptr<QZWorkConsoleCell_AppsCell>& tile, double x, double y)
{
    if (!mockCell_ || editIndex_ >= visibleApps_.size() || visibleApps_[editIndex_]->type == AppLayout::kMoreAppCode)
        return;
    tile->setHidden(true);
    const auto size = mockCell_->frame().size;
    const double W = bounds().width(), H = bounds().height();
    x = std::clamp(x, size.width / 2, std::max(size.width / 2, W - size.width / 2));
    y = std::clamp(y, size.height / 2, std::max(size.height / 2, H - size.height / 2));
    mockCell_->setCenter({ x, y });
    const double w = tileWidth(0), h = tileHeight();
    if (w <= 0 || h <= 0)
        return;
    long long k = static_cast<long long>(x / w + std::floor(y / h) * numInPerRow_);
    const long long count = static_cast<long long>(visibleApps_.size());
    // Past the last tile the target is looked for one row up at a time.
    while (k >= count) {
        if (k > numInPerRow_)
            k -= numInPerRow_;
        else
            return;
    }
    if (k < 0 || std::size_t(k) == editIndex_ || visibleApps_[std::size_t(k)]->type == AppLayout::kMoreAppCode)
        return;
    const auto target = std::size_t(k);
    auto entry = visibleApps_[editIndex_];
    visibleApps_.erase(visibleApps_.begin() + std::ptrdiff_t(editIndex_));
    visibleApps_.insert(visibleApps_.begin() + std::ptrdiff_t(target), entry);
    auto moved = tiles_[editIndex_];
    tiles_.erase(tiles_.begin() + std::ptrdiff_t(editIndex_));
    tiles_.insert(tiles_.begin() + std::ptrdiff_t(target), moved);
    editIndex_ = target;
    platform::View::animate(0.25, [this] { layoutTiles(); });
}

void QZAppsView::pressEnded(const std::shared_ptr<QZWorkConsoleCell_AppsCell>& tile)
{
    auto edit = editCell_.lock();
    if (edit && edit->appTitle() == AppLayout::kMoreTitle && editIndex_ < visibleApps_.size()
        && visibleApps_[editIndex_]->type == AppLayout::kMoreAppCode) {
        endEditing();
    }
    if (!mockCell_) {
        platform::NotificationCenter::defaultCenter().post(kWorkConsoleEndEditing);
        return;
    }
    if (indexOfTile(*tile) >= tiles_.size()) {
        removeMock();
        return;
    }
    const bool moved = editIndex_ != indexBegin_;
    std::weak_ptr<platform::View> weak = sharedFromThis();
    auto mock = mockCell_;
    const auto home = platform::Point { tile->frame().midX(), tile->frame().midY() };
    platform::View::animate(kLiftSeconds,
        [mock, home] {
            mock->setTransform(platform::AffineTransform::identity());
            mock->setCenter(home);
        },
        [weak, tile, moved](bool) {
            auto self = std::static_pointer_cast<QZAppsView>(weak.lock());
            if (!self)
                return;
            self->removeMock();
            tile->setHidden(false);
            self->layoutTiles();
            if (moved)
                self->endEditing();
            platform::NotificationCenter::defaultCenter().post(kWorkConsoleEndEditing);
        });
    const auto layout = GetAppsListAfterChange(nullptr);
    if (moved)
        sendLayout(layout);
}

void QZAppsView::markTapped(const std::shared_ptr<QZWorkConsoleCell_AppsCell>& tile)
{
    const std::size_t index = indexOfTile(*tile);
    if (index >= visibleApps_.size())
        return;
    if (isMoreGrid()) {
        // The apps of the main list besides the More tile, counted as the
        // grid counts them: the 13th is refused.
        std::size_t mainApps = 0;
        for (const auto& element : anotherApps)
            if (auto code = AppLayout::shownCode(element); code && *code != AppLayout::kMoreAppCode)
                ++mainApps;
        if (mainApps >= AppLayout::kMainAppsLimit) {
            AlertBox::showMessage(kMainFull, 2);
            return;
        }
    }
    tile->setAppEdit(false);
    tile->setHighlighted(false);
    tile->iconView()->setHidden(true);
    tile->titleLabel()->setHidden(true);
    tile->editView()->setHidden(true);
    tile->appNewView()->setHidden(true);
    auto entry = visibleApps_[index];
    entry->bNew = false;

    std::weak_ptr<platform::View> weak = sharedFromThis();
    animateDeletionForCell(*tile, [weak, entry] {
        if (auto self = std::static_pointer_cast<QZAppsView>(weak.lock()))
            self->finishMove(entry);
    });
}

void QZAppsView::animateDeletionForCell(const QZWorkConsoleCell_AppsCell& tile, std::function<void()> completion)
{
    // In the window's coordinates, so the icon can fly over everything; a
    // grid outside any window flies within itself.
    std::shared_ptr<platform::View> host = window() ? window()->sharedFromThis() : sharedFromThis();
    const auto icon = tile.iconView();
    const auto start = icon->superview() ? icon->superview()->convertRect(qzappImageContentFrame(*icon), host.get()) : icon->frame();
    platform::Point target = convertPoint({ 0, 0 }, host.get());
    if (auto more = cellForAppType(AppLayout::kMoreAppCode)) {
        const auto moreIcon = more->iconView()->convertRect(more->iconView()->bounds(), host.get());
        target = { moreIcon.midX(), moreIcon.midY() };
    }
    animatedMoveImage(icon->image(), start, target, host, kFlightSeconds, std::move(completion));
}

void QZAppsView::animatedMoveImage(const std::shared_ptr<platform::Image>& image, platform::Rect from, platform::Point to,
    const std::shared_ptr<platform::View>& host, double duration, std::function<void()> completion)
{
    if (flightLink_)
        flightLink_->invalidate();
    if (flyer_)
        flyer_->removeFromSuperview();
    auto flyer = std::make_shared<platform::ImageView>(image);
    flyer->setContentMode(platform::ContentMode::ScaleToFill);
    flyer->setFrame(from);
    flyer->setUserInteractionEnabled(false);
    flyer->setAccessibilityIdentifier("QZAppsView.flying");
    host->addSubview(flyer);
    flyer_ = flyer;
    // Anchored at its top-left corner: the corner follows the curve while
    // the icon shrinks to half its size.
    const auto path = pathFromPoint(from.origin, to);
    const double began = platform::RunLoop::main().now();
    std::weak_ptr<platform::View> weak = sharedFromThis();
    flightLink_ = platform::DisplayLink::create([weak, flyer, path, from, began, duration, completion](platform::DisplayLink& link) {
        const double t = duration > 0 ? std::clamp((link.timestamp() - began) / duration, 0.0, 1.0) : 1.0;
        const double scale = 1 - 0.5 * t;
        const auto at = path.pointAt(t);
        flyer->setFrame({ at.x, at.y, from.width() * scale, from.height() * scale });
        if (t < 1)
            return;
        link.invalidate();
        flyer->removeFromSuperview();
        auto self = std::static_pointer_cast<QZAppsView>(weak.lock());
        if (!self)
            return;
        if (self->flyer_ == flyer)
            self->flyer_.reset();
        if (completion)
            completion();
    });
    flightLink_->addToMainRunLoop();
}

void QZAppsView::finishMove(const std::shared_ptr<CustomApps>& entry)
{
    const auto found = std::find(visibleApps_.begin(), visibleApps_.end(), entry);
    if (found == visibleApps_.end())
        return;
    const auto index = std::size_t(found - visibleApps_.begin());
    visibleApps_.erase(found);
    tiles_[index]->removeFromSuperview();
    tiles_.erase(tiles_.begin() + std::ptrdiff_t(index));
    // The list the grid shows follows its tiles.
    Json shown = Json::array();
    for (const auto& each : visibleApps_)
        shown.push_back(each->type);
    apps = shown;
    editCell_.reset();
    layoutTiles();
    sendLayout(GetAppsListAfterChange(entry.get()));
    if (!isMoreGrid()) {
        AlertBox::showMessage(kMovedToMore, 2);
    } else if (!visibleApps_.empty()) {
        AlertBox::showMessage(kAddedKeepMoving, 2);
    } else {
        AlertBox::showMessage(kAdded, 2);
        if (showEmptyBlock)
            showEmptyBlock(true);
    }
    platform::NotificationCenter::defaultCenter().post(kWorkConsoleEndEditing);
}
