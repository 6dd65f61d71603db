/*
 * Lists the contents of one contact group, department or chat group, and doubles as a picker when
 * bSelMode_ is set. viewWillAppear starts each load through onContactDataReady, which fills
 * listContent_ by one of three routes; all of them finish in onLoadFinish, and the table callbacks
 * then read that list. Ticks live in selection_. Opening a department pushes another instance made
 * by buildDepartVC with a copy of the selection, and OnBackSel_ returns it when that instance is
 * popped. Searches fill filteredListContent_ and leave listContent_ alone.
 */
#include "contacts/QZGroupContactBookViewController.h"

#include "SDK/NetClient/AppGlue.h"
#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/screen/OncePrompts.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "chat/Thread.h"
#include "contacts/ContactContactBook.h"
#include "contacts/QZContactBookViewController.h"
#include "contacts/QZContactDocGrants.h"
#include "contacts/QZContactDocPhoneBook.h"
#include "contacts/QZUserContactBook.h"
#include "contacts/QZContactTableViewCell.h"
#include "contacts/QZContactTwoLineCell.h"
#include "contacts/QZDepartPathView.h"
#include "contacts/QZDepartment.h"
#include "contacts/SelContactList.h"
#include "contacts/SystemContactCell.h"
#include "shell/QZPlaceholderViewController.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Font.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/InterfaceRegistry.h"
#include "platform/ui/Label.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/MenuController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/TextField.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

// Builds the screen's layout and wires it to the screen.
class QZGroupContactBookInterface {
public:
    // Runs as the registered builder for kNibName. An owner that is not this screen still gets a
    // view back, but with no fields filled in and no buttons wired.
    static std::shared_ptr<platform::Responder> build(platform::Responder* owner)
    {
        auto* screen = dynamic_cast<QZGroupContactBookViewController*>(owner);
        auto layout = ContactBookScreen::buildLayout("groupContactTable");
        const double width = layout.width;
        const double height = layout.height;
        const auto& view = layout.view;

        auto [blank, blankButton]
            = ContactBookScreen::buildPromptPanel(platform::Rect(0, 44, width, height - 44), "还没有群组", 120, "发起群聊", 160);
        blank->setBackgroundColor(platform::Color::rgb(238, 240, 246));

        auto create = std::make_shared<platform::View>(platform::Rect(0, 44, width, 120));
        // Centred by halving the spare width: on a 320 wide layout x is (320 - 120) / 2 = 100.
        auto createButton = std::make_shared<platform::Button>(platform::Rect((width - 120) / 2, 40, 120, 40));
        createButton->setTitle("创建部门");
        create->addSubview(createButton);

        // The breadcrumb row is built once here and not added to the view. cellForRow hands this
        // same cell to the table, and heightForRow takes the row height from its frame, so the 40
        // set here is what the table uses.
        auto pathCell = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Default, "QZDepartPathCell");
        pathCell->setFrame({ 0, 0, width, 40 });
        pathCell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
        auto pathView = std::make_shared<QZDepartPathView>(platform::Rect(0, 0, width, 40));
        pathCell->contentView()->setFrame({ 0, 0, width, 40 });
        pathCell->contentView()->addSubview(pathView);

        view->addSubview(blank);
        view->addSubview(create);
        // Added last so that the selection banner is drawn above the two panels, which start at
        // the same height and would otherwise cover it.
        view->addSubview(layout.banner);
        if (screen) {
            screen->adoptLayout(layout);
            screen->blankView_ = blank;
            screen->createDepartmentView_ = create;
            screen->pathCell_ = pathCell;
            screen->pathView_ = pathView;
            // The screen owns the buttons through its view, so a strong pointer in their handlers
            // would form a cycle and keep the screen alive. Each handler locks the weak pointer
            // and does nothing once the screen is gone.
            auto weak = screen->weakSelf();
            layout.ok->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
                if (auto self = weak.lock())
                    self->onClickOKBtn();
            });
            blankButton->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
                if (auto self = weak.lock())
                    self->createGroup();
            });
            createButton->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
                if (auto self = weak.lock())
                    self->onCreateDepartment();
            });
        }
        return view;
    }
};

namespace group_contact_book {

// Gives the one-letter key of a pinyin name, so "zhang" becomes "Z". An empty name yields a space
// instead of an empty string, which lets buildSectionTitles read first[0] and file the name under
// "#".
std::string upperFirst(const std::string& pinyin)
{
    if (pinyin.empty())
        return " ";
    // The cast matters: toupper is undefined for negative values, and a byte of a non-ASCII name
    // can be negative as a plain char.
    return std::string(1, char(std::toupper(static_cast<unsigned char>(pinyin[0]))));
}

} // namespace group_contact_book

// Safe to call repeatedly, since the static flag lets only the first call register. Both the
// constructor and BuildContactCell call it, so rows can be built for another table before an
// instance of this screen exists.
void QZGroupContactBookViewController::registerInterfaces()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    platform::InterfaceRegistry::registerBuilder(kNibName, &QZGroupContactBookInterface::build);
    QZContactTableViewCell::registerInterfaces();
    SystemContactCell::registerInterface();
    SelContactList::registerTileInterface();
}

QZGroupContactBookViewController::QZGroupContactBookViewController()
    : ContactBookScreen(kNibName)
{
    registerInterfaces();
}

QZGroupContactBookViewController::~QZGroupContactBookViewController() = default;

