#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "baseViewController/QZViewController.h"
#include "contacts/Contact.h"
#include "contacts/ContactContactBook.h"
#include "contacts/QZContactDoc.h"
#include "platform/ui/MenuController.h"
#include "platform/ui/SearchDisplayController.h"
#include "platform/ui/TableView.h"

class QPAddressBookUser;
class QZContactTableViewCell;
class QZDepartPathView;
class SelContactList;

namespace platform {
class Button;
class Color;
class LongPressGestureRecognizer;
class SearchBar;
}

// One group of the directory as a list: a department with its sub-departments
// and members (under a breadcrumb), the chat groups, one chat group's
// members, the phone book, all departments, what the customer module grants,
// or given users. It browses (a tap opens a department, a group's chat or a
// member's page) or picks, in single or multiple selection, handing the
// selection on to the departments it opens and back to the screen below.
// Administrators get a long-press menu on members; a chat group's owner can
// remove members. Confirming never closes the screen: the caller's block
// does. Main thread; the phone book is read on a thread of its own.
class QZGroupContactBookViewController : public QZViewController,
                                         public platform::TableViewDataSource,
                                         public platform::TableViewDelegate,
                                         public platform::SearchBarDelegate,
                                         public platform::SearchDisplayDelegate {
public:
    using Sections = QZContactDoc::Sections;
    using ContactsBlock = std::function<void(const Contact::List&)>;
    using IdsBlock = std::function<void(const std::vector<std::string>& users, const std::vector<std::string>& departments,
                                        const std::vector<std::string>& groups)>;
    using MetaBlock = std::function<void(const Contact::List& users, const Contact::List& departments, const Contact::List& groups)>;

    static constexpr const char* kNibName = "QZGroupContactBookViewController";
    static constexpr const char* kSearchIndexTitle = "{search}";
    static constexpr const char* kGroupsTitle = "群组";
    static constexpr const char* kNoGroupText = "群组不存在，可能已经退出该群或者群组已经解散";
    static constexpr const char* kDepartmentPickerTitle = "选择部门";
    static constexpr const char* kOKTitleFormat = "确定(%d)";
    static constexpr double kRowHeight = 55;
    static constexpr double kHeaderHeight = 22;
    static constexpr double kTapInterval = 0.5;
    static constexpr int kSeparatorTag = 10001;

    static std::shared_ptr<QZGroupContactBookViewController> create();
    // Multiple selection with member counts, the contacts already chosen.
    static std::shared_ptr<QZGroupContactBookViewController> createWithSelectedIdsForGroupSelected(const Contact::List& selected);
    static void registerInterfaces();
    ~QZGroupContactBookViewController() override;

    // --- Set by the caller before showing ---
    const std::shared_ptr<Contact>& parentGroup() const { return parentGroup_; }
    void setParentGroup(std::shared_ptr<Contact> parent) { parentGroup_ = std::move(parent); }
    const std::string& screenTitle() const { return title_; }
    void setScreenTitle(std::string title) { title_ = std::move(title); }
    // Ids or contacts; before the view loads only the selection is kept.
    void setSelIds(const std::vector<ContactBook::Stuff>& selection);
    void setSelIds(const Contact::List& selection);
    void setSelNoChangedIds(const Contact::List& locked) { selNoChanged_ = locked; }
    void setAvailableIds(const std::vector<std::string>& ids);
    bool bSelMode() const { return bSelMode_; }
    void setBSelMode(bool on) { bSelMode_ = on; }
    bool bSingleSel() const { return bSingleSel_; }
    void setBSingleSel(bool on) { bSingleSel_ = on; }
    void setBShowDepartNaviBar(bool on) { bShowDepartNaviBar_ = on; }
    void setBShowMemberNumForDepart(bool on) { bShowMemberNumForDepart_ = on; }
    void setBMemberListMode(bool on) { bMemberListMode_ = on; }
    void setBIsOwend(int owned) { bIsOwend_ = owned; }
    void setOnOKSel(ContactsBlock block) { OnOKSel_ = std::move(block); }
    void setSelectCompleteBlock(IdsBlock block) { selectCompleteBlock_ = std::move(block); }
    void setSelectContactMetaBlock(MetaBlock block) { selectContactMetaBlock_ = std::move(block); }
    void setOnBackSel(ContactsBlock block) { OnBackSel_ = std::move(block); }

    // --- Reading ---
    const Sections& listContent() const { return listContent_; }
    const Sections& filteredListContent() const { return filteredListContent_; }
    const std::vector<std::string>& sectionTitles() const { return sectionTitles_; }
    const Contact::List& selectedContent() const { return selectedContent_; }
    const Contact::List& selNoChanged() const { return selNoChanged_; }
    const std::shared_ptr<Contact>& curMenuContact() const { return curMenuContact_; }
    bool bInLoading() const { return bInLoading_; }
    bool isGlobalSearch() const;
    std::shared_ptr<platform::TableView> tableView() const { return tableView_; }
    std::shared_ptr<platform::TableView> searchResultsTable() const;
    std::shared_ptr<platform::SearchBar> searchBar() const { return searchBar_; }
    const std::shared_ptr<platform::SearchDisplayController>& searchDisplay() const { return searchDisplay_; }
    std::shared_ptr<QZDepartPathView> pathView() const { return pathView_; }
    std::shared_ptr<SelContactList> selectedContactView() const { return selectedContactView_; }
    std::shared_ptr<platform::Button> okbtn() const { return okbtn_; }
    std::shared_ptr<platform::View> banner() const { return banner_; }
    std::shared_ptr<platform::View> blankView() const { return blankView_; }
    std::shared_ptr<platform::View> createDepartmentView() const { return createDepartmentView_; }

    // --- Actions ---
    void reloadData();
    void onUserRoleChanged() { reloadData(); }
    void onContactDataReady();
    void dismissViewController();
    void onClickOKBtn();
    int getSelMode(const Contact& contact) const;
    void changeSel(const std::shared_ptr<Contact>& contact);
    void goBackToDepartController(const std::string& id);
    std::shared_ptr<QZGroupContactBookViewController> buildDepartVC(const std::shared_ptr<Contact>& contact);

    // Member actions.
    void addLongClick(const std::shared_ptr<platform::TableViewCell>& row);
    void displayAdminMenu(platform::TableViewCell& row, platform::Point pressInRow);
    void onSetAdmin();
    void onBlockAccount();
    void onDeleteAccount();
    void deleteAccount(const std::string& userId);
    void onSaveToMobile();
    void getSystemContactRights();
    void deleteMember();
    void presentDepartmentSetting();
    void createGroup();
    void sendGroupMessage();
    void onCreateDepartment();

    // --- Class operations other screens use ---
    static void setSearchBarColor(platform::SearchBar& bar, platform::Color color);
    static void removeUISearchBarBackgroundInViewHierarchy(platform::View& view);
    static void buildSectionTitles(Sections& sections, std::vector<std::string>& titles);
    static int FindSectionIndexByTitle(const Sections& sections, const std::string& title);
    static std::string titleForSearchSection(bool globalSearch, int section);
    static double heightForSearchHeader(const Sections& result, int section);
    static std::shared_ptr<QZContactTableViewCell> BuildContactCell(platform::TableView& table, const Contact& contact);
    static void addCellMiddleLine(platform::TableView& table, platform::TableViewCell& row, const platform::IndexPath& indexPath);
    static void showNoRightsWarning();
    // The long-press menu's items for a member, by the signed-in user's
    // rights and the member's state.
    static std::vector<platform::MenuItem> memberMenuItems(const QPAddressBookUser& member, std::function<void()> setAdmin,
        std::function<void()> block, std::function<void()> remove, std::function<void()> save);
    // POST "contacts/status" for one member; on success the member's record
    // takes the status and `done` runs; a refusal shows the server's message.
    static void postMemberStatus(const std::shared_ptr<Contact>& member, const std::string& userId, const std::string& status,
        std::function<void()> done);
    // Saves a company user to the phone's address book after asking for
    // access; "保存成功" only when the address book took him.
    static void saveContactToMobile(const std::shared_ptr<Contact>& contact);
    // Opens the chat group's conversation, or says it is gone.
    static void openGroupChatById(const std::string& groupId);

    // --- View controller ---
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // --- Tables ---
    int numberOfSections(platform::TableView& table) override;
    int numberOfRows(platform::TableView& table, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& table, const platform::IndexPath& indexPath) override;
    std::vector<std::string> sectionIndexTitles(platform::TableView& table) override;
    int sectionForSectionIndexTitle(platform::TableView& table, const std::string& title, int index) override;
    std::optional<double> heightForRow(platform::TableView& table, const platform::IndexPath& indexPath) override;
    std::optional<double> heightForHeader(platform::TableView& table, int section) override;
    std::shared_ptr<platform::View> viewForHeader(platform::TableView& table, int section) override;
    void didSelectRow(platform::TableView& table, const platform::IndexPath& indexPath) override;

    // --- Search ---
    void searchBarTextDidBeginEditing(platform::SearchBar& bar) override;
    void searchBarTextDidEndEditing(platform::SearchBar& bar) override;
    void searchBarSearchButtonClicked(platform::SearchBar& bar) override;
    void searchBarCancelButtonClicked(platform::SearchBar& bar) override;
    bool shouldReloadTableForSearchString(platform::SearchDisplayController& display, const std::string& text) override;
    bool shouldReloadTableForSearchScope(platform::SearchDisplayController&, int) override { return false; }

    // The time of the last accepted row tap of any such screen.
    static double& lastTapTime();

private:
    QZGroupContactBookViewController();
    friend class QZGroupContactBookInterface;

    bool isSearchTable(const platform::TableView& table) const;
    const Sections& sectionsOf(const platform::TableView& table) const;
    std::shared_ptr<Contact> contactAt(const platform::TableView& table, const platform::IndexPath& indexPath) const;
    bool isDepartmentListing() const;
    void loadContactData();
    void configPath();
    void removeSecretaryIfNeeded(Sections& sections) const;
    void onLoadFinish();
    void updateNaviTitle();
    void updateTopRightButton();
    void updateOKTitle();
    void updateSelectedView();
    void configureSelMode(QZContactTableViewCell& row, const std::shared_ptr<Contact>& contact);
    void loadGrantedList();
    void filterSearch(const std::string& text);
    void closeSearch(bool animated);
    std::weak_ptr<QZGroupContactBookViewController> weakSelf();

    std::shared_ptr<Contact> parentGroup_;
    std::string title_;
    Sections listContent_;
    Sections filteredListContent_;
    std::vector<std::string> sectionTitles_;
    Contact::List selectedContent_;
    Contact::List selNoChanged_;
    std::optional<std::vector<std::string>> availableIds_;
    std::shared_ptr<Contact> curMenuContact_;
    bool isSystemContact_ = false;
    bool bInLoading_ = false;
    bool bSelMode_ = false;
    bool bSingleSel_ = false;
    bool bShowDepartNaviBar_ = true;
    bool bShowMemberNumForDepart_ = true;
    bool bMemberListMode_ = false;
    int bIsOwend_ = 0;
    ContactsBlock OnOKSel_;
    IdsBlock selectCompleteBlock_;
    MetaBlock selectContactMetaBlock_;
    ContactsBlock OnBackSel_;
    // Raised by every load, so that a late grant answer for an earlier load
    // is dropped.
    std::uint64_t loadTicket_ = 0;

    std::shared_ptr<platform::TableView> tableView_;
    std::shared_ptr<platform::SearchBar> searchBar_;
    std::shared_ptr<platform::SearchDisplayController> searchDisplay_;
    std::shared_ptr<platform::TableViewCell> pathCell_;
    std::shared_ptr<QZDepartPathView> pathView_;
    std::shared_ptr<platform::View> blankView_;
    std::shared_ptr<platform::View> createDepartmentView_;
    std::shared_ptr<platform::View> banner_;
    std::shared_ptr<SelContactList> selectedContactView_;
    std::shared_ptr<platform::Button> okbtn_;
};

// The department picker: every department, picked one at a time (or several
// when asked), confirmed into the block.
std::shared_ptr<QZGroupContactBookViewController> makeDepartmentPicker(bool multiple,
    std::function<void(const Contact::List&)> block);
