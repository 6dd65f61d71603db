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
    static std::shared_ptr<platform::Responder> build(platform::Responder* owner)
    {
        auto* screen = dynamic_cast<QZContactBookViewController*>(owner);
        const double width = platform::MainScreen::bounds().width();
        const double height = platform::MainScreen::bounds().height() - platform::MainScreen::kStatusBarHeight
            - platform::MainScreen::kNavigationBarHeight;
        auto view = std::make_shared<platform::View>(platform::Rect(0, 0, width, height));
        view->setBackgroundColor(platform::Color::rgb(238, 240, 246));
        auto searchBar = std::make_shared<platform::SearchBar>(platform::Rect(0, 0, width, 44));
        auto table = std::make_shared<platform::TableView>(platform::Rect(0, 44, width, height - 44));
        table->setAccessibilityIdentifier("contactBookTable");
        constexpr double bannerHeight = SelContactList::kTileHeight;
        auto banner = std::make_shared<platform::View>(platform::Rect(0, height - bannerHeight, width, bannerHeight));
        banner->setBackgroundColor(platform::Color::rgb(255, 255, 255));
        auto strip = std::make_shared<SelContactList>(platform::Rect(0, 0, width - 80, bannerHeight));
        auto ok = std::make_shared<platform::Button>(platform::Rect(width - 75, (bannerHeight - 36) / 2, 65, 36));
        ok->setBackgroundColor(platform::Color::rgb(40, 136, 229));
        ok->setTitleColor(platform::Color::rgb(255, 255, 255));
        ok->setCornerRadius(4);
        banner->addSubview(strip);
        banner->addSubview(ok);
        auto panel = std::make_shared<platform::View>(platform::Rect(0, 44, width, 150));
        panel->setBackgroundColor(platform::Color::rgb(255, 255, 255));
        auto panelText = std::make_shared<platform::Label>(platform::Rect(0, 30, width, 24));
        panelText->setText("公司还没有部门，快来创建吧");
        panelText->setTextAlignment(platform::TextAlignment::Center);
        panelText->setTextColor(platform::Color::rgb(139, 144, 151));
        auto panelButton = std::make_shared<platform::Button>(platform::Rect((width - 120) / 2, 70, 120, 40));
        panelButton->setTitle("创建部门");
        panelButton->setTitleColor(platform::Color::rgb(255, 255, 255));
        panelButton->setBackgroundColor(platform::Color::rgb(40, 136, 229));
        panelButton->setCornerRadius(4);
        panel->addSubview(panelText);
        panel->addSubview(panelButton);
        panel->setHidden(true);
        view->addSubview(table);
        view->addSubview(searchBar);
        view->addSubview(panel);
        view->addSubview(banner);
        if (screen) {
            screen->tableView_ = table;
            screen->searchBar_ = searchBar;
            screen->topBanner_ = banner;
            screen->selectedContactView_ = strip;
            screen->okbtn_ = ok;
            screen->createDepartmentView_ = panel;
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

std::vector<std::string> idsOf(const Contact::List& list)
{
    std::vector<std::string> ids;
    for (const auto& contact : list)
        if (contact)
            ids.push_back(contact->cid());
    return ids;
}

Contact::List resolve(const std::vector<std::string>& ids)
{
    return ContactBook::fromIds(ids);
}

std::shared_ptr<QPAddressBookUser> companyUser(const std::shared_ptr<Contact>& contact)
{
    if (!contact)
        return nullptr;
    auto object = ContactBook::toObject(*contact);
    if (!object)
        return nullptr;
    auto* user = std::get_if<QZContactDoc::UserPtr>(&*object);
    if (!user || !*user || (*user)->userID().empty())
        return nullptr;
    return *user;
}

bool isPellor()
{
    return QRBSkinManager::shareInstance().shouldSupportPellor();
}

} // namespace contact_book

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
    : QZViewController(kNibName)
{
    registerInterfaces();
}

QZContactBookViewController::~QZContactBookViewController()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

std::weak_ptr<QZContactBookViewController> QZContactBookViewController::weakSelf()
{
    return std::static_pointer_cast<QZContactBookViewController>(shared_from_this());
}

std::shared_ptr<QZContactBookViewController> QZContactBookViewController::create()
{
    return std::shared_ptr<QZContactBookViewController>(new QZContactBookViewController());
}

std::shared_ptr<QZContactBookViewController> QZContactBookViewController::createWithSelectedIds(const std::vector<std::string>& ids)
{
    auto screen = create();
    screen->selectMode_ = kSelectModePicking;
    screen->selGroup_ = true;
    screen->selMulti_ = true;
    screen->needFavorite_ = false;
    screen->m_selectedContacts_ = contact_book::resolve(ids);
    return screen;
}

std::shared_ptr<QZContactBookViewController> QZContactBookViewController::createWithSelectedContacts(const Contact::List& contacts)
{
    return createWithSelectedIds(contact_book::idsOf(contacts));
}

std::shared_ptr<QZContactBookViewController> QZContactBookViewController::createWithSelectedIdsForGroupSelected(
    const std::vector<std::string>& users, const std::vector<std::string>& departments, const std::vector<std::string>& groups)
{
    std::vector<std::string> all = users;
    all.insert(all.end(), departments.begin(), departments.end());
    all.insert(all.end(), groups.begin(), groups.end());
    return createWithSelectedIds(all);
}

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
    return screen;
}

