/*
 * Lists the user's profiles, sends the chosen one to the server and acts on the reply. The
 * factories merge and sort the profiles; viewDidLoad then turns them into sections_ and
 * sectionHeaders_, parallel lists which the table callbacks read by section index. A tapped cell
 * leads to onSelectCompany, which hands the reply to runasWithUserDict. That opens the pending
 * screen, shows a message, or saves the new user and starts the sign-in, and its callback tells
 * onSelectCompany when to remove the waiting indicator.
 */
#include "account/SelectCompanyVC.h"

#include "OAAppDelegate.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/NetClient/StoredValues.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "account/QZRegisterPendingViewController.h"
#include "account/SelectCompanyCell.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Font.h"
#include "platform/ui/InterfaceRegistry.h"
#include "platform/ui/Label.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace {

// With this type a reply of status "1" is a join request still waiting, not a sign-in.
constexpr const char* kJoinPendingType = "13";

// A caller that never changes the text passes null for labelOut. The label is owned by the header,
// so it lives as long as the header does.
std::shared_ptr<platform::View> selectCompanyHeader(const std::string& text, std::shared_ptr<platform::Label>* labelOut)
{
    auto header = std::make_shared<platform::View>(platform::Rect { 0, 0, platform::MainScreen::bounds().size.width,
        SelectCompanyVC::kHeaderHeight });
    auto label = std::make_shared<platform::Label>(platform::Rect { SelectCompanyCell::kButtonInset, 0,
        header->frame().size.width - 2 * SelectCompanyCell::kButtonInset, SelectCompanyVC::kHeaderHeight });
    label->setFont(platform::Font::systemFont(13));
    label->setTextColor(platform::Color::rgb(153, 153, 153));
    label->setText(text);
    label->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
    header->addSubview(label);
    if (labelOut)
        *labelOut = label;
    return header;
}

std::shared_ptr<platform::Responder> buildSelectCompanyView(platform::Responder* owner)
{
    auto view = std::make_shared<platform::View>(platform::MainScreen::bounds());
    view->setBackgroundColor(platform::Color::rgb(242, 242, 242));
    auto table = std::make_shared<platform::TableView>(view->bounds(), platform::TableViewStyle::Plain);
    table->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    table->setBackgroundColor(platform::Color::clear());
    table->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
    view->addSubview(table);
    // The outlets are filled only for an owner of this class. The table is held weakly by the
    // screen and owned by the view; the headers are in no view yet, so the screen itself must hold
    // them.
    if (auto* screen = dynamic_cast<SelectCompanyVC*>(owner)) {
        screen->setTableView(table);
        std::shared_ptr<platform::Label> label;
        screen->setCurrentCompanyHeader(selectCompanyHeader(SelectCompanyVC::kLastHeaderText, &label));
        screen->setCurrentCompanyHeaderLabel(label);
        screen->setAllCompaniesHeader(selectCompanyHeader(SelectCompanyVC::kAllHeaderText, nullptr));
    }
    return view;
}

} // namespace

SelectCompanyVC::SelectCompanyVC()
    : platform::ViewController(kNibName)
    , currentCompany_(std::make_unique<Json>(Json::object()))
    , allCompanies_(std::make_unique<Json>(Json::array()))
    , sections_(std::make_unique<Json>(Json::array()))
{
    // Both builders have to be registered before the view or a cell is loaded by name. Later
    // screens repeat these calls without effect.
    registerInterface();
    SelectCompanyCell::registerInterface();
}

// Defined here, where the full Json type is included, because destroying the unique_ptr<Json>
// members needs it.
SelectCompanyVC::~SelectCompanyVC() = default;

void SelectCompanyVC::registerInterface()
{
    if (!platform::InterfaceRegistry::hasBuilder(kNibName))
        platform::InterfaceRegistry::registerBuilder(kNibName, buildSelectCompanyView);
}

std::shared_ptr<SelectCompanyVC> SelectCompanyVC::initWithCurrentCompany(const Json& current, const Json& others)
{
    auto screen = std::make_shared<SelectCompanyVC>();
    screen->buildAllCompanies(current, others);
    screen->shouldShowCurrentCompanyText_ = true;
    return screen;
}

std::shared_ptr<SelectCompanyVC> SelectCompanyVC::initWithLastCompany(const Json& last, const Json& others)
{
    // The same merge serves both cases; only the flag differs. It is read in viewDidLoad, so it
    // must be set before the view loads.
    auto screen = initWithCurrentCompany(last, others);
    screen->shouldShowCurrentCompanyText_ = false;
    return screen;
}

