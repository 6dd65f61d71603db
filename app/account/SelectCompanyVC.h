#pragma once
#include "platform/foundation/Json.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class Label;
class View;
}

// The organisation choice: the user's profiles, one per organisation, sorted
// by the organisation's name; a tap switches into the profile. After a login
// with several organisations it reads "选择公司" with the last choice first;
// opened from the Me page to switch it reads "切换公司" with the current one
// first. The class operations turn a login or switch reply into a sign-in, a
// pending join request or a refusal. Main thread only.
class SelectCompanyVC : public platform::ViewController,
                        public platform::TableViewDataSource,
                        public platform::TableViewDelegate {
public:
    static constexpr const char* kNibName = "SelectCompanyVC";
    static constexpr const char* kSwitchTitle = "切换公司";
    static constexpr const char* kChooseTitle = "选择公司";
    static constexpr const char* kCurrentHeaderText = "当前选择";
    static constexpr const char* kLastHeaderText = "上次选择";
    static constexpr const char* kAllHeaderText = "全部公司";
    static constexpr const char* kRefusedMessage = "申请被拒绝或账号被停用";
    static constexpr const char* kUnknownReplyMessage = "未知错误";
    static constexpr double kMessageSeconds = 2;
    // The pause between closing the old organisation and starting the new one.
    static constexpr double kSwitchDelay = 1.0;

    // For a switch from inside the app: the profile the user is in now and
    // the reply's "alternativeProfiles".
    static std::shared_ptr<SelectCompanyVC> initWithCurrentCompany(const Json& current, const Json& others);
    // After a login: the login reply and the user's profiles.
    static std::shared_ptr<SelectCompanyVC> initWithLastCompany(const Json& last, const Json& others);

    SelectCompanyVC();
    ~SelectCompanyVC() override;

    // POST "profile/runas" for the profile, then the decision on its reply.
    void onSelectCompany(const Json& profile);

    // The decision on a login or switch reply: pending ("0", or "1" with
    // type "13"), refused ("2", "4") or signed in ("1"). The completion gets
    // true once a sign-in has been started, false otherwise.
    static void runasWithUserDict(const Json& reply, std::function<void(bool)> successBlock);
    // Opens the pending screen for a reply.
    static void launchPending(const Json& reply);
    // The chooser stays until the new organisation replaces the root.
    void backButtonPressed() { }

    void viewDidLoad() override;

    // --- Table ---
    int numberOfSections(platform::TableView&) override;
    int numberOfRows(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForHeader(platform::TableView&, int section) override;
    std::optional<double> heightForFooter(platform::TableView&, int section) override;
    std::shared_ptr<platform::View> viewForHeader(platform::TableView&, int section) override;
    std::shared_ptr<platform::View> viewForFooter(platform::TableView&, int section) override;
    bool shouldHighlightRow(platform::TableView&, const platform::IndexPath&) override { return false; }

    // --- State ---
    bool shouldShowCurrentCompanyText() const { return shouldShowCurrentCompanyText_; }
    const Json& currentCompany() const { return *currentCompany_; }
    const Json& allCompanies() const { return *allCompanies_; }
    // An array of the sections' arrays of profiles.
    const Json& sections() const { return *sections_; }

    // --- Outlets ---
    std::shared_ptr<platform::TableView> tableView() const { return tableView_.lock(); }
    void setTableView(const std::shared_ptr<platform::TableView>& table) { tableView_ = table; }
    std::shared_ptr<platform::View> currentCompanyHeader() const { return currentCompanyHeader_; }
    void setCurrentCompanyHeader(std::shared_ptr<platform::View> view) { currentCompanyHeader_ = std::move(view); }
    std::shared_ptr<platform::View> allCompaniesHeader() const { return allCompaniesHeader_; }
    void setAllCompaniesHeader(std::shared_ptr<platform::View> view) { allCompaniesHeader_ = std::move(view); }
    std::shared_ptr<platform::Label> currentCompanyHeaderLabel() const { return currentCompanyHeaderLabel_.lock(); }
    void setCurrentCompanyHeaderLabel(const std::shared_ptr<platform::Label>& label) { currentCompanyHeaderLabel_ = label; }

    // Puts the builder of the screen's interface file in the registry (once).
    static void registerInterface();

    static constexpr double kHeaderHeight = 22;
    static constexpr double kRowHeight = 50;
    static constexpr double kFirstFooterHeight = 40;

private:
    void buildAllCompanies(const Json& current, const Json& others);
    // Whether nobody is signed in on screen: the window's root is the
    // first-run splash rather than the signed-in app's stack.
    static bool isFirstSignIn();

    std::weak_ptr<platform::TableView> tableView_;
    bool shouldShowCurrentCompanyText_ = false;
    std::unique_ptr<Json> currentCompany_;
    std::unique_ptr<Json> allCompanies_;
    std::unique_ptr<Json> sections_;
    std::vector<std::shared_ptr<platform::View>> sectionHeaders_;
    std::shared_ptr<platform::View> currentCompanyHeader_;
    std::shared_ptr<platform::View> allCompaniesHeader_;
    std::weak_ptr<platform::Label> currentCompanyHeaderLabel_;
};