// Instances have to be owned by a shared_ptr, because weakSelf relies on shared_from_this, which
// throws for an object without such an owner.
std::shared_ptr<QZGroupContactBookViewController> QZGroupContactBookViewController::create()
{
    return std::shared_ptr<QZGroupContactBookViewController>(new QZGroupContactBookViewController());
}

// Makes a picker with several ticks allowed. Leaving bShowMemberNumForDepart_ on keeps the arrow
// on department rows, and didSelectRow opens rows with an arrow instead of ticking them.
std::shared_ptr<QZGroupContactBookViewController> QZGroupContactBookViewController::createWithSelectedIdsForGroupSelected(
    const Contact::List& selected)
{
    auto screen = create();
    screen->bSelMode_ = true;
    screen->bSingleSel_ = false;
    screen->bShowMemberNumForDepart_ = true;
    screen->setSelIds(selected);
    return screen;
}

// Not usable from the constructor, as shared ownership is not set up until construction has ended.
std::weak_ptr<QZGroupContactBookViewController> QZGroupContactBookViewController::weakSelf()
{
    return std::static_pointer_cast<QZGroupContactBookViewController>(shared_from_this());
}

// One value shared by all instances, passed by reference to acceptRowTap. Moving to another
// department screen therefore does not start with a fresh tap time.
double& QZGroupContactBookViewController::lastTapTime()
{
    static double time = -1000;
    return time;
}

// --- Selection ---

void QZGroupContactBookViewController::setSelIds(const std::vector<ContactBook::Stuff>& selection)
{
    // The selection is stored even before the view exists; viewDidLoad later draws the banner and
    // the OK title from it. This is what lets callers preset ticks on a screen they have not shown
    // yet.
    selection_ = ContactBook::fromStuffsWithContactBook(selection, true);
    if (!isViewLoaded())
        return;
    updateOKTitle();
    updateSelectedView();
    tableView_->reloadData();
}

void QZGroupContactBookViewController::setSelIds(const Contact::List& selection)
{
    std::vector<ContactBook::Stuff> stuffs;
    for (const auto& contact : selection)
        stuffs.emplace_back(contact);
    setSelIds(stuffs);
}

// A list of ids takes precedence over parentGroup_ when loading, and it also turns off global
// search. Before the view is loaded it is only kept, and the first appearance loads it.
void QZGroupContactBookViewController::setAvailableIds(const std::vector<std::string>& ids)
{
    availableIds_ = ids;
    if (isViewLoaded())
        onContactDataReady();
}

// The locked list is tested first, so a contact that is in both lists shows as locked and not as
// an ordinary tick.
int QZGroupContactBookViewController::getSelMode(const Contact& contact) const
{
    if (contains(selNoChanged_, contact))
        return kContactSelectedLocked;
    if (contains(selection_, contact))
        return kContactSelected;
    return kContactNotSelected;
}

void QZGroupContactBookViewController::configureSelMode(QZContactTableViewCell& row, const std::shared_ptr<Contact>& contact)
{
    // Boxes appear only when several contacts may be chosen. In single selection the tap on the
    // row itself is the choice.
    const bool boxes = bSelMode_ && !bSingleSel_;
    row.enableSelectMode(boxes, contact ? getSelMode(*contact) : 0);
    std::weak_ptr<QZGroupContactBookViewController> weak = weakSelf();
    // Rows are reused, so the handler is replaced each time a row is configured; otherwise a box
    // would toggle the contact the row showed before. It holds the contact strongly but the screen
    // weakly, because the screen owns the table and its rows.
    row.onClickSelectBox = [weak, contact] {
        if (auto self = weak.lock())
            self->changeSel(contact);
    };
}

// Toggles one contact, or replaces the whole selection in single mode. The table is reloaded
// afterwards so that the boxes, which getSelMode derives from selection_, match the new state.
void QZGroupContactBookViewController::changeSel(const std::shared_ptr<Contact>& contact)
{
    closeSearch(false);
    if (contact && contact->isSelectable()) {
        if (bSingleSel_) {
            selection_ = { contact };
        } else if (contains(selNoChanged_, *contact)) {
            // Locked by the caller.
        } else if (contains(selection_, *contact)) {
            // Compares the contacts by value, not by pointer, since the same person may be
            // represented by different objects in the list, in search results and in a preset
            // selection. selectedContactView_ is changed in the same branch to keep the banner in
            // step with selection_.
            std::erase_if(selection_, [&](const auto& c) { return c && *c == *contact; });
            selectedContactView_->removeContact(contact);
        } else {
            selection_.push_back(contact);
            selectedContactView_->addContact(contact);
            selectedContactView_->scrollToContact(contact);
        }
    }
    tableView_->reloadData();
    updateOKTitle();
    // Single selection has no separate confirmation: a tap on a selectable contact goes straight
    // on to the OK handling with that one contact.
    if (bSingleSel_)
        onClickOKBtn();
}

// Has to follow every change of selection_, as the count in the title is not updated by anything
// else. The guard covers calls made before the layout has supplied the button.
void QZGroupContactBookViewController::updateOKTitle()
{
    if (!okbtn_)
        return;
    char title[32];
    std::snprintf(title, sizeof title, kOKTitleFormat, int(selection_.size()));
    okbtn_->setTitle(title);
}

