/*
 * Builds the workbench screen and decides which cards its table shows. Two lists carry the state:
 * allSections_ holds each card made, in fixed order, and visibleSections_ holds the ones on show
 * and is what the table's data source reads. A card reports a change through its layout delegate;
 * the change waits for a later main loop turn, then edits the visible list and tells the table the
 * same thing in one batch. Each card's tag records its fixed place, so cards may report in any
 * order and still land correctly. viewDidLoad() has to run before the appear and disappear
 * methods, which use its views unchecked.
 */
#include "workbench/QZWorkConsoleViewController.h"

#include <map>
#include <variant>

#include <nlohmann/json.hpp>

#include "PushDispatchTable.h"
#include "SDK/NetClient/AppGlue.h"
#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/QRBSkinManager.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/NetClient/StoredValues.h"
#include "SDK/NetClient/screen/OncePrompts.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/categories/StringToNumber.h"
#include "SDK/customViews/AlertBox.h"
#include "SDK/customViews/QZToastView.h"
#include "SDK/utils/AmbushPoint/AmbushPointManager.h"
#include "contacts/QZUserContactBook.h"
#include "media/MLSCircleRemoteImageButton.h"
#include "media/MLSRemoteImage.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Screen.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/Window.h"
#include "shell/NavigatorController.h"
#include "shell/NavigatorTabBar.h"
#include "shell/QZPlaceholderViewController.h"
#include "workbench/QZWorkConsoleCell_announcement.h"
#include "workbench/QZWorkConsoleCell_apps.h"
#include "workbench/QZWorkConsoleCell_notifyCenter.h"
#include "workbench/QZWorkConsoleTodoCells.h"
#include "workbench/WorkbenchNotifications.h"

namespace {

constexpr platform::Color kBackground = platform::Color::rgb(244, 246, 248);

// Wraps the creation of one card class in a function returning the base pointer, so that one map
// can hold the makers of unrelated card classes. Each call makes a new card.
template<class Card>
QZWorkConsoleViewController::CardFactory factoryOf()
{
    return [] { return std::static_pointer_cast<QZWorkConsoleBaseCell>(QZWorkConsoleBaseCell::create<Card>()); };
}

} // namespace

// The map is built on the first call and kept. An unknown name gives nullopt rather than an empty
// function, which would throw when called.
std::optional<QZWorkConsoleViewController::CardFactory> QZWorkConsoleViewController::cardFactory(const std::string& className)
{
    static const std::map<std::string, CardFactory> factories = {
        { QZWorkConsoleCell_announcement::kClassName, factoryOf<QZWorkConsoleCell_announcement>() },
        { QZWorkConsoleCell_notifyCenter::kClassName, factoryOf<QZWorkConsoleCell_notifyCenter>() },
        { QZWorkConsoleCell_review::kClassName, factoryOf<QZWorkConsoleCell_review>() },
        { QZWorkConsoleCell_task::kClassName, factoryOf<QZWorkConsoleCell_task>() },
        { QZWorkConsoleCell_calendar::kClassName, factoryOf<QZWorkConsoleCell_calendar>() },
        { QZWorkConsoleCell_apps::kClassName, factoryOf<QZWorkConsoleCell_apps>() },
    };
    const auto found = factories.find(className);
    if (found == factories.end())
        return std::nullopt;
    return found->second;
}

// A name's position here fixes both its order on screen and its tag: the calendar card, section 1
// and row 2, gets 1001 + 1000 + 2 = 2003. Moving the apps section means changing kAppsSection too.
// A name with no entry in cardFactory() is skipped.
const std::vector<std::vector<std::string>>& QZWorkConsoleViewController::sectionCardNames()
{
    static const std::vector<std::vector<std::string>> names = {
        { "QZWorkConsoleCell_announcement", "QZWorkConsoleCell_notifyCenter" },
        { "QZWorkConsoleCell_review", "QZWorkConsoleCell_task", "QZWorkConsoleCell_calendar" },
        { "QZWorkConsoleCell_apps" },
    };
    return names;
}

