/*
 * Runs the user's own page as a table of ready-made cells instead of recycled ones. The registered
 * builder creates the view and fills the screen's outlets, viewDidLoad groups those cells into
 * cells_ and connects the table, and the table callbacks then read cells_ for counts, cells,
 * heights and taps. Each appearance requests the draft counts and rechecks the avatar mark, while
 * a contact change notice refreshes the head row. Replies can arrive after the page has closed, so
 * their handlers hold a weak pointer or just the table. Two static functions at the end take a
 * campaign link apart for sharing.
 */
#include "account/QZMeViewController.h"

#include <algorithm>

#include "platform/net/QueryEncoding.h"

#include "OAAppDelegate.h"
#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/QRBSkinManager.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/NetClient/ServerEnvironment.h"
#include "SDK/NetClient/StoredValues.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "SDK/customViews/BadgeView.h"
#include "SDK/utils/AmbushPoint/AmbushPointManager.h"
#include "account/MeHeadTableViewCell.h"
#include "account/QZFaqViewController.h"
#include "account/QZProfileViewController.h"
#include "account/SelectCompanyVC.h"
#include "contacts/ContactLookup.h"
#include "contacts/QPAddressBookUser.h"
#include "platform/foundation/HexDigits.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/InterfaceRegistry.h"
#include "platform/ui/Label.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/BarButtonItem.h"
#include "shell/QZPlaceholderViewController.h"

#include <nlohmann/json.hpp>

#include <variant>

namespace {

constexpr const char* kMeContactChangedNotify = "ContactChangedNotify";
// Shared by the row frames and by the centring of the draft total, so both follow a change here;
// the y of 14 in mePrompt is fixed for this height (14 + 16 + 14 = 44).
constexpr double kMeRowHeight = 44;

std::shared_ptr<platform::TableViewCell> meRow(const char* title, const char* identifier, double width)
{
    auto cell = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Default);
    cell->setFrame({ 0, 0, width, kMeRowHeight });
    cell->textLabel()->setText(title);
    cell->setAccessoryType(platform::TableViewCellAccessoryType::DisclosureIndicator);
    cell->setAccessibilityIdentifier(identifier);
    return cell;
}

// Adds a mark to the row and returns it hidden; viewDidLoad decides from the stored flags whether
// it shows.
std::shared_ptr<platform::ImageView> mePrompt(platform::TableViewCell& cell, double x)
{
    auto prompt = std::make_shared<platform::ImageView>(platform::Rect { x, 14, 16, 16 });
    prompt->setImage(bundleImage("tabbar_badge_ios7.png"));
    prompt->setHidden(true);
    cell.contentView()->addSubview(prompt);
    return prompt;
}

// Builder for the interface kNibName. It fills the owner's public outlets, which viewDidLoad uses
// without null checks, so a new row must be created here before it can be placed in configCells.
std::shared_ptr<platform::Responder> buildMeView(platform::Responder* owner)
{
    auto view = std::make_shared<platform::View>(platform::MainScreen::bounds());
    view->setBackgroundColor(platform::Color::rgb(242, 242, 242));
    auto table = std::make_shared<platform::TableView>(view->bounds(), platform::TableViewStyle::Grouped);
    table->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    view->addSubview(table);
    // An owner of another type gets the bare view with its table and no outlets.
    auto* screen = dynamic_cast<QZMeViewController*>(owner);
    if (!screen)
        return view;
    const double width = view->bounds().size.width;
    screen->tableView = table;
    screen->draftCell = meRow("草稿箱", "QZMeViewController.draft", width);
    screen->favoriteCell = meRow("我的收藏", "QZMeViewController.favorite", width);
    screen->faqCell = meRow("帮助与反馈", "QZMeViewController.faq", width);
    screen->inviteMemberCell = meRow("邀请同事", "QZMeViewController.invite", width);
    screen->marketingCell = meRow("邀请有礼", "QZMeViewController.marketing", width);
    screen->settingCell = meRow("设置", "QZMeViewController.setting", width);
    screen->changeCompanyCell = meRow("切换公司", "QZMeViewController.changeCompany", width);
    // The 100-point label ends 30 points from the right edge (130 - 100), the same margin
    // checkDraft keeps after it has fitted the label to its text.
    screen->draftNumber = std::make_shared<platform::Label>(platform::Rect { width - 130, 0, 100, kMeRowHeight });
    screen->draftNumber->setHidden(true);
    screen->draftCell->contentView()->addSubview(screen->draftNumber);
    screen->inviteMemberPrompt = mePrompt(*screen->inviteMemberCell, 90);
    screen->marketingNewPrompt = mePrompt(*screen->marketingCell, 90);
    return view;
}