// Takes one of three routes: member removal when both bSelMode_ and bMemberListMode_ are set, else
// the caller's OnOKSel_, else sendSelection. Removal is tested first, so in that mode OnOKSel_
// runs only after the server has confirmed the deletion.
void QZGroupContactBookViewController::onClickOKBtn()
{
    if (bSelMode_ && bMemberListMode_) {
        // Removing members from the chat group, after a question.
        char title[64];
        // The text takes 21 bytes in UTF-8 and an unsigned long at most 20 digits, so with the
        // closing zero 42 of the 64 bytes are enough. Three members give "确定删除3位成员".
        std::snprintf(title, sizeof title, "确定删除%lu位成员", static_cast<unsigned long>(selection_.size()));
        auto alert = platform::AlertController::create(title, "", platform::AlertControllerStyle::Alert);
        alert->addAction(platform::AlertAction::create("取消", platform::AlertActionStyle::Cancel));
        std::weak_ptr<QZGroupContactBookViewController> weak = weakSelf();
        alert->addAction(platform::AlertAction::create("确定", platform::AlertActionStyle::Default, [weak](platform::AlertAction&) {
            // The selection is read when the question is answered, not when it is asked. A closed
            // screen, an empty selection or no parent group ends here without a request.
            auto self = weak.lock();
            if (!self || self->selection_.empty() || !self->parentGroup_)
                return;
            // The body has the form {"groupId": ..., "userIds": [...]}. The array is created
            // explicitly so that userIds is an array from the start.
            Json body { { "groupId", self->parentGroup_->specialData() }, { "userIds", Json::array() } };
            for (const auto& id : idsOf(self->selection_))
                body["userIds"].push_back(id);
            showGlobalLoading();
            apiRequest("group/batch", ApiRequestMethod::DELETE, body,
                [weak](const Json&, const std::optional<std::string>& message, const std::optional<std::string>& status) {
                    // Hidden before the screen is checked, because the indicator is global and
                    // would stay up if the screen had been closed while the request ran.
                    hideGlobalLoading();
                    auto self = weak.lock();
                    if (!self)
                        return;
                    // status is optional, and an empty optional never equals "0", so a reply
                    // without a status is handled as a failure too. The selection then stays as it
                    // was and the user can try again.
                    if (status != "0") {
                        AlertBox::showMessage(message.value_or(""), 2);
                        return;
                    }
                    if (auto block = self->OnOKSel_)
                        block(self->selection_);
                });
        }));
        if (auto top = topMostViewController())
            top->presentViewController(alert, true);
        return;
    }
    if (OnOKSel_) {
        // Calls a copy, so the callable stays alive even if the block replaces or clears OnOKSel_
        // while it is running.
        auto block = OnOKSel_;
        block(selection_);
        return;
    }
    sendSelection(selection_);
}

void QZGroupContactBookViewController::dismissViewController()
{
    if (auto navigation = navigationController())
        navigation->popViewController(true);
}

// --- Loading ---

bool QZGroupContactBookViewController::isDepartmentListing() const
{
    // True for a single department and for the top department group. These listings show the
    // breadcrumb and sub-departments, so the letter index and header titles are switched off for
    // them.
    return parentGroup_ && (parentGroup_->isType(Contact::kTypeDepartment) || parentGroup_->isDepartmentGroup());
}

// Entry point of every load. System contacts are read on a background queue, the granted list
// comes from the server, and everything else is read in place. The title is updated first because
// onLoadFinish compares it with kGroupsTitle.
void QZGroupContactBookViewController::onContactDataReady()
{
    updateNaviTitle();
    // One load at a time: a call made during a load is dropped. onLoadFinish clears the flag, so
    // any new route added here has to end there or later reloads will do nothing.
    if (bInLoading_)
        return;
    bInLoading_ = true;
    const auto ticket = ++loadTicket_;
    if (isSystemContact_ && !availableIds_) {
        showHudInView(view());
        // The background block works on its own pointer to the group and on its own Sections
        // object, and touches no field of the screen. The results are moved into listContent_ on
        // the main queue, where the table reads it.
        auto parent = parentGroup_;
        std::weak_ptr<QZGroupContactBookViewController> weak = weakSelf();
        platform::DispatchQueue::global().async([weak, parent, ticket] {
            auto sections = std::make_shared<Sections>();
            if (parent)
                QZContactDoc::instance().getMemberSections(*sections, *parent);
            platform::DispatchQueue::main().async([weak, sections, ticket] {
                auto self = weak.lock();
                // A result is used only if its ticket is still the latest one; with loadTicket_ at
                // 5, a block that started with 4 leaves the list alone.
                if (!self || ticket != self->loadTicket_)
                    return;
                self->listContent_ = std::move(*sections);
                self->configPath();
                // Removal has to come before buildSectionTitles: it can leave a section empty, and
                // buildSectionTitles is the step that drops empty sections and keeps the titles
                // aligned with the rest.
                self->removeSecretaryIfNeeded(self->listContent_);
                buildSectionTitles(self->listContent_, self->sectionTitles_);
                self->onLoadFinish();
            });
        });
        return;
    }
    if (!availableIds_ && parentGroup_ && parentGroup_->isMyDepartmentAndMemberGroup()) {
        loadGrantedList();
        return;
    }
    loadContactData();
    configPath();
    removeSecretaryIfNeeded(listContent_);
    buildSectionTitles(listContent_, sectionTitles_);
    onLoadFinish();
}

