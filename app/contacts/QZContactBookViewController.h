#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "baseViewController/ContactPickerRequest.h"
#include "contacts/Contact.h"
#include "contacts/ContactBookScreen.h"
#include "contacts/ContactContactBook.h"
#include "contacts/QZContactDoc.h"
#include "platform/ui/SearchDisplayController.h"
#include "platform/ui/TableView.h"

class QZContactTableViewCell;
class SelContactList;

namespace platform {
class BarButtonItem;
class Button;
class ImageView;
class Label;
class PopoverActionSheet;
class SearchBar;
}

// The contact book: the contacts tab (the organisation's members in
// alphabetical sections under the departments and groups entries, a search
// over everything, administrator tools and a long-press menu on members) and
// the contact picker every other screen opens to choose people, departments,
// the whole company and chat groups. The caller sets the mode and blocks,
// may preselect and lock contacts, and closes the picker from its block.
// Main thread.
class QZContactBookViewController : public ContactBookScreen {
public:
    enum SelectMode : std::int64_t { kSelectModePicking = 0, kSelectModeSingleTap = 1, kSelectModeBrowsing = 2 };
    static constexpr const char* kNibName = "QZContactBookViewController";
    static constexpr const char* kTitle = "通讯录";
    static constexpr const char* kUpdatingTitle = "正在更新通讯录...";
    static constexpr const char* kMemberCountFormat = "%ld位联系人";
    static constexpr const char* kOKTitleFormat = "确定(%@)";
    static constexpr const char* kSecretaryName = "Vessa";
    static constexpr double kChatDelay = 0.1;

    // Browsing: the contacts tab.
    static std::shared_ptr<QZContactBookViewController> create();
    // Picking, with the departments and groups entries, the ids preselected.
    static std::shared_ptr<QZContactBookViewController> createWithSelectedIds(const std::vector<std::string>& ids);
    static std::shared_ptr<QZContactBookViewController> createWithSelectedContacts(const Contact::List& contacts);
    static std::shared_ptr<QZContactBookViewController> createWithSelectedIdsForGroupSelected(
        const std::vector<std::string>& users, const std::vector<std::string>& departments, const std::vector<std::string>& groups);
    // The picker as the screens below the directory ask for it.
    static std::shared_ptr<QZContactBookViewController> createWithRequest(const ContactPickerRequest& request);
    static void registerInterfaces();
    ~QZContactBookViewController() override;

    // A new chat group of the users, then its chat room ("创建失败，请重试"
    // when nobody creates it); the group settings fill the creator.
    static void createChatGroup(const std::vector<std::string>& userIds);
    static inline std::function<void(const std::vector<std::string>&, std::function<void(const Json* answer)>)> groupCreator;

    // --- Settings ---
    std::int64_t selectMode() const { return selectMode_; }
    void setSelectMode(std::int64_t mode) { selectMode_ = mode; }
    bool selGroup() const { return selGroup_; }
    void setSelGroup(bool on) { selGroup_ = on; }
    bool selMulti() const { return selMulti_; }
    void setSelMulti(bool on) { selMulti_ = on; }
    bool needFavorite() const { return needFavorite_; }
    void setNeedFavorite(bool on) { needFavorite_ = on; }
    const std::string& screenTitle() const { return title_; }
    void setScreenTitle(std::string title) { title_ = std::move(title); }
    // Contacts or id texts; what the directory does not know is dropped.
    void setSelNoChanged(const std::vector<ContactBook::Stuff>& locked);
    void setSelectedContacts(const Contact::List& contacts);
    const Contact::List& selectedContacts() const { return selection_; }
    void setComplectoinBlock(IdsBlock block) { selectCompleteBlock_ = std::move(block); }
    void setSingleSelectBlock(std::function<void(const std::string&)> block) { singleSelectBlock_ = std::move(block); }
    void setSingleSelectUserMetaBlock(std::function<void(const std::shared_ptr<Contact>&)> block) { singleSelectUserMetaBlock_ = std::move(block); }
    void setSelectSaveDiskBlock(std::function<void()> block) { selectSaveDiskBlock_ = std::move(block); }

    // --- Reading ---
    std::size_t memberCount() const { return memberCount_; }
    std::shared_ptr<platform::View> topBanner() const { return banner_; }
    std::shared_ptr<platform::View> createDepartmentView() const { return createDepartmentView_; }
    std::shared_ptr<platform::ImageView> emptySearchView() const { return emptySearchView_; }
    std::shared_ptr<platform::Label> memberCountLabel() const { return memberCountLabel_; }
    std::shared_ptr<platform::PopoverActionSheet> actionSheet() const { return actionSheet_; }
    bool isGlobalSearch() const;

    // --- Messages ---
    void onContactDataReady() override;
    void onUserRoleChanged();
    void tapOnMe() override { }
    void onSelOK();
    void changeSelUser(const std::shared_ptr<Contact>& contact);
    void presentSecondVC(const std::shared_ptr<Contact>& contact);
    void exitSearchMode();
    void showActionSheet(platform::Point touch);
    void onTapInvite();
    void onTapCreateDepartment();
    void onCreateDepartment();
    // The system assistant out of every list of the sections (not browsing).
    QZContactDoc::Sections removeSecretaryIfNeeded(QZContactDoc::Sections sections) const;
    void removeSecretaryIfNeeded(SearchSections& sections) const;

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
    void scrollViewDidScroll(platform::ScrollView& scrollView) override;

    // --- Search ---
    bool shouldReloadTableForSearchString(platform::SearchDisplayController& display, const std::string& text) override;
    bool shouldReloadTableForSearchScope(platform::SearchDisplayController& display, int scope) override;

    // The time of the last accepted row tap of any contact book.
    static double& lastTapTime();

private:
    QZContactBookViewController();
    friend class QZContactBookInterface;

    std::weak_ptr<QZContactBookViewController> weakSelf();
    bool tickBoxes() const { return selectMode_ == kSelectModePicking && selMulti_; }
    void synchUserCount();
    void updateButtonsStatus();
    void updateOKTitle() override;
    void willEndSearch() override;
    void createSelView();
    void runSearch(const std::string& text, bool full);
    void showAdminInviteTip();

    std::int64_t selectMode_ = kSelectModeBrowsing;
    bool selGroup_ = false;
    bool selMulti_ = true;
    bool needFavorite_ = true;
    std::string title_;
    std::function<void(const std::string&)> singleSelectBlock_;
    std::function<void(const std::shared_ptr<Contact>&)> singleSelectUserMetaBlock_;
    std::function<void()> selectSaveDiskBlock_;

    std::weak_ptr<platform::View> showMemberView_;
    std::size_t memberCount_ = 0;

    std::shared_ptr<platform::View> createDepartmentView_;
    std::shared_ptr<platform::ImageView> emptySearchView_;
    std::shared_ptr<platform::Label> memberCountLabel_;
    std::shared_ptr<platform::PopoverActionSheet> actionSheet_;
    std::shared_ptr<platform::BarButtonItem> topRightButton_;
    std::shared_ptr<platform::BarButtonItem> topDiskButton_;
};
