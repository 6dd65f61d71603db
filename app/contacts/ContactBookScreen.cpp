/*
 * Runs the shared part of a contact-choosing screen: it builds the views, answers both tables from
 * two section lists, handles the search bar and acts on one member through a long-press menu.
 * Views from buildLayout reach the screen through adoptLayout, which must come before setUpTables
 * because that dereferences the table and the search bar. The table passed to a data method
 * decides whether the directory list or the search results answer. The menu's actions share
 * curMenuContact_, which is set when a row is pressed. A status change goes to the server first,
 * and only a successful reply alters the member and reloads the lists.
 */
#include "contacts/ContactBookScreen.h"

#include "baseViewController/SearchBarStyle.h"

#include "SDK/NetClient/QRBSkinManager.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "baseViewController/AlertViewHelper.h"
#include "contacts/ContactContactBook.h"
#include "contacts/QPAddressBookUser.h"
#include "contacts/QZContactDocPhoneBook.h"
#include "contacts/QZUserContactBook.h"
#include "contacts/SelContactList.h"

#include "platform/devices/AddressBook.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Font.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Label.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/MenuController.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/TextField.h"

#include <algorithm>
#include <cstdio>

ContactBookScreen::ContactBookScreen(std::string nibName)
    : QZViewController(std::move(nibName))
{
}