void QZContactBookViewController::createChatGroup(const std::vector<std::string>& userIds)
{
    auto answered = [](const Json* answer) {
        if (!answer || !answer->is_object()) {
            AlertBox::showMessage("创建失败，请重试", 3);
            return;
        }
        auto thread = std::make_shared<Thread>();
        thread->setTargetId(answer->value("groupId", std::string()));
        thread->setTargetType("1");
        thread->setTitle(answer->value("groupName", std::string()));
        openViewController(QZPlaceholderViewController::screenOrPlaceholder("QZChatRoom", thread, thread->title()));
    };
    if (!groupCreator) {
        answered(nullptr);
        return;
    }
    groupCreator(userIds, answered);
}

// --- Settings and selection ---

void QZContactBookViewController::setSelNoChanged(const std::vector<ContactBook::Stuff>& locked)
{
    selNoChanged_.clear();
    for (const auto& element : locked) {
        std::string id;
        if (auto* contact = std::get_if<std::shared_ptr<Contact>>(&element); contact && *contact)
            id = (*contact)->cid();
        else if (auto* text = std::get_if<std::string>(&element))
            id = *text;
        if (id.empty())
            continue;
        if (auto resolved = ContactBook::fromId(id))
            selNoChanged_.push_back(resolved);
    }
}

void QZContactBookViewController::setSelectedContacts(const Contact::List& contacts)
{
    m_selectedContacts_ = contact_book::resolve(contact_book::idsOf(contacts));
    if (!isViewLoaded())
        return;
    updateOKTitle();
    updateSelectedView();
    tableView_->reloadData();
}

bool QZContactBookViewController::contains(const Contact::List& list, const Contact& contact) const
{
    return std::any_of(list.begin(), list.end(), [&](const auto& c) { return c && *c == contact; });
}

void QZContactBookViewController::updateOKTitle()
{
    if (!okbtn_)
        return;
    okbtn_->setTitle("确定(" + std::to_string(m_selectedContacts_.size()) + ")");
}

