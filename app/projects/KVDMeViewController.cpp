#include "projects/KVDMeViewController.h"

#include "SDK/NetClient/AppGlue.h"
#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "SDK/customViews/KVDUI.h"
#include "SDK/customViews/KVDViewController.h"
#include "media/MLSCircleRemoteImageButton.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Font.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "projects/KVDGreenNotifyVC.h"
#include "projects/KVDMeDataSource.h"
#include "store/LocalCache.h"
#include "workbench/NotifyCenterItem.h"

namespace {

constexpr double kMeTabHeight = 40;
constexpr double kMeAvatarSide = 60;
constexpr double kMeRedDotSide = 16;
const platform::Color kMeTabColour = platform::Color::rgb(153, 153, 153);

} // namespace

bool KVDMeViewController::notifyCenterHasUnreadItemOfTypes(const std::set<std::string>& types)
{
    // The store hands the matching items out in one locked pass; once one
    // unread subject is found the rest are skipped cheaply.
    bool found = false;
    LocalCache::instance().getLocalNotifyCenterItemsWhere([&](const NotifyCenterItem& item) {
        if (!found && item.unread() != 0 && types.count(item.objectType()))
            found = true;
        return false;
    });
    return found;
}

KVDMeViewController::KVDMeViewController() : QZViewController("KVDMeViewController") { }

KVDMeViewController::~KVDMeViewController()
{
    if (tableView_) {
        tableView_->setDataSource({});
        tableView_->setDelegate({});
    }
    if (redDot_)
        redDot_->removeFromSuperview();
}

std::shared_ptr<platform::TableViewCell> KVDMeViewController::placeholderCell(const std::string& text)
{
    auto cell = std::make_shared<platform::TableViewCell>();
    cell->setFrame(platform::Rect(0, 0, 320, 120));
    cell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    cell->textLabel()->setText(text);
    cell->textLabel()->setTextAlignment(platform::TextAlignment::Center);
    cell->textLabel()->setTextColor(platform::Color::white(0.6));
    return cell;
}

void KVDMeViewController::viewDidLoad()
{
    QZViewController::viewDidLoad();
    setTitle(kTitle);
    std::weak_ptr<platform::Responder> weak = weak_from_this();
    auto weakSelf = [weak] { return std::static_pointer_cast<KVDMeViewController>(weak.lock()); };
    const platform::Rect bounds = view()->bounds();
    view()->setBackgroundColor(KVDViewController::groundColor());

    pullToGreenView_ = std::make_shared<platform::View>(platform::Rect(0, 0, bounds.width(), 0));
    pullToGreenView_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
    pullToGreenView_->setBackgroundColor(KVDGreen());
    view()->addSubview(pullToGreenView_);
    tableView_ = KVDViewController::addGroundTable(*this, bounds, platform::TableViewStyle::Plain, platform::TableViewCellSeparatorStyle::SingleLine);

    tableHeaderView_ = std::make_shared<platform::View>(platform::Rect(0, 0, bounds.width(), kHeaderHeight));
    tableHeaderView_->setBackgroundColor(platform::Color::whiteColor());
    auto green = std::make_shared<platform::View>(platform::Rect(0, 0, bounds.width(), kHeaderHeight - kMeTabHeight));
    green->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
    green->setBackgroundColor(KVDGreen());
    tableHeaderView_->addSubview(green);
    auto& user = QZUser::currentUser();
    thumbButton_ = std::make_shared<MLSCircleRemoteImageButton>(platform::Rect(20, 25, kMeAvatarSide, kMeAvatarSide));
    thumbButton_->setDefaultImage(bundleImage("man100.png"));
    thumbButton_->setClipsToBounds(true);
    thumbButton_->setCornerRadius(kMeAvatarSide / 2);
    tableHeaderView_->addSubview(thumbButton_);
    userNameLabel_ = std::make_shared<platform::Label>(platform::Rect(96, 40, bounds.width() - 110, 30));
    userNameLabel_->setFont(platform::Font::boldSystemFont(18));
    userNameLabel_->setTextColor(platform::Color::whiteColor());
    userNameLabel_->setText(user.fullname());
    tableHeaderView_->addSubview(userNameLabel_);
    auto makeTab = [&](const char* title) {
        auto button = std::make_shared<platform::Button>();
        button->setTitle(title);
        button->setTitleColor(kMeTabColour);
        button->setTitleColor(KVDGreen(), platform::ControlState::Selected);
        button->titleLabel()->setFont(platform::Font::systemFont(15));
        button->addTarget(platform::ControlEvent::TouchUpInside, [weakSelf](platform::Control& sender) {
            if (auto screen = weakSelf())
                screen->topButtonTapped(std::static_pointer_cast<platform::Button>(sender.shared_from_this()));
        });
        tableHeaderView_->addSubview(button);
        return button;
    };
    taskButton_ = makeTab(kTaskTab);
    projButton_ = makeTab(kProjectTab);
    teamButton_ = makeTab(kTeamTab);
    buttonTip_ = std::make_shared<platform::View>();
    buttonTip_->setBackgroundColor(KVDGreen());
    tableHeaderView_->addSubview(buttonTip_);
    layoutHeader();
    tableView_->setTableHeaderView(tableHeaderView_);

    auto bell = std::make_shared<platform::Button>(platform::Rect(0, 0, 30, 30));
    bell->setImage(bundleImage("icon_remind"));
    bell->setAccessibilityIdentifier("KVDMeViewController.remind");
    bell->addTarget(platform::ControlEvent::TouchUpInside, [weakSelf](platform::Control&) {
        if (auto screen = weakSelf())
            screen->presentProjectNotifyCenter();
    });
    navigationItem().setRightBarButtonItem(std::make_shared<platform::BarButtonItem>(bell));

    taskDataSource_ = std::make_shared<KVDMeUndoTaskDataSource>();
    projDataSource_ = std::make_shared<KVDMeProjectDataSource>();
    teamDataSource_ = std::make_shared<KVDMeTeamDataSource>();
    loadingIndicatorCell_ = placeholderCell("正在加载…");
    taskDataSource_->setEmptyCell(placeholderCell("暂无待办任务"));
    projDataSource_->setEmptyCell(placeholderCell("暂无参与的项目"));
    teamDataSource_->setEmptyCell(placeholderCell("暂无参与的团队"));
    for (const auto& source : { std::static_pointer_cast<KVDMeDataSource>(taskDataSource_), std::static_pointer_cast<KVDMeDataSource>(projDataSource_),
                                std::static_pointer_cast<KVDMeDataSource>(teamDataSource_) }) {
        source->setLoadingCell(loadingIndicatorCell_);
        source->scrollViewDidScrollBlock = [weakSelf](platform::ScrollView& scrolled) {
            if (auto screen = weakSelf())
                screen->scrollViewDidScroll(scrolled);
        };
    }
    selectedTab_ = kTasks;
    reloadData();
}