// Fills listContent_ in place. Explicit ids win over the group; with neither, the list stays
// empty.
void QZGroupContactBookViewController::loadContactData()
{
    auto& doc = QZContactDoc::instance();
    listContent_.clear();
    if (availableIds_) {
        listContent_ = doc.getUserObjectsForUserIds(*availableIds_);
        return;
    }
    if (!parentGroup_)
        return;
    if (parentGroup_->isType(Contact::kTypeDepartment)) {
        doc.getSubDepartsAndMembers(listContent_, parentGroup_->cid(), bShowDepartNaviBar_);
        return;
    }
    doc.getMemberSections(listContent_, *parentGroup_);
    // The breadcrumb entry sits in the first section. It is taken out when the bar is switched
    // off, since cellForRow would otherwise show pathCell_ for it.
    if (parentGroup_->isDepartmentGroup() && !bShowDepartNaviBar_ && !listContent_.empty()) {
        auto& first = listContent_.front();
        std::erase_if(first, [](const auto& c) { return c && c->isSpecialType(Contact::kGroupDepartmentPath); });
    }
}

// Asks the server which departments and people were granted, then builds sections from the local
// contacts with filterContact. It uses the ticket already drawn by onContactDataReady and does not
// draw a new one.
void QZGroupContactBookViewController::loadGrantedList()
{
    const auto ticket = loadTicket_;
    std::weak_ptr<QZGroupContactBookViewController> weak = weakSelf();
    apiRequest("crm-authorize/customer/principalIds", ApiRequestMethod::GET, Json::object(),
        [weak, ticket](const Json& data, const std::optional<std::string>&, const std::optional<std::string>& status) {
            auto self = weak.lock();
            if (!self || ticket != self->loadTicket_)
                return;
            if (status != "0") {
                // Nothing granted to show; a later reload asks again.
                self->onLoadFinish();
                return;
            }
            // Puts the two arrays of the reply under the keys "orgs" and "users" that are passed
            // to filterContact.
            Json grants { { "orgs", jsonArrayAtPath(data, "departmentIdFeed/items") },
                { "users", jsonArrayAtPath(data, "employeeIdFeed/items") } };
            auto& doc = QZContactDoc::instance();
            auto me = doc.getUserWithId(QZUser::currentUser().userId());
            Sections result;
            filterContact(doc, grants, result, *me, QZUser::currentUser(), [] { });
            self->listContent_ = std::move(result);
            self->configPath();
            buildSectionTitles(self->listContent_, self->sectionTitles_);
            // sectionTitles_[0] is the search entry, so index 1 belongs to the first section. When
            // that section holds departments its letter is replaced: search, "D", "A" becomes
            // search, "部", "A".
            if (!self->listContent_.empty() && !self->listContent_.front().empty()
                && self->listContent_.front().front()->isType(Contact::kTypeDepartment) && self->sectionTitles_.size() > 1)
                self->sectionTitles_[1] = "部";
            self->onLoadFinish();
        });
}

// Fills the breadcrumb with the way down to this department; the department group uses the path of
// the organisation itself. Taps on a part of the path arrive in goBackToDepartController.
void QZGroupContactBookViewController::configPath()
{
    if (!pathView_ || !parentGroup_)
        return;
    auto& doc = QZContactDoc::instance();
    if (parentGroup_->isType(Contact::kTypeDepartment))
        pathView_->buildByDepartPath(doc.getDepartPath(parentGroup_->cid()));
    else if (parentGroup_->isDepartmentGroup())
        pathView_->buildByDepartPath(doc.getDepartPath(currentOrganizationId().value_or("")));
    std::weak_ptr<QZGroupContactBookViewController> weak = weakSelf();
    pathView_->setClickDepartBlock([weak](const std::string& id) {
        if (auto self = weak.lock())
            self->goBackToDepartController(id);
    });
}

// Takes the secretary entries out of every group but the my-department-and-members one, which
// keeps them. That is why loadGrantedList, used just for that group, has no call to this.
void QZGroupContactBookViewController::removeSecretaryIfNeeded(Sections& sections) const
{
    if (parentGroup_ && parentGroup_->isMyDepartmentAndMemberGroup())
        return;
    for (auto& section : sections)
        std::erase_if(section, [](const auto& c) { return c && c->contactType() == Contact::kTypeSecretary; });
}

void QZGroupContactBookViewController::onLoadFinish()
{
    std::size_t rows = 0;
    for (const auto& section : listContent_)
        rows += section.size();
    // The "no groups yet" panel needs all three: no rows, the title kGroupsTitle, and no selection
    // mode. Other empty lists simply show an empty table.
    blankView_->setHidden(!(rows == 0 && navigationItem().title() == kGroupsTitle && !bSelMode_));
    tableView_->reloadData();
    updateTopRightButton();
    if (isSystemContact_)
        hideHudInView(view());
    bInLoading_ = false;
}

// A title set by the caller wins. Special groups carry their own name, while other contacts are
// looked up again by id so that a renamed department shows its current name. If no name is found
// the old title stays.
void QZGroupContactBookViewController::updateNaviTitle()
{
    if (!title_.empty()) {
        navigationItem().setTitle(title_);
        return;
    }
    if (!parentGroup_)
        return;
    std::string name;
    if (parentGroup_->isType(Contact::kTypeSpecialGroup))
        name = parentGroup_->fullname();
    else if (auto current = QZContactDoc::instance().getContactWithId(parentGroup_->cid()))
        name = current->fullname();
    if (!name.empty())
        navigationItem().setTitle(name);
}

