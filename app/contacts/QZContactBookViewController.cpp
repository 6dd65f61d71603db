/*
 * Runs the address book screen in three modes held in selectMode_: browsing, picking contacts to
 * return, and a single tap that hands over one contact. onContactDataReady fills listContent_ and
 * sectionTitles_ from QZContactDoc, runSearch fills filteredListContent_, and the table callbacks
 * read one or the other depending on which table asks. Picked contacts gather in selection_, which
 * changeSelUser edits and onSelOK sends. Departments open in a group screen that is given the
 * selection and hands its own back through a callback. The mode has to be set before the view
 * loads, because viewDidLoad builds the buttons from it.
 */
#include "contacts/QZContactBookViewController.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/QRBSkinManager.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/screen/OncePrompts.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "chat/Thread.h"
#include "contacts/ContactContactBook.h"
#include "contacts/QPAddressBookUser.h"
#include "contacts/QZContactTableViewCell.h"
#include "contacts/QZGroupContactBookViewController.h"
#include "contacts/QZUserContactBook.h"
#include "contacts/SelContactList.h"
#include "shell/QZPlaceholderViewController.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Font.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/InterfaceRegistry.h"
#include "platform/ui/Label.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/MenuController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PopoverActionSheet.h"
#include "platform/ui/SearchBar.h"

#include <algorithm>
#include <cstdio>

// Builds the screen's layout and wires it to the screen.
class QZContactBookInterface {
public:
    // An owner of another type, or none, still gets the view, but then the layout is not adopted
    // and the prompt's button has no handler.
    static std::shared_ptr<platform::Responder> build(platform::Responder* owner)
    {
        auto* screen = dynamic_cast<QZContactBookViewController*>(owner);
        auto layout = ContactBookScreen::buildLayout("contactBookTable");
        const double width = layout.width;
        const auto& view = layout.view;
        auto [panel, panelButton]
            = ContactBookScreen::buildPromptPanel(platform::Rect(0, 44, width, 150), "公司还没有部门，快来创建吧", 30, "创建部门", 70);
        panel->setBackgroundColor(platform::Color::rgb(255, 255, 255));
        // Stays hidden until updateButtonsStatus finds an administrator with no departments.
        panel->setHidden(true);
        view->addSubview(panel);
        // Added after the panel, so the banner is drawn above it wherever the two overlap.
        view->addSubview(layout.banner);
        if (screen) {
            screen->adoptLayout(layout);
            screen->createDepartmentView_ = panel;
            // The screen keeps the panel in createDepartmentView_, so a strong capture in the
            // button's handler would make the screen keep itself alive.
            auto weak = screen->weakSelf();
            panelButton->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
                if (auto self = weak.lock())
                    self->onCreateDepartment();
            });
        }
        return view;
    }
};

namespace contact_book {

// Asked afresh on each use. When true, the administrator button, the invite entry and the
// create-department prompt are all left out.
bool isPellor()
{
    return QRBSkinManager::shareInstance().shouldSupportPellor();
}

} // namespace contact_book

// Does its work once per process, however many screens are constructed. The group screen is
// registered along with this one because presentSecondVC opens it.
void QZContactBookViewController::registerInterfaces()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    platform::InterfaceRegistry::registerBuilder(kNibName, &QZContactBookInterface::build);
    QZGroupContactBookViewController::registerInterfaces();
}

QZContactBookViewController::QZContactBookViewController()
    : ContactBookScreen(kNibName)
{
    registerInterfaces();
}

QZContactBookViewController::~QZContactBookViewController() = default;

// shared_from_this needs a shared_ptr that already owns the screen and throws without one, so this
// must not be called from the constructor. create() sets up that ownership.
std::weak_ptr<QZContactBookViewController> QZContactBookViewController::weakSelf()
{
    return std::static_pointer_cast<QZContactBookViewController>(shared_from_this());
}

std::shared_ptr<QZContactBookViewController> QZContactBookViewController::create()
{
    return std::shared_ptr<QZContactBookViewController>(new QZContactBookViewController());
}

// Starts a picker with several choices and groups allowed and favourites off; createWithRequest
// relies on these defaults and then overwrites them.
std::shared_ptr<QZContactBookViewController> QZContactBookViewController::createWithSelectedIds(const std::vector<std::string>& ids)
{
    auto screen = create();
    screen->selectMode_ = kSelectModePicking;
    screen->selGroup_ = true;
    screen->selMulti_ = true;
    screen->needFavorite_ = false;
    // The selection holds resolved contacts, so the count on the confirm button follows what
    // fromIds returned, not the number of ids passed in.
    screen->selection_ = ContactBook::fromIds(ids);
    return screen;
}