void KVDMeViewController::layoutHeader()
{
    const double width = tableHeaderView_->bounds().width();
    const double tabWidth = width / 3;
    const double tabTop = kHeaderHeight - kMeTabHeight;
    taskButton_->setFrame(platform::Rect(0, tabTop, tabWidth, kMeTabHeight));
    projButton_->setFrame(platform::Rect(tabWidth, tabTop, tabWidth, kMeTabHeight));
    teamButton_->setFrame(platform::Rect(tabWidth * 2, tabTop, tabWidth, kMeTabHeight));
    // The underline sits under the chosen tab, its leading edge on the tab's.
    buttonTip_->setFrame(platform::Rect(buttonForTab(selectedTab_)->frame().x(), kHeaderHeight - 2, tabWidth, 2));
}

void KVDMeViewController::viewDidLayoutSubviews()
{
    QZViewController::viewDidLayoutSubviews();
    if (tableHeaderView_ && tableView_ && tableHeaderView_->frame().width() != tableView_->bounds().width()) {
        tableHeaderView_->setFrame(platform::Rect(0, 0, tableView_->bounds().width(), kHeaderHeight));
        layoutHeader();
        tableView_->setTableHeaderView(tableHeaderView_);
    }
}

std::shared_ptr<platform::Button> KVDMeViewController::buttonForTab(Tab tab) const
{
    switch (tab) {
    case kProjects: return projButton_;
    case kTeams: return teamButton_;
    default: return taskButton_;
    }
}

void KVDMeViewController::topButtonTapped(const std::shared_ptr<platform::Button>& button)
{
    Tab tab = kTasks;
    if (button == projButton_)
        tab = kProjects;
    else if (button == teamButton_)
        tab = kTeams;
    else if (button != taskButton_)
        return;
    if (tab == selectedTab_)
        return;
    selectedTab_ = tab;
    reloadData();
}

void KVDMeViewController::reloadData()
{
    switch (selectedTab_) {
    case kProjects:
        activeDataSource_ = projDataSource_;
        trackEvent(kProjectUsage);
        break;
    case kTeams:
        activeDataSource_ = teamDataSource_;
        trackEvent(kTeamUsage);
        break;
    default:
        activeDataSource_ = taskDataSource_;
        trackEvent(kTaskUsage);
        break;
    }
    layoutHeader();
    setNeedReloadTableView();
    for (const auto& [tab, button] : { std::pair { kTasks, taskButton_ }, std::pair { kProjects, projButton_ }, std::pair { kTeams, teamButton_ } })
        button->setSelected(tab == selectedTab_);
}