// Departments get the settings button, with a picture that depends on whether the user is an
// administrator; member lists get "删除" when bIsOwend_ is not zero. Selection mode gets neither.
void QZGroupContactBookViewController::updateTopRightButton()
{
    std::weak_ptr<QZGroupContactBookViewController> weak = weakSelf();
    if (!bSelMode_ && parentGroup_ && parentGroup_->isType(Contact::kTypeDepartment)) {
        auto picture = ContactBook::isAdmin(QZUser::currentUser()) ? bundleImage("contacts_icon_settings_people") : bundleImage("im_icon_group");
        // A button of its own, so that it can be found by its name.
        auto button = std::make_shared<platform::Button>(platform::Rect(0, 0, 44, 44));
        button->setImage(picture);
        button->setAccessibilityIdentifier("QZGroupContactBookViewController.settings");
        button->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
            if (auto self = weak.lock())
                self->presentDepartmentSetting();
        });
        navigationItem().setRightBarButtonItem(std::make_shared<platform::BarButtonItem>(button));
        return;
    }
    if (!bSelMode_ && bMemberListMode_ && bIsOwend_ != 0) {
        navigationItem().setRightBarButtonItem(barButtonWithTitle("删除", [weak](platform::BarButtonItem&) {
            if (auto self = weak.lock())
                self->deleteMember();
        }));
        return;
    }
    // Clears the button explicitly, since this runs after every load and an earlier button would
    // otherwise remain.
    navigationItem().setRightBarButtonItem(nullptr);
}

// --- Class operations ---

void QZGroupContactBookViewController::buildSectionTitles(Sections& sections, std::vector<std::string>& titles)
{
    // Walks from the back so that erasing a section does not shift the ones still to be checked.
    for (std::size_t i = sections.size(); i-- > 0;)
        if (sections[i].empty())
            sections.erase(sections.begin() + long(i));
    titles.clear();
    // The search entry goes first, so titles has one more element than sections and section n has
    // its title at n + 1. sectionForSectionIndexTitle and viewForHeader depend on this offset.
    titles.push_back(kSearchIndexTitle);
    for (const auto& section : sections) {
        const auto first = group_contact_book::upperFirst(section.front() ? section.front()->pinyinName() : std::string());
        titles.push_back(first[0] >= 'A' && first[0] <= 'Z' ? first : std::string("#"));
    }
}

// Returns the last matching section, because the loop does not stop at a hit. Department and
// people sections can share a letter, and then the later one is returned. With no match the result
// is 0, the same as a match in the first section.
int QZGroupContactBookViewController::FindSectionIndexByTitle(const Sections& sections, const std::string& title)
{
    int found = 0;
    for (std::size_t i = 0; i < sections.size(); ++i) {
        if (sections[i].empty() || !sections[i].front())
            continue;
        if (group_contact_book::upperFirst(sections[i].front()->pinyinName()) == title)
            found = int(i);
    }
    return found;
}

// The section numbers follow the order of the lists from queryAllContacts: 0 for people, 1 for
// departments, 2 for groups. A local search has no titles.
std::string QZGroupContactBookViewController::titleForSearchSection(bool globalSearch, int section)
{
    if (!globalSearch)
        return {};
    if (section == 1)
        return "部门";
    if (section == 2)
        return "群组";
    return "联系人";
}

// Needs exactly three lists, the shape of a global result, and a non-empty list at this position.
// Everything else gets height 0.
double QZGroupContactBookViewController::heightForSearchHeader(const SearchSections& result, int section)
{
    if (result.size() == 3 && section >= 0 && section < 3 && !result[std::size_t(section)].empty())
        return kHeaderHeight;
    return 0;
}

// Tries a reusable row, then one loaded from the registered interface, then a plainly constructed
// one, so the result is not null. People use the two-line row and have their own reuse identifier,
// which keeps the two kinds of row apart.
std::shared_ptr<QZContactTableViewCell> QZGroupContactBookViewController::BuildContactCell(platform::TableView& table,
                                                                                          const Contact& contact)
{
    registerInterfaces();
    const bool person = contact.contactType() == Contact::kTypeUser;
    const char* identifier = person ? QZContactTwoLineCell::kInterfaceName : QZContactTableViewCell::kInterfaceName;
    auto row = std::dynamic_pointer_cast<QZContactTableViewCell>(table.dequeueReusableCell(identifier));
    if (!row)
        row = std::dynamic_pointer_cast<QZContactTableViewCell>(loadViewFromNib(identifier));
    if (!row)
        row = person ? std::make_shared<QZContactTwoLineCell>() : std::make_shared<QZContactTableViewCell>();
    // Set on every call because a reused row may still have the arrow of a department. cellForRow
    // may remove it again.
    row->setAccessoryType(contact.contactType() == Contact::kTypeDepartment ? platform::TableViewCellAccessoryType::DisclosureIndicator
                                                                            : platform::TableViewCellAccessoryType::None);
    return row;
}

void QZGroupContactBookViewController::addCellMiddleLine(platform::TableView& table, platform::TableViewCell& row,
                                                         const platform::IndexPath& indexPath)
{
    // A reused row can still carry a line from its last use; without this step lines would pile
    // up, and the last row of a section could show one.
    if (auto old = row.viewWithTag(kSeparatorTag))
        old->removeFromSuperview();
    if (indexPath.row + 1 >= table.numberOfRows(indexPath.section))
        return;
    // One device pixel in points: 0.5 at scale 2. The lower bound of 1 prevents a division by
    // zero.
    const double pixel = 1 / std::max(1.0, platform::MainScreen::scale());
    auto line = std::make_shared<platform::View>(platform::Rect(72, row.frame().height() - 1, 1000, pixel));
    line->setBackgroundColor(platform::Color::rgb(224, 224, 224));
    line->setTag(kSeparatorTag);
    row.addSubview(line);
}