std::shared_ptr<QZContactBookViewController> QZContactBookViewController::createWithSelectedContacts(const Contact::List& contacts)
{
    return createWithSelectedIds(idsOf(contacts));
}

// Users come first, then departments, then groups, joined into one list without removing
// duplicates.
std::shared_ptr<QZContactBookViewController> QZContactBookViewController::createWithSelectedIdsForGroupSelected(
    const std::vector<std::string>& users, const std::vector<std::string>& departments, const std::vector<std::string>& groups)
{
    std::vector<std::string> all = users;
    all.insert(all.end(), departments.begin(), departments.end());
    all.insert(all.end(), groups.begin(), groups.end());
    return createWithSelectedIds(all);
}

// The request's flags are applied after the factory call, since that call sets selMulti_,
// selGroup_ and needFavorite_ itself. An empty title is allowed: viewDidLoad replaces it with
// kTitle.
std::shared_ptr<QZContactBookViewController> QZContactBookViewController::createWithRequest(const ContactPickerRequest& request)
{
    auto screen = createWithSelectedContacts(request.selectedContacts);
    screen->title_ = request.title;
    screen->selMulti_ = request.selMulti;
    screen->selGroup_ = request.selGroup;
    screen->needFavorite_ = request.needFavorite;
    screen->selectSaveDiskBlock_ = request.selectSaveDiskBlock;
    screen->selectCompleteBlock_ = request.completion;
    screen->selectContactMetaBlock_ = request.selectContactMetaBlock;
    if (!request.selNoChanged.empty())
        screen->setSelNoChanged({ request.selNoChanged.begin(), request.selNoChanged.end() });
    return screen;
}

// Hands the ids to groupCreator and opens the chat room when the answer arrives. The answer
// handler uses no screen state, so it still works if the screen that started the request is gone.
void QZContactBookViewController::createChatGroup(const std::vector<std::string>& userIds)
{
    auto answered = [](const Json* answer) {
        // A null answer and one that is not an object both end in the same failure message, with
        // no chat opened.
        if (!answer || !answer->is_object()) {
            AlertBox::showMessage("创建失败，请重试", 3);
            return;
        }
        auto thread = std::make_shared<Thread>();
        // A missing groupId or groupName reads as empty text. Target type "1" goes with a group id
        // here, while the single chat opened from didSelectRow uses "2" with a contact's id.
        thread->setTargetId(answer->value("groupId", std::string()));
        thread->setTargetType("1");
        thread->setTitle(answer->value("groupName", std::string()));
        openViewController(QZPlaceholderViewController::screenOrPlaceholder("QZChatRoom", thread, thread->title()));
    };
    // With no creator installed, the handler is called with null so that the user sees the
    // ordinary failure message.
    if (!groupCreator) {
        answered(nullptr);
        return;
    }
    groupCreator(userIds, answered);
}

// --- Settings and selection ---

void QZContactBookViewController::setSelNoChanged(const std::vector<ContactBook::Stuff>& locked)
{
    // Replaces the locked list instead of adding to it, so an empty argument unlocks everyone.
    selNoChanged_.clear();
    for (const auto& element : locked) {
        std::string id;
        // Each element is either a contact or an id. A null contact or an empty string leaves id
        // empty, and the element is dropped below.
        if (auto* contact = std::get_if<std::shared_ptr<Contact>>(&element); contact && *contact)
            id = (*contact)->cid();
        else if (auto* text = std::get_if<std::string>(&element))
            id = *text;
        if (id.empty())
            continue;
        // Even an element that is already a contact is looked up again by id, so the list holds
        // what ContactBook returns; ids that do not resolve are dropped.
        if (auto resolved = ContactBook::fromId(id))
            selNoChanged_.push_back(resolved);
    }
}

// Replaces the whole selection; the group screen's callback also ends here. Before the view is
// loaded only the data changes, and viewDidLoad later draws the button and the strip from it.
void QZContactBookViewController::setSelectedContacts(const Contact::List& contacts)
{
    selection_ = ContactBook::fromIds(idsOf(contacts));
    if (!isViewLoaded())
        return;
    updateOKTitle();
    if (tickBoxes())
        updateSelectedView();
    tableView_->reloadData();
}

void QZContactBookViewController::updateOKTitle()
{
    // There may be no button yet. With three contacts selected the title reads "确定(3)".
    if (!okbtn_)
        return;
    okbtn_->setTitle("确定(" + std::to_string(selection_.size()) + ")");
}