// Parallel to sectionCardNames(): a card's section number indexes this list, so a new section
// needs a title here as well. An empty title means the section has no header height.
const std::vector<std::string>& QZWorkConsoleViewController::sectionTitles()
{
    static const std::vector<std::string> titles = { "", "待办事项", "办公应用" };
    return titles;
}

QZWorkConsoleViewController::QZWorkConsoleViewController() = default;

// The observers were registered under this, so the same pointer removes them all.
QZWorkConsoleViewController::~QZWorkConsoleViewController()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

// Makes the cards on the first call and returns the same ones afterwards. The screen must already
// be owned by a shared_ptr, because the cards get a weak reference to it; the constructor is
// therefore too early to call this.
const std::vector<std::vector<std::shared_ptr<QZWorkConsoleBaseCell>>>& QZWorkConsoleViewController::allSections()
{
    if (sectionsMade_)
        return allSections_;
    // Set before the loop, so a call coming back in while a card is being made gets the list so
    // far instead of making a second set.
    sectionsMade_ = true;
    auto self = std::dynamic_pointer_cast<QZWorkConsoleViewController>(sharedFromThis());
    const auto& names = sectionCardNames();
    for (std::size_t s = 0; s < names.size(); ++s) {
        std::vector<std::shared_ptr<QZWorkConsoleBaseCell>> cards;
        for (std::size_t r = 0; r < names[s].size(); ++r) {
            const auto factory = cardFactory(names[s][r]);
            if (!factory)
                continue;
            auto card = (*factory)();
            // Weak, because the screen owns the cards: a strong reference back would keep both
            // alive for good.
            card->setUiLayoutDelegate(std::weak_ptr<QZWorkConsoleBaseCell_UILayoutProtocol>(self));
            // The tag uses the position in the name list, not in cards, so a skipped name leaves a
            // gap and the later cards keep their numbers. Reading it back, 2003 / 1000 - 1 gives
            // section 1 and 2003 % 1000 - 1 gives row 2.
            card->setTag(cellTag(int(s), int(r)));
            cards.push_back(card);
        }
        // Kept even when empty, so a card's section number indexes it.
        allSections_.push_back(std::move(cards));
    }
    return allSections_;
}

// Goes through the hidden cards too, since a card has to load before it can find out that it has
// something to show.
void QZWorkConsoleViewController::reloadData(bool force)
{
    for (const auto& section : allSections())
        for (const auto& card : section)
            card->reloadData(force);
}

// Adds up the unread counts of all cards, shown or not. With nothing unread the badge text passed
// on is "0", not an empty string.
void QZWorkConsoleViewController::updateTabBarBadge()
{
    std::int64_t total = 0;
    for (const auto& section : allSections())
        for (const auto& card : section)
            total += card->unreadCount();
    setTabBadge(NavigatorController::kWorkbenchTab, std::to_string(total));
}

