#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "contacts/ContactBookScreen.h"

class VorlixAlertView;
namespace platform {
class BarButtonItem;
}

// Imports entries of the phone's address book as CRM contacts: the book in
// alphabetical sections with an index and a search, ticks, and "确定(n)",
// which sends the ticked entries in one request ("contact/import"). The
// entries the server took stay ticked and locked; when it took only some,
// the user may send the rest again.
//
// The book is read on a thread of its own, and again only when it changed
// since the reading shown; ticks and locks follow an entry's name and number
// into a new reading.
class CrmContactBookImport : public ContactBookScreen {
public:
    static constexpr const char* kNibName = "CrmContactBookImport";
    static constexpr const char* kTitle = "邀请联系人";
    static constexpr const char* kNavigationTitle = "选择人员";
    static constexpr const char* kImportPath = "contact/import";
    static constexpr const char* kImported = "联系人导入成功！";
    static constexpr const char* kImportFailed = "导入失败";
    static constexpr const char* kProblemTitle = "导入过程中出现问题";
    static constexpr const char* kProblemMessage = "是否继续导入剩余人员？";
    static constexpr const char* kContactChanged = "crmContactChanged";
    static constexpr double kRowHeight = 66;
    static constexpr double kHeaderHeight = 30;

    // The import over the phone-book group, in multiple selection, titled
    // "邀请联系人".
    static std::shared_ptr<CrmContactBookImport> create();
    static void registerInterfaces();
    ~CrmContactBookImport() override;

    const std::shared_ptr<Contact>& parentGroup() const { return parentGroup_; }
    void setParentGroup(std::shared_ptr<Contact> group) { parentGroup_ = std::move(group); }
    bool bSelMode() const { return bSelMode_; }
    void setBSelMode(bool on) { bSelMode_ = on; }
    bool isSystemContact() const { return isSystemContact_; }
    bool bInLoading() const { return bInLoading_; }
    const std::optional<Sections>& initedListSections() const { return initedListSections_; }
    void setInitedListSections(std::optional<Sections> sections) { initedListSections_ = std::move(sections); }
    const Contact::List& selectedContent() const { return selection_; }
    const std::shared_ptr<platform::BarButtonItem>& okButton() const { return okButton_; }
    // Readings of the address book this screen has made.
    int readings() const { return readings_; }

    void getSystemContactRights();
    void onContactDataReady() override;
    void updateTopRightButton();
    void updateOKBtnStatus();
    std::shared_ptr<Contact> getContactAt(const platform::TableView& table, const platform::IndexPath& path) const
    {
        return contactAt(table, path);
    }
    void changeSel(const std::shared_ptr<Contact>& contact, platform::TableView& table);
    void setSelNoChangedId(const std::shared_ptr<Contact>& contact);
    void importContactBook();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // --- Tables ---
    int numberOfSections(platform::TableView& table) override;
    int numberOfRows(platform::TableView& table, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& table, const platform::IndexPath& path) override;
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override { return kRowHeight; }
    std::optional<double> heightForHeader(platform::TableView& table, int section) override;
    std::shared_ptr<platform::View> viewForHeader(platform::TableView& table, int section) override;
    std::vector<std::string> sectionIndexTitles(platform::TableView& table) override;
    int sectionForSectionIndexTitle(platform::TableView& table, const std::string& title, int index) override;
    void didSelectRow(platform::TableView& table, const platform::IndexPath& path) override;
    bool shouldReloadTableForSearchString(platform::SearchDisplayController&, const std::string& text) override;

    // The time of the last accepted row tap of any import screen.
    static double& lastTapTime();
    // The index collation's titles: A to Z, then "#".
    static const std::vector<std::string>& collationTitles();

protected:
    void updateOKTitle() override { updateOKBtnStatus(); }

private:
    CrmContactBookImport();
    friend class CrmContactBookImportInterface;

    void onLoadFinish(Sections sections, std::uint64_t readAt);
    // The earlier ticks and locks on the same persons of a new reading.
    void carryOver(const Sections& sections);
    void importAnswered(const Json& data, const std::optional<std::string>& message);
    void showImportedDialog();
    void askToContinue();
    void endSearch();
    std::weak_ptr<CrmContactBookImport> weakImport();

    std::shared_ptr<Contact> parentGroup_;
    bool isSystemContact_ = false;
    bool bSelMode_ = true;
    bool bInLoading_ = false;
    std::optional<Sections> initedListSections_;
    // The book's change count of the reading shown.
    std::optional<std::uint64_t> readAt_;
    int readings_ = 0;
    bool importing_ = false;
    std::shared_ptr<platform::BarButtonItem> okButton_;
    std::shared_ptr<VorlixAlertView> successDialog_;
};