void QZContactBookViewController::createSelView()
{
    showSelectionBanner(tickBoxes());
}

// Acts on a tap for one contact. With multiple choice it toggles the contact; with single choice
// it replaces the selection and confirms at once. The contact strip is changed in the same step as
// selection_, so the two keep showing the same people.
void QZContactBookViewController::changeSelUser(const std::shared_ptr<Contact>& contact)
{
    // Search is left before the checks, so even a tap on a contact that cannot be selected closes
    // it.
    exitSearchMode();
    if (!contact || !contact->isSelectable())
        return;
    if (selMulti_) {
        // Locked contacts can be neither added nor removed by tapping.
        if (contains(selNoChanged_, *contact))
            return;
        if (contains(selection_, *contact)) {
            // Contacts are compared by value, not by pointer, so another object for the same
            // contact, for example from a search, is removed as well.
            std::erase_if(selection_, [&](const auto& c) { return c && *c == *contact; });
            selectedContactView_->removeContact(contact);
        } else {
            selection_.push_back(contact);
            selectedContactView_->addContact(contact);
            selectedContactView_->scrollToContact(contact);
        }
    } else {
        selection_ = { contact };
        selectedContactView_->removeAll();
        selectedContactView_->addContact(contact);
    }
    updateOKTitle();
    tableView_->reloadData();
    // Single choice needs no confirm button. This comes last because onSelOK sends whatever
    // selection_ holds at that moment.
    if (!selMulti_)
        onSelOK();
}

void QZContactBookViewController::onSelOK()
{
    sendSelection(selection_);
}

// Opens what lies behind a contact: the group screen for a department or special group, the group
// chat for a chat group, and the profile for a user. Other types do nothing.
void QZContactBookViewController::presentSecondVC(const std::shared_ptr<Contact>& contact)
{
    if (!contact)
        return;
    if (contact->contactType() == Contact::kTypeDepartment || contact->contactType() == Contact::kTypeSpecialGroup) {
        auto group = QZGroupContactBookViewController::create();
        // The group screen takes over the mode, the choice rules, the current and locked
        // selections and the completion blocks, so picking continues there under the same
        // settings. All of it is set before the screen is opened.
        group->setParentGroup(contact);
        group->setBSelMode(selectMode_ == kSelectModePicking);
        group->setBSingleSel(!selMulti_);
        group->setSelIds(selection_);
        group->setSelNoChangedIds(selNoChanged_);
        group->setSelectCompleteBlock(selectCompleteBlock_);
        group->setSelectContactMetaBlock(selectContactMetaBlock_);
        std::weak_ptr<QZContactBookViewController> weak = weakSelf();
        // Brings the choices made in the group screen back here; setSelectedContacts then redraws
        // the button, strip and ticks.
        group->setOnBackSel([weak](const Contact::List& selection) {
            if (auto self = weak.lock())
                self->setSelectedContacts(selection);
        });
        // didSelectRow ignores taps while this is set, so a quick second tap cannot push another
        // screen.
        bPushingVC_ = true;
        openViewController(group);
        return;
    }
    if (contact->contactType() == Contact::kTypeChatGroup) {
        QZGroupContactBookViewController::openGroupChatById(contact->cid());
        return;
    }
    if (contact->contactType() == Contact::kTypeUser)
        openProfileForId(contact->cid());
}

// Browsing keeps the entry; the other modes drop it. It is recognised by its full name alone. A
// section that becomes empty stays in the list, so the indexes of the later sections do not shift.
QZContactDoc::Sections QZContactBookViewController::removeSecretaryIfNeeded(QZContactDoc::Sections sections) const
{
    if (selectMode_ == kSelectModeBrowsing)
        return sections;
    for (auto& section : sections)
        std::erase_if(section, [](const auto& c) { return c && c->fullname() == kSecretaryName; });
    return sections;
}

// The same rule for search results, edited in place because their lists are a different type.
void QZContactBookViewController::removeSecretaryIfNeeded(SearchSections& sections) const
{
    if (selectMode_ == kSelectModeBrowsing)
        return;
    for (auto& section : sections)
        section.eraseIf([](const auto& c) { return c && c->fullname() == kSecretaryName; });
}

// --- The list ---

void QZContactBookViewController::onUserRoleChanged()
{
    reloadData();
    updateButtonsStatus();
}