// Counts as not an administrator while the contact lookup has no entry for the current user.
bool meUserIsAdmin()
{
    auto me = ContactLookup::getUserWithId(QZUser::currentUser().userId());
    return me && me->isAdmin();
}

} // namespace

QZMeViewController::QZMeViewController()
    : QZViewController(kNibName)
{
    // The base class has been given just the interface name at this point, so both builders have
    // to be registered before the view or the head cell is first instantiated.
    registerInterface();
    MeHeadTableViewCell::registerInterface();
}

QZMeViewController::~QZMeViewController()
{
    // The observer was registered under this raw pointer, so it has to be withdrawn before the
    // address can be reused.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void QZMeViewController::registerInterface()
{
    // Runs with each construction of the screen; the check keeps a builder that is already
    // registered in place.
    if (!platform::InterfaceRegistry::hasBuilder(kNibName))
        platform::InterfaceRegistry::registerBuilder(kNibName, buildMeView);
}

void QZMeViewController::viewDidLoad()
{
    QZViewController::viewDidLoad();
    auto close = std::make_shared<platform::Button>(platform::Rect { -10, 2, 52, 30 }, platform::ButtonType::System);
    close->setTitle(kCloseTitle);
    close->titleLabel()->setFont(platform::Font::boldSystemFont(14));
    close->setTitleColor(platform::Color::whiteColor());
    close->setTitleEdgeInsets({ 0, -15, 0, 15 });
    close->addTarget(platform::ControlEvent::TouchUpInside, [](platform::Control&) { popOrDismissTop(true); });
    navigationItem().setLeftBarButtonItem(std::make_shared<platform::BarButtonItem>(close));
    setTitle(kTitle);
    // Has to come before reloadData, since the table takes its sections and rows from cells_.
    configCells();
    draftNumber->setTextColor(platform::Color::rgb(153, 153, 153));
    // A flag never stored reads as "1", so the mark shows until the row is first opened;
    // inviteMember and openMarketing store "0" for good.
    inviteMemberPrompt->setHidden(cachedValue(kInvitePromptKey, "1") != "1");
    marketingNewPrompt->setHidden(cachedValue(kMarketingPromptKey, "1") != "1");
    // sharedFromThis requires the screen to be owned by a shared_ptr, so it is used here and not
    // in the constructor.
    auto self = std::static_pointer_cast<QZMeViewController>(sharedFromThis());
    tableView->setDataSource(std::static_pointer_cast<platform::TableViewDataSource>(self));
    tableView->setDelegate(std::static_pointer_cast<platform::TableViewDelegate>(self));
    tableView->reloadData();
    // The notification centre keeps the handler until it is removed, and removal happens in the
    // destructor. A strong pointer captured here would keep the screen alive and the destructor
    // would never run.
    std::weak_ptr<QZMeViewController> weak = self;
    platform::NotificationCenter::defaultCenter().addObserver(this, kMeContactChangedNotify, [weak](const platform::Notification&) {
        if (auto me = weak.lock())
            me->onContactDataReady();
    });
}

void QZMeViewController::viewWillAppear(bool animated)
{
    QZViewController::viewWillAppear(animated);
    checkDraft();
    checkHeadCellPrompt();
}

// Decides which rows exist and in what order. cells_ is assigned afresh, so a repeated call does
// not pile up rows, but the table shows a new arrangement only after a reload. An ordinary
// administrator with a campaign address and two companies gets four sections of 1, 3, 2 and 2
// rows; in the customer edition it is three sections of 1, 3 and 1.
void QZMeViewController::configCells()
{
    const auto& user = QZUser::currentUser();
    const bool customerEdition = QRBSkinManager::shareInstance().shouldSupportPellor();
    cells_ = { { headCell() }, { draftCell, favoriteCell, faqCell } };
    if (!customerEdition) {
        std::vector<std::shared_ptr<platform::TableViewCell>> invitations;
        if (meUserIsAdmin())
            invitations.push_back(inviteMemberCell);
        if (!user.marketingUrl().empty())
            invitations.push_back(marketingCell);
        // An empty group is left out, otherwise the table would show a section with a header gap
        // and no rows.
        if (!invitations.empty())
            cells_.push_back(invitations);
    }
    std::vector<std::shared_ptr<platform::TableViewCell>> last { settingCell };
    // Switching needs a second company to go to: with a count of 1 the section holds the settings
    // row alone.
    if (user.companyCount() >= 2 && !customerEdition)
        last.push_back(changeCompanyCell);
    cells_.push_back(last);
}

// Creates the head cell on first use and returns the same one afterwards. didSelectRow compares
// against this pointer, so the cell must not be replaced while cells_ holds the old one.
std::shared_ptr<MeHeadTableViewCell> QZMeViewController::headCell()
{
    if (!headCell_) {
        headCell_ = platform::InterfaceRegistry::instantiateAs<MeHeadTableViewCell>(MeHeadTableViewCell::kNibName);
        headCell_->setUser(QZUser::currentUser());
        headCell_->nameLabel->setTextColor(platform::Color::rgb(51, 51, 51));
        headCell_->setAccessibilityIdentifier("QZMeViewController.head");
        headCellPrompt_ = std::make_shared<platform::ImageView>(platform::Rect { 49, 13, 16, 16 });
        headCellPrompt_->setImage(bundleImage("tabbar_badge_ios7.png"));
        headCellPrompt_->setContentMode(platform::ContentMode::ScaleToFill);
        headCell_->contentView()->addSubview(headCellPrompt_);
        // Settles the mark at once for a user who already has a picture; viewWillAppear repeats
        // the check when the page is shown again.
        checkHeadCellPrompt();
    }
    return headCell_;
}

void QZMeViewController::checkHeadCellPrompt()
{
    // Null before the head cell exists and again after the mark has been dropped. As headCell()
    // creates the mark only together with the cell, a dropped one does not come back on this
    // screen.
    if (!headCellPrompt_)
        return;
    if (QZUser::currentUser().defaultAvatar()) {
        headCellPrompt_->setHidden(false);
    } else {
        // Once the user has a picture of their own the mark is gone for good.
        headCellPrompt_->removeFromSuperview();
        headCellPrompt_.reset();
    }
}

// Updates the head cell's contents in place; the grouping in cells_ is left as it is.
void QZMeViewController::onContactDataReady()
{
    if (headCell_)
        headCell_->setUser(QZUser::currentUser());
}

// Shows one of two figures on the drafts row: the unread count as a badge if there is one, else
// the total as plain text, else nothing. Each branch hides what another may have left visible from
// an earlier reply.
void QZMeViewController::checkDraft()
{
    std::weak_ptr<QZMeViewController> weak = std::static_pointer_cast<QZMeViewController>(sharedFromThis());
    apiRequest("notifications/unreadcount", ApiRequestMethod::GET, Json(),
        [weak](const Json& data, const std::optional<std::string>& message, const std::optional<std::string>&) {
            // Checked before the weak pointer is locked, so an error message appears even if the
            // page has been closed meanwhile.
            if (message) {
                AlertBox::showMessage(*message, kCountMessageSeconds);
                return;
            }
            auto self = weak.lock();
            if (!self)
                return;
            // Text that does not start with a number gives 0, so an empty count falls through to
            // the branch that shows nothing.
            auto integer = [&data](const char* key) {
                const std::string text = jsonStringAtPath(data, key);
                char* end = nullptr;
                const long long value = std::strtoll(text.c_str(), &end, 10);
                return value;
            };
            const double screenWidth = platform::MainScreen::bounds().size.width;
            const long long unread = integer("draftBoxUnread");
            const long long total = integer("draftBoxTotal");
            if (unread > 0) {
                // The badge is created at the first unread count, which is why the other branches
                // test it for null. It starts hidden and is shown once it has its text and frame.
                if (!self->badgeView_) {
                    self->badgeView_ = std::make_shared<BadgeView>(platform::Rect {});
                    self->badgeView_->setAutoresizingMask(platform::Autoresizing::FlexibleLeftMargin);
                    self->badgeView_->setUserInteractionEnabled(false);
                    self->badgeView_->setHidden(true);
                    self->draftCell->contentView()->addSubview(self->badgeView_);
                }
                self->badgeView_->setText(jsonStringAtPath(data, "draftBoxUnread"));
                // The size must be read after the text is set and fitted, because the frame below
                // is computed from it.
                self->badgeView_->sizeToFit();
                const double width = self->badgeView_->frame().size.width;
                // Inside the row's content, clear of the disclosure chevron
                // beside it, and centred on the row's line.
                const double height = self->badgeView_->frame().size.height;
                const auto content = self->draftCell->contentView()->bounds().size;
                // The smaller limit wins. On a 375-point screen with content 340 wide, min(349,
                // 332) puts the right edge at 332, so a 20-point badge starts at 312. The lower
                // bound of 0 on y keeps a badge taller than the content from starting above it.
                const double right = std::min(screenWidth - 26, content.width - 8);
                self->badgeView_->setFrame({ right - width, std::max(0.0, (content.height - height) / 2), width, height });
                self->draftNumber->setHidden(true);
                self->badgeView_->setHidden(false);
            } else if (total > 0) {
                auto& label = *self->draftNumber;
                label.setText(jsonStringAtPath(data, "draftBoxTotal"));
                label.setPreferredMaxLayoutWidth(100);
                label.sizeToFit();
                const platform::Rect frame = label.frame();
                // Fitting changes the width, so the frame is set again to keep the right edge 30
                // points from the screen's: at 375 points a 20-point label starts at 325. A height
                // of 18 gives y = (44 - 18) / 2 = 13.
                label.setFrame({ screenWidth - frame.size.width - 30, (kMeRowHeight - frame.size.height) / 2,
                    frame.size.width, frame.size.height });
                label.setTextAlignment(platform::TextAlignment::Right);
                if (self->badgeView_)
                    self->badgeView_->setHidden(true);
                label.setHidden(false);
            } else {
                if (self->badgeView_)
                    self->badgeView_->setHidden(true);
                self->draftNumber->setHidden(true);
            }
        });
}

// --- Table ---

int QZMeViewController::numberOfSections(platform::TableView&) { return static_cast<int>(cells_.size()); }

// Gives 0 for a section outside cells_. The row callbacks below index without such a check and
// rely on paths that stay within these counts.
int QZMeViewController::numberOfRows(platform::TableView&, int section)
{
    return section >= 0 && section < static_cast<int>(cells_.size()) ? static_cast<int>(cells_[section].size()) : 0;
}

std::shared_ptr<platform::TableViewCell> QZMeViewController::cellForRow(platform::TableView&, const platform::IndexPath& path)
{
    return cells_[path.section][path.row];
}

// Takes the height from the cell's own frame, so the head cell can be taller than the plain rows
// without a special case.
std::optional<double> QZMeViewController::heightForRow(platform::TableView&, const platform::IndexPath& path)
{
    return cells_[path.section][path.row]->frame().size.height;
}

std::optional<double> QZMeViewController::heightForHeader(platform::TableView&, int) { return kSectionHeaderHeight; }

// Finds the action by comparing cells, not indexes, because optional rows shift the positions:
// settings is in section 2 without an invitation group and in section 3 with one. A new row needs
// its own branch here as well as a place in configCells.
void QZMeViewController::didSelectRow(platform::TableView& table, const platform::IndexPath& path)
{
    table.deselectRow(path, true);
    const auto cell = cells_[path.section][path.row];
    if (cell == headCell_) {
        openViewController(std::make_shared<QZProfileViewController>());
    } else if (cell == draftCell) {
        openViewController(QZPlaceholderViewController::screenOrPlaceholder("QZDraftViewController", std::monostate {}, "草稿箱"));
    } else if (cell == favoriteCell) {
        openViewController(QZPlaceholderViewController::screenOrPlaceholder("TreasureListViewController", std::monostate {}, "我的收藏"));
    } else if (cell == faqCell) {
        // Pushed straight onto this screen's navigation controller, so without one the tap does
        // nothing.
        if (auto navigation = navigationController())
            navigation->pushViewController(std::make_shared<QZFaqViewController>(), true);
    } else if (cell == inviteMemberCell) {
        inviteMember();
    } else if (cell == marketingCell) {
        openMarketing();
    } else if (cell == settingCell) {
        openViewController(QZPlaceholderViewController::screenOrPlaceholder("QZSettingViewController", std::monostate {}, "设置"));
    } else if (cell == changeCompanyCell) {
        switchCompany();
    }
}

void QZMeViewController::inviteMember()
{
    // Stored as well as hidden, since viewDidLoad reads the flag again for the next instance of
    // the page.
    setCachedValue(kInvitePromptKey, "0");
    inviteMemberPrompt->setHidden(true);
    openViewController(QZPlaceholderViewController::screenOrPlaceholder("QZInviteVC", std::monostate {}, "邀请同事"));
}

void QZMeViewController::openMarketing()
{
    setCachedValue(kMarketingPromptKey, "0");
    marketingNewPrompt->setHidden(true);
    // Read again at the tap, because the row was placed when configCells ran and the user's data
    // may have changed since. The mark is cleared even when there is no address to open.
    const std::string marketingUrl = QZUser::currentUser().marketingUrl();
    if (marketingUrl.empty())
        return;
    // The two parts are joined as they stand, with no slash inserted between them.
    const std::string url = ServerEnvironment::instance().API_BASE_URL() + marketingUrl;
    auto browser = QZPlaceholderViewController::screenOrPlaceholder(ScreenFactoryRegistry::kWebViewController, url, kMarketingTitle);
    browser->setTitle(kMarketingTitle);
    openViewController(browser);
}

void QZMeViewController::switchCompany()
{
    AmbushPointManager::shareInstanced().saveAmbushPointWithCode(kSwitchCompanyCode);
    // The handler captures the table and not the screen: the progress display must be taken off
    // the same view it was put on, and the shared pointer keeps that view alive until the reply.
    auto table = tableView;
    showHudInView(table);
    apiRequest("profile", ApiRequestMethod::GET, Json(),
        [table](const Json& data, const std::optional<std::string>& message, const std::optional<std::string>&) {
            // Comes before the error check so that the progress display ends on failure too.
            hideHudInView(table);
            if (message) {
                AlertBox::showMessage(*message, kProfileMessageSeconds);
                return;
            }
            openViewController(SelectCompanyVC::initWithCurrentCompany(data, jsonArrayAtPath(data, "alternativeProfiles")));
        });
}

// --- Campaign links ---

std::string QZMeViewController::findUrlKeyValue(const std::string& text, const std::string& key)
{
    // With key "title", the text "url==a&&title==Hi&&" has the marker at 8, so the value starts at
    // 15, ends before the "&&" at 17 and is "Hi". The first marker found counts, and a last value
    // without "&&" runs to the end of the text.
    const std::string marker = key + "==";
    const auto at = text.find(marker);
    if (at == std::string::npos)
        return {};
    const auto start = at + marker.size();
    const auto end = text.find("&&", start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

bool QZMeViewController::processWechatLink(const std::string& link)
{
    // The numbers are WeChat's scene values, 0 for a chat and 1 for the timeline; -1 marks a link
    // that names neither. The timeline is tested first and wins if both appear.
    int scene = -1;
    if (link.find("app://WXSceneTimeline") != std::string::npos)
        scene = 1;
    else if (link.find("app://WXSceneSession") != std::string::npos)
        scene = 0;
    if (scene < 0)
        return false;
    // The scene is looked for in the raw link, the fields in the decoded one, so escaped "==" and
    // "&&" also act as separators. A field that is absent is passed on as an empty string.
    const std::string decoded = platform::percentDecode(link);
    OAAppDelegate::sendLinkContent(scene, findUrlKeyValue(decoded, "url"), findUrlKeyValue(decoded, "title"),
        findUrlKeyValue(decoded, "summary"), bundleImage("80x80"));
    // Tells that the link was recognised and handed over, not that the sharing succeeded.
    return true;
}