void QZContactBookViewController::createSelView()
{
    if (!tickBoxes()) {
        topBanner_->setHidden(true);
        return;
    }
    topBanner_->setHidden(false);
    auto frame = tableView_->frame();
    frame.size.height = topBanner_->frame().y() - frame.y();
    tableView_->setFrame(frame);
    std::weak_ptr<QZContactBookViewController> weak = weakSelf();
    selectedContactView_->setOnRemoveContact([weak](const std::shared_ptr<Contact>& contact) {
        auto self = weak.lock();
        if (!self || !contact)
            return;
        std::erase_if(self->m_selectedContacts_, [&](const auto& c) { return c && *c == *contact; });
        self->tableView_->reloadData();
        self->updateOKTitle();
    });
}

void QZContactBookViewController::updateSelectedView()
{
    if (!tickBoxes() || !selectedContactView_)
        return;
    const auto offset = selectedContactView_->contentOffset();
    selectedContactView_->removeAll();
    for (const auto& contact : m_selectedContacts_)
        selectedContactView_->addContact(contact);
    selectedContactView_->setContentOffset(offset, false);
}

void QZContactBookViewController::changeSelUser(const std::shared_ptr<Contact>& contact)
{
    exitSearchMode();
    if (!contact || !contact->isSelectable())
        return;
    if (selMulti_) {
        if (contains(selNoChanged_, *contact))
            return;
        if (contains(m_selectedContacts_, *contact)) {
            std::erase_if(m_selectedContacts_, [&](const auto& c) { return c && *c == *contact; });
            selectedContactView_->removeContact(contact);
        } else {
            m_selectedContacts_.push_back(contact);
            selectedContactView_->addContact(contact);
            selectedContactView_->scrollToContact(contact);
        }
    } else {
        m_selectedContacts_ = { contact };
        selectedContactView_->removeAll();
        selectedContactView_->addContact(contact);
    }
    updateOKTitle();
    tableView_->reloadData();
    if (!selMulti_)
        onSelOK();
}

void QZContactBookViewController::onSelOK()
{
    Contact::splitContacts(m_selectedContacts_, [this](const Contact::List& users, const Contact::List& departments, const Contact::List& groups) {
        if (auto block = selectCompleteBlock_)
            block(contact_book::idsOf(users), contact_book::idsOf(departments), contact_book::idsOf(groups));
        if (auto block = selectContactMetaBlock_)
            block(users, departments, groups);
    });
}

