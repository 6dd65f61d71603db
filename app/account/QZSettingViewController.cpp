/*
 * Builds the settings table in code and turns taps on its rows into actions. The constructor
 * registers the interface builder, which creates a cell for each row the screen may need and hands
 * them over through setOutlets. viewDidLoad then picks the cells that suit the edition and the
 * login state and groups them into cells_, which the table's data source methods read from then
 * on. didSelectRow finds the tapped cell in the same cells_ and compares it with the outlets to
 * choose the action, so rows can be left out or moved without renumbering anything.
 */
#include "account/QZSettingViewController.h"

#include <variant>

#include "OAAppDelegate.h"
#include "SDK/NetClient/QRBSkinManager.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "baseViewController/NavigationAddition.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "account/QRBAboutViewController.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/UrlOpener.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/InterfaceRegistry.h"
#include "platform/ui/Label.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableViewCell.h"
#include "shell/TestVC.h"
#include "store/LocalCache.h"

#include <nlohmann/json.hpp>

namespace settingscreen {

// Yields an empty string when the key is absent or its value isn't text; the type check comes
// first because get would throw on another type.
std::string bundleText(const char* key)
{
    const Json value = platform::Bundle::main().objectForInfoDictionaryKey(key);
    return value.is_string() ? value.get<std::string>() : std::string();
}

// The logout rows pass an empty text and no arrow, since they get a centred label of their own in
// buildInterface.
std::shared_ptr<platform::TableViewCell> settingCell(const std::string& text, const std::string& identifier, bool arrow = true)
{
    auto cell = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Default);
    cell->textLabel()->setText(text);
    cell->setAccessibilityIdentifier(identifier);
    if (arrow)
        cell->setAccessoryType(platform::TableViewCellAccessoryType::DisclosureIndicator);
    return cell;
}

// Registered once and shared by later instances, so the screen to fill comes in as the owner. An
// owner that is null or of another class gives null instead of a view.
std::shared_ptr<platform::Responder> buildInterface(platform::Responder* owner)
{
    auto* screen = dynamic_cast<QZSettingViewController*>(owner);
    if (!screen)
        return nullptr;
    const auto bounds = platform::MainScreen::bounds();
    auto root = std::make_shared<platform::View>(bounds);
    root->setBackgroundColor(platform::Color::rgb(242, 243, 245));
    // Sized by the root's own bounds and made flexible in both directions, so that the table keeps
    // filling the root when the root is resized.
    auto table = std::make_shared<platform::TableView>(root->bounds(), platform::TableViewStyle::Grouped);
    table->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    root->addSubview(table);

    // Cells are created here for both editions and both login states; which of them become rows is
    // decided later, in viewDidLoad.
    QZSettingViewController::Cells cells;
    cells.checkVersionCell = settingCell("检查新版本", "QZSettingViewController.checkVersion");
    // The right edge lies at width - 215 + 170 = width - 45, which leaves 45 points for the arrow.
    // On a screen 375 wide the label runs from 160 to 330.
    auto versionLabel = std::make_shared<platform::Label>(platform::Rect(bounds.width() - 215, 12, 170, 20));
    versionLabel->setTextAlignment(platform::TextAlignment::Right);
    versionLabel->setTextColor(platform::Color::rgb(150, 150, 150));
    versionLabel->setAccessibilityIdentifier("QZSettingViewController.version");
    cells.checkVersionCell->contentView()->addSubview(versionLabel);
    cells.updateCell = settingCell("账号与安全", "QZSettingViewController.account");
    cells.msgNotifyCell = settingCell("消息通知", "QZSettingViewController.notify");
    cells.toAppstoreCell = settingCell("去评分", "QZSettingViewController.store");
    cells.aboutCell = settingCell("关于", "QZSettingViewController.about");
    cells.clearCell = settingCell("清除缓存", "QZSettingViewController.clear");
    cells.logoutCell = settingCell("", "QZSettingViewController.logout", false);
    cells.logoutCell1 = settingCell("", "QZSettingViewController.logout1", false);
    // The list copies shared pointers, not cells, so the titles are added to the very cells that
    // setOutlets receives below.
    for (const auto& cell : { cells.logoutCell, cells.logoutCell1 }) {
        // Centred across the whole row: the cell's own label is only as wide
        // as its text.
        auto title = std::make_shared<platform::Label>(cell->contentView()->bounds());
        title->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
        title->setText("退出登录");
        title->setTextAlignment(platform::TextAlignment::Center);
        title->setTextColor(platform::Color::rgb(230, 70, 60));
        cell->contentView()->addSubview(title);
    }
    // Comes after the table has been added to root: the screen keeps only a weak pointer to the
    // table, so root must already own it when this function returns.
    screen->setOutlets(std::move(cells), versionLabel, table);
    return root;
}

} // namespace settingscreen