// Creates the views first and registers the observers last, because a handler such as the contact
// one uses the avatar button without checking it. The table starts with no sections; the cards are
// normally made by the first reloadData() in viewWillAppear().
void QZWorkConsoleViewController::viewDidLoad()
{
    QZViewController::viewDidLoad();
    editing_ = false;
    setTitle(kTitle);
    auto root = view();
    root->setBackgroundColor(kBackground);
    // Stays up until the first card reports any change; tableViewCellDidChangeWithAction() takes
    // it down.
    showHudInView(root);
    hudShown_ = true;

    tableView_ = std::make_shared<platform::TableView>(root->bounds());
    tableView_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    tableView_->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
    tableView_->setBackgroundColor(kBackground);
    auto self = std::dynamic_pointer_cast<QZWorkConsoleViewController>(sharedFromThis());
    tableView_->setDataSource(std::weak_ptr<platform::TableViewDataSource>(self));
    tableView_->setDelegate(std::weak_ptr<platform::TableViewDelegate>(self));
    root->addSubview(tableView_);
    const double width = platform::Screen::main().width();
    // The blocks below are stored by the screen's own views and by the notification centre. They
    // hold the screen weakly, so they neither keep it alive nor touch it once it is gone.
    std::weak_ptr<platform::ViewController> weak = sharedFromThis();
    auto screen = [weak] { return std::dynamic_pointer_cast<QZWorkConsoleViewController>(weak.lock()); };

    // The search board: a tap anywhere on it opens the global search, so the
    // bar itself never takes the keyboard here.
    searchBoard_ = std::make_shared<platform::View>(platform::Rect(0, 0, width, kSearchBoardHeight));
    searchBoard_->setBackgroundColor(kBackground);
    searchBar_ = std::make_shared<platform::SearchBar>(searchBoard_->bounds());
    searchBar_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
    searchBar_->setBarTintColor(kBackground);
    searchBar_->setPlaceholder(kSearchPlaceholder);
    searchBar_->setUserInteractionEnabled(false);
    searchBoard_->addSubview(searchBar_);
    // Added after the search bar and with the same bounds, so it lies on top and takes the taps.
    auto searchButton = std::make_shared<platform::Button>(searchBoard_->bounds());
    searchButton->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
    searchButton->setAccessibilityIdentifier("workbench.search");
    searchButton->setAccessibilityLabel(kSearchPlaceholder);
    searchButton->addTarget(platform::ControlEvent::TouchUpInside, [screen](platform::Control&) {
        if (auto s = screen())
            s->searchButtonClick();
    });
    searchBoard_->addSubview(searchButton);
    tableView_->setTableHeaderView(searchBoard_);

    // The footer's height scales with the screen: a width of 375 gives 80.
    footerView_ = std::make_shared<platform::View>(platform::Rect(0, 0, width, width * 0.21333333333333335));
    logoImage_ = std::make_shared<platform::ImageView>(bundleImage("work_console_footer.png"));
    logoImage_->setContentMode(platform::ContentMode::Center);
    logoImage_->setFrame(footerView_->bounds());
    logoImage_->setAccessibilityIdentifier("workbench.logo");
    footerView_->addSubview(logoImage_);
    tableView_->setTableFooterView(footerView_);
    // Needs logoImage_ to exist, as it returns at once without it.
    showAppLogo();
    // A square of 34, of which the corner radius of 17 below is half; change them together or the
    // avatar is no longer a circle.
    leftButtonView_ = std::make_shared<platform::View>(platform::Rect(0, 0, 34, 34));
    btnHeaderImage_ = std::make_shared<MLSCircleRemoteImageButton>(platform::Rect(0, 0, 34, 34));
    // Round by clipping, as the bar behind it is no single colour a mask
    // could match: the mask's corners go with the clip.
    btnHeaderImage_->button()->setCornerRadius(17);
    btnHeaderImage_->button()->setClipsToBounds(true);
    btnHeaderImage_->setAccessibilityIdentifier("workbench.avatar");
    btnHeaderImage_->setAccessibilityLabel("我");
    btnHeaderImage_->tapBlock = [screen] {
        if (auto s = screen())
            s->showMe();
    };
    leftButtonView_->addSubview(btnHeaderImage_);
    navigationItem().setLeftBarButtonItem(std::make_shared<platform::BarButtonItem>(leftButtonView_));

    plusButton_ = std::make_shared<platform::Button>(platform::Rect(width - 10, 7, 40, 30));
    plusButton_->setAccessibilityIdentifier("workbench.plus");
    plusImageView_ = std::make_shared<platform::ImageView>(bundleImage("nav_plus.png"));
    plusImageView_->setFrame({ 3 + 10, -2, 34, 34 });
    plusButton_->addSubview(plusImageView_);
    plusButton_->addTarget(platform::ControlEvent::TouchUpInside, [screen](platform::Control&) {
        if (auto s = screen())
            s->navPlusBtnPressed();
    });
    navigationItem().setRightBarButtonItem(std::make_shared<platform::BarButtonItem>(plusButton_));

    drawer_ = DVNavBarDrawer::initWithView(root);
    // Through this delegate a tap on the drawer's mask reaches rotatePlusIV(), so the kept angle
    // follows a close that did not come from the + button.
    drawer_->setDelegate(std::weak_ptr<DVNavBarDrawerDelegate>(self));

    auto& centre = platform::NotificationCenter::defaultCenter();
    centre.addObserver(this, kShouldUpdateWorkConsoleTabBadgeNotification, [screen](const platform::Notification&) {
        if (auto s = screen())
            s->updateTabBarBadge();
    });
    centre.addObserver(this, kGetSkinFinishedNotification, [screen](const platform::Notification&) {
        // Posted from the skin request's thread.
        platform::RunLoop::main().post([screen] {
            // The screen is looked up again on this later turn, since it may have gone away after
            // the notification was posted.
            if (auto s = screen())
                s->showAppLogo();
        });
    });
    centre.addObserver(this, KActivityUnreadDraftNotificationKey, [screen](const platform::Notification&) {
        if (auto s = screen())
            s->showPromptBadge();
    });
    centre.addObserver(this, "ContactChangedNotify", [screen](const platform::Notification&) {
        auto s = screen();
        if (!s)
            return;
        // "/small" is added only to a real address. Without the check a user with no picture would
        // get "/small" itself as the URL.
        s->btnHeaderImage_->setImageURL(QZUser::currentUser().thumbnail().empty() ? std::string() : QZUser::currentUser().thumbnail() + "/small");
        for (const auto& section : s->allSections())
            for (const auto& card : section)
                card->refreshUI();
    });
}

