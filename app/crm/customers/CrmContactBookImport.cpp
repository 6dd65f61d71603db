/*
 * Turns a reading of the phone's address book into a ticked choice and moves that choice to the
 * server and back. onContactDataReady starts a reading on a background queue and hands the
 * sections to onLoadFinish on the main queue, which carries earlier ticks over and reloads the
 * table. Two lists hold the choice: selection_ is what the next request will send, selNoChanged_
 * is what is locked. Row taps and tick boxes both end in changeSel. importContactBook numbers the
 * entries by their place in selection_, and importAnswered uses those numbers to move the entries
 * taken into the locked list.
 */
#include "crm/customers/CrmContactBookImport.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <nlohmann/json.hpp>

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/categories/StringAdditions.h"
#include "SDK/customViews/AlertBox.h"
#include "SDK/customViews/VorlixAlertView/VorlixAlertView.h"
#include "contacts/ContactContactBook.h"
#include "contacts/QZContactDocPhoneBook.h"
#include "crm/customers/CrmContactBookViewCell.h"
#include "platform/devices/AddressBook.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Font.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/InterfaceRegistry.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/SearchBar.h"

namespace {

// Lets cellForRow find the line it added to a cell earlier and take it off again when the cell is
// reused.
constexpr int kImportSeparatorTag = 10001;

// A person of the book as the user knows it: the same name and numbers in
// another reading are the same person.
std::string personKey(const Contact& contact) { return contact.fullname() + '\n' + contact.mobile(); }

// The thread the book is read on, the same for every reading: one reading at
// a time, and each finds the memory the last one gave back at hand rather
// than starting afresh on whichever shared worker is free.
platform::DispatchQueue& contactBookReadingQueue()
{
    static const std::shared_ptr<platform::DispatchQueue> queue
        = platform::DispatchQueue::createSerial("CrmContactBookImport.reading");
    return *queue;
}

} // namespace

// Gives the interface registry its builder for this screen's view. It is a friend of the screen,
// and it hands the layout over only when the owner really is a CrmContactBookImport; for another
// owner the view is still built and returned, but nobody adopts its parts.
class CrmContactBookImportInterface {
public:
    static std::shared_ptr<platform::Responder> build(platform::Responder* owner)
    {
        auto layout = ContactBookScreen::buildLayout("crmContactBookTable");
        layout.view->addSubview(layout.banner);
        if (auto* screen = dynamic_cast<CrmContactBookImport*>(owner))
            screen->adoptLayout(layout);
        return layout.view;
    }
};

// The static's initializer runs once in the process, so the constructor can call this for each new
// screen without registering the builder twice.
void CrmContactBookImport::registerInterfaces()
{
    static const bool once = [] {
        platform::InterfaceRegistry::registerBuilder(kNibName, &CrmContactBookImportInterface::build);
        return true;
    }();
    (void)once;
}

CrmContactBookImport::CrmContactBookImport()
    : ContactBookScreen(kNibName)
{
    registerInterfaces();
}

CrmContactBookImport::~CrmContactBookImport() = default;

// The constructor is private, so the object is made with new here rather than with make_shared.
// The group has to be set before the view loads, because viewDidLoad derives isSystemContact_ from
// it.
std::shared_ptr<CrmContactBookImport> CrmContactBookImport::create()
{
    auto screen = std::shared_ptr<CrmContactBookImport>(new CrmContactBookImport());
    screen->setTitle(kTitle);
    screen->setParentGroup(Contact::createWithSpecialGroup(Contact::kGroupSystem, std::nullopt));
    screen->setBSelMode(true);
    screen->setHidesBottomBarWhenPushed(true);
    return screen;
}

// Needs a shared_ptr that already owns the screen, so it cannot be called from the constructor.
// Callbacks that may outlive the screen hold this weak pointer and lock it when they run.
std::weak_ptr<CrmContactBookImport> CrmContactBookImport::weakImport()
{
    return std::static_pointer_cast<CrmContactBookImport>(shared_from_this());
}

// One value for the whole process, handed out by reference so that didSelectRow can write it. It
// starts far in the past so that the first tap passes the interval test.
double& CrmContactBookImport::lastTapTime()
{
    static double last = -1e9;
    return last;
}