void QZContactBookViewController::onContactDataReady()
{
    auto& doc = QZContactDoc::instance();
    // Browsing asks for groups without favourites. The other modes follow selGroup_, and
    // favourites are requested only while picking.
    if (selectMode_ == kSelectModeBrowsing) {
        listContent_ = doc.getContactBySectionsWithDefault(true, false);
    } else {
        const bool favourites = selectMode_ == kSelectModePicking && needFavorite_;
        listContent_ = removeSecretaryIfNeeded(doc.getContactBySectionsWithDefault(selGroup_, favourites));
    }
    // Built from the final sections, after the removal above, so the index matches what is listed.
    QZGroupContactBookViewController::buildSectionTitles(listContent_, sectionTitles_);
    if (selectMode_ == kSelectModeBrowsing || (selectMode_ == kSelectModePicking && selGroup_)) {
        // The size checks matter because the list can arrive with too few sections to have these
        // titles.
        if (sectionTitles_.size() >= 2)
            sectionTitles_[1] = "部";
        // Normally the title for section n sits at index n + 1. Erasing index 2 moves the later
        // titles down by one, so section 2, once at index 3, is now at index 2. viewForHeader
        // reads titleAt(section) in this mode for that reason, and the two have to change
        // together.
        if (selectMode_ == kSelectModePicking && needFavorite_ && sectionTitles_.size() >= 3)
            sectionTitles_.erase(sectionTitles_.begin() + 2);
    }
    // The data is kept even without a view; only the redrawing below is skipped.
    if (!isViewLoaded())
        return;
    tableView_->reloadData();
    synchUserCount();
    updateButtonsStatus();
}

void QZContactBookViewController::synchUserCount()
{
    std::size_t count = 0;
    // With fewer than two sections the count stays 0, which browsing shows as the updating title.
    if (listContent_.size() >= 2) {
        for (const auto& section : listContent_)
            for (const auto& contact : section)
                count += contact && contact->contactType() == Contact::kTypeUser;
    }
    memberCount_ = count;
    const double width = platform::MainScreen::bounds().width();
    // The footer is built on the first call and kept; later calls change only its text.
    if (!memberCountLabel_) {
        auto footer = std::make_shared<platform::View>(platform::Rect(0, 0, width, 100));
        memberCountLabel_ = std::make_shared<platform::Label>(platform::Rect(0, 35, width, 30));
        memberCountLabel_->setFont(platform::Font::systemFont(16));
        memberCountLabel_->setTextColor(platform::Color::rgb(153, 153, 153));
        memberCountLabel_->setTextAlignment(platform::TextAlignment::Center);
        memberCountLabel_->setBackgroundColor(platform::Color::clear());
        footer->addSubview(memberCountLabel_);
        tableView_->setTableFooterView(footer);
    }
    memberCountLabel_->setText(std::to_string(count) + "位联系人");
    // Other modes keep the title chosen in viewDidLoad, which may come from the caller.
    if (selectMode_ == kSelectModeBrowsing) {
        navigationItem().setTitle(count != 0 ? kTitle : kUpdatingTitle);
        refreshNavigationBar();
    }
}

void QZContactBookViewController::updateButtonsStatus()
{
    if (!isViewLoaded())
        return;
    const bool admin = ContactBook::isAdmin(QZUser::currentUser());
    std::shared_ptr<platform::BarButtonItem> right;
    if (selectMode_ == kSelectModeBrowsing && admin && topRightButton_)
        right = topRightButton_;
    // The save button takes the place of the administrator button whenever a save block is
    // present, whatever the mode or role.
    if (selectSaveDiskBlock_) {
        right = topDiskButton_;
        navigationItem().setBackBarButtonItem(std::make_shared<platform::BarButtonItem>("返回", platform::BarButtonItemStyle::Plain));
    }
    // right may still be null here, and setting it then clears an earlier button, for instance
    // after the user stops being an administrator.
    navigationItem().setRightBarButtonItem(right);
    const bool panel = selectMode_ == kSelectModeBrowsing && admin && QZContactDoc::instance().getDepartmentCount() == 0
        && !contact_book::isPellor();
    createDepartmentView_->setHidden(!panel);
    refreshNavigationBar();
}

// --- Tables ---

bool QZContactBookViewController::isGlobalSearch() const
{
    // Tells whether a search queries the whole directory or only filters listContent_. runSearch
    // and the search headers both ask this, because the two kinds of result are divided into
    // sections differently.
    return selectMode_ == kSelectModeBrowsing || (selectMode_ == kSelectModePicking && selGroup_);
}

int QZContactBookViewController::numberOfSections(platform::TableView& table)
{
    if (!isSearchTable(table))
        return int(listContent_.size());
    return int(filteredListContent_.size());
}

