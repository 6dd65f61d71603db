/*
 * Shows the account and security table: one row for the login account, one for the password. The
 * builder makes both cells once and gives them to the screen, which then serves the table as its
 * data source and delegate. The account label is refreshed on each appearance and, while the
 * screen is showing, whenever the profile notification arrives. Tapping a row does not open the
 * change screen directly: it opens the password check and tells it where to go next.
 */
#include "account/QZLoginAccountAndPasswordViewController.h"

#include "SDK/NetClient/AppGlue.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "account/QZPasswordVerifyViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/InterfaceRegistry.h"
#include "platform/ui/Label.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/TableViewCell.h"

namespace accountsecurity {

// Shared by the screen and the section headers, so that a header looks like a gap between the
// rows.
constexpr platform::Color kBackground = platform::Color::rgb(238, 238, 244);

std::shared_ptr<platform::Responder> buildInterface(platform::Responder* owner)
{
    auto* screen = dynamic_cast<QZLoginAccountAndPasswordViewController*>(owner);
    if (!screen)
        return nullptr;
    const auto bounds = platform::MainScreen::bounds();
    auto root = std::make_shared<platform::View>(bounds);
    auto table = std::make_shared<platform::TableView>(root->bounds(), platform::TableViewStyle::Plain);
    table->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    // Lets the background colour that viewDidLoad puts on the root show through.
    table->setBackgroundColor(platform::Color::clear());
    root->addSubview(table);
    auto account = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Default);
    account->textLabel()->setText("登录账号");
    account->setAccessibilityIdentifier("QZLoginAccountAndPasswordViewController.account");
    account->setAccessoryType(platform::TableViewCellAccessoryType::DisclosureIndicator);
    // On a screen 320 wide the label runs from 105 to 275, which leaves 45 at the right for the
    // disclosure arrow.
    auto loginID = std::make_shared<platform::Label>(platform::Rect(bounds.width() - 215, 12, 170, 20));
    loginID->setTextAlignment(platform::TextAlignment::Right);
    loginID->setTextColor(platform::Color::rgb(150, 150, 150));
    account->contentView()->addSubview(loginID);
    auto password = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Default);
    password->textLabel()->setText("修改密码");
    password->setAccessibilityIdentifier("QZLoginAccountAndPasswordViewController.password");
    password->setAccessoryType(platform::TableViewCellAccessoryType::DisclosureIndicator);
    // The cells are not in the view tree yet; the screen must hold them until the table asks for
    // them in cellForRow.
    screen->setOutlets(table, loginID, account, password);
    return root;
}

} // namespace accountsecurity

QZLoginAccountAndPasswordViewController::QZLoginAccountAndPasswordViewController()
    : ViewController(kInterfaceName)
{
    if (!platform::InterfaceRegistry::hasBuilder(kInterfaceName))
        platform::InterfaceRegistry::registerBuilder(kInterfaceName, accountsecurity::buildInterface);
}

QZLoginAccountAndPasswordViewController::~QZLoginAccountAndPasswordViewController()
{
    // Covers a screen that is destroyed without viewWillDisappear having run; the registration is
    // keyed by this object's address.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void QZLoginAccountAndPasswordViewController::setOutlets(std::shared_ptr<platform::TableView> table,
                                                         std::shared_ptr<platform::Label> loginIDLabel,
                                                         std::shared_ptr<platform::TableViewCell> changeloginIDCell,
                                                         std::shared_ptr<platform::TableViewCell> changePwdCell)
{
    // Stored weakly, since the root view owns the table. The other three are moved into strong
    // members.
    tableView_ = table;
    loginIDLabel_ = std::move(loginIDLabel);
    changeloginIDCell_ = std::move(changeloginIDCell);
    changePwdCell_ = std::move(changePwdCell);
}

void QZLoginAccountAndPasswordViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    view()->setBackgroundColor(accountsecurity::kBackground);
    setTitle("账号与安全");
    // The table can ask for rows as soon as it has a data source, and by now the builder has
    // delivered the cells.
    if (auto table = tableView_.lock()) {
        auto self = std::static_pointer_cast<QZLoginAccountAndPasswordViewController>(sharedFromThis());
        table->setDataSource(std::weak_ptr<platform::TableViewDataSource>(self));
        table->setDelegate(std::weak_ptr<platform::TableViewDelegate>(self));
    }
}

void QZLoginAccountAndPasswordViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    // Read afresh here, because a change made while the screen was covered and not observing would
    // otherwise be missed.
    showLoginAccount();
    // A change of the login mobile lands while this screen shows again.
    std::weak_ptr<QZLoginAccountAndPasswordViewController> weak = std::static_pointer_cast<QZLoginAccountAndPasswordViewController>(sharedFromThis());
    auto& center = platform::NotificationCenter::defaultCenter();
    // Two appearances in a row, without a disappearance between them, must not leave two handlers
    // behind.
    center.removeObserver(this, kProfileChanged);
    center.addObserver(this, kProfileChanged, [weak](const platform::Notification&) {
        if (auto self = weak.lock())
            self->showLoginAccount();
    });
}

void QZLoginAccountAndPasswordViewController::viewWillDisappear(bool animated)
{
    ViewController::viewWillDisappear(animated);
    // Names the one notification, so that other registrations of this object would stay.
    platform::NotificationCenter::defaultCenter().removeObserver(this, kProfileChanged);
}

void QZLoginAccountAndPasswordViewController::showLoginAccount()
{
    // The label exists from the moment the builder has run; before that the call does nothing.
    if (loginIDLabel_)
        loginIDLabel_->setText(QZUser::currentUser().loginAccount());
}

std::shared_ptr<platform::TableViewCell> QZLoginAccountAndPasswordViewController::cellForRow(platform::TableView&,
                                                                                            const platform::IndexPath& indexPath)
{
    // The same two cells are handed out each time, so the text set on the account label survives a
    // reload. With one row per section the section number alone decides.
    return indexPath.section == 0 ? changeloginIDCell_ : changePwdCell_;
}

std::shared_ptr<platform::View> QZLoginAccountAndPasswordViewController::viewForHeader(platform::TableView&, int)
{
    // The height of 10 repeats the one heightForHeader reports; change them together.
    auto header = std::make_shared<platform::View>(platform::Rect(0, 0, platform::MainScreen::bounds().width(), 10));
    header->setBackgroundColor(accountsecurity::kBackground);
    return header;
}

void QZLoginAccountAndPasswordViewController::didSelectRow(platform::TableView& table, const platform::IndexPath& indexPath)
{
    // Takes the highlight off now, so that the row is not still marked when the user comes back.
    table.deselectRow(indexPath, true);
    trackEvent(indexPath.section == 0 ? "M10025" : "M10033");
    auto verify = std::make_shared<QZPasswordVerifyViewController>();
    // The target must be set before the check screen opens, because it decides what follows a
    // correct password. Section 0 leads to the login account, the other to the new password.
    verify->toWhichVC = indexPath.section == 0 ? QZPasswordVerifyViewController::kChangeLoginAccount
                                               : QZPasswordVerifyViewController::kChangePassword;
    openViewController(verify);
}