// 27 titles whose places are also section numbers: "A" is 0, "Z" is 25 and "#" is 26.
// viewForHeader and sectionForSectionIndexTitle rely on the sections standing in this same order.
const std::vector<std::string>& CrmContactBookImport::collationTitles()
{
    static const std::vector<std::string> titles = [] {
        std::vector<std::string> out;
        for (char c = 'A'; c <= 'Z'; ++c)
            out.emplace_back(1, c);
        out.emplace_back("#");
        return out;
    }();
    return titles;
}

// --- Start-up and reading ---

void CrmContactBookImport::viewDidLoad()
{
    // QZViewController is named outright, so an override of this method in ContactBookScreen would
    // not run here; the set-up this screen wants follows below.
    QZViewController::viewDidLoad();
    // Has to be settled before getSystemContactRights, which may go straight on to
    // onContactDataReady, where the flag is tested.
    isSystemContact_ = parentGroup_ && parentGroup_->isSystemGroup();
    navigationItem().setTitle(kNavigationTitle);
    setUpTables();
    tableView_->setTableFooterView(std::make_shared<platform::View>());
    tableView_->setEstimatedRowHeight(kRowHeight);
    // The confirm button sits on the navigation bar, not in a strip below.
    showSelectionBanner(false);
    updateTopRightButton();
    getSystemContactRights();
    updateOKBtnStatus();
    observeContactChanges([](ContactBookScreen& self) { self.onContactDataReady(); });
}

// Coming back to the screen asks for the data again. This costs little when the book is unchanged,
// as onContactDataReady then returns before it starts a reading.
void CrmContactBookImport::viewWillAppear(bool animated)
{
    QZViewController::viewWillAppear(animated);
    onContactDataReady();
}

// Starts the first reading or shows the warning, depending on the access the user has given. While
// that is undecided the system asks, and the reading is tried once the answer has come.
void CrmContactBookImport::getSystemContactRights()
{
    auto book = platform::AddressBook::create();
    if (!book) {
        showNoRightsWarning();
        return;
    }
    switch (platform::AddressBook::authorizationStatus()) {
    case platform::AuthorizationStatus::NotDetermined: {
        auto weak = weakImport();
        book->requestAccess([weak](bool) {
            // The answer is passed on to the main queue because onContactDataReady changes the
            // screen's state and its views.
            platform::DispatchQueue::main().async([weak] {
                if (auto self = weak.lock())
                    self->onContactDataReady();
            });
        });
        break;
    }
    case platform::AuthorizationStatus::Authorized:
        onContactDataReady();
        break;
    default:
        showNoRightsWarning();
        break;
    }
}

void CrmContactBookImport::onContactDataReady()
{
    if (isSystemContact_ && !platform::AddressBook::create())
        return;
    // A call during a reading is dropped, not queued. Nothing is lost by it: onLoadFinish compares
    // the change counts and starts another reading if the book has moved on.
    if (bInLoading_)
        return;
    // The reading shown is current while the book has not changed: reading
    // it again would cost its pinyin and give every entry a new id.
    const std::uint64_t changes = platform::AddressBook::changeCount();
    // readAt_ is empty until a reading has finished, and an empty optional equals no count, so the
    // first call always gets past this. Sections given in advance skip the shortcut and are taken
    // in again at each call.
    if (readAt_ == changes && !initedListSections_)
        return;
    bInLoading_ = true;
    ++readings_;
    showHudInView(view());
    // Copied on this thread, so that the worker does not touch the member, which
    // setInitedListSections may replace meanwhile.
    auto preset = initedListSections_;
    auto weak = weakImport();
    contactBookReadingQueue().async([weak, preset, changes] {
        Sections sections;
        if (preset)
            sections = *preset;
        else
            getCrmContact(sections);
        // The search's letters, worked out here once per entry rather than
        // at a keystroke. A fresh reading has them already: the phone book
        // gives each entry its pinyin and initials together.
        for (const auto& section : sections)
            for (const auto& contact : section)
                if (contact)
                    (void)contact->firstPinyin();
        // The lambda is mutable because its captured sections are moved out again; in a const
        // lambda that move would turn into a copy of all the lists.
        platform::DispatchQueue::main().async([weak, sections = std::move(sections), changes]() mutable {
            if (auto self = weak.lock())
                self->onLoadFinish(std::move(sections), changes);
        });
    });
}

