#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "baseViewController/QZViewController.h"
#include "contacts/Contact.h"
#include "contacts/QZContactDoc.h"
#include "contacts/SharedContactList.h"
#include "platform/ui/MenuController.h"
#include "platform/ui/SearchDisplayController.h"
#include "platform/ui/TableView.h"

class QPAddressBookUser;
class SelContactList;

namespace platform {
class Button;
class Color;
class SearchBar;
}

// What the contact book and the group contact book have in common: a
// searchable list of the directory over a strip of the chosen contacts with
// its confirm button, the search bar's behaviour, and the administrator's
// long-press menu on members (rights, blocking, removal, saving to the
// phone). Each screen fills the list its own way. Main thread.
class ContactBookScreen : public QZViewController,
                          public platform::TableViewDataSource,
                          public platform::TableViewDelegate,
                          public platform::SearchBarDelegate,
                          public platform::SearchDisplayDelegate {
public:
    using Sections = QZContactDoc::Sections;
    // The search's results: the whole-directory search shares the
    // directory's rows, a search within the list copies its own.
    using SearchSections = std::vector<SharedContactList>;
    using IdsBlock = std::function<void(const std::vector<std::string>& users, const std::vector<std::string>& departments,
                                        const std::vector<std::string>& groups)>;
    using MetaBlock = std::function<void(const Contact::List& users, const Contact::List& departments, const Contact::List& groups)>;

    static constexpr double kRowHeight = 55;
    static constexpr double kHeaderHeight = 22;
    static constexpr double kTapInterval = 0.5;

    ~ContactBookScreen() override;

    // --- Reading ---
    const Sections& listContent() const { return listContent_; }
    const SearchSections& filteredListContent() const { return filteredListContent_; }
    const std::vector<std::string>& sectionTitles() const { return sectionTitles_; }
    const Contact::List& selNoChanged() const { return selNoChanged_; }
    const std::shared_ptr<Contact>& curMenuContact() const { return curMenuContact_; }
    std::shared_ptr<platform::TableView> tableView() const { return tableView_; }
    std::shared_ptr<platform::TableView> searchResultsTable() const;
    std::shared_ptr<platform::SearchBar> searchBar() const { return searchBar_; }
    const std::shared_ptr<platform::SearchDisplayController>& searchDisplay() const { return searchDisplay_; }
    std::shared_ptr<SelContactList> selectedContactView() const { return selectedContactView_; }
    std::shared_ptr<platform::Button> okbtn() const { return okbtn_; }
    std::shared_ptr<platform::View> banner() const { return banner_; }
    void setSelectContactMetaBlock(MetaBlock block) { selectContactMetaBlock_ = std::move(block); }

    // The list again from the directory, and the search results with it.
    virtual void onContactDataReady() = 0;
    void reloadData();

    // --- The administrator's menu on a member ---
    void onSetAdmin();
    void onBlockAccount();
    void onDeleteAccount();
    void deleteAccount(const std::string& userId);
    void onSaveToMobile();

    // --- Class operations other screens use ---
    static void setSearchBarColor(platform::SearchBar& bar, platform::Color color);
    static void removeUISearchBarBackgroundInViewHierarchy(platform::View& view);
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

    // --- Search bar ---
    void searchBarTextDidBeginEditing(platform::SearchBar& bar) override;
    void searchBarTextDidEndEditing(platform::SearchBar& bar) override;
    void searchBarSearchButtonClicked(platform::SearchBar& bar) override;
    void searchBarCancelButtonClicked(platform::SearchBar& bar) override;

    // --- Interface building ---
    // The subclasses' interface builders start from these. They are public
    // because those builders are friends of the subclass only; they make
    // views and touch no screen.
    //
    // The views every such screen has, as its interface builder lays them
    // out: the search bar over the table, and the banner with the strip and
    // the confirm button at the bottom (not yet added, so that it lies above
    // what the screen adds).
    struct Layout {
        std::shared_ptr<platform::View> view;
        std::shared_ptr<platform::SearchBar> searchBar;
        std::shared_ptr<platform::TableView> table;
        std::shared_ptr<platform::View> banner;
        std::shared_ptr<SelContactList> strip;
        std::shared_ptr<platform::Button> ok;
        double width = 0;
        double height = 0;
    };
    static Layout buildLayout(const char* tableIdentifier);
    // A panel over the list for when it has nothing: a grey line of text
    // and a blue button under it.
    struct PromptPanel {
        std::shared_ptr<platform::View> panel;
        std::shared_ptr<platform::Button> button;
    };
    static PromptPanel buildPromptPanel(platform::Rect frame, const char* text, double textY, const char* buttonTitle, double buttonY);

protected:
    explicit ContactBookScreen(std::string nibName);

    // Takes the built views as the screen's own.
    void adoptLayout(const Layout& layout);

    // The table's data source and the search display over it.
    void setUpTables();
    // The banner shows for multiple selection; the table ends above it and
    // a contact removed from the strip leaves the selection.
    void showSelectionBanner(bool shown);
    // The strip again from the selection, where it was scrolled to.
    void updateSelectedView();
    virtual void updateOKTitle() = 0;
    // The ids of the selection into the caller's blocks.
    void sendSelection(const Contact::List& selection) const;

    bool isSearchTable(const platform::TableView& table) const;
    std::size_t sectionCount(const platform::TableView& table) const;
    std::size_t rowCount(const platform::TableView& table, int section) const;
    std::shared_ptr<Contact> contactAt(const platform::TableView& table, const platform::IndexPath& indexPath) const;
    // A header of the list with the section's title, if any.
    static std::shared_ptr<platform::View> sectionHeaderView(platform::TableView& table, const std::string& title, double height,
                                                             platform::Rect labelFrame);

    // False for a tap that comes too soon after the last accepted one;
    // deselects the row either way.
    static bool acceptRowTap(platform::TableView& table, const platform::IndexPath& indexPath, double& lastTap);
    // A tap first closes a showing edit menu.
    static bool hideMenuIfShown();

    void addMemberLongPress(const std::shared_ptr<platform::TableViewCell>& row);
    void displayMemberMenu(platform::TableViewCell& row, platform::Point pressInRow);
    // The search ends: what the screen shows over the results goes.
    virtual void willEndSearch() { }

    // Follows the directory's change notice while the screen shows.
    void observeContactChanges(std::function<void(ContactBookScreen&)> onChange);
    void stopObservingContactChanges();

    static bool contains(const Contact::List& list, const Contact& contact);
    static std::vector<std::string> idsOf(const Contact::List& list);
    // The company user behind a contact, none for anything else.
    static std::shared_ptr<QPAddressBookUser> companyUser(const std::shared_ptr<Contact>& contact);

    std::weak_ptr<ContactBookScreen> weakScreen();

    Sections listContent_;
    SearchSections filteredListContent_;
    std::vector<std::string> sectionTitles_;
    Contact::List selection_;
    Contact::List selNoChanged_;
    std::shared_ptr<Contact> curMenuContact_;
    IdsBlock selectCompleteBlock_;
    MetaBlock selectContactMetaBlock_;

    std::shared_ptr<platform::TableView> tableView_;
    std::shared_ptr<platform::SearchBar> searchBar_;
    std::shared_ptr<platform::SearchDisplayController> searchDisplay_;
    std::shared_ptr<platform::View> banner_;
    std::shared_ptr<SelContactList> selectedContactView_;
    std::shared_ptr<platform::Button> okbtn_;
};