void QZGroupContactBookViewController::openGroupChatById(const std::string& groupId)
{
    auto thread = QZContactDoc::instance().getChatGroupWithId(groupId);
    if (!Thread::qrb_isValid(thread)) {
        AlertBox::showMessage(kNoGroupText, 2);
        return;
    }
    openViewController(QZPlaceholderViewController::screenOrPlaceholder("QZChatRoom", thread, thread->title()));
}

// --- View ---

void QZGroupContactBookViewController::viewDidLoad()
{
    QZViewController::viewDidLoad();
    blankView_->setHidden(true);
    // Decided once, so the parent group has to be set before the view is loaded. The loading
    // route, the row type and the way local search filters all depend on it.
    isSystemContact_ = parentGroup_ && parentGroup_->isSystemGroup();
    if (!title_.empty())
        navigationItem().setTitle(title_);
    setUpTables();
    tableView_->setTableFooterView(std::make_shared<platform::View>());
    updateTopRightButton();

    const bool multiple = bSelMode_ && !bSingleSel_;
    showSelectionBanner(multiple);
    if (multiple)
        updateSelectedView();
    getSystemContactRights();
    updateOKTitle();
    createDepartmentView_->setHidden(true);
}

void QZGroupContactBookViewController::viewWillAppear(bool animated)
{
    QZViewController::viewWillAppear(animated);
    // Paired with stopObservingContactChanges in viewWillDisappear, so a covered screen does not
    // react to changes. The load that follows catches up on what changed in the meantime.
    observeContactChanges([](ContactBookScreen& self) { self.reloadData(); });
    onContactDataReady();
    if (auto results = searchResultsTable())
        results->reloadData();
    applyStatusBarStyle();
}

void QZGroupContactBookViewController::viewDidAppear(bool animated)
{
    QZViewController::viewDidAppear(animated);
    std::size_t rows = 0;
    for (const auto& section : listContent_)
        rows += section.size();
    // The card explains groups that exist, so it needs at least one row. viewWillAppear has run
    // before this, and a list read in place is already counted here.
    if (!bSelMode_ && rows > 0 && navigationItem().title() == kGroupsTitle)
        showFeatureCard("部门群", "showGroupContactFeatureCard", bundleImage("page_departGroup"),
            "部门群组随组织架构自动生成\n部门人员变动，成员自动增减", "我知道了", nullptr);
}

void QZGroupContactBookViewController::viewWillDisappear(bool animated)
{
    QZViewController::viewWillDisappear(animated);
    // True when the screen is being popped, not when another one is pushed over it. The selection
    // is handed back just in the first case, so that ticks made in a sub-department reach the
    // screen it was opened from.
    if (isMovingFromParentViewController()) {
        if (auto block = OnBackSel_)
            block(selection_);
    }
    stopObservingContactChanges();
    applyStatusBarStyle();
}

// --- Tables ---

int QZGroupContactBookViewController::numberOfSections(platform::TableView& table)
{
    return int(sectionCount(table));
}

int QZGroupContactBookViewController::numberOfRows(platform::TableView& table, int section)
{
    return int(rowCount(table, section));
}

std::shared_ptr<platform::TableViewCell> QZGroupContactBookViewController::cellForRow(platform::TableView& table,
                                                                                    const platform::IndexPath& indexPath)
{
    auto contact = contactAt(table, indexPath);
    const bool multiple = bSelMode_ && !bSingleSel_;
    if (isSystemContact_) {
        auto row = std::dynamic_pointer_cast<SystemContactCell>(table.dequeueReusableCell(SystemContactCell::kInterfaceName));
        if (!row)
            row = std::make_shared<SystemContactCell>();
        row->setAccessoryType(platform::TableViewCellAccessoryType::None);
        addCellMiddleLine(table, *row, indexPath);
        row->setUser(contact);
        // A box is offered only to contacts whose status is empty. didSelectRow applies the same
        // test, so the two have to change together.
        if (contact && getContactStatus(QZContactDoc::instance(), contact->mobile()).empty())
            row->enableSelectMode(multiple, getSelMode(*contact));
        else
            row->enableSelectMode(false, 0);
        return row;
    }
    // There is a single breadcrumb cell and it belongs to the main table, so the search table must
    // not receive it.
    if (contact && contact->isSpecialType(Contact::kGroupDepartmentPath) && !isSearchTable(table))
        return pathCell_;
    if (!contact)
        return std::make_shared<platform::TableViewCell>();
    auto row = BuildContactCell(table, *contact);
    addCellMiddleLine(table, *row, indexPath);
    // More than looks: didSelectRow reads the arrow in selection mode to choose between opening
    // and ticking. Without arrows a tap on a department selects it, as makeDepartmentPicker needs.
    if (!bShowMemberNumForDepart_)
        row->setAccessoryType(platform::TableViewCellAccessoryType::None);
    row->setUser(contact);
    configureSelMode(*row, contact);
    const bool underDepartment = parentGroup_ && parentGroup_->isType(Contact::kTypeDepartment);
    if (!bSelMode_ && underDepartment)
        addMemberLongPress(row);
    if (underDepartment) {
        auto department = QZContactDoc::instance().getDepartWithId(parentGroup_->cid());
        // The manager id is a JSON value and is turned into text to compare it with cid. An empty
        // text means no manager, so nobody is marked.
        const auto manager = department ? jsonDescription(department->managerId()) : std::string();
        row->enableManagerMode(contact->contactType() == Contact::kTypeUser && !manager.empty() && manager == contact->cid());
    } else {
        // Switched off explicitly, since a reused row could still show the manager mark.
        row->enableManagerMode(false);
    }
    return row;
}