int QZContactBookViewController::numberOfRows(platform::TableView& table, int section)
{
    if (isSearchTable(table)) {
        // When sections exist but all of them are empty, section 0 reports one row and the others
        // none. contactAt finds no contact for that row, so cellForRow returns a bare cell and
        // heightForRow gives it no height.
        std::size_t total = 0;
        for (const auto& list : filteredListContent_)
            total += list.size();
        if (total == 0)
            return section == 0 ? 1 : 0;  // one empty row
    }
    return int(rowCount(table, section));
}

std::shared_ptr<platform::TableViewCell> QZContactBookViewController::cellForRow(platform::TableView& table,
                                                                               const platform::IndexPath& indexPath)
{
    auto contact = contactAt(table, indexPath);
    if (!contact)
        return std::make_shared<platform::TableViewCell>();
    auto row = QZGroupContactBookViewController::BuildContactCell(table, *contact);
    QZGroupContactBookViewController::addCellMiddleLine(table, *row, indexPath);
    row->setUser(contact);
    int state = kContactNotSelected;
    // Locked is tested first, so a contact in both lists is shown as locked.
    if (contains(selNoChanged_, *contact))
        state = kContactSelectedLocked;
    else if (contains(selection_, *contact))
        state = kContactSelected;
    row->enableSelectMode(tickBoxes() && contact->isSelectable(), state);
    std::weak_ptr<QZContactBookViewController> weak = weakSelf();
    // Captures the contact itself, not the index path, so the box still toggles the right person
    // if a reload has moved the rows.
    row->onClickSelectBox = [weak, contact] {
        if (auto self = weak.lock())
            self->changeSelUser(contact);
    };
    if (selectMode_ == kSelectModeBrowsing) {
        addMemberLongPress(row);
        // Remembers the avatar in the first row of section 1 as the anchor for the tips and the
        // feature card. It is held weakly and may be gone by the time they are shown.
        if (!isSearchTable(table) && indexPath.section == 1 && indexPath.row == 0)
            showMemberView_ = row->thumbNail();
    }
    return row;
}

std::vector<std::string> QZContactBookViewController::sectionIndexTitles(platform::TableView& table)
{
    if (isSearchTable(table))
        return {};
    return sectionTitles_;
}

int QZContactBookViewController::sectionForSectionIndexTitle(platform::TableView& table, const std::string& title, int index)
{
    // The first index entry scrolls to the very top and returns -1 instead of a section.
    if (index == 0) {
        table.setContentOffset({ 0, 0 }, false);
        return -1;
    }
    // This title was written over by onContactDataReady, so it is mapped by hand to section 0 and
    // not searched for among the contacts.
    if (title == "部")
        return 0;
    return QZGroupContactBookViewController::FindSectionIndexByTitle(listContent_, title);
}

std::optional<double> QZContactBookViewController::heightForRow(platform::TableView& table, const platform::IndexPath& indexPath)
{
    if (isSearchTable(table) && !contactAt(table, indexPath))
        return 0.0;
    return kRowHeight;
}

std::optional<double> QZContactBookViewController::heightForHeader(platform::TableView& table, int section)
{
    if (isSearchTable(table)) {
        if (!isGlobalSearch())
            return 0.0;
        return QZGroupContactBookViewController::heightForSearchHeader(filteredListContent_, section);
    }
    // Where groups are allowed, the first section has no header. The check below also hides
    // headers of empty sections and of indexes outside the list.
    if (section == 0 && selGroup_)
        return 0.0;
    if (section < 0 || std::size_t(section) >= listContent_.size() || listContent_[std::size_t(section)].empty())
        return 0.0;
    return kHeaderHeight;
}

std::shared_ptr<platform::View> QZContactBookViewController::viewForHeader(platform::TableView& table, int section)
{
    std::string text;
    // Titles and sections can differ in number, so an index past the end gives empty text.
    auto titleAt = [this](std::size_t index) { return index < sectionTitles_.size() ? sectionTitles_[index] : std::string(); };
    if (isSearchTable(table)) {
        text = QZGroupContactBookViewController::titleForSearchSection(isGlobalSearch(), section);
    } else if (selectMode_ == kSelectModeBrowsing) {
        // Section 0 has a fixed caption. After it, section 1 reads title index 2, section 2 reads
        // index 3, and so on.
        text = section == 0 ? std::string("组织架构") : titleAt(std::size_t(section) + 1);
    } else if (selGroup_) {
        if (section == 0)
            text.clear();
        else if (needFavorite_ && selectMode_ == kSelectModePicking)
            text = section == 1 ? std::string("常用") : titleAt(std::size_t(section));
        else
            text = titleAt(std::size_t(section) + 1);
    } else {
        text = titleAt(std::size_t(section) + 1);
    }
    // Taken from heightForHeader so that the label is as tall as the space the table reserves.
    const double height = heightForHeader(table, section).value_or(kHeaderHeight);
    return sectionHeaderView(table, text, height, platform::Rect(10, 0, table.bounds().width() - 10, height));
}