void CrmContactBookImport::carryOver(const Sections& sections)
{
    // Nothing ticked or locked (a first reading): nothing to follow, and the
    // new reading's thousands of entries need not be looked at.
    if (selNoChanged_.empty() && selection_.empty())
        return;
    // Only the persons ticked or locked before are looked for; an entry of
    // the new reading whose name is none of theirs is passed at a glance.
    std::unordered_set<std::string_view> names;
    for (const auto* list : { &selNoChanged_, &selection_ })
        for (const auto& old : *list)
            if (old)
                names.insert(old->fullname());
    // Entries with the same name and number share a key and stand under it in the order of the
    // sections, so that duplicates in the book can be told apart by their place.
    std::unordered_map<std::string, std::vector<std::shared_ptr<Contact>>> byPerson;
    for (const auto& section : sections)
        for (const auto& contact : section)
            if (contact && names.count(contact->fullname()))
                byPerson[personKey(*contact)].push_back(contact);
    // Counts how many entries of each key have been handed out. With two entries of one name and
    // number in the book, the first old tick gets place 0 and the second place 1; a third finds
    // used at 2, equal to the size, and is dropped.
    std::unordered_map<std::string, std::size_t> taken;
    const auto follow = [&](Contact::List& list) {
        Contact::List moved;
        for (const auto& old : list) {
            if (!old)
                continue;
            const std::string key = personKey(*old);
            auto found = byPerson.find(key);
            auto& used = taken[key];
            // A person no longer in the book leaves the choice.
            if (found == byPerson.end() || used >= found->second.size())
                continue;
            moved.push_back(found->second[used++]);
        }
        list = std::move(moved);
    };
    follow(selNoChanged_);
    taken.clear();
    follow(selection_);
}

void CrmContactBookImport::onLoadFinish(Sections sections, std::uint64_t readAt)
{
    // Has to come before the move below, which leaves sections without its entries.
    carryOver(sections);
    listContent_ = std::move(sections);
    readAt_ = readAt;
    tableView_->reloadData();
    updateTopRightButton();
    hideHudInView(view());
    // Cleared before the comparison below: with the flag still set, the onContactDataReady call
    // there would return at once and the outdated reading would stay.
    bInLoading_ = false;
    // The book changed while it was being read (access granted meanwhile,
    // persons saved): that reading is already out of date.
    if (platform::AddressBook::changeCount() != readAt)
        onContactDataReady();
}

// --- The confirm button ---

void CrmContactBookImport::updateTopRightButton()
{
    auto weak = weakImport();
    // The title is a placeholder, as updateOKBtnStatus puts in the real count straight away. The
    // handler holds the screen weakly because the screen keeps the button in okButton_, and a
    // strong pointer would make the two keep each other alive.
    okButton_ = barButtonWithTitle("确定(0)", [weak](platform::BarButtonItem&) {
        if (auto self = weak.lock())
            self->importContactBook();
    });
    navigationItem().setRightBarButtonItem(okButton_);
    updateOKBtnStatus();
}

// Counts selection_ alone: with three entries ticked and five locked the button reads "确定(3)".
// Before the button exists the call does nothing.
void CrmContactBookImport::updateOKBtnStatus()
{
    if (okButton_)
        okButton_->setTitle("确定(" + std::to_string(selection_.size()) + ")");
}

// --- Tables ---

int CrmContactBookImport::numberOfSections(platform::TableView& table)
{
    return isSearchTable(table) ? 1 : static_cast<int>(listContent_.size());
}

int CrmContactBookImport::numberOfRows(platform::TableView& table, int section)
{
    return static_cast<int>(rowCount(table, section));
}

// A letter without entries keeps its section but shows no header. Leaving such sections out
// instead would shift the later ones away from their places in collationTitles.
std::optional<double> CrmContactBookImport::heightForHeader(platform::TableView& table, int section)
{
    if (isSearchTable(table) || rowCount(table, section) == 0)
        return 0.0;
    return kHeaderHeight;
}