std::vector<std::string> QZGroupContactBookViewController::sectionIndexTitles(platform::TableView& table)
{
    // An empty index for search results and department listings; the latter are not arranged for
    // jumping by letter.
    if (isSearchTable(table) || isDepartmentListing())
        return {};
    return sectionTitles_;
}

int QZGroupContactBookViewController::sectionForSectionIndexTitle(platform::TableView& table, const std::string&, int index)
{
    // Entry 0 is the search symbol and has no section: the table is scrolled to the top by hand
    // and -1 is returned. The others move down by one, so entry 3 leads to section 2.
    if (index == 0) {
        table.setContentOffset({ 0, 0 }, false);
        return -1;
    }
    return index - 1;
}

std::optional<double> QZGroupContactBookViewController::heightForRow(platform::TableView& table, const platform::IndexPath& indexPath)
{
    auto contact = contactAt(table, indexPath);
    if (contact && contact->isSpecialType(Contact::kGroupDepartmentPath) && !isSearchTable(table))
        return pathCell_->frame().height();
    return kRowHeight;
}

std::optional<double> QZGroupContactBookViewController::heightForHeader(platform::TableView& table, int section)
{
    if (isSearchTable(table))
        return heightForSearchHeader(filteredListContent_, section);
    const auto& sections = listContent_;
    const bool empty = section < 0 || std::size_t(section) >= sections.size() || sections[std::size_t(section)].empty();
    if (isDepartmentListing()) {
        if (section == 0 || sections.empty())
            return 0.0;
        // The breadcrumb row counts as no content of its own. With the bar shown and a first
        // section of one row, 1 > 1 is false and later headers vanish; with three rows, 3 > 1
        // holds and each later non-empty section gets its header.
        const std::size_t breadcrumbRows = bShowDepartNaviBar_ ? 1 : 0;
        return sections.front().size() > breadcrumbRows && !empty ? kHeaderHeight : 0.0;
    }
    return empty ? 0.0 : kHeaderHeight;
}

std::shared_ptr<platform::View> QZGroupContactBookViewController::viewForHeader(platform::TableView& table, int section)
{
    std::string title;
    if (isSearchTable(table))
        title = titleForSearchSection(isGlobalSearch(), section);
    else if (!isDepartmentListing() && std::size_t(section) + 1 < sectionTitles_.size())
        title = sectionTitles_[std::size_t(section) + 1];
    return sectionHeaderView(table, title, 30, platform::Rect(10, 1, table.bounds().width(), 20));
}

void QZGroupContactBookViewController::didSelectRow(platform::TableView& table, const platform::IndexPath& indexPath)
{
    // A tap that closes an open menu does nothing else, so the row beneath is not opened by
    // accident.
    if (!acceptRowTap(table, indexPath, lastTapTime()) || hideMenuIfShown())
        return;
    auto contact = contactAt(table, indexPath);
    if (!contact)
        return;
    if (bSelMode_) {
        if (contact->contactType() == Contact::kTypeSystem
            && !getContactStatus(QZContactDoc::instance(), contact->mobile()).empty())
            return;
        auto row = table.cellForRow(indexPath);
        // In selection mode a row with an arrow falls through to the switch and opens, and any
        // other row is toggled. If the table returns no row for the path, it counts as having no
        // arrow.
        const bool accessory = row && row->accessoryType() != platform::TableViewCellAccessoryType::None;
        if (!accessory) {
            changeSel(contact);
            return;
        }
    }
    switch (contact->contactType()) {
    case Contact::kTypeDepartment:
        openViewController(buildDepartVC(contact));
        break;
    case Contact::kTypeChatGroup:
        openGroupChatById(contact->cid());
        break;
    case Contact::kTypeUser:
        openProfileForId(contact->cid());
        if (isSearchTable(table))
            table.deselectRow(indexPath, true);
        break;
    default:
        break;
    }
}

// Makes the screen for a sub-department with the same mode, callbacks and locked contacts, so that
// OK works the same at any depth. bMemberListMode_ and availableIds_ are not passed on.
std::shared_ptr<QZGroupContactBookViewController> QZGroupContactBookViewController::buildDepartVC(const std::shared_ptr<Contact>& contact)
{
    auto screen = create();
    screen->setParentGroup(contact);
    screen->bSelMode_ = bSelMode_;
    screen->bSingleSel_ = bSingleSel_;
    screen->bShowMemberNumForDepart_ = bShowMemberNumForDepart_;
    screen->bShowDepartNaviBar_ = bShowDepartNaviBar_;
    screen->setSelIds(selection_);
    screen->OnOKSel_ = OnOKSel_;
    screen->selectCompleteBlock_ = selectCompleteBlock_;
    screen->selectContactMetaBlock_ = selectContactMetaBlock_;
    screen->selNoChanged_ = selNoChanged_;
    std::weak_ptr<QZGroupContactBookViewController> weak = weakSelf();
    // Weak, because the new screen may outlive this one: goBackToDepartController places it below
    // the current screen, which is then popped.
    screen->OnBackSel_ = [weak](const Contact::List& selection) {
        if (auto self = weak.lock())
            self->setSelIds(selection);
    };
    return screen;
}