double& QZContactBookViewController::lastTapTime()
{
    // One value shared by all instances of this screen, returned by reference so that the tap
    // check can update it. The negative start places the previous tap far in the past.
    static double time = -1000;
    return time;
}

void QZContactBookViewController::didSelectRow(platform::TableView& table, const platform::IndexPath& indexPath)
{
    // The checks run from left to right and stop at the first that refuses. If hideMenuIfShown
    // returns true, the tap is used up and the row is not opened.
    if (!acceptRowTap(table, indexPath, lastTapTime()) || bPushingVC_ || hideMenuIfShown())
        return;
    auto contact = contactAt(table, indexPath);
    if (!contact)
        return;
    if (selectMode_ == kSelectModePicking) {
        auto row = table.cellForRow(indexPath);
        // A row with a disclosure arrow is opened, not ticked, even if its contact is selectable.
        // If the table has no cell for the row, isSelectable alone decides.
        const bool disclosure = row && row->accessoryType() == platform::TableViewCellAccessoryType::DisclosureIndicator;
        if (disclosure || !contact->isSelectable())
            presentSecondVC(contact);
        else
            changeSelUser(contact);
        return;
    }
    if (selectMode_ == kSelectModeSingleTap) {
        // Both blocks run if both are set. Each is copied first, so it stays valid if it replaces
        // the member while running.
        if (auto block = singleSelectBlock_)
            block(contact->cid());
        if (auto block = singleSelectUserMetaBlock_)
            block(contact);
        if (!singleSelectBlock_ && !singleSelectUserMetaBlock_) {
            const auto id = contact->cid();
            // Without a block, a single tap opens a chat after kChatDelay. Only the id is
            // captured, so the chat still opens if this screen has gone by then.
            platform::RunLoop::main().schedule(kChatDelay, [id] {
                auto thread = std::make_shared<Thread>();
                thread->setTargetType("2");
                thread->setTargetId(id);
                auto room = QZPlaceholderViewController::screenOrPlaceholder("QZChatRoom", thread, "交流");
                room->navigationItem().setTitle("交流");
                openViewController(room);
            });
        }
        return;
    }
    presentSecondVC(contact);
}

void QZContactBookViewController::scrollViewDidScroll(platform::ScrollView& scrollView)
{
    // Applies to the results table only; the inset is set again on every scroll, which overrides
    // any other value given in between.
    auto results = searchResultsTable();
    if (results && results.get() == &scrollView)
        results->setContentInset({ 22, 0, 0, 0 });
}

// --- Search ---

void QZContactBookViewController::runSearch(const std::string& text, bool full)
{
    // The picture from the previous search is hidden before the new result is known, and shown
    // again below only if needed.
    if (emptySearchView_ && full)
        emptySearchView_->setHidden(true);
    filteredListContent_.clear();
    if (isGlobalSearch()) {
        auto found = QZContactDoc::instance().queryAllContacts(text);
        // The loop moves each list out of found, which is not used afterwards.
        for (auto& list : found)
            filteredListContent_.push_back(std::move(list));
        if (full)
            removeSecretaryIfNeeded(filteredListContent_);
        // Checked after the removal, so a search that matched only the removed entry counts as
        // empty. Empty search text never shows the picture.
        const bool nothing = std::all_of(filteredListContent_.begin(), filteredListContent_.end(), [](const auto& l) { return l.empty(); });
        if (full && !text.empty() && nothing) {
            if (!emptySearchView_) {
                auto picture = bundleImage("subSearch_blank");
                const double w = picture ? picture->size().width : 120;
                const double h = picture ? picture->size().height : 120;
                // Created on the first empty result and then reused. It is centred across the
                // view: with the fallback width of 120 in a 320 point view, x is (320 - 120) / 2 =
                // 100.
                emptySearchView_ = std::make_shared<platform::ImageView>(
                    platform::Rect((view()->bounds().width() - w) / 2, 100, w, h));
                emptySearchView_->setImage(picture);
                emptySearchView_->setAccessibilityIdentifier("subSearch_blank");
                view()->addSubview(emptySearchView_);
            }
            emptySearchView_->setHidden(false);
            // An existing picture may lie below views added since, so it is raised each time.
            view()->bringSubviewToFront(emptySearchView_.get());
        }
    } else {
        Sections found;
        // Filters the list already loaded, so a contact outside listContent_ cannot turn up in
        // this kind of search.
        QZContactDoc::filterContentBySection(listContent_, found, text, true);
        if (full)
            found = removeSecretaryIfNeeded(std::move(found));
        for (auto& list : found)
            filteredListContent_.emplace_back(std::move(list));
    }
}