std::shared_ptr<platform::View> CrmContactBookImport::viewForHeader(platform::TableView& table, int section)
{
    if (isSearchTable(table) || rowCount(table, section) == 0)
        return nullptr;
    const auto& titles = collationTitles();
    // A section past the last title gets an empty one instead of reading beyond the vector.
    const std::string title = section >= 0 && section < static_cast<int>(titles.size()) ? titles[section] : std::string();
    const double width = table.bounds().width();
    auto header = std::make_shared<platform::View>(platform::Rect(0, 0, width, kHeaderHeight));
    header->setBackgroundColor(platform::Color::rgb(242, 244, 248));
    auto label = std::make_shared<platform::Label>(platform::Rect(10, 5, width, 20));
    label->setFont(platform::Font::boldSystemFont(14));
    label->setTextColor(platform::Color::rgb(139, 144, 151));
    label->setBackgroundColor(platform::Color::clear());
    label->setText(title);
    header->addSubview(label);
    return header;
}

std::vector<std::string> CrmContactBookImport::sectionIndexTitles(platform::TableView& table)
{
    return isSearchTable(table) ? std::vector<std::string> {} : collationTitles();
}

// Sections and index titles run in the same order, empty letters included, so the place of the
// title is the section: "C" at index 2 leads to section 2.
int CrmContactBookImport::sectionForSectionIndexTitle(platform::TableView&, const std::string&, int index)
{
    return index;
}

std::shared_ptr<platform::TableViewCell> CrmContactBookImport::cellForRow(platform::TableView& table, const platform::IndexPath& path)
{
    auto contact = contactAt(table, path);
    // A company of nothing but spaces counts as none. The two kinds of row have separate reuse
    // identifiers because the cell picks its one-line or two-line layout by the identifier it was
    // made with.
    const bool withCompany = contact && !trimWhitespaceAndNewlines(ContactBook::organization(*contact)).empty();
    const char* identifier = withCompany ? CrmContactBookViewCell::kReuseIdentifier : CrmContactBookViewCell::kNameReuseIdentifier;
    auto cell = std::dynamic_pointer_cast<CrmContactBookViewCell>(table.dequeueReusableCell(identifier));
    if (!cell)
        cell = std::make_shared<CrmContactBookViewCell>(identifier);
    // A reused cell may still carry the line of its former row. It is removed first, so that lines
    // do not pile up and the last row of a section does not inherit one.
    if (auto old = cell->contentView()->viewWithTag(kImportSeparatorTag))
        old->removeFromSuperview();
    // A line is drawn between two rows of a section, so the last row has none, and neither do
    // search results. It lies on the bottom edge of the row: 66 - 1 gives y = 65.
    if (!isSearchTable(table) && path.row + 1 < static_cast<int>(rowCount(table, path.section))) {
        auto line = std::make_shared<platform::View>(platform::Rect(72, kRowHeight - 1, 1000, 1));
        line->setBackgroundColor(platform::Color::rgb(224, 224, 224));
        line->setTag(kImportSeparatorTag);
        cell->contentView()->addSubview(line);
    }
    if (!contact)
        return cell;
    // Comes before enableSelectMode, which asks the cell's user whether it can be selected.
    cell->setUser(contact);
    // A locked entry gets the same state 1 as a ticked one. What tells them apart is changeSel,
    // which refuses to untick an entry in selNoChanged_.
    const bool ticked = contains(selNoChanged_, *contact) || contains(selection_, *contact);
    cell->enableSelectMode(bSelMode_, ticked ? 1 : 0);
    // The cell keeps this handler, so strong pointers to the screen or the table would tie them to
    // their own row. The handler is set anew whenever the cell gets another contact.
    std::weak_ptr<CrmContactBookImport> weak = weakImport();
    std::weak_ptr<Contact> weakContact = contact;
    std::weak_ptr<platform::TableView> weakTable = std::static_pointer_cast<platform::TableView>(table.shared_from_this());
    cell->onClickSelectBox = [weak, weakContact, weakTable] {
        auto self = weak.lock();
        auto contact = weakContact.lock();
        auto table = weakTable.lock();
        if (self && contact && table)
            self->changeSel(contact, *table);
    };
    cell->enableViewMember(false);
    cell->setAccessoryType(platform::TableViewCellAccessoryType::None);
    return cell;
}

// --- Ticking ---

void CrmContactBookImport::endSearch()
{
    if (searchDisplay_ && searchDisplay_->isActive())
        searchDisplay_->setActive(false, false);
}