QZSettingViewController::QZSettingViewController()
    : QZViewController(kInterfaceName)
{
    // The registry outlives a single screen, so the builder is registered by the first instance
    // and found again by later ones.
    if (!platform::InterfaceRegistry::hasBuilder(kInterfaceName))
        platform::InterfaceRegistry::registerBuilder(kInterfaceName, settingscreen::buildInterface);
}

// Has to run before viewDidLoad, which copies these pointers into cells_; without it the rows
// would be null.
void QZSettingViewController::setOutlets(Cells cells, std::shared_ptr<platform::Label> versionLabel,
                                         std::shared_ptr<platform::TableView> table)
{
    // The cells are held strongly because no view owns them yet: unlike the table, they were not
    // added to root.
    outlets_ = std::move(cells);
    versionLabel_ = std::move(versionLabel);
    tableView_ = table;
}

// Chooses the rows once. A store edition that isn't the customer one gets sections of 2, 2, 1 and
// 1 rows: account and notifications, rating and about, clear, logout. A customer edition outside
// the store gets version check and notifications first and an empty second section.
void QZSettingViewController::viewDidLoad()
{
    QZViewController::viewDidLoad();
    auto& skin = QRBSkinManager::shareInstance();
    const bool store = skin.isAppStoreVersion();
    const bool customer = skin.shouldSupportPellor();
    // Starts from an empty list, so that running this again replaces the sections instead of
    // appending four more.
    cells_.clear();
    std::vector<std::shared_ptr<platform::TableViewCell>> first, second;
    if (!store)
        first.push_back(outlets_.checkVersionCell);
    if (!customer)
        first.push_back(outlets_.updateCell);
    first.push_back(outlets_.msgNotifyCell);
    if (store)
        second.push_back(outlets_.toAppstoreCell);
    if (!customer)
        second.push_back(outlets_.aboutCell);
    cells_.push_back(first);
    // Added even when empty, which keeps the clear and logout sections at indexes 2 and 3 in every
    // edition.
    cells_.push_back(second);
    cells_.push_back({ outlets_.clearCell });
    // With nobody signed in, a blank cell takes the place of the logout row. It equals none of the
    // outlets, so didSelectRow does nothing for it.
    cells_.push_back({ QZUser::isLogin() ? outlets_.logoutCell1 : std::make_shared<platform::TableViewCell>() });

    attachBackButton(*this);
    setTitle("设置");
    versionShort_ = settingscreen::bundleText("CFBundleShortVersionString");
    version_ = settingscreen::bundleText("CFBundleVersion");
    if (versionLabel_) {
        // If the bundle has no short version, the text simply ends after the "V".
        versionLabel_->setText("当前版本：V" + versionShort_);
        // The developers' test screen: a long press on the version.
        std::weak_ptr<QZSettingViewController> weak = std::static_pointer_cast<QZSettingViewController>(sharedFromThis());
        versionLabel_->setUserInteractionEnabled(true);
        // The screen owns the label, the label its recognizer and the recognizer this closure, so
        // a strong pointer to the screen would close a cycle and keep it alive. Checking for Began
        // makes one press open the screen once, although the recognizer goes through several
        // states.
        versionLabel_->addGestureRecognizer(std::make_shared<platform::LongPressGestureRecognizer>(
            [weak](platform::GestureRecognizer& press) {
                auto screen = weak.lock();
                if (screen && press.state() == platform::GestureState::Began)
                    screen->test();
            }));
    }
    if (auto table = tableView()) {
        auto self = std::static_pointer_cast<QZSettingViewController>(sharedFromThis());
        // Data source and delegate are passed as weak pointers, so the table doesn't keep its own
        // screen alive.
        table->setDataSource(std::weak_ptr<platform::TableViewDataSource>(self));
        table->setDelegate(std::weak_ptr<platform::TableViewDelegate>(self));
    }
}

// The reload asks the data source again but doesn't rebuild cells_, so the choice made in
// viewDidLoad stands.
void QZSettingViewController::viewWillAppear(bool animated)
{
    QZViewController::viewWillAppear(animated);
    if (auto table = tableView())
        table->reloadData();
}

int QZSettingViewController::numberOfSections(platform::TableView&)
{
    return static_cast<int>(cells_.size());
}

int QZSettingViewController::numberOfRows(platform::TableView&, int section)
{
    // A section outside the list counts as having no rows, whereas cellForRow throws
    // std::out_of_range for such an index.
    return section >= 0 && section < static_cast<int>(cells_.size()) ? static_cast<int>(cells_[section].size()) : 0;
}