bool QZContactBookViewController::shouldReloadTableForSearchString(platform::SearchDisplayController&, const std::string& text)
{
    // The result is in place before true tells the search controller to reload its table.
    runSearch(text, true);
    return true;
}

bool QZContactBookViewController::shouldReloadTableForSearchScope(platform::SearchDisplayController&, int)
{
    // Repeats the search with the text already in the bar; the short form leaves the empty picture
    // and the name filter alone.
    runSearch(searchBar_->text(), false);
    return true;
}

void QZContactBookViewController::willEndSearch()
{
    if (emptySearchView_)
        emptySearchView_->setHidden(true);
}

void QZContactBookViewController::exitSearchMode()
{
    // Does nothing unless a search is active, so changeSelUser and viewWillDisappear can call it
    // without checking first.
    if (!searchDisplay_ || !searchDisplay_->isActive())
        return;
    willEndSearch();
    // In this mode the keyboard is closed and the navigation bar brought back explicitly, without
    // animation.
    if (selectMode_ == kSelectModeSingleTap) {
        searchBar_->resignFirstResponder();
        if (auto navigation = navigationController())
            navigation->setNavigationBarHidden(false, false);
    }
    searchDisplay_->setActive(false, false);
    searchBar_->setShowsCancelButton(false);
}

// --- Administrator tools ---

void QZContactBookViewController::showActionSheet(platform::Point touch)
{
    // A new sheet is made each time, so its entries follow the current isPellor answer. It is kept
    // in a member so that the entry handlers can dismiss it.
    actionSheet_ = platform::PopoverActionSheet::create("");
    std::weak_ptr<QZContactBookViewController> weak = weakSelf();
    if (!contact_book::isPellor())
        actionSheet_->addEntry("邀请同事", [weak](platform::PopoverActionSheet&) {
            if (auto self = weak.lock())
                self->onTapInvite();
        });
    actionSheet_->addEntry("创建部门", [weak](platform::PopoverActionSheet&) {
        if (auto self = weak.lock())
            self->onTapCreateDepartment();
    });
    actionSheet_->setBaseColor(platform::Color::rgb(40, 62, 84, 0.9));
    actionSheet_->setCornerRadius(0);
    actionSheet_->showAtPoint(touch, view());
}

void QZContactBookViewController::onTapInvite()
{
    // The sheet goes away before the next screen opens, so it is not left over this one on return.
    if (actionSheet_)
        actionSheet_->dismiss();
    openViewController(QZPlaceholderViewController::screenOrPlaceholder("QZInviteVC", std::monostate {}, "邀请同事"));
}

void QZContactBookViewController::onTapCreateDepartment()
{
    if (actionSheet_)
        actionSheet_->dismiss();
    openViewController(QZPlaceholderViewController::screenOrPlaceholder("QZDepartmentCreateViewController", std::monostate {}, "创建部门"));
}

// Called from the prompt panel, where no sheet is open, so there is nothing to dismiss.
void QZContactBookViewController::onCreateDepartment()
{
    auto screen = QZPlaceholderViewController::screenOrPlaceholder("QZDepartmentCreateViewController", std::monostate {}, "创建部门");
    screen->navigationItem().setTitle("创建部门");
    openViewController(screen);
}

// Administrators get the tip on their button and other users the one about saving contacts. Where
// isPellor is true the administrator button does not exist, so administrators get the second tip
// too.
void QZContactBookViewController::showAdminInviteTip()
{
    auto anchor = showMemberView_.lock();
    if (ContactBook::isAdmin(QZUser::currentUser()) && !contact_book::isPellor() && topRightButton_) {
        // The tip points at the administrator button in the navigation bar;
        // the next one at the first member's avatar.
        auto button = topRightButton_->view();
        // Needs both views; without an anchor only the button's own tip is shown.
        if (anchor && button)
            setOnceTipAttachedView(*button, "showmemberview", anchor);
        showOnceTip("点击可以邀请成员或创建部门", "adminInviteFeature", button);
        // Once the administrator tip has been requested, later notifications no longer reach this
        // screen.
        platform::NotificationCenter::defaultCenter().removeObserver(this, kShowAdminInviteFeature);
        return;
    }
    showOnceTip("长按通讯录中的联系人可以将其保存到手机通讯录上!", "contactExport", anchor);
}