// Brings up to date what may have changed while the screen was away: badge, avatar, insets and
// cards. It also undoes the touch lock set by viewWillDisappear().
void QZWorkConsoleViewController::viewWillAppear(bool animated)
{
    QZViewController::viewWillAppear(animated);
    // The local flags show or clear the badge first. The draft request that follows can only show
    // it, so unread drafts still bring up a badge that the flags had cleared.
    updatePromptBadgeView();
    checkUnReadDraft();
    drawer_->setMaskFrame(view()->bounds());
    view()->setUserInteractionEnabled(true);
    // The tab frame's bar lies over the bottom of the screen: the table
    // scrolls its last card and the logo clear of it.
    double barHeight = 0;
    // Without a tab frame or a bar the height stays 0 and the table uses the full view.
    if (auto frame = std::dynamic_pointer_cast<NavigatorController>(parentViewController()); frame && frame->tabBar())
        barHeight = frame->tabBar()->frame().height();
    tableView_->setContentInset({ 0, 0, barHeight, 0 });
    tableView_->setScrollIndicatorInsets({ 0, 0, barHeight, 0 });
    btnHeaderImage_->setDefaultImage(bundleImage("man100"));
    const std::string thumbnail = QZUser::currentUser().thumbnail();
    btnHeaderImage_->setImageURL(thumbnail.empty() ? std::string() : thumbnail + "/small");
    reloadData(false);
}

void QZWorkConsoleViewController::viewDidAppear(bool animated)
{
    QZViewController::viewDidAppear(animated);
    // The tab frame puts this screen's bar buttons into its own bar after
    // the screen appeared: the hint waits a turn for its anchor to be there.
    std::weak_ptr<platform::ViewController> weak = sharedFromThis();
    platform::RunLoop::main().post([weak] {
        auto self = std::dynamic_pointer_cast<QZWorkConsoleViewController>(weak.lock());
        // The screen may have been closed or left the window before this turn came, and the hint
        // would then have nothing to point at.
        if (!self || !self->isViewLoaded() || !self->view()->window())
            return;
        // Finishes pending layout first, so that the hint is placed by the icon's final position.
        if (auto window = self->plusImageView_->window())
            window->layoutIfNeeded();
        showOnceTip(kPlusHint, "workconsolePlus", self->plusImageView_);
    });
    showSetProfileImageToastIfNeeded();
}

// The drawer is closed before rotatePlusIV() runs, because the angle is read from the drawer's
// state. Touches stay off until viewWillAppear() turns them on again.
void QZWorkConsoleViewController::viewWillDisappear(bool animated)
{
    QZViewController::viewWillDisappear(animated);
    if (drawer_->isOpen())
        drawer_->closeNavBarDrawer();
    rotatePlusIV();
    platform::NotificationCenter::defaultCenter().post(kWorkConsoleAppsViewLoseState);
    view()->setUserInteractionEnabled(false);
}