void SelectCompanyVC::buildAllCompanies(const Json& current, const Json& others)
{
    std::vector<Json> list;
    // Anything but an array counts as no other profiles.
    if (others.is_array())
        list.assign(others.begin(), others.end());
    if (current.is_object() && !current.empty()) {
        const std::string currentId = jsonStringAtPath(current, "id");
        // The current profile joins the full list only if its id is not there yet. With current 7
        // and others 3 and 9 the list gets three entries; with others 3 and 7 it stays at two.
        const bool listed = std::any_of(list.begin(), list.end(),
            [&](const Json& profile) { return jsonStringAtPath(profile, "id") == currentId; });
        if (!listed)
            list.push_back(current);
        *currentCompany_ = current;
    }
    // Plain character order: capitals before small letters.
    std::stable_sort(list.begin(), list.end(), [](const Json& a, const Json& b) {
        return jsonStringAtPath(a, "organization/fullname") < jsonStringAtPath(b, "organization/fullname");
    });
    *allCompanies_ = Json::array();
    for (auto& profile : list)
        allCompanies_->push_back(std::move(profile));
}

void SelectCompanyVC::viewDidLoad()
{
    platform::ViewController::viewDidLoad();
    setTitle(shouldShowCurrentCompanyText_ ? kSwitchTitle : kChooseTitle);
    *sections_ = Json::array();
    sectionHeaders_.clear();
    // Each section is pushed together with its header, so the indexes stay equal. Without a
    // current profile the full list becomes section 0 under its own header.
    if (currentCompany_->is_object() && !currentCompany_->empty()) {
        // The current profile shows twice: with A current and B and C besides, sections_ is [[A],
        // [A, B, C]], giving sections of one and three rows.
        sections_->push_back(Json::array({ *currentCompany_ }));
        sectionHeaders_.push_back(currentCompanyHeader_);
        if (auto label = currentCompanyHeaderLabel())
            label->setText(shouldShowCurrentCompanyText_ ? kCurrentHeaderText : kLastHeaderText);
    }
    if (!allCompanies_->empty()) {
        sections_->push_back(*allCompanies_);
        sectionHeaders_.push_back(allCompaniesHeader_);
    }
    for (const auto& header : sectionHeaders_)
        if (header)
            header->setBackgroundColor(platform::Color::clear());
    if (auto table = tableView()) {
        // sharedFromThis needs the screen to be owned by a shared_ptr already, as the factories
        // ensure. The reload comes last, once the sections are complete.
        auto self = std::static_pointer_cast<SelectCompanyVC>(sharedFromThis());
        table->setDataSource(std::static_pointer_cast<platform::TableViewDataSource>(self));
        table->setDelegate(std::static_pointer_cast<platform::TableViewDelegate>(self));
        table->reloadData();
    }
}

// --- Table ---

int SelectCompanyVC::numberOfSections(platform::TableView&)
{
    return static_cast<int>(sections_->size());
}

int SelectCompanyVC::numberOfRows(platform::TableView&, int section)
{
    // Checked before the cast, since a negative section would turn into a huge unsigned index.
    if (section < 0 || section >= static_cast<int>(sections_->size()))
        return 0;
    return static_cast<int>((*sections_)[static_cast<std::size_t>(section)].size());
}

std::shared_ptr<platform::TableViewCell> SelectCompanyVC::cellForRow(platform::TableView& table,
    const platform::IndexPath& indexPath)
{
    // A recycled cell keeps its static look, so that is set only on a newly loaded one; title and
    // action are replaced on every call.
    auto cell = std::dynamic_pointer_cast<SelectCompanyCell>(table.dequeueReusableCell(SelectCompanyCell::kIdentifier));
    if (!cell) {
        cell = std::dynamic_pointer_cast<SelectCompanyCell>(loadViewFromNib(SelectCompanyCell::kIdentifier));
        if (!cell)
            return std::make_shared<platform::TableViewCell>();
        cell->setAccessoryType(platform::TableViewCellAccessoryType::None);
        cell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
        cell->setBackgroundColor(platform::Color::clear());
    }
    // The index path becomes a JSON path: row 2 of section 1 is read at "1/2", and a miss gives an
    // empty object.
    const Json profile = jsonObjectAtPath(*sections_,
        std::to_string(indexPath.section) + "/" + std::to_string(indexPath.row), Json::object());
    cell->setCompany(profile);
    std::weak_ptr<SelectCompanyVC> weak = std::static_pointer_cast<SelectCompanyVC>(sharedFromThis());
    // The profile is copied into the closure, so the tap does not depend on sections_ later. The
    // weak pointer avoids a cycle from screen through table and cell back to the screen.
    cell->onClick = [weak, profile] {
        if (auto self = weak.lock())
            self->onSelectCompany(profile);
    };
    return cell;
}

std::optional<double> SelectCompanyVC::heightForRow(platform::TableView&, const platform::IndexPath&)
{
    return kRowHeight;
}

std::optional<double> SelectCompanyVC::heightForHeader(platform::TableView&, int)
{
    return kHeaderHeight;
}

std::optional<double> SelectCompanyVC::heightForFooter(platform::TableView&, int section)
{
    // The first section gets the gap below it even when it is the only one.
    return section == 0 ? kFirstFooterHeight : 0;
}

std::shared_ptr<platform::View> SelectCompanyVC::viewForHeader(platform::TableView&, int section)
{
    if (section < 0 || section >= static_cast<int>(sectionHeaders_.size()))
        return nullptr;
    return sectionHeaders_[static_cast<std::size_t>(section)];
}

