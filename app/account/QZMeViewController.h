/*
 * Declares a page that is its own table's data source and delegate, with a fixed set of cells held
 * as members. The interface builder fills the public outlets, configCells arranges the ones that
 * apply into cells_, and the table callbacks answer from there. The outlets must therefore be in
 * place before viewDidLoad runs. The two link functions are static and need no instance.
 */
#pragma once
#include "baseViewController/QZViewController.h"
#include "platform/ui/TableView.h"

#include <memory>
#include <string>
#include <vector>

class BadgeView;
class MeHeadTableViewCell;
namespace platform {
class ImageView;
class Label;
}

// The user's own page: the header with avatar, name and position, and the
// rows to drafts, favourites, help, invitations, the campaign page, the
// settings and the switch of organisation. Main thread.
class QZMeViewController : public QZViewController,
                           public platform::TableViewDataSource,
                           public platform::TableViewDelegate {
public:
    static constexpr const char* kNibName = "QZMeViewController";
    static constexpr const char* kTitle = "我";
    static constexpr const char* kCloseTitle = "关闭";
    // Both prompt keys hold "1" or nothing while the "new" mark is to show, and "0" once its row
    // has been opened.
    static constexpr const char* kInvitePromptKey = "showInvitePromptOnWorkConsole";
    static constexpr const char* kMarketingPromptKey = "kPromptMarketingNew";
    static constexpr const char* kMarketingTitle = "邀请活动";
    static constexpr const char* kSwitchCompanyCode = "M10008";
    static constexpr double kSectionHeaderHeight = 15;
    static constexpr double kCountMessageSeconds = 2;
    static constexpr double kProfileMessageSeconds = 1;

    QZMeViewController();
    ~QZMeViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    const std::vector<std::vector<std::shared_ptr<platform::TableViewCell>>>& cells() const { return cells_; }
    void configCells();
    // Asks the server anew with each call and updates the drafts row when the reply arrives.
    void checkDraft();
    void checkHeadCellPrompt();
    void onContactDataReady();
    std::shared_ptr<MeHeadTableViewCell> headCell();
    // Null until a reply has reported unread drafts.
    std::shared_ptr<BadgeView> badgeView() const { return badgeView_; }
    std::shared_ptr<platform::ImageView> headCellPrompt() const { return headCellPrompt_; }

    // Shares a campaign page's WeChat link; false for any other link.
    static bool processWechatLink(const std::string& link);
    // The text after "key==" up to the next "&&", or "" without the key.
    static std::string findUrlKeyValue(const std::string& text, const std::string& key);

    int numberOfSections(platform::TableView&) override;
    int numberOfRows(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForHeader(platform::TableView&, int section) override;
    void didSelectRow(platform::TableView&, const platform::IndexPath&) override;

    // --- Outlets ---
    std::shared_ptr<platform::TableView> tableView;
    // All of these are built, including rows that configCells leaves out for this user, so an
    // outlet being set does not mean its row is visible.
    std::shared_ptr<platform::TableViewCell> draftCell, favoriteCell, faqCell, inviteMemberCell, marketingCell,
        settingCell, changeCompanyCell;
    // Shows the total and gives way to the badge when there are unread drafts.
    std::shared_ptr<platform::Label> draftNumber;
    std::shared_ptr<platform::ImageView> inviteMemberPrompt, marketingNewPrompt;

    static void registerInterface();

private:
    void switchCompany();
    void inviteMember();
    void openMarketing();

    // Sections, then rows; the one source for the table's counts, cells, heights and taps.
    std::vector<std::vector<std::shared_ptr<platform::TableViewCell>>> cells_;
    std::shared_ptr<MeHeadTableViewCell> headCell_;
    // Set together with headCell_ and reset once the user has an avatar of their own.
    std::shared_ptr<platform::ImageView> headCellPrompt_;
    std::shared_ptr<BadgeView> badgeView_;
};