void CrmContactBookImport::didSelectRow(platform::TableView& table, const platform::IndexPath& path)
{
    // Taps closer than half a second either way are one tap: the clock may
    // also have been set back since the last.
    table.deselectRow(path, false);
    const double now = platform::RunLoop::main().now();
    if (std::abs(now - lastTapTime()) < kTapInterval)
        return;
    // Noted before the tap is put to use, so a tap that merely closes a menu counts too, while an
    // ignored one does not. With half a second as the interval, taps at 10.0, 10.3 and 10.6 give
    // two accepted taps, as 10.6 is measured from 10.0.
    lastTapTime() = now;
    if (hideMenuIfShown())
        return;
    // Looked up while the search is still active, since the path of a results row refers to the
    // search results and means nothing in the main table.
    auto contact = contactAt(table, path);
    const bool fromResults = isSearchTable(table);
    if (fromResults)
        endSearch();
    if (!contact)
        return;
    // A colleague already in the company is not imported as a contact.
    if (getContactStatus(QZContactDoc::instance(), contact->mobile()) == kContactStatusActivated)
        return;
    // A tap in the results has just closed the search, so the main table is the one to redraw.
    changeSel(contact, fromResults ? *tableView_ : table);
}

// Ticks an entry or, if it is ticked already, unticks it. Locked entries and those that cannot be
// selected are left as they are. The search for an earlier tick compares contacts by value, not by
// pointer, so another object for the same contact unticks it too.
void CrmContactBookImport::changeSel(const std::shared_ptr<Contact>& contact, platform::TableView& table)
{
    if (contact && contact->isSelectable() && !contains(selNoChanged_, *contact)) {
        auto it = std::find_if(selection_.begin(), selection_.end(), [&](const auto& c) { return c && *c == *contact; });
        if (it != selection_.end())
            selection_.erase(it);
        else
            selection_.push_back(contact);
        endSearch();
        table.reloadData();
    }
    updateOKBtnStatus();
}

// Locks an entry, once at most. It does not take the entry out of selection_; importAnswered does
// that after locking.
void CrmContactBookImport::setSelNoChangedId(const std::shared_ptr<Contact>& contact)
{
    if (contact && !contains(selNoChanged_, *contact))
        selNoChanged_.push_back(contact);
}

bool CrmContactBookImport::shouldReloadTableForSearchString(platform::SearchDisplayController&, const std::string& text)
{
    // Filters listContent_, the sections of the last finished reading, into a fresh list. The old
    // results are cleared before the new ones go in, and the return value makes the results table
    // reload at each change of the text.
    Sections found;
    QZContactDoc::filterContentBySection(listContent_, found, text, isSystemContact_);
    filteredListContent_.clear();
    for (auto& list : found)
        filteredListContent_.emplace_back(std::move(list));
    return true;
}

// --- Importing ---

void CrmContactBookImport::importContactBook()
{
    // One import at a time: a second confirmation before the answer would
    // send the same entries again.
    if (importing_)
        return;
    Json items = Json::array();
    for (std::size_t i = 0; i < selection_.size(); ++i) {
        const auto& entry = *selection_[i];
        // contactId is the entry's place in selection_, and importAnswered looks the entry up by
        // that number. Its meaning therefore rests on selection_ keeping its order until the
        // answer arrives.
        items.push_back(Json { { "name", entry.fullname() }, { "phone", entry.mobile() }, { "title", entry.jobTitle() },
            { "description", ContactBook::organization(entry) }, { "contactId", std::to_string(i) } });
    }
    // Stands before importing_ is set: the flag is cleared only by an answer, and with nothing
    // ticked no request goes out that could bring one.
    if (items.empty())
        return;
    importing_ = true;
    showGlobalLoading();
    auto weak = weakImport();
    apiRequest(kImportPath, ApiRequestMethod::POST, Json { { "items", items } },
        [weak](const Json& data, const std::optional<std::string>& message, const std::optional<std::string>&) {
            // Done before the screen is looked for, because the indicator is global and has to go
            // away even if the screen has been closed meanwhile.
            hideGlobalLoading();
            if (auto self = weak.lock())
                self->importAnswered(data, message);
        });
}