void QZWorkConsoleViewController::showSetProfileImageToastIfNeeded()
{
    auto& user = QZUser::currentUser();
    if (!user.defaultAvatar())
        return;
    // One flag for each user in each organisation: user 12 in organisation 7 gets
    // "shouldSetProfileImageKey_12_7", and with no organisation the key ends in the underscore.
    const std::string key = "shouldSetProfileImageKey_" + user.userId() + "_" + user.organizationId().value_or("");
    if (cachedInt(key, 1) != 1)
        return;
    // Stored before the toast is made, so each key gets a single attempt even when create()
    // returns null.
    setCachedInt(key, 0);
    auto toast = QZToastView::create();
    if (!toast)
        return;
    toast->setMessage(kProfileToast);
    auto open = [](QZToastView&) {
        openViewController(QZPlaceholderViewController::screenOrPlaceholder("QZProfileViewController", std::monostate {}, "个人资料"));
    };
    toast->setOnTap(open);
    toast->setOnOpenAccessory(open);
    toast->toastInView(view());
}

// Any one of three reasons is enough: a marketing page not yet opened, an invitation prompt still
// open for an administrator, or a default avatar. Both stored flags are read with "1" as the
// fallback, so a flag that was never written counts as still open.
bool QZWorkConsoleViewController::shouldShowNewPrompt() const
{
    const auto& user = QZUser::currentUser();
    if (!user.marketingUrl().empty() && cachedValue("kPromptMarketingNew", "1") == "1")
        return true;
    // The administrator flag lives on the user's own directory record.
    if (ContactBook::isAdmin(user) && cachedValue(kInvitePromptKey, "1") == "1")
        return true;
    return user.defaultAvatar();
}

void QZWorkConsoleViewController::searchButtonClick()
{
    AmbushPointManager::shareInstanced().saveAmbushPointWithCode("M10055");
    openViewController(QZPlaceholderViewController::screenOrPlaceholder(kSearchScreen, std::monostate {}, "搜索"));
}

// Puts the bundled logo in first, so the footer is never blank while the skin's logo loads, and
// falls back to it when the skin has none. It runs again when the skin request finishes, and does
// nothing before the footer exists.
void QZWorkConsoleViewController::showAppLogo()
{
    if (!logoImage_)
        return;
    logoImage_->setImage(bundleImage("work_console_footer.png"));
    const std::string logo = QRBSkinManager::shareInstance().getAppLogo();
    if (!logo.empty())
        MLSRemoteImage::loadImage(logo, logoImage_);
}

// Makes the badge on first use and afterwards only unhides it. It needs leftButtonView_ from
// viewDidLoad().
void QZWorkConsoleViewController::showPromptBadge()
{
    if (!promptBadgeView_) {
        auto badge = std::make_shared<platform::ImageView>(bundleImage("tabbar_badge_ios7.png"));
        badge->setContentMode(platform::ContentMode::ScaleToFill);
        // Sits at the avatar's upper right: x runs from 17 to 33 of 34, and the top sticks out by
        // 2.
        badge->setFrame({ 17, -2, 16, 16 });
        badge->setAccessibilityIdentifier("workbench.promptBadge");
        promptBadgeView_ = badge;
        leftButtonView_->addSubview(promptBadgeView_);
    }
    promptBadgeView_->setHidden(false);
}

// Hides the badge but keeps the view for the next time. If no badge was ever made, there is
// nothing to hide.
void QZWorkConsoleViewController::updatePromptBadgeView()
{
    if (shouldShowNewPrompt())
        showPromptBadge();
    else if (promptBadgeView_)
        promptBadgeView_->setHidden(true);
}