// Handles a tap on the breadcrumb. It returns to a screen already on the stack if one fits and
// otherwise builds one, so that the way back always looks like a pop.
void QZGroupContactBookViewController::goBackToDepartController(const std::string& id)
{
    auto navigation = navigationController();
    if (!navigation)
        return;
    const auto& stack = navigation->viewControllers();
    // "0" stands for the contact book above all departments. The nearest such screen is taken, or
    // the bottom of the stack if there is none; only a contact book is given the selection.
    if (id == "0") {
        std::shared_ptr<platform::ViewController> target;
        for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
            if (auto book = std::dynamic_pointer_cast<QZContactBookViewController>(*it)) {
                if (bSelMode_)
                    book->setSelectedContacts(selection_);
                target = book;
                break;
            }
        }
        if (!target && !stack.empty())
            target = stack.front();
        if (target)
            navigation->popToViewController(target.get(), true);
        return;
    }
    const bool organisation = id == currentOrganizationId().value_or("");
    // Searched from the top, so the nearest matching screen wins and as few screens as possible
    // are closed. The search includes this screen, and a tap on its own department leaves it in
    // place.
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        auto book = std::dynamic_pointer_cast<QZGroupContactBookViewController>(*it);
        if (!book || !book->parentGroup_)
            continue;
        const auto& parent = *book->parentGroup_;
        const bool match = organisation ? parent.isDepartmentGroup()
                                        : parent.isType(Contact::kTypeDepartment) && parent.cid() == id;
        if (!match)
            continue;
        // Screens in between are skipped, so OnBackSel_ would not carry the ticks all the way.
        // They are given to the target directly before the pop.
        if (bSelMode_)
            book->setSelIds(selection_);
        navigation->popToViewController(book.get(), true);
        return;
    }
    auto target = organisation ? Contact::createWithSpecialGroup(Contact::kGroupDepartment, std::nullopt)
                               : QZContactDoc::instance().getContactWithId(id);
    if (!Contact::qrb_isValid(target))
        return;
    if (organisation)
        if (!QZUser::currentUser().organizationName().empty())
            target->setFullname(QZUser::currentUser().organizationName());
    auto screen = buildDepartVC(target);
    // Works on a copy, as the navigation controller's own list is held by const reference.
    auto controllers = stack;
    // Placed just under the current screen: A, B, C becomes A, B, D, C without animation, and the
    // animated pop then leaves A, B, D. The position end() - 1 relies on the stack not being
    // empty.
    controllers.insert(controllers.end() - 1, screen);
    navigation->setViewControllers(controllers, false);
    navigation->popToViewController(screen.get(), true);
}

// --- Search ---

bool QZGroupContactBookViewController::isGlobalSearch() const
{
    if (availableIds_ || !parentGroup_)
        return false;
    if (parentGroup_->isSystemGroup() || parentGroup_->isType(Contact::kTypeDepartment))
        return false;
    if (parentGroup_->isThreadMemberGroup() || parentGroup_->isMyDepartmentAndMemberGroup()
        || parentGroup_->isSpecialType(Contact::kGroupAllDepartments))
        return false;
    return true;
}

void QZGroupContactBookViewController::filterSearch(const std::string& text)
{
    filteredListContent_.clear();
    if (isGlobalSearch()) {
        auto found = QZContactDoc::instance().queryAllContacts(text);
        for (auto& list : found) {
            list.eraseIf([](const auto& c) { return c && c->contactType() == Contact::kTypeSecretary; });
            // Lists are kept even when empty, because titleForSearchSection and
            // heightForSearchHeader identify them by position. Dropping an empty people list would
            // put departments under the title for contacts.
            filteredListContent_.push_back(std::move(list));
        }
        return;
    }
    Sections found;
    // A local search filters the sections already loaded, so it finds nothing until the load has
    // finished.
    QZContactDoc::filterContentBySection(listContent_, found, text, isSystemContact_);
    for (auto& list : found)
        filteredListContent_.emplace_back(std::move(list));
}

bool QZGroupContactBookViewController::shouldReloadTableForSearchString(platform::SearchDisplayController&, const std::string& text)
{
    // The results have to be replaced before returning true, because that makes the results table
    // reload from filteredListContent_.
    filterSearch(text);
    return true;
}

void QZGroupContactBookViewController::closeSearch(bool animated)
{
    // Both pointers are tested because changeSel calls this on every toggle, whether or not a
    // search is open.
    if (searchDisplay_ && searchDisplay_->isActive())
        searchDisplay_->setActive(false, animated);
    if (searchBar_)
        searchBar_->setShowsCancelButton(false);
}

// Builds a picker in which departments themselves are chosen. With multiple false, the first tap
// on a department calls block at once; with true, block runs when OK is pressed.
std::shared_ptr<QZGroupContactBookViewController> makeDepartmentPicker(bool multiple, std::function<void(const Contact::List&)> block)
{
    auto picker = QZGroupContactBookViewController::create();
    picker->setScreenTitle(QZGroupContactBookViewController::kDepartmentPickerTitle);
    picker->setParentGroup(Contact::createWithSpecialGroup(Contact::kGroupAllDepartments, std::nullopt));
    // Removes the arrows, and with them the opening of departments on tap; left on, a tap would go
    // into a department instead of choosing it.
    picker->setBShowMemberNumForDepart(false);
    picker->setBSelMode(true);
    picker->setBSingleSel(!multiple);
    // The type is spelled out because a bare {} would fit both overloads of setSelIds and not
    // compile.
    picker->setSelIds(Contact::List {});
    picker->setOnOKSel(std::move(block));
    return picker;
}