ContactBookScreen::~ContactBookScreen()
{
    // Observers are registered under the raw address of the screen, so they all go before that
    // address can belong to another object.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

std::weak_ptr<ContactBookScreen> ContactBookScreen::weakScreen()
{
    // shared_from_this needs a shared_ptr that already owns the screen, so neither the constructor
    // nor the destructor may come through here.
    return std::static_pointer_cast<ContactBookScreen>(shared_from_this());
}

// --- Layout ---

ContactBookScreen::Layout ContactBookScreen::buildLayout(const char* tableIdentifier)
{
    Layout layout;
    layout.width = platform::MainScreen::bounds().width();
    // The height leaves out the status and navigation bars, so every frame below is measured
    // inside the space under them.
    layout.height = platform::MainScreen::bounds().height() - platform::MainScreen::kStatusBarHeight
        - platform::MainScreen::kNavigationBarHeight;
    const double width = layout.width;
    const double height = layout.height;
    layout.view = std::make_shared<platform::View>(platform::Rect(0, 0, width, height));
    layout.view->setBackgroundColor(platform::Color::rgb(238, 240, 246));
    layout.searchBar = std::make_shared<platform::SearchBar>(platform::Rect(0, 0, width, 44));
    // The table runs to the bottom of the view and so lies partly behind the banner's place;
    // showSelectionBanner shortens it when the banner is wanted.
    layout.table = std::make_shared<platform::TableView>(platform::Rect(0, 44, width, height - 44));
    layout.table->setAccessibilityIdentifier(tableIdentifier);
    constexpr double bannerHeight = SelContactList::kTileHeight;
    layout.banner = std::make_shared<platform::View>(platform::Rect(0, height - bannerHeight, width, bannerHeight));
    layout.banner->setBackgroundColor(platform::Color::rgb(255, 255, 255));
    // The strip gives up 80 points on the right for the button. On a width of 320 the strip ends
    // at 240 and the button spans 245 to 310, which leaves gaps of 5 and 10.
    layout.strip = std::make_shared<SelContactList>(platform::Rect(0, 0, width - 80, bannerHeight));
    layout.ok = std::make_shared<platform::Button>(platform::Rect(width - 75, (bannerHeight - 36) / 2, 65, 36));
    layout.ok->setBackgroundColor(platform::Color::rgb(40, 136, 229));
    layout.ok->setTitleColor(platform::Color::rgb(255, 255, 255));
    layout.ok->setCornerRadius(4);
    layout.banner->addSubview(layout.strip);
    layout.banner->addSubview(layout.ok);
    layout.view->addSubview(layout.table);
    layout.view->addSubview(layout.searchBar);
    return layout;
}

// textY and buttonY are measured inside the panel, not the screen. The button is centred from the
// panel's width: a 320 wide panel puts it at x = 100.
ContactBookScreen::PromptPanel ContactBookScreen::buildPromptPanel(platform::Rect frame, const char* text, double textY,
                                                                  const char* buttonTitle, double buttonY)
{
    const double width = frame.width();
    PromptPanel prompt;
    prompt.panel = std::make_shared<platform::View>(frame);
    auto label = std::make_shared<platform::Label>(platform::Rect(0, textY, width, 24));
    label->setText(text);
    label->setTextAlignment(platform::TextAlignment::Center);
    label->setTextColor(platform::Color::rgb(139, 144, 151));
    prompt.button = std::make_shared<platform::Button>(platform::Rect((width - 120) / 2, buttonY, 120, 40));
    prompt.button->setTitle(buttonTitle);
    prompt.button->setTitleColor(platform::Color::rgb(255, 255, 255));
    prompt.button->setBackgroundColor(platform::Color::rgb(40, 136, 229));
    prompt.button->setCornerRadius(4);
    prompt.panel->addSubview(label);
    prompt.panel->addSubview(prompt.button);
    return prompt;
}

// The root view and the sizes are not kept, so the caller still has to install layout.view itself.
void ContactBookScreen::adoptLayout(const Layout& layout)
{
    tableView_ = layout.table;
    searchBar_ = layout.searchBar;
    banner_ = layout.banner;
    selectedContactView_ = layout.strip;
    okbtn_ = layout.ok;
}

void ContactBookScreen::setUpTables()
{
    auto self = std::static_pointer_cast<ContactBookScreen>(shared_from_this());
    tableView_->setDataSource(self);
    tableView_->setDelegate(self);
    tableView_->setRowHeight(kRowHeight);
    tableView_->setBackgroundColor(platform::Color::rgb(238, 240, 246));
    // The search display is created over the adopted search bar, and its results table is answered
    // by this same object. That is why the data methods have to ask which table is calling.
    searchDisplay_ = platform::SearchDisplayController::create(searchBar_, self);
    searchDisplay_->setDelegate(self);
    searchDisplay_->setSearchBarDelegate(self);
    searchDisplay_->setSearchResultsDataSource(self);
    searchDisplay_->setSearchResultsDelegate(self);
    auto results = searchDisplay_->searchResultsTableView();
    results->setScrollEnabled(true);
    // The results table gets the same row height and background as the main one, so the rows look
    // alike in both.
    results->setRowHeight(kRowHeight);
    results->setBackgroundColor(platform::Color::rgb(238, 240, 246));
    searchBar_->setShowsCancelButton(false);
    setSearchBarColor(*searchBar_, platform::Color::rgb(244, 246, 248));
}

void ContactBookScreen::showSelectionBanner(bool shown)
{
    banner_->setHidden(!shown);
    // Hiding stops here: the table's frame and the strip's handler stay as they are.
    if (!shown)
        return;
    auto frame = tableView_->frame();
    // The height is worked out from the banner's top edge rather than by subtracting from the old
    // height, so showing the banner twice gives the same result. With the table at y = 44 and the
    // banner at y = 540, the table becomes 496 high.
    frame.size.height = banner_->frame().y() - frame.y();
    tableView_->setFrame(frame);
    auto weak = weakScreen();
    // The screen owns the strip and the strip keeps this handler, so a strong pointer here would
    // keep the two alive through each other.
    selectedContactView_->setOnRemoveContact([weak](const std::shared_ptr<Contact>& contact) {
        auto self = weak.lock();
        if (!self || !contact)
            return;
        // Contacts are matched by value, so another object for the same contact is removed as
        // well, along with any duplicates. Null entries are passed over and stay.
        std::erase_if(self->selection_, [&](const auto& c) { return c && *c == *contact; });
        self->tableView_->reloadData();
        self->updateOKTitle();
    });
}

void ContactBookScreen::updateSelectedView()
{
    if (!selectedContactView_)
        return;
    // The scroll position is read before the strip is emptied and put back without animation, so a
    // rebuild does not move what the user is looking at. The strip follows the order of
    // selection_.
    const auto offset = selectedContactView_->contentOffset();
    selectedContactView_->removeAll();
    for (const auto& contact : selection_)
        selectedContactView_->addContact(contact);
    selectedContactView_->setContentOffset(offset, false);
}

// Splits the selection by kind and hands it to whichever blocks are set, the ids first and then
// the contacts themselves. Both blocks run when both are set.
void ContactBookScreen::sendSelection(const Contact::List& selection) const
{
    Contact::splitContacts(selection, [this](const Contact::List& users, const Contact::List& departments, const Contact::List& groups) {
        // The block is copied before the call, so a receiver that replaces the stored one does not
        // destroy a function that is still running.
        if (auto block = selectCompleteBlock_)
            block(idsOf(users), idsOf(departments), idsOf(groups));
        if (auto block = selectContactMetaBlock_)
            block(users, departments, groups);
    });
}

void ContactBookScreen::reloadData()
{
    // The subclass renews its list first; the results table is redrawn after that, and only once a
    // search display exists.
    onContactDataReady();
    if (auto results = searchResultsTable())
        results->reloadData();
}

void ContactBookScreen::observeContactChanges(std::function<void(ContactBookScreen&)> onChange)
{
    auto& center = platform::NotificationCenter::defaultCenter();
    // Removing the earlier registration first leaves one observer however often this is called, so
    // a change is not handled twice.
    center.removeObserver(this, QZContactDoc::kContactChangedNotify);
    auto weak = weakScreen();
    // The handler is given the screen as its argument, so callers need not capture it. A notice
    // that comes after the screen has gone does nothing.
    center.addObserver(this, QZContactDoc::kContactChangedNotify, [weak, onChange = std::move(onChange)](const auto&) {
        if (auto self = weak.lock())
            onChange(*self);
    });
}

void ContactBookScreen::stopObservingContactChanges()
{
    // Only this one notice is dropped; other observers registered for the screen stay until the
    // destructor.
    platform::NotificationCenter::defaultCenter().removeObserver(this, QZContactDoc::kContactChangedNotify);
}

// --- Tables ---

std::shared_ptr<platform::TableView> ContactBookScreen::searchResultsTable() const
{
    // There is no results table until setUpTables has made the search display, so callers must
    // allow for null.
    return searchDisplay_ ? searchDisplay_->searchResultsTableView() : nullptr;
}

// Tables are told apart by address. Before the search display exists the answer is false, and the
// data methods then read listContent_.
bool ContactBookScreen::isSearchTable(const platform::TableView& table) const
{
    auto results = searchResultsTable();
    return results && results.get() == &table;
}

namespace {

// A template because the two lists have different section types. A section outside the list counts
// as empty: with three sections, both -1 and 3 give 0.
template <class Lists>
std::size_t rowCountIn(const Lists& sections, int section)
{
    if (section < 0 || std::size_t(section) >= sections.size())
        return 0;
    return sections[std::size_t(section)].size();
}

template <class Lists>
std::shared_ptr<Contact> contactIn(const Lists& sections, const platform::IndexPath& indexPath)
{
    // rowCountIn gives 0 for a bad section, so this one test covers section and row together. With
    // sections of 2 and 5 rows, section 1 row 5 gives null, as does an index path left over from a
    // longer list.
    if (indexPath.row < 0 || std::size_t(indexPath.row) >= rowCountIn(sections, indexPath.section))
        return nullptr;
    return sections[std::size_t(indexPath.section)][std::size_t(indexPath.row)];
}

} // namespace

std::size_t ContactBookScreen::sectionCount(const platform::TableView& table) const
{
    return isSearchTable(table) ? filteredListContent_.size() : listContent_.size();
}

std::size_t ContactBookScreen::rowCount(const platform::TableView& table, int section) const
{
    return isSearchTable(table) ? rowCountIn(filteredListContent_, section) : rowCountIn(listContent_, section);
}

std::shared_ptr<Contact> ContactBookScreen::contactAt(const platform::TableView& table, const platform::IndexPath& indexPath) const
{
    return isSearchTable(table) ? contactIn(filteredListContent_, indexPath) : contactIn(listContent_, indexPath);
}

std::shared_ptr<platform::View> ContactBookScreen::sectionHeaderView(platform::TableView& table, const std::string& title, double height,
                                                                     platform::Rect labelFrame)
{
    auto header = std::make_shared<platform::View>(platform::Rect(0, 0, table.bounds().width(), height));
    header->setBackgroundColor(platform::Color::rgb(238, 240, 246));
    // An empty title still gives a header of the full height, just without a label, so the spacing
    // between sections stays the same.
    if (!title.empty()) {
        auto label = std::make_shared<platform::Label>(labelFrame);
        label->setText(title);
        label->setFont(platform::Font::boldSystemFont(14));
        label->setTextColor(platform::Color::rgb(139, 144, 151));
        label->setBackgroundColor(platform::Color::clear());
        header->addSubview(label);
    }
    return header;
}

// lastTap belongs to the caller and moves only when a tap is accepted, so refused taps do not
// extend the wait. With taps at 10.0, 10.3 and 10.6, the first is accepted, the second refused at
// 0.3 and the third accepted, because it is 0.6 after the first.
bool ContactBookScreen::acceptRowTap(platform::TableView& table, const platform::IndexPath& indexPath, double& lastTap)
{
    table.deselectRow(indexPath, false);
    const double now = platform::RunLoop::main().now();
    if (now - lastTap < kTapInterval)
        return false;
    lastTap = now;
    return true;
}

// True means that a menu was open and is now closing, so the caller can treat the tap as used up.
bool ContactBookScreen::hideMenuIfShown()
{
    auto& menu = platform::MenuController::shared();
    if (!menu.isMenuVisible())
        return false;
    menu.setMenuVisible(false, true);
    return true;
}

// --- Search bar ---

void ContactBookScreen::searchBarTextDidBeginEditing(platform::SearchBar& bar)
{
    bar.setShowsCancelButton(true, true);
}

void ContactBookScreen::searchBarTextDidEndEditing(platform::SearchBar&)
{
    applyStatusBarStyle();
}

void ContactBookScreen::searchBarSearchButtonClicked(platform::SearchBar&)
{
    searchDisplay_->setActive(true, true);
    tableView_->reloadData();
}

void ContactBookScreen::searchBarCancelButtonClicked(platform::SearchBar& bar)
{
    // The subclass clears what it shows over the results while the search is still active, before
    // the display is closed below.
    willEndSearch();
    // A second tap while the search closes would open it again.
    bar.setUserInteractionEnabled(false);
    if (searchDisplay_->isActive())
        searchDisplay_->setActive(false, true);
    bar.setShowsCancelButton(false);
    tableView_->reloadData();
    applyStatusBarStyle();
    // The bar parameter is a plain reference and may not outlast the delay, so the timer holds the
    // screen's own bar weakly. If the bar is gone after half a second there is nothing left to
    // enable.
    std::weak_ptr<platform::SearchBar> weakBar = searchBar_;
    platform::RunLoop::main().schedule(0.5, [weakBar] {
        if (auto bar = weakBar.lock())
            bar->setUserInteractionEnabled(true);
    });
}

void ContactBookScreen::removeUISearchBarBackgroundInViewHierarchy(platform::View& view)
{
    removeSearchBarBackground(view);
}

void ContactBookScreen::setSearchBarColor(platform::SearchBar& bar, platform::Color color)
{
    styleFlatSearchBar(bar, color);
}

// --- The administrator's menu on a member ---

void ContactBookScreen::addMemberLongPress(const std::shared_ptr<platform::TableViewCell>& row)
{
    // A row can be set up more than once as the table reuses it. Stopping at an existing
    // long-press recognizer keeps one press from opening the menu twice.
    for (const auto& recognizer : row->gestureRecognizers())
        if (std::dynamic_pointer_cast<platform::LongPressGestureRecognizer>(recognizer))
            return;
    auto weak = weakScreen();
    // The row holds the recognizer, so the handler must hold the row weakly or neither would be
    // released.
    std::weak_ptr<platform::TableViewCell> weakRow = row;
    auto press = std::make_shared<platform::LongPressGestureRecognizer>([weak, weakRow](platform::GestureRecognizer& gesture) {
        // A long press reports further states as the finger moves and lifts; only its beginning
        // opens the menu.
        if (gesture.state() != platform::GestureState::Began)
            return;
        auto self = weak.lock();
        auto row = weakRow.lock();
        if (self && row)
            self->displayMemberMenu(*row, gesture.locationInView(row.get()));
    });
    press->setMinimumPressDuration(0.5);
    row->addGestureRecognizer(press);
}

void ContactBookScreen::displayMemberMenu(platform::TableViewCell& row, platform::Point pressInRow)
{
    auto table = row.tableView();
    if (!table)
        return;
    // The contact is found from the place of the press at that moment, not remembered when the
    // recognizer was added, so a reused row gives the member it shows now.
    auto indexPath = table->indexPathForRow(row.convertPoint(pressInRow, table.get()));
    if (!indexPath)
        return;
    curMenuContact_ = contactAt(*table, *indexPath);
    // Departments, groups and the company have no company user and get no menu, and neither does
    // the signed-in user's own row.
    auto member = companyUser(curMenuContact_);
    if (!member || member->isCurrentUser())
        return;
    auto weak = weakScreen();
    // Turns a member function into a menu callback that holds the screen weakly, so choosing an
    // item after the screen has gone does nothing.
    auto act = [weak](void (ContactBookScreen::*action)()) {
        return [weak, action] {
            if (auto self = weak.lock())
                ((*self).*action)();
        };
    };
    auto& menu = platform::MenuController::shared();
    menu.setMenuItems(memberMenuItems(*member, act(&ContactBookScreen::onSetAdmin), act(&ContactBookScreen::onBlockAccount),
        act(&ContactBookScreen::onDeleteAccount), act(&ContactBookScreen::onSaveToMobile)));
    row.becomeFirstResponder();
    menu.setTargetRect(table->rectForRow(*indexPath), table);
    menu.setMenuVisible(true, true);
}

// Builds the items from two sets of rights. An administrator who is not a super manager sees
// disable, delete and save for an activated member, while a user who is no administrator sees only
// save.
std::vector<platform::MenuItem> ContactBookScreen::memberMenuItems(const QPAddressBookUser& member, std::function<void()> setAdmin,
    std::function<void()> block, std::function<void()> remove, std::function<void()> save)
{
    std::vector<platform::MenuItem> items;
    const auto& me = QZUser::currentUser();
    if (ContactBook::isAdmin(me)) {
        if (me.isSuperManager())
            items.push_back({ member.isAdmin() ? "取消管理员" : "设为管理员", std::move(setAdmin) });
        // A member who is neither activated nor blocked gets no item here, as there is no state to
        // switch between.
        if (member.isActivated() || member.isBlocked())
            items.push_back({ member.isActivated() ? "停用账号" : "启用账号", std::move(block) });
        items.push_back({ "删除账号", std::move(remove) });
    }
    items.push_back({ "保存到手机", std::move(save) });
    return items;
}

void ContactBookScreen::onSetAdmin()
{
    // The member is taken out first, so the menu's contact can be cleared before the request is
    // answered.
    auto member = companyUser(curMenuContact_);
    curMenuContact_.reset();
    if (!member)
        return;
    auto weak = weakScreen();
    member->makeChangeAdminRoleRequest([weak] {
        if (auto self = weak.lock())
            self->reloadData();
    });
}

void ContactBookScreen::postMemberStatus(const std::shared_ptr<Contact>& contact, const std::string& userId, const std::string& status,
    std::function<void()> done)
{
    showGlobalLoading();
    // The body is a list holding one object, so the id "17" is sent as {"data": [{"id": "17",
    // "status": ...}]}.
    Json body { { "data", Json::array({ { { "id", userId }, { "status", status } } }) } };
    apiRequest("contacts/status", ApiRequestMethod::POST, body,
        [status, contact, done = std::move(done)](const Json&, const std::optional<std::string>& message,
            const std::optional<std::string>& replyStatus) {
            // The loading sign goes before the reply is judged, so a refusal clears it too. A
            // reply with no status at all also differs from "0" and counts as a refusal.
            hideGlobalLoading();
            // Only the status "0" is a success; a refusal keeps everything.
            if (replyStatus != "0") {
                AlertBox::showMessage(message.value_or(""), 2);
                return;
            }
            // The member is looked up again when the reply arrives, so the record the directory
            // holds by then takes the status. If none is found, done still runs.
            if (auto member = companyUser(contact))
                member->setStatus(status);
            if (done)
                done();
        });
}

void ContactBookScreen::onBlockAccount()
{
    auto member = companyUser(curMenuContact_);
    if (!member)
        return;
    // A strong pointer keeps the screen alive until the request lets go of its callback, so the
    // reload has a screen to work on.
    auto self = std::static_pointer_cast<ContactBookScreen>(shared_from_this());
    // A blocked member is activated and any other is blocked. The request's callback copies the
    // contact, so resetting curMenuContact_ afterwards does not affect it.
    postMemberStatus(curMenuContact_, member->userID(),
        member->isBlocked() ? QPAddressBookUser::kStatusActivated : QPAddressBookUser::kStatusBlocked, [self] { self->reloadData(); });
    curMenuContact_.reset();
}

void ContactBookScreen::onDeleteAccount()
{
    if (!curMenuContact_)
        return;
    auto alert = platform::AlertController::create("删除账户", "确定要删除该账户？", platform::AlertControllerStyle::Alert);
    // curMenuContact_ has to stay set while the alert is open because the confirm action reads it;
    // both actions clear it when they finish.
    auto weak = weakScreen();
    alert->addAction(platform::AlertAction::create("取消", platform::AlertActionStyle::Cancel, [weak](platform::AlertAction&) {
        if (auto self = weak.lock())
            self->curMenuContact_.reset();
    }));
    alert->addAction(platform::AlertAction::create("确定", platform::AlertActionStyle::Default, [weak](platform::AlertAction&) {
        auto self = weak.lock();
        if (!self)
            return;
        // The contact is tested again because another menu action or a new press may have changed
        // it since the alert was made.
        if (self->curMenuContact_)
            self->deleteAccount(self->curMenuContact_->cid());
        self->curMenuContact_.reset();
    }));
    if (auto top = topMostViewController())
        top->presentViewController(alert, true);
}

void ContactBookScreen::deleteAccount(const std::string& userId)
{
    auto self = std::static_pointer_cast<ContactBookScreen>(shared_from_this());
    // userId goes to the server, while the local record that takes the status comes from
    // curMenuContact_. The two must therefore name the same member.
    postMemberStatus(curMenuContact_, userId, QPAddressBookUser::kStatusDeleted, [self] { self->reloadData(); });
}

void ContactBookScreen::onSaveToMobile()
{
    saveContactToMobile(curMenuContact_);
}

void ContactBookScreen::saveContactToMobile(const std::shared_ptr<Contact>& contact)
{
    auto member = companyUser(contact);
    if (!member)
        return;
    auto book = platform::AddressBook::create();
    if (!book)
        return;
    // Only the member is captured, so the save goes through even if the screen closes while the
    // user is being asked for access.
    book->requestAccess([member](bool granted) {
        // The answer may arrive on another queue, so the saving and the messages are moved to the
        // main one. The leading :: below picks the free function; without it the name would mean
        // this method.
        platform::DispatchQueue::main().async([member, granted] {
            if (!granted) {
                showNoRightsWarning();
                return;
            }
            // The message says what happened: the address book may refuse the save.
            if (::saveContactToMobile({ member }))
                AlertBox::showMessage("保存成功", 2);
            else
                AlertBox::showMessage("保存失败", 2);
        });
    });
}

void ContactBookScreen::showNoRightsWarning()
{
    // snprintf cuts the text to the buffer, so a very long app name shortens the message instead
    // of running past the end.
    char message[512];
    std::snprintf(message, sizeof message, "您已经禁止Quorbel读取系统通讯录,可以在“设置->隐私->通讯录->%s”中将其打开!",
        QRBSkinManager::shareInstance().appName().c_str());
    showAlertWithTitle("提示", message, "确定");
}

// --- Helpers ---

bool ContactBookScreen::contains(const Contact::List& list, const Contact& contact)
{
    // Compares by value and skips null entries, so a different object for the same contact counts
    // as contained.
    return std::any_of(list.begin(), list.end(), [&](const auto& c) { return c && *c == contact; });
}

// Null entries are left out, so the result can be shorter than the list and its positions need not
// match.
std::vector<std::string> ContactBookScreen::idsOf(const Contact::List& list)
{
    std::vector<std::string> ids;
    for (const auto& contact : list)
        if (contact)
            ids.push_back(contact->cid());
    return ids;
}

std::shared_ptr<QPAddressBookUser> ContactBookScreen::companyUser(const std::shared_ptr<Contact>& contact)
{
    if (!contact)
        return nullptr;
    // The contact is resolved through the directory on each call, so the result is the directory's
    // own record and setStatus on it changes what other lookups see.
    auto object = ContactBook::toObject(*contact);
    if (!object)
        return nullptr;
    auto* user = std::get_if<QZContactDoc::UserPtr>(&*object);
    // A variant may hold a user pointer that is null, so both levels are tested. Callers can rely
    // on a returned user having an id that is not empty.
    if (!user || !*user || (*user)->userID().empty())
        return nullptr;
    return *user;
}