std::shared_ptr<platform::View> SelectCompanyVC::viewForFooter(platform::TableView&, int)
{
    auto footer = std::make_shared<platform::View>();
    footer->setBackgroundColor(platform::Color::clear());
    return footer;
}

// --- Switching ---

void SelectCompanyVC::onSelectCompany(const Json& profile)
{
    const Json params { { "id", jsonStringAtPath(profile, "id") }, { "imei", OAAppDelegate::getDeviceUUID() } };
    auto hudView = view();
    showHudInView(hudView);
    // The reply handler captures this weak view and not the screen, so a pending request does not
    // keep either alive.
    std::weak_ptr<platform::View> weakView = hudView;
    apiRequest("profile/runas", ApiRequestMethod::POST, params,
        [weakView](const Json& data, const std::optional<std::string>& message, const std::optional<std::string>&) {
            // A message means the request failed: it is shown, the indicator goes, and the reply
            // data is not looked at.
            if (message) {
                AlertBox::showMessage(*message, kMessageSeconds);
                hideHudInView(weakView.lock());
                return;
            }
            // The indicator is removed whatever the outcome; the flag is ignored here.
            runasWithUserDict(data, [weakView](bool) { hideHudInView(weakView.lock()); });
        });
}

void SelectCompanyVC::runasWithUserDict(const Json& reply, std::function<void(bool)> successBlock)
{
    // Refers to the parameter itself, so it must not be used once successBlock has been moved into
    // the delayed block below.
    auto finish = [&successBlock](bool started) {
        if (successBlock)
            successBlock(started);
    };
    const std::string status = jsonStringAtPath(reply, "status");
    const std::string type = jsonStringAtPath(reply, "type");
    // This test has to precede the sign-in: "1" with type "13" would otherwise be taken for a
    // successful switch.
    if (status == "0" || (status == "1" && type == kJoinPendingType)) {
        launchPending(reply);
        finish(false);
        return;
    }
    if (status == "2" || status == "4") {
        AlertBox::showMessage(kRefusedMessage, kMessageSeconds);
        finish(false);
        return;
    }
    // Any other status, such as "3", and a "1" from which no user can be made both end in the
    // unknown-reply message.
    auto user = status == "1" ? QZUser::createWithData(reply) : nullptr;
    if (!user) {
        // A status the service does not use: nothing is closed or stored,
        // but the waiting ends.
        AlertBox::showMessage(kUnknownReplyMessage, kMessageSeconds);
        finish(false);
        return;
    }

    purgeLocalCacheIfLarge();
    OAAppDelegate::beforeSwitchCompany();
    // The password is carried over from the current user, and must be set before save() so that
    // the saved record includes it.
    user->setPassword(QZUser::currentUser().password());
    user->save();
    QZUser::saveMySetting(jsonDictionaryAtPath(reply, "settings"));

    if (isFirstSignIn()) {
        if (auto delegate = OAAppDelegate::currentAppDelegate())
            delegate->loginSuccess();
        finish(true);
        return;
    }
    // The callback runs only after the pause, so the caller's waiting indicator stays up until the
    // new organisation has been started.
    platform::RunLoop::main().schedule(kSwitchDelay, [successBlock = std::move(successBlock)] {
        OAAppDelegate::afterSwitchCompany();
        if (successBlock)
            successBlock(true);
    });
}

bool SelectCompanyVC::isFirstSignIn()
{
    auto delegate = OAAppDelegate::currentAppDelegate();
    // Without a delegate or a window there is no signed-in stack to switch away from, so it counts
    // as a first sign-in.
    if (!delegate || !delegate->window())
        return true;
    const auto root = delegate->window()->rootViewController();
    // Login success makes the app's own navigation stack the root; until
    // then (and after every logout) the first-run splash holds the window.
    return !root || root != delegate->rootNavigationController();
}

void SelectCompanyVC::launchPending(const Json& reply)
{
    const std::string status = jsonStringAtPath(reply, "status");
    const std::string type = jsonStringAtPath(reply, "type");
    Json shown = reply;
    // For a waiting join request the details come from the first alternative profile, if it is an
    // object; otherwise the reply itself is shown, as it is for status "0".
    if (status == "1" && type == kJoinPendingType) {
        const Json alternatives = jsonObjectAtPath(reply, "alternativeProfiles", Json::array());
        if (alternatives.is_array() && !alternatives.empty() && alternatives[0].is_object())
            shown = alternatives[0];
    }
    auto pending = std::make_shared<QZRegisterPendingViewController>();
    pending->setOrganization(jsonStringAtPath(shown, "organization/fullname"));
    pending->setOrganizationId(jsonStringAtPath(shown, "organization/id"));
    pending->setFullname(jsonStringAtPath(shown, "fullname"));
    pending->setJobTitle(jsonStringAtPath(shown, "jobTitle"));
    // Read from the reply even when the other fields come from an alternative profile.
    pending->setLoginAccount(jsonStringAtPath(reply, "loginAccount"));
    openViewController(pending);
}