// Asks the server for unread drafts and shows the badge when there are some. The reply may come
// after the screen has closed, hence the weak reference.
void QZWorkConsoleViewController::checkUnReadDraft()
{
    std::weak_ptr<platform::ViewController> weak = sharedFromThis();
    apiRequest("notifications/unreadcount", ApiRequestMethod::GET, Json::object(),
        [weak](const Json& data, const std::optional<std::string>& message, const std::optional<std::string>&) {
            auto self = std::dynamic_pointer_cast<QZWorkConsoleViewController>(weak.lock());
            if (!self)
                return;
            // On an error the message is shown for the user and the badge stays as it was.
            if (message) {
                AlertBox::showMessage(*message, 2);
                return;
            }
            const auto found = data.is_object() ? data.find("draftBoxUnread") : data.end();
            if (data.is_object() && found != data.end()) {
                // The count is taken as a number or as text, so 3 and "3" both show the badge.
                // Null or any other type counts as 0.
                const std::int64_t count = found->is_number() ? found->get<std::int64_t>()
                    : found->is_string() ? std::int64_t(intValue(found->get<std::string>())) : 0;
                // A count of 0 does not hide the badge, since one of the reasons in
                // shouldShowNewPrompt() may be holding it up.
                if (count >= 1)
                    self->showPromptBadge();
            }
        });
}

// Toggles the drawer. rotatePlusIV() comes last because it reads the state the drawer has just
// changed to.
void QZWorkConsoleViewController::navPlusBtnPressed()
{
    if (drawer_->isOpen())
        drawer_->closeNavBarDrawer();
    else
        drawer_->openNavBarDrawer();
    rotatePlusIV();
}

// Derives the angle from the drawer instead of flipping it, so repeated calls give the same
// result: a quarter of π when open, 0 when closed or when there is no drawer yet. Call it after
// the drawer has changed.
void QZWorkConsoleViewController::rotatePlusIV()
{
    // The platform's transforms scale only: the angle is kept for the
    // drawing of the icon and for whoever asks.
    plusRotation_ = drawer_ && drawer_->isOpen() ? kPlusRotation : 0;
}

void QZWorkConsoleViewController::showMe()
{
    AmbushPointManager::shareInstanced().saveAmbushPointWithCode("M10009");
    presentOnTopAnimated(QZPlaceholderViewController::screenOrPlaceholder("QZMeViewController", std::monostate {}, "我"), true);
}

// --- Cards ---

void QZWorkConsoleViewController::tableViewCellDidChangeWithAction(QZWorkConsoleBaseCell& cell, unsigned action)
{
    // Reports from a card that has since been given another delegate are ignored.
    if (cell.uiLayoutDelegate().get() != this)
        return;
    // The posted block holds the card strongly and the screen weakly: the card survives until its
    // change is applied, and the change is dropped if the screen is gone.
    auto card = std::dynamic_pointer_cast<QZWorkConsoleBaseCell>(cell.sharedFromThis());
    std::weak_ptr<platform::ViewController> weak = sharedFromThis();
    // Never inside the card's own call: the table changes on a later turn.
    platform::RunLoop::main().post([weak, card, action] {
        if (auto self = std::dynamic_pointer_cast<QZWorkConsoleViewController>(weak.lock()))
            self->applyCardChange(card, action);
    });
    // Any report, even one to hide a card, means the first data has been dealt with, so the
    // spinner goes now and not on the later turn.
    if (hudShown_) {
        hideHudInView(view());
        hudShown_ = false;
    }
    tableView_->setTableFooterView(footerView_);
}

// Applies one card's change to the visible list and then describes the same change to the table.
// Both happen between beginUpdates() and endUpdates(), because the table compares the row and
// section counts before and after with the edits it was told about.
void QZWorkConsoleViewController::applyCardChange(const std::shared_ptr<QZWorkConsoleBaseCell>& card, unsigned action)
{
    auto& table = *tableView_;
    table.beginUpdates();
    // A change to the table ends a running edit of the cards, by the same notification that is
    // posted when the screen disappears.
    if (editing_)
        platform::NotificationCenter::defaultCenter().post(kWorkConsoleAppsViewLoseState);
    if (action == kReload) {
        // The batch is closed before the full reload, as each beginUpdates() needs its
        // endUpdates().
        table.endUpdates();
        table.reloadData();
        return;
    }
    if (action == kHide) {
        // The path and the alone flag are taken before the removal, since afterwards the card has
        // no path and its section may be gone. Hiding the only card of a section deletes the
        // section; hiding one of several deletes just its row.
        const auto path = indexPathForVisibleCell(*card);
        if (path) {
            const bool alone = visibleSections_[std::size_t(path->section)].size() == 1;
            if (removeCellFromVisibleCells(card)) {
                if (alone)
                    table.deleteSections({ path->section }, platform::TableViewRowAnimation::Top);
                else
                    table.deleteRows({ *path }, platform::TableViewRowAnimation::Top);
            }
        }
    } else if (action == kShow) {
        if (addCellIntoVisibleCells(card)) {
            // Here the path is taken after the insertion, because the table wants the position in
            // the new list. A section of size 1 can only be one that this card has just opened, so
            // the section is inserted and not a row.
            if (const auto path = indexPathForVisibleCell(*card)) {
                if (visibleSections_[std::size_t(path->section)].size() == 1)
                    table.insertSections({ path->section }, platform::TableViewRowAnimation::Top);
                else
                    table.insertRows({ *path }, platform::TableViewRowAnimation::Top);
            }
        }
    }
    // When the table reports the batch as failed, a full reload reads everything afresh from the
    // visible lists.
    if (!table.endUpdates())
        table.reloadData();
}

