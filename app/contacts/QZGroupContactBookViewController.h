#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "contacts/Contact.h"
#include "contacts/ContactBookScreen.h"
#include "contacts/ContactContactBook.h"
#include "contacts/QZContactDoc.h"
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
class QZGroupContactBookViewController : public ContactBookScreen {
public:
    using ContactsBlock = std::function<void(const Contact::List&)>;

    static constexpr const char* kNibName = "QZGroupContactBookViewController";
    static constexpr const char* kSearchIndexTitle = "{search}";
    static constexpr const char* kGroupsTitle = "群组";
    static constexpr const char* kNoGroupText = "群组不存在，可能已经退出该群或者群组已经解散";
    static constexpr const char* kDepartmentPickerTitle = "选择部门";
    static constexpr const char* kOKTitleFormat = "确定(%d)";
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
    void setOnBackSel(ContactsBlock block) { OnBackSel_ = std::move(block); }

    // --- Reading ---
    const Contact::List& selectedContent() const { return selection_; }
    bool bInLoading() const { return bInLoading_; }
    bool isGlobalSearch() const;
    std::shared_ptr<QZDepartPathView> pathView() const { return pathView_; }
    std::shared_ptr<platform::View> blankView() const { return blankView_; }
    std::shared_ptr<platform::View> createDepartmentView() const { return createDepartmentView_; }

    // --- Actions ---
    void onUserRoleChanged() { reloadData(); }
    void onContactDataReady() override;
    void dismissViewController();
    void onClickOKBtn();
    int getSelMode(const Contact& contact) const;
    void changeSel(const std::shared_ptr<Contact>& contact);
    void goBackToDepartController(const std::string& id);
    std::shared_ptr<QZGroupContactBookViewController> buildDepartVC(const std::shared_ptr<Contact>& contact);

    void getSystemContactRights();
    void deleteMember();
    void presentDepartmentSetting();
    void createGroup();
    void sendGroupMessage();
    void onCreateDepartment();

    // --- Class operations other screens use ---
    static void buildSectionTitles(Sections& sections, std::vector<std::string>& titles);
    static int FindSectionIndexByTitle(const Sections& sections, const std::string& title);
    static std::string titleForSearchSection(bool globalSearch, int section);
    static double heightForSearchHeader(const SearchSections& result, int section);
    static std::shared_ptr<QZContactTableViewCell> BuildContactCell(platform::TableView& table, const Contact& contact);
    static void addCellMiddleLine(platform::TableView& table, platform::TableViewCell& row, const platform::IndexPath& indexPath);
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
    bool shouldReloadTableForSearchString(platform::SearchDisplayController& display, const std::string& text) override;
    bool shouldReloadTableForSearchScope(platform::SearchDisplayController&, int) override { return false; }

    // The time of the last accepted row tap of any such screen.
    static double& lastTapTime();

private:
    QZGroupContactBookViewController();
    friend class QZGroupContactBookInterface;

    bool isDepartmentListing() const;
    void loadContactData();
    void configPath();
    void removeSecretaryIfNeeded(Sections& sections) const;
    void onLoadFinish();
    void updateNaviTitle();
    void updateTopRightButton();
    void updateOKTitle() override;
    void configureSelMode(QZContactTableViewCell& row, const std::shared_ptr<Contact>& contact);
    void loadGrantedList();
    void filterSearch(const std::string& text);
    void closeSearch(bool animated);
    std::weak_ptr<QZGroupContactBookViewController> weakSelf();

    std::shared_ptr<Contact> parentGroup_;
    std::string title_;
    std::optional<std::vector<std::string>> availableIds_;
    bool isSystemContact_ = false;
    bool bInLoading_ = false;
    bool bSelMode_ = false;
    bool bSingleSel_ = false;
    bool bShowDepartNaviBar_ = true;
    bool bShowMemberNumForDepart_ = true;
    bool bMemberListMode_ = false;
    int bIsOwend_ = 0;
    ContactsBlock OnOKSel_;
    ContactsBlock OnBackSel_;
    // Raised by every load, so that a late grant answer for an earlier load
    // is dropped.
    std::uint64_t loadTicket_ = 0;

    std::shared_ptr<platform::TableViewCell> pathCell_;
    std::shared_ptr<QZDepartPathView> pathView_;
    std::shared_ptr<platform::View> blankView_;
    std::shared_ptr<platform::View> createDepartmentView_;
};

// The department picker: every department, picked one at a time (or several
// when asked), confirmed into the block.
std::shared_ptr<QZGroupContactBookViewController> makeDepartmentPicker(bool multiple,
    std::function<void(const Contact::List&)> block);