void CrmContactBookImport::importAnswered(const Json& data, const std::optional<std::string>& message)
{
    // Cleared ahead of every early return, so that after an error the user can confirm again with
    // the ticks still in place.
    importing_ = false;
    if (message) {
        AlertBox::showMessage(*message, 3);
        return;
    }
    // The answer names the entries taken; anything else tells nothing, and
    // reading it as "none taken" would ask to send them all again.
    if (!data.is_array()) {
        AlertBox::showMessage(kImportFailed, 3);
        return;
    }
    // Both counts are taken before selection_ shrinks below. If three entries were sent and the
    // answer is [0, "2"], entries 0 and 2 become locked, entry 1 stays ticked, and 2 against 3
    // leads to askToContinue.
    const std::size_t sent = selection_.size();
    const std::size_t answered = data.size();
    Contact::List taken;
    for (const auto& element : data) {
        // A position may come as an integer, as a float such as 1.0, or as text. Text counts only
        // if the number runs to its end: "2" gives 2, while "2a" and an empty string give no
        // position.
        std::optional<long long> position;
        if (element.is_number_integer())
            position = element.get<long long>();
        else if (element.is_number_float())
            position = static_cast<long long>(element.get<double>());
        else if (element.is_string()) {
            const auto& text = element.get_ref<const std::string&>();
            char* end = nullptr;
            const long long value = std::strtoll(text.c_str(), &end, 10);
            if (!text.empty() && end && *end == '\0')
                position = value;
        }
        // Checked against the number sent before it is used as an index; a position outside that
        // range is skipped.
        if (position && *position >= 0 && static_cast<std::size_t>(*position) < sent)
            taken.push_back(selection_[static_cast<std::size_t>(*position)]);
    }
    // Locking waits until all positions have been looked up, and erasing waits for the locking:
    // the positions fit the unchanged selection_, and the erase recognises its entries by their
    // being locked.
    for (const auto& entry : taken)
        setSelNoChangedId(entry);
    std::erase_if(selection_, [this](const auto& c) { return c && contains(selNoChanged_, *c); });
    tableView_->reloadData();
    updateOKBtnStatus();
    if (answered == sent) {
        showImportedDialog();
        platform::NotificationCenter::defaultCenter().post(kContactChanged);
    } else {
        askToContinue();
    }
}

void CrmContactBookImport::showImportedDialog()
{
    auto content = std::make_shared<platform::View>(platform::Rect(0, 0, 250, 100));
    const double w = 250;
    const double h = 100;
    // The frames are written as centre minus half the size. The picture is centred at (125, 40) in
    // the 250 by 100 box, and the label below it at (130, 80).
    auto picture = std::make_shared<platform::ImageView>(platform::Rect(w / 2 - 17.5, h - 60 - 17.5, 35, 35));
    picture->setImage(bundleImage("popup_successed.png"));
    content->addSubview(picture);
    auto label = std::make_shared<platform::Label>(platform::Rect(w / 2 + 5 - 65, h - 20 - 12.5, 130, 25));
    label->setText(kImported);
    label->setFont(platform::Font::systemFont(16));
    label->setBackgroundColor(platform::Color::clear());
    label->setTextAlignment(platform::TextAlignment::Center);
    content->addSubview(label);
    // Held in a member so that the dialog has an owner while it is shown. The button handler
    // closes it first and only then lets the member go.
    successDialog_ = VorlixAlertView::create();
    successDialog_->setContainerView(content);
    successDialog_->setButtonTitles({ "我知道了" });
    successDialog_->setUseMotionEffects(true);
    auto weak = weakImport();
    successDialog_->onButtonTouchUpInside = [weak](VorlixAlertView& dialog, int) {
        dialog.close();
        if (auto self = weak.lock())
            self->successDialog_.reset();
    };
    successDialog_->show();
}

// Called when the answer named a different number of entries than were sent. Continuing runs
// importContactBook on what is left in selection_, numbered from 0 again; cancelling leaves those
// entries ticked.
void CrmContactBookImport::askToContinue()
{
    auto alert = platform::AlertController::create(kProblemTitle, kProblemMessage, platform::AlertControllerStyle::Alert);
    alert->addAction(platform::AlertAction::create("取消", platform::AlertActionStyle::Cancel));
    auto weak = weakImport();
    alert->addAction(platform::AlertAction::create("继续", platform::AlertActionStyle::Default, [weak](platform::AlertAction&) {
        if (auto self = weak.lock())
            self->importContactBook();
    }));
    presentViewController(alert, true);
}