// Puts a card at its fixed place among those on show and returns false for null or a card already
// there. It keeps sections and rows in ascending order and no section empty. With sections 0 and 2
// shown, a card of section 1 passes the first, meets 2 > 1 at index 1 and is inserted there as a
// new section.
bool QZWorkConsoleViewController::addCellIntoVisibleCells(const std::shared_ptr<QZWorkConsoleBaseCell>& cell)
{
    if (!cell || indexPathForVisibleCell(*cell))
        return false;
    const int s = sectionNumberForCell(*cell);
    const int r = rowNumberForCell(*cell);
    for (std::size_t i = 0; i < visibleSections_.size(); ++i) {
        auto& section = visibleSections_[i];
        // front() relies on no visible section ever being empty; removeCellFromVisibleCells()
        // erases a section with its last card.
        const int sectionNumber = sectionNumberForCell(*section.front());
        if (sectionNumber == s) {
            // Finds the first card with a higher row number, or the end. With approvals (row 0)
            // and calendar (row 2) shown, tasks (row 1) go in before the calendar.
            auto at = std::find_if(section.begin(), section.end(), [&](const auto& c) { return rowNumberForCell(*c) > r; });
            section.insert(at, cell);
            return true;
        }
        if (sectionNumber > s) {
            visibleSections_.insert(visibleSections_.begin() + std::ptrdiff_t(i), { cell });
            // The titles are a parallel list and must get an entry at the same index, or every
            // later header would show its neighbour's title.
            visibleSectionsTitle_.insert(visibleSectionsTitle_.begin() + std::ptrdiff_t(i), sectionTitles()[std::size_t(s)]);
            return true;
        }
    }
    // No visible section has this number or a higher one, so the new section goes last. This also
    // covers an empty table.
    visibleSections_.push_back({ cell });
    visibleSectionsTitle_.push_back(sectionTitles()[std::size_t(s)]);
    return true;
}

// Undoes addCellIntoVisibleCells(). Returns false, changing nothing, for null or a card that is
// not on show.
bool QZWorkConsoleViewController::removeCellFromVisibleCells(const std::shared_ptr<QZWorkConsoleBaseCell>& cell)
{
    const auto path = cell ? indexPathForVisibleCell(*cell) : std::nullopt;
    if (!path)
        return false;
    auto& section = visibleSections_[std::size_t(path->section)];
    // The last card takes its section and title with it, which keeps both lists equally long and
    // every section filled.
    if (section.size() == 1) {
        visibleSections_.erase(visibleSections_.begin() + path->section);
        visibleSectionsTitle_.erase(visibleSectionsTitle_.begin() + path->section);
    } else {
        section.erase(section.begin() + path->row);
    }
    return true;
}

// Searches by object identity and gives the position among the shown cards, which can differ from
// the one in the tag: with everything else hidden, the calendar card tagged 2003 is at section 0,
// row 0.
std::optional<platform::IndexPath> QZWorkConsoleViewController::indexPathForVisibleCell(const QZWorkConsoleBaseCell& cell) const
{
    for (std::size_t s = 0; s < visibleSections_.size(); ++s)
        for (std::size_t r = 0; r < visibleSections_[s].size(); ++r)
            if (visibleSections_[s][r].get() == &cell)
                return platform::IndexPath::forRow(int(r), int(s));
    return std::nullopt;
}