std::shared_ptr<platform::TableViewCell> QZSettingViewController::cellForRow(platform::TableView&,
                                                                            const platform::IndexPath& indexPath)
{
    // Hands out the stored cell itself rather than a recycled one; the pointer comparisons in
    // didSelectRow depend on that.
    return cells_.at(indexPath.section).at(indexPath.row);
}

void QZSettingViewController::didSelectRow(platform::TableView& table, const platform::IndexPath& indexPath)
{
    // Takes the highlight off at once, so the row isn't still marked when the user comes back from
    // the screen it opens.
    table.deselectRow(indexPath, true);
    const auto cell = cellForRow(table, indexPath);
    if (cell == outlets_.checkVersionCell)
        checkUpdateButtonClick();
    else if (cell == outlets_.updateCell)
        goToAccountAndPwdSetting();
    else if (cell == outlets_.msgNotifyCell) {
        // The screen is made by name through the registry, with monostate standing for "no
        // argument", and opened only if the registry returned one.
        if (auto screen = ScreenFactoryRegistry::make("QZMsgNotifySettingVC", std::monostate {}))
            openViewController(screen);
    } else if (cell == outlets_.aboutCell)
        aboutButtonClick();
    else if (cell == outlets_.clearCell)
        clearCache();
    else if (cell == outlets_.logoutCell || cell == outlets_.logoutCell1)
        logoutButtonClick();
    else if (cell == outlets_.toAppstoreCell)
        goToAppStore();
}

void QZSettingViewController::checkUpdateButtonClick()
{
    // Without a current app delegate the tap has no effect.
    if (auto delegate = OAAppDelegate::currentAppDelegate())
        delegate->sendDeviceRequest(true);
}

void QZSettingViewController::goToAccountAndPwdSetting()
{
    auto screen = ScreenFactoryRegistry::make("QZLoginAccountAndPasswordViewController", std::monostate {});
    // Needs both the screen made by name and a navigation controller to push it on; if either is
    // missing, nothing happens.
    if (auto navigation = navigationController(); screen && navigation)
        navigation->pushViewController(screen, true);
}

void QZSettingViewController::aboutButtonClick()
{
    if (auto navigation = navigationController())
        navigation->pushViewController(std::make_shared<QRBAboutViewController>(), true);
}

std::string QZSettingViewController::appStoreAddress(const std::string& appStoreID)
{
    // The itms-apps scheme makes the system open the App Store app rather than a browser. The id
    // is appended as it stands, so an id of 123 gives an address ending in "id=123".
    return std::string("itms-apps://") + kStoreHost + "/WebObjects/MZStore.woa/wa/viewSoftware?id=" + appStoreID;
}

void QZSettingViewController::goToAppStore()
{
    platform::UrlOpener::shared().openURL(appStoreAddress(QRBSkinManager::shareInstance().appStoreID()));
}

// Only asks; the deletion itself is in clearNow, reached through the "删除" action. Cancelling has
// no handler and so changes nothing.
void QZSettingViewController::clearCache()
{
    auto alert = platform::AlertController::create(kClearTitle, kClearQuestion, platform::AlertControllerStyle::Alert);
    alert->addAction(platform::AlertAction::create("取消", platform::AlertActionStyle::Cancel));
    std::weak_ptr<QZSettingViewController> weak = std::static_pointer_cast<QZSettingViewController>(sharedFromThis());
    alert->addAction(platform::AlertAction::create("删除", platform::AlertActionStyle::Default, [weak](platform::AlertAction&) {
        if (auto strong = weak.lock())
            strong->clearNow();
    }));
    presentViewController(alert, true);
}

void QZSettingViewController::clearNow()
{
    // Only the shared caches and the signed-in user's open database are
    // cleared: other users' and organisations' database files stay as they are.
    auto shown = view();
    // The progress display is put on and taken off the same view, which is why the view is fetched
    // once and kept in a local variable.
    showHudInView(shown, "正在删除");
    LocalCache::clearLocalCache();
    hideHudInView(shown);
    AlertBox::showMessage("删除完毕", 1);
}

void QZSettingViewController::logoutButtonClick()
{
    auto navigation = navigationController();
    // Inside a navigation controller it is that controller which was presented, so it is asked
    // first; a screen shown on its own asks itself.
    auto presenter = navigation ? navigation->presentingViewController() : presentingViewController();
    if (!presenter) {
        // Nothing was presented, so there is nothing to dismiss and the logout runs directly.
        OAAppDelegate::logout();
        return;
    }
    // The logout is passed as the completion of the dismissal, and the closure captures nothing,
    // so it doesn't depend on this screen still existing.
    presenter->dismissViewController(false, [] { OAAppDelegate::logout(); });
}

void QZSettingViewController::test()
{
    openViewController(std::make_shared<TestVC>());
}