// --- View ---

void QZContactBookViewController::viewDidLoad()
{
    QZViewController::viewDidLoad();
    setUpTables();
    std::weak_ptr<QZContactBookViewController> weak = weakSelf();
    // Otherwise topRightButton_ stays null, and its users check for that.
    if (!contact_book::isPellor()) {
        topRightButton_ = barButtonWithImage(bundleImage("phone_icon_settings_people.png"), [weak](platform::BarButtonItem& item) {
            auto self = weak.lock();
            if (!self)
                return;
            (void)item;
            // Opens 30 points in from the right edge at the top, so x is 290 in a 320 point view.
            self->showActionSheet({ self->view()->bounds().width() - 30, 0 });
        });
        topRightButton_->setAccessibilityLabel("邀请同事或创建部门");
    }
    topDiskButton_ = barButtonWithTitle("保存至网盘", [weak](platform::BarButtonItem&) {
        auto self = weak.lock();
        // The button is always created, but updateButtonsStatus shows it only when a save block is
        // set. The block is copied so that it outlives any change made while it runs.
        if (self && self->selectSaveDiskBlock_) {
            auto block = self->selectSaveDiskBlock_;
            block();
        }
    });
    createSelView();
    if (title_.empty())
        title_ = kTitle;
    navigationItem().setTitle(title_);
    auto results = searchDisplay_->searchResultsTableView();
    results->setTableFooterView(std::make_shared<platform::View>(platform::Rect(0, 0, platform::MainScreen::bounds().width(), 100)));
    if (selectMode_ == kSelectModePicking) {
        // Cancel is added only when this screen has no navigation controller or is the first on
        // its stack; a pushed screen keeps its back button.
        if (auto navigation = navigationController(); !navigation || navigation->viewControllers().empty()
            || navigation->viewControllers().front().get() == this)
            navigationItem().setLeftBarButtonItem(barButtonWithTitle("取消", [](platform::BarButtonItem&) { popOrDismissTop(true); }));
        okbtn_->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
            if (auto self = weak.lock())
                self->onSelOK();
        });
        // Contacts chosen before the view existed are shown now, first in the count and then in
        // the strip.
        updateOKTitle();
        if (tickBoxes())
            updateSelectedView();
    } else if (selectMode_ == kSelectModeSingleTap) {
        if (auto navigation = navigationController(); !navigation || navigation->viewControllers().empty()
            || navigation->viewControllers().front().get() == this)
            navigationItem().setLeftBarButtonItem(barButtonWithTitle("取消", [](platform::BarButtonItem&) { popOrDismissTop(true); }));
    }
    // Comes after both bar buttons are created, because updateButtonsStatus chooses between them.
    onUserRoleChanged();
    synchUserCount();
    // Only browsing shows these tips. The screen is the observer key that showAdminInviteTip uses
    // to unregister, while the handler holds it weakly.
    if (selectMode_ == kSelectModeBrowsing)
        platform::NotificationCenter::defaultCenter().addObserver(this, kShowAdminInviteFeature, [weak](const auto&) {
            if (auto self = weak.lock())
                self->showAdminInviteTip();
        });
}

void QZContactBookViewController::viewWillAppear(bool animated)
{
    QZViewController::viewWillAppear(animated);
    // Paired with stopObservingContactChanges in viewWillDisappear, so a hidden screen does not
    // redraw on each change.
    observeContactChanges([](ContactBookScreen& self) { self.onContactDataReady(); });
    // Picks up a role or directory change that happened while the screen was hidden and not
    // observing.
    onUserRoleChanged();
    applyStatusBarStyle();
}

void QZContactBookViewController::viewDidAppear(bool animated)
{
    QZViewController::viewDidAppear(animated);
    if (selectMode_ == kSelectModeBrowsing)
        showFeatureCard("企业通讯录", "showContactBookFeatureCard", bundleImage("page_address"), "全员共享，随时找人\n组织架构，一目了然",
            "我知道了", showMemberView_.lock());
}

void QZContactBookViewController::viewWillDisappear(bool animated)
{
    QZViewController::viewWillDisappear(animated);
    // Ends a running search so that the screen does not come back with stale results.
    exitSearchMode();
    stopObservingContactChanges();
    applyStatusBarStyle();
}