// Records the edit state that applyCardChange() checks before it changes the table. The card is
// held weakly, as allSections_ already owns it.
void QZWorkConsoleViewController::tableViewCellDidEditing(QZWorkConsoleBaseCell& cell, bool editing)
{
    editingbaseCell_ = std::dynamic_pointer_cast<QZWorkConsoleBaseCell>(cell.sharedFromThis());
    editing_ = editing;
}

// --- Table ---

int QZWorkConsoleViewController::numberOfRows(platform::TableView&, int section)
{
    // Negative values are tested first, because the cast to size_t would turn them into huge
    // numbers.
    if (section < 0 || std::size_t(section) >= visibleSections_.size())
        return 0;
    return int(visibleSections_[std::size_t(section)].size());
}

// The cards are themselves the table's cells, so the stored object is returned and nothing is
// recycled.
std::shared_ptr<platform::TableViewCell> QZWorkConsoleViewController::cellForRow(platform::TableView&, const platform::IndexPath& path)
{
    if (path.section >= 0 && std::size_t(path.section) < visibleSections_.size()) {
        const auto& section = visibleSections_[std::size_t(path.section)];
        if (path.row >= 0 && std::size_t(path.row) < section.size())
            return section[std::size_t(path.row)];
    }
    // A path outside the visible list still gets a cell, a blank one, instead of null.
    return std::make_shared<QZWorkConsoleBaseCell>();
}

// Asks the card for its height. Going through cellForRow() gives it the same range checks.
std::optional<double> QZWorkConsoleViewController::heightForRow(platform::TableView& table, const platform::IndexPath& path)
{
    auto cell = std::dynamic_pointer_cast<QZWorkConsoleBaseCell>(cellForRow(table, path));
    return cell ? cell->cellHeight() : 0.0;
}

// An untitled section, such as the announcements, takes no header space; a titled one takes 24.
std::optional<double> QZWorkConsoleViewController::heightForHeader(platform::TableView&, int section)
{
    if (section < 0 || std::size_t(section) >= visibleSectionsTitle_.size())
        return 0.0;
    return visibleSectionsTitle_[std::size_t(section)].empty() ? 0.0 : 24.0;
}

// Returns a view even for an untitled section, which heightForHeader() gives no height. The label
// is 14 high at y 5, which leaves 5 above and below it in the 24.
std::shared_ptr<platform::View> QZWorkConsoleViewController::viewForHeader(platform::TableView&, int section)
{
    const double width = platform::Screen::main().width();
    auto header = std::make_shared<platform::View>(platform::Rect(0, 0, width, 24));
    header->setBackgroundColor(kBackground);
    if (section >= 0 && std::size_t(section) < visibleSectionsTitle_.size() && !visibleSectionsTitle_[std::size_t(section)].empty()) {
        auto label = std::make_shared<platform::Label>(platform::Rect(14, 5, width, 14));
        label->setFont(platform::Font::systemFont(12));
        label->setTextColor(platform::Color::rgb(102, 102, 102));
        label->setText(visibleSectionsTitle_[std::size_t(section)]);
        header->addSubview(label);
    }
    return header;
}

// Visible sections are in ascending order, so the last match is the nearest one at or above the
// wanted number. With sections 0 and 2 shown, asking for 1 scrolls to index 0 and asking for 2
// scrolls to index 1. Nothing happens when all shown sections come later or the table is not made
// yet.
void QZWorkConsoleViewController::scrollToSection(int sectionNumber)
{
    int target = -1;
    for (std::size_t i = 0; i < visibleSections_.size(); ++i)
        if (sectionNumberForCell(*visibleSections_[i].front()) <= sectionNumber)
            target = int(i);
    if (target >= 0 && tableView_)
        tableView_->scrollToRow(platform::IndexPath::forRow(0, target), platform::TableViewScrollPosition::Top, false);
}

// Selecting a card's row does nothing further at this level, so only the highlight is cleared.
void QZWorkConsoleViewController::didSelectRow(platform::TableView& table, const platform::IndexPath& path)
{
    table.deselectRow(path, true);
}