void QZContactBookViewController::presentSecondVC(const std::shared_ptr<Contact>& contact)
{
    if (!contact)
        return;
    if (contact->contactType() == Contact::kTypeDepartment || contact->contactType() == Contact::kTypeSpecialGroup) {
        auto group = QZGroupContactBookViewController::create();
        group->setParentGroup(contact);
        group->setBSelMode(selectMode_ == kSelectModePicking);
        group->setBSingleSel(!selMulti_);
        group->setSelIds(m_selectedContacts_);
        group->setSelNoChangedIds(selNoChanged_);
        group->setSelectCompleteBlock(selectCompleteBlock_);
        group->setSelectContactMetaBlock(selectContactMetaBlock_);
        std::weak_ptr<QZContactBookViewController> weak = weakSelf();
        group->setOnBackSel([weak](const Contact::List& selection) {
            if (auto self = weak.lock())
                self->setSelectedContacts(selection);
        });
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

QZContactDoc::Sections QZContactBookViewController::removeSecretaryIfNeeded(QZContactDoc::Sections sections) const
{
    if (selectMode_ == kSelectModeBrowsing)
        return sections;
    for (auto& section : sections)
        std::erase_if(section, [](const auto& c) { return c && c->fullname() == kSecretaryName; });
    return sections;
}

// --- The list ---

void QZContactBookViewController::reloadData()
{
    onContactDataReady();
    if (auto results = searchResultsTable())
        results->reloadData();
}

void QZContactBookViewController::onUserRoleChanged()
{
    reloadData();
    updateButtonsStatus();
}

void QZContactBookViewController::onContactDataReady()
{
    auto& doc = QZContactDoc::instance();
    if (selectMode_ == kSelectModeBrowsing) {
        listContent_ = doc.getContactBySectionsWithDefault(true, false);
    } else {
        const bool favourites = selectMode_ == kSelectModePicking && needFavorite_;
        listContent_ = removeSecretaryIfNeeded(doc.getContactBySectionsWithDefault(selGroup_, favourites));
    }
    QZGroupContactBookViewController::buildSectionTitles(listContent_, sectionTitles_);
    if (selectMode_ == kSelectModeBrowsing || (selectMode_ == kSelectModePicking && selGroup_)) {
        if (sectionTitles_.size() >= 2)
            sectionTitles_[1] = "部";
        if (selectMode_ == kSelectModePicking && needFavorite_ && sectionTitles_.size() >= 3)
            sectionTitles_.erase(sectionTitles_.begin() + 2);
    }
    if (!isViewLoaded())
        return;
    tableView_->reloadData();
    synchUserCount();
    updateButtonsStatus();
}

void QZContactBookViewController::synchUserCount()
{
    std::size_t count = 0;
    if (listContent_.size() >= 2) {
        for (const auto& section : listContent_)
            for (const auto& contact : section)
                count += contact && contact->contactType() == Contact::kTypeUser;
    }
    memberCount_ = count;
    const double width = platform::MainScreen::bounds().width();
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
    if (selectSaveDiskBlock_) {
        right = topDiskButton_;
        navigationItem().setBackBarButtonItem(std::make_shared<platform::BarButtonItem>("返回", platform::BarButtonItemStyle::Plain));
    }
    navigationItem().setRightBarButtonItem(right);
    const bool panel = selectMode_ == kSelectModeBrowsing && admin && QZContactDoc::instance().getDepartmentCount() == 0
        && !contact_book::isPellor();
    createDepartmentView_->setHidden(!panel);
    refreshNavigationBar();
}

// --- Tables ---

std::shared_ptr<platform::TableView> QZContactBookViewController::searchResultsTable() const
{
    return searchDisplay_ ? searchDisplay_->searchResultsTableView() : nullptr;
}

bool QZContactBookViewController::isSearchTable(const platform::TableView& table) const
{
    auto results = searchResultsTable();
    return results && results.get() == &table;
}

bool QZContactBookViewController::isGlobalSearch() const
{
    return selectMode_ == kSelectModeBrowsing || (selectMode_ == kSelectModePicking && selGroup_);
}

std::shared_ptr<Contact> QZContactBookViewController::contactAt(const platform::TableView& table, const platform::IndexPath& indexPath) const
{
    const auto& sections = isSearchTable(table) ? filteredListContent_ : listContent_;
    if (indexPath.section < 0 || std::size_t(indexPath.section) >= sections.size())
        return nullptr;
    const auto& section = sections[std::size_t(indexPath.section)];
    if (indexPath.row < 0 || std::size_t(indexPath.row) >= section.size())
        return nullptr;
    return section[std::size_t(indexPath.row)];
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
        std::size_t total = 0;
        for (const auto& list : filteredListContent_)
            total += list.size();
        if (total == 0)
            return section == 0 ? 1 : 0;  // one empty row
    }
    const auto& sections = isSearchTable(table) ? filteredListContent_ : listContent_;
    if (section < 0 || std::size_t(section) >= sections.size())
        return 0;
    return int(sections[std::size_t(section)].size());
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
    if (contains(selNoChanged_, *contact))
        state = kContactSelectedLocked;
    else if (contains(m_selectedContacts_, *contact))
        state = kContactSelected;
    row->enableSelectMode(tickBoxes() && contact->isSelectable(), state);
    std::weak_ptr<QZContactBookViewController> weak = weakSelf();
    row->onClickSelectBox = [weak, contact] {
        if (auto self = weak.lock())
            self->changeSelUser(contact);
    };
    if (selectMode_ == kSelectModeBrowsing) {
        addLongPress(row);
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
    if (index == 0) {
        table.setContentOffset({ 0, 0 }, false);
        return -1;
    }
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
    if (section == 0 && selGroup_)
        return 0.0;
    if (section < 0 || std::size_t(section) >= listContent_.size() || listContent_[std::size_t(section)].empty())
        return 0.0;
    return kHeaderHeight;
}

std::shared_ptr<platform::View> QZContactBookViewController::viewForHeader(platform::TableView& table, int section)
{
    std::string text;
    auto titleAt = [this](std::size_t index) { return index < sectionTitles_.size() ? sectionTitles_[index] : std::string(); };
    if (isSearchTable(table)) {
        text = QZGroupContactBookViewController::titleForSearchSection(isGlobalSearch(), section);
    } else if (selectMode_ == kSelectModeBrowsing) {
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
    const double height = heightForHeader(table, section).value_or(kHeaderHeight);
    auto header = std::make_shared<platform::View>(platform::Rect(0, 0, table.bounds().width(), height));
    header->setBackgroundColor(platform::Color::rgb(238, 240, 246));
    if (!text.empty()) {
        auto label = std::make_shared<platform::Label>(platform::Rect(10, 0, table.bounds().width() - 10, height));
        label->setText(text);
        label->setFont(platform::Font::boldSystemFont(14));
        label->setTextColor(platform::Color::rgb(139, 144, 151));
        label->setBackgroundColor(platform::Color::clear());
        header->addSubview(label);
    }
    return header;
}

double& QZContactBookViewController::lastTapTime()
{
    static double time = -1000;
    return time;
}

void QZContactBookViewController::didSelectRow(platform::TableView& table, const platform::IndexPath& indexPath)
{
    table.deselectRow(indexPath, false);
    const double now = platform::RunLoop::main().now();
    if (now - lastTapTime() < kTapInterval)
        return;
    lastTapTime() = now;
    if (bPushingVC_)
        return;
    auto& menu = platform::MenuController::shared();
    if (menu.isMenuVisible()) {
        menu.setMenuVisible(false, true);
        return;
    }
    auto contact = contactAt(table, indexPath);
    if (!contact)
        return;
    if (selectMode_ == kSelectModePicking) {
        auto row = table.cellForRow(indexPath);
        const bool disclosure = row && row->accessoryType() == platform::TableViewCellAccessoryType::DisclosureIndicator;
        if (disclosure || !contact->isSelectable())
            presentSecondVC(contact);
        else
            changeSelUser(contact);
        return;
    }
    if (selectMode_ == kSelectModeSingleTap) {
        if (auto block = singleSelectBlock_)
            block(contact->cid());
        if (auto block = singleSelectUserMetaBlock_)
            block(contact);
        if (!singleSelectBlock_ && !singleSelectUserMetaBlock_) {
            const auto id = contact->cid();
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
    auto results = searchResultsTable();
    if (results && results.get() == &scrollView)
        results->setContentInset({ 22, 0, 0, 0 });
}

// --- Search ---

void QZContactBookViewController::runSearch(const std::string& text, bool full)
{
    if (emptySearchView_ && full)
        emptySearchView_->setHidden(true);
    filteredListContent_.clear();
    if (isGlobalSearch()) {
        auto found = QZContactDoc::instance().queryAllContacts(text);
        for (auto& list : found)
            filteredListContent_.push_back(std::move(list));
        if (full)
            filteredListContent_ = removeSecretaryIfNeeded(std::move(filteredListContent_));
        const bool nothing = std::all_of(filteredListContent_.begin(), filteredListContent_.end(), [](const auto& l) { return l.empty(); });
        if (full && !text.empty() && nothing) {
            if (!emptySearchView_) {
                auto picture = bundleImage("subSearch_blank");
                const double w = picture ? picture->size().width : 120;
                const double h = picture ? picture->size().height : 120;
                emptySearchView_ = std::make_shared<platform::ImageView>(
                    platform::Rect((view()->bounds().width() - w) / 2, 100, w, h));
                emptySearchView_->setImage(picture);
                emptySearchView_->setAccessibilityIdentifier("subSearch_blank");
                view()->addSubview(emptySearchView_);
            }
            emptySearchView_->setHidden(false);
            view()->bringSubviewToFront(emptySearchView_.get());
        }
    } else {
        QZContactDoc::filterContentBySection(listContent_, filteredListContent_, text, true);
        if (full)
            filteredListContent_ = removeSecretaryIfNeeded(std::move(filteredListContent_));
    }
}

bool QZContactBookViewController::shouldReloadTableForSearchString(platform::SearchDisplayController&, const std::string& text)
{
    runSearch(text, true);
    return true;
}

bool QZContactBookViewController::shouldReloadTableForSearchScope(platform::SearchDisplayController&, int)
{
    runSearch(searchBar_->text(), false);
    return true;
}

void QZContactBookViewController::searchBarTextDidBeginEditing(platform::SearchBar& bar)
{
    bar.setShowsCancelButton(true, true);
}

void QZContactBookViewController::searchBarTextDidEndEditing(platform::SearchBar&)
{
    applyStatusBarStyle();
}

void QZContactBookViewController::searchBarSearchButtonClicked(platform::SearchBar&)
{
    searchDisplay_->setActive(true, true);
    tableView_->reloadData();
}

void QZContactBookViewController::searchBarCancelButtonClicked(platform::SearchBar& bar)
{
    if (emptySearchView_)
        emptySearchView_->setHidden(true);
    bar.setUserInteractionEnabled(false);
    searchDisplay_->setActive(false, true);
    bar.setShowsCancelButton(false);
    tableView_->reloadData();
    applyStatusBarStyle();
    std::weak_ptr<platform::SearchBar> weakBar = searchBar_;
    platform::RunLoop::main().schedule(0.5, [weakBar] {
        if (auto bar = weakBar.lock())
            bar->setUserInteractionEnabled(true);
    });
}

void QZContactBookViewController::exitSearchMode()
{
    if (!searchDisplay_ || !searchDisplay_->isActive())
        return;
    if (emptySearchView_)
        emptySearchView_->setHidden(true);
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

void QZContactBookViewController::onCreateDepartment()
{
    auto screen = QZPlaceholderViewController::screenOrPlaceholder("QZDepartmentCreateViewController", std::monostate {}, "创建部门");
    screen->navigationItem().setTitle("创建部门");
    openViewController(screen);
}

void QZContactBookViewController::addLongPress(const std::shared_ptr<platform::TableViewCell>& row)
{
    for (const auto& recognizer : row->gestureRecognizers())
        if (std::dynamic_pointer_cast<platform::LongPressGestureRecognizer>(recognizer))
            return;
    std::weak_ptr<QZContactBookViewController> weak = weakSelf();
    std::weak_ptr<platform::TableViewCell> weakRow = row;
    auto press = std::make_shared<platform::LongPressGestureRecognizer>([weak, weakRow](platform::GestureRecognizer& gesture) {
        if (gesture.state() != platform::GestureState::Began)
            return;
        auto self = weak.lock();
        auto row = weakRow.lock();
        if (self && row)
            self->displayMenu(*row, gesture.locationInView(row.get()));
    });
    press->setMinimumPressDuration(0.5);
    row->addGestureRecognizer(press);
}

void QZContactBookViewController::displayMenu(platform::TableViewCell& row, platform::Point pressInRow)
{
    auto table = row.tableView();
    if (!table)
        return;
    auto indexPath = table->indexPathForRow(row.convertPoint(pressInRow, table.get()));
    if (!indexPath)
        return;
    curMenuContact_ = contactAt(*table, *indexPath);
    auto member = contact_book::companyUser(curMenuContact_);
    if (!member || member->isCurrentUser())
        return;
    std::weak_ptr<QZContactBookViewController> weak = weakSelf();
    auto act = [weak](void (QZContactBookViewController::*action)()) {
        return [weak, action] {
            if (auto self = weak.lock())
                ((*self).*action)();
        };
    };
    auto& menu = platform::MenuController::shared();
    menu.setMenuItems(QZGroupContactBookViewController::memberMenuItems(*member, act(&QZContactBookViewController::onSetAdmin),
        act(&QZContactBookViewController::onBlockAccount), act(&QZContactBookViewController::onDeleteAccount),
        act(&QZContactBookViewController::onSaveToMobile)));
    row.becomeFirstResponder();
    menu.setTargetRect(table->rectForRow(*indexPath), table);
    menu.setMenuVisible(true, true);
}

void QZContactBookViewController::onSetAdmin()
{
    auto member = contact_book::companyUser(curMenuContact_);
    curMenuContact_.reset();
    if (!member)
        return;
    std::weak_ptr<QZContactBookViewController> weak = weakSelf();
    member->makeChangeAdminRoleRequest([weak] {
        if (auto self = weak.lock())
            self->reloadData();
    });
}

void QZContactBookViewController::onBlockAccount()
{
    auto member = contact_book::companyUser(curMenuContact_);
    if (!member)
        return;
    auto self = std::static_pointer_cast<QZContactBookViewController>(shared_from_this());
    QZGroupContactBookViewController::postMemberStatus(curMenuContact_, member->userID(),
        member->isBlocked() ? QPAddressBookUser::kStatusActivated : QPAddressBookUser::kStatusBlocked, [self] { self->reloadData(); });
    curMenuContact_.reset();
}

void QZContactBookViewController::onDeleteAccount()
{
    if (!curMenuContact_)
        return;
    auto alert = platform::AlertController::create("删除账户", "确定要删除该账户？", platform::AlertControllerStyle::Alert);
    std::weak_ptr<QZContactBookViewController> weak = weakSelf();
    alert->addAction(platform::AlertAction::create("取消", platform::AlertActionStyle::Cancel, [weak](platform::AlertAction&) {
        if (auto self = weak.lock())
            self->curMenuContact_.reset();
    }));
    alert->addAction(platform::AlertAction::create("确定", platform::AlertActionStyle::Default, [weak](platform::AlertAction&) {
        auto self = weak.lock();
        if (!self)
            return;
        if (self->curMenuContact_)
            self->deleteAccount(self->curMenuContact_->cid());
        self->curMenuContact_.reset();
    }));
    if (auto top = topMostViewController())
        top->presentViewController(alert, true);
}

void QZContactBookViewController::deleteAccount(const std::string& userId)
{
    auto self = std::static_pointer_cast<QZContactBookViewController>(shared_from_this());
    QZGroupContactBookViewController::postMemberStatus(curMenuContact_, userId, QPAddressBookUser::kStatusDeleted,
        [self] { self->reloadData(); });
}

void QZContactBookViewController::onSaveToMobile()
{
    QZGroupContactBookViewController::saveContactToMobile(curMenuContact_);
}

void QZContactBookViewController::showAdminInviteTip()
{
    auto anchor = showMemberView_.lock();
    if (ContactBook::isAdmin(QZUser::currentUser()) && !contact_book::isPellor() && topRightButton_) {
        // The tip points at the administrator button; the next one at the
        // first member's avatar.
        if (anchor)
            setOnceTipAttachedView(*view(), "showmemberview", anchor);
        showOnceTip("点击可以邀请成员或创建部门", "adminInviteFeature", view());
        platform::NotificationCenter::defaultCenter().removeObserver(this, kShowAdminInviteFeature);
        return;
    }
    showOnceTip("长按通讯录中的联系人可以将其保存到手机通讯录上!", "contactExport", anchor);
}

// --- View ---

void QZContactBookViewController::viewDidLoad()
{
    QZViewController::viewDidLoad();
    tableView_->setDataSource(weakSelf());
    tableView_->setDelegate(weakSelf());
    tableView_->setRowHeight(kRowHeight);
    std::weak_ptr<QZContactBookViewController> weak = weakSelf();
    if (!contact_book::isPellor()) {
        topRightButton_ = barButtonWithImage(bundleImage("phone_icon_settings_people.png"), [weak](platform::BarButtonItem& item) {
            auto self = weak.lock();
            if (!self)
                return;
            (void)item;
            self->showActionSheet({ self->view()->bounds().width() - 30, 0 });
        });
    }
    topDiskButton_ = barButtonWithTitle("保存至网盘", [weak](platform::BarButtonItem&) {
        auto self = weak.lock();
        if (self && self->selectSaveDiskBlock_) {
            auto block = self->selectSaveDiskBlock_;
            block();
        }
    });
    createSelView();
    if (title_.empty())
        title_ = kTitle;
    navigationItem().setTitle(title_);
    searchDisplay_ = platform::SearchDisplayController::create(searchBar_, std::static_pointer_cast<platform::ViewController>(shared_from_this()));
    searchDisplay_->setDelegate(weakSelf());
    searchDisplay_->setSearchBarDelegate(weakSelf());
    searchDisplay_->setSearchResultsDataSource(weakSelf());
    searchDisplay_->setSearchResultsDelegate(weakSelf());
    auto results = searchDisplay_->searchResultsTableView();
    results->setScrollEnabled(true);
    results->setRowHeight(kRowHeight);
    results->setTableFooterView(std::make_shared<platform::View>(platform::Rect(0, 0, platform::MainScreen::bounds().width(), 100)));
    searchBar_->setShowsCancelButton(false);
    QZGroupContactBookViewController::setSearchBarColor(*searchBar_, platform::Color::rgb(244, 246, 248));
    if (selectMode_ == kSelectModePicking) {
        if (auto navigation = navigationController(); !navigation || navigation->viewControllers().empty()
            || navigation->viewControllers().front().get() == this)
            navigationItem().setLeftBarButtonItem(barButtonWithTitle("取消", [](platform::BarButtonItem&) { popOrDismissTop(true); }));
        okbtn_->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
            if (auto self = weak.lock())
                self->onSelOK();
        });
        updateOKTitle();
        updateSelectedView();
    } else if (selectMode_ == kSelectModeSingleTap) {
        if (auto navigation = navigationController(); !navigation || navigation->viewControllers().empty()
            || navigation->viewControllers().front().get() == this)
            navigationItem().setLeftBarButtonItem(barButtonWithTitle("取消", [](platform::BarButtonItem&) { popOrDismissTop(true); }));
    }
    onUserRoleChanged();
    synchUserCount();
    tableView_->setBackgroundColor(platform::Color::rgb(238, 240, 246));
    results->setBackgroundColor(platform::Color::rgb(238, 240, 246));
    if (selectMode_ == kSelectModeBrowsing)
        platform::NotificationCenter::defaultCenter().addObserver(this, kShowAdminInviteFeature, [weak](const auto&) {
            if (auto self = weak.lock())
                self->showAdminInviteTip();
        });
}

void QZContactBookViewController::viewWillAppear(bool animated)
{
    QZViewController::viewWillAppear(animated);
    auto& center = platform::NotificationCenter::defaultCenter();
    center.removeObserver(this, QZContactDoc::kContactChangedNotify);
    std::weak_ptr<QZContactBookViewController> weak = weakSelf();
    center.addObserver(this, QZContactDoc::kContactChangedNotify, [weak](const auto&) {
        if (auto self = weak.lock())
            self->onContactDataReady();
    });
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
    exitSearchMode();
    platform::NotificationCenter::defaultCenter().removeObserver(this, QZContactDoc::kContactChangedNotify);
    applyStatusBarStyle();
}