void KVDMeViewController::setNeedReloadTableView()
{
    std::weak_ptr<platform::Responder> weak = weak_from_this();
    platform::RunLoop::main().schedule(kReloadDelay, [weak] {
        if (auto screen = std::static_pointer_cast<KVDMeViewController>(weak.lock()))
            screen->reloadTableViewNow();
    });
}

void KVDMeViewController::reloadTableViewNow()
{
    auto source = activeDataSource_;
    if (!source)
        return;
    std::weak_ptr<platform::Responder> weak = weak_from_this();
    source->reloadDataThenDo([weak](const std::optional<std::string>& message, std::uint64_t) {
        auto screen = std::static_pointer_cast<KVDMeViewController>(weak.lock());
        if (!screen)
            return;
        if (message)
            AlertBox::showMessage(*message, kMessageSeconds);
        screen->refreshUI();
    });
    refreshUI();
}

void KVDMeViewController::refreshUI()
{
    if (!tableView_ || !activeDataSource_)
        return;
    if (tableView_->dataSource() != activeDataSource_) {
        tableView_->setDataSource(std::static_pointer_cast<platform::TableViewDataSource>(activeDataSource_));
        tableView_->setDelegate(std::static_pointer_cast<platform::TableViewDelegate>(activeDataSource_));
    }
    tableView_->reloadData();
}

void KVDMeViewController::scrollViewDidScroll(platform::ScrollView& scrolled)
{
    const double y = scrolled.contentOffset().y;
    const platform::Rect f = pullToGreenView_->frame();
    pullToGreenView_->setFrame(platform::Rect(f.x(), f.y(), f.width(), y < 0 ? -y : 0));
}

const std::shared_ptr<platform::ImageView>& KVDMeViewController::redDot()
{
    if (!redDot_) {
        const double width = platform::MainScreen::bounds().width();
        redDot_ = std::make_shared<platform::ImageView>(platform::Rect(width - 26, 2, kMeRedDotSide, kMeRedDotSide));
        redDot_->setImage(bundleImage("tabbar_badge_ios7.png"));
        redDot_->setContentMode(platform::ContentMode::ScaleToFill);
    }
    return redDot_;
}

bool KVDMeViewController::redDotShown() const
{
    return redDot_ && redDot_->superview() != nullptr;
}

void KVDMeViewController::showUnreadRedDotThingIfNeeded()
{
    auto navigation = navigationController();
    if (navigation && notifyCenterHasUnreadItemOfTypes({ "600", "601" }))
        navigation->navigationBar()->addSubview(redDot());
    else if (redDot_)
        redDot_->removeFromSuperview();
}

void KVDMeViewController::onNotifyCenterChanged()
{
    if (isViewLoaded() && view()->window())
        showUnreadRedDotThingIfNeeded();
}

void KVDMeViewController::onNotifyCenterChangedWithItems(
    const std::optional<std::vector<std::shared_ptr<NotifyCenterItem>>>&)
{
    onNotifyCenterChanged();
}

void KVDMeViewController::presentProjectNotifyCenter()
{
    auto notices = std::make_shared<KVDGreenNotifyVC>();
    NotifyCenterListModel::Filter filter;
    filter.hideReadItems = false;
    filter.hideUnreadItems = false;
    filter.passthroughObjectTypes = std::set<std::string> { "600", "601" };
    notices->setFilter(filter);
    notices->setNavigationBarTitle(kNotifyTitle);
    openViewController(notices);
}

void KVDMeViewController::viewWillAppear(bool animated)
{
    QZViewController::viewWillAppear(animated);
    KVDUI::greenIt(*this);
}

void KVDMeViewController::viewDidAppear(bool animated)
{
    QZViewController::viewDidAppear(animated);
    auto self = std::dynamic_pointer_cast<KVDMeViewController>(sharedFromThis());
    LocalCache::instance().unregisterMsgDelegate(self);
    LocalCache::instance().registerMsgDelegate(std::weak_ptr<MsgNotifyDelegate>(self));
    showUnreadRedDotThingIfNeeded();
    if (!isMovingToParentViewController() && !isBeingPresented())
        reloadData();
}

void KVDMeViewController::viewWillDisappear(bool animated)
{
    QZViewController::viewWillDisappear(animated);
    LocalCache::instance().unregisterMsgDelegate(std::dynamic_pointer_cast<KVDMeViewController>(sharedFromThis()));
    if (redDot_)
        redDot_->removeFromSuperview();
}
