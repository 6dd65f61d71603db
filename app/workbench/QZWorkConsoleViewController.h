#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "baseViewController/QZViewController.h"
#include "platform/ui/TableView.h"
#include "workbench/DVNavBarDrawer.h"
#include "workbench/QZWorkConsoleBaseCell.h"

class MLSCircleRemoteImageButton;
namespace platform {
class Button;
class ImageView;
class SearchBar;
class View;
}

// The workbench tab: one table of cards in three sections (announcements
// and the notification centre; the to-do cards "待办事项"; the office apps
// "办公应用"). Cards are made once by class name and report when they are to
// be shown, hidden or reloaded, so the table starts empty and fills as they
// find data. The bar holds the avatar (the Me page) and the + button with
// its compose drawer; tab 0's badge is the notification card's count.
// Main thread.
class QZWorkConsoleViewController : public QZViewController,
                                    public platform::TableViewDataSource,
                                    public platform::TableViewDelegate,
                                    public DVNavBarDrawerDelegate,
                                    public QZWorkConsoleBaseCell_UILayoutProtocol {
public:
    static constexpr const char* kClassName = "QZWorkConsoleViewController";
    static constexpr const char* kTitle = "工作台";
    static constexpr const char* kPlusHint = "上方“+”号可以发起内容。";
    static constexpr const char* kProfileToast = "Hi, 快点击头像去设置你的个性头像吧！";
    static constexpr double kPlusRotation = 0.78539816339744830962;  // π/4
    static constexpr const char* kSearchScreen = "SearchViewController";
    static constexpr const char* kSearchPlaceholder = "搜索";
    static constexpr double kSearchBoardHeight = 44;
    // Cleared by the Me page once an administrator opened the invitation.
    static constexpr const char* kInvitePromptKey = "showInvitePromptOnWorkConsole";

    using CardFactory = std::function<std::shared_ptr<QZWorkConsoleBaseCell>()>;
    // The card classes the screen can make by name.
    static std::optional<CardFactory> cardFactory(const std::string& className);
    // The sections' card class names and titles, in order.
    static const std::vector<std::vector<std::string>>& sectionCardNames();
    static const std::vector<std::string>& sectionTitles();
    static int cellTag(int section, int row) { return 1001 + 1000 * section + row; }
    static constexpr int kAppsSection = 2;
    // Scrolls the table to the visible section holding the cards of that
    // section number (its nearest shown neighbour above when it is hidden).
    void scrollToSection(int sectionNumber);

    QZWorkConsoleViewController();
    ~QZWorkConsoleViewController() override;
    std::string getPageCode() const override { return "M00020"; }

    void reloadData(bool force);
    void updateTabBarBadge();

    // --- Cards ---
    const std::vector<std::vector<std::shared_ptr<QZWorkConsoleBaseCell>>>& allSections();
    const std::vector<std::vector<std::shared_ptr<QZWorkConsoleBaseCell>>>& visibleSections() const { return visibleSections_; }
    const std::vector<std::string>& visibleSectionsTitle() const { return visibleSectionsTitle_; }
    bool addCellIntoVisibleCells(const std::shared_ptr<QZWorkConsoleBaseCell>& cell);
    bool removeCellFromVisibleCells(const std::shared_ptr<QZWorkConsoleBaseCell>& cell);
    std::optional<platform::IndexPath> indexPathForVisibleCell(const QZWorkConsoleBaseCell& cell) const;
    template<class Card>
    std::shared_ptr<Card> card() const
    {
        for (const auto& section : allSections_)
            for (const auto& c : section)
                if (auto typed = std::dynamic_pointer_cast<Card>(c))
                    return typed;
        return nullptr;
    }

    // --- Bar ---
    void navPlusBtnPressed();
    void showMe();
    double plusRotation() const { return plusRotation_; }
    std::shared_ptr<DVNavBarDrawer> drawer() const { return drawer_; }
    std::shared_ptr<platform::TableView> tableView() const { return tableView_; }
    std::shared_ptr<platform::View> promptBadgeView() const { return promptBadgeView_; }
    bool shouldShowNewPrompt() const;
    void showPromptBadge();
    void updatePromptBadgeView();
    void checkUnReadDraft();
    // The search board's tap: the global search (its stand-in until that
    // screen is registered).
    void searchButtonClick();
    // The skin's logo in the footer, the bundled one until it arrives.
    void showAppLogo();
    std::shared_ptr<platform::View> searchBoard() const { return searchBoard_; }
    std::shared_ptr<platform::ImageView> logoImage() const { return logoImage_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // --- Card layout protocol ---
    void tableViewCellDidChangeWithAction(QZWorkConsoleBaseCell& cell, unsigned action) override;
    void tableViewCellDidEditing(QZWorkConsoleBaseCell& cell, bool editing) override;
    // --- Drawer ---
    void theBGMaskTapped() override { rotatePlusIV(); }

    // --- Table ---
    int numberOfSections(platform::TableView&) override { return int(visibleSections_.size()); }
    int numberOfRows(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    bool canEditRow(platform::TableView&, const platform::IndexPath&) override { return false; }
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForHeader(platform::TableView&, int section) override;
    std::optional<double> heightForFooter(platform::TableView&, int) override { return 0.0; }
    std::shared_ptr<platform::View> viewForHeader(platform::TableView&, int section) override;
    void didSelectRow(platform::TableView&, const platform::IndexPath&) override;

private:
    void applyCardChange(const std::shared_ptr<QZWorkConsoleBaseCell>& cell, unsigned action);
    void rotatePlusIV();
    void showSetProfileImageToastIfNeeded();
    static int sectionNumberForCell(const QZWorkConsoleBaseCell& cell) { return cell.tag() / 1000 - 1; }
    static int rowNumberForCell(const QZWorkConsoleBaseCell& cell) { return cell.tag() % 1000 - 1; }

    std::vector<std::vector<std::shared_ptr<QZWorkConsoleBaseCell>>> allSections_;
    bool sectionsMade_ = false;
    std::vector<std::vector<std::shared_ptr<QZWorkConsoleBaseCell>>> visibleSections_;
    std::vector<std::string> visibleSectionsTitle_;
    std::shared_ptr<platform::TableView> tableView_;
    std::shared_ptr<platform::View> footerView_;
    std::shared_ptr<platform::View> searchBoard_;
    std::shared_ptr<platform::SearchBar> searchBar_;
    std::shared_ptr<platform::ImageView> logoImage_;
    std::shared_ptr<platform::View> leftButtonView_;
    std::shared_ptr<MLSCircleRemoteImageButton> btnHeaderImage_;
    std::shared_ptr<platform::Button> plusButton_;
    std::shared_ptr<platform::ImageView> plusImageView_;
    std::shared_ptr<platform::View> promptBadgeView_;
    std::shared_ptr<DVNavBarDrawer> drawer_;
    std::weak_ptr<QZWorkConsoleBaseCell> editingbaseCell_;
    bool editing_ = false;
    bool hudShown_ = false;
    double plusRotation_ = 0;
};
