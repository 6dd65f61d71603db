#pragma once
#include <memory>
#include <string>
#include <vector>

#include "crm/foundation/views/CrmCachedViewController.h"
#include "crm/sales/CrmOpportunityBaseController.h"

class CrmImageRightButton;
class InfiniteScrollingView;
namespace platform {
class Image;
class PopoverActionSheet;
}

// The CRM's opportunity list: the user's own ("我的机会") or the
// subordinates' ("我下属的机会"), chosen in the title's menu, 20 a page with
// more at the end; a left swipe deletes an opportunity the server lets the
// user delete; the add button creates one. Opened with a query of mode 5
// (one sales stage of the funnel) it is read-only: no menu, no add, no
// deletion. The CRM home keeps it and refreshes it each time it shows it.
class CrmOpportunityListViewController : public CrmOpportunityBaseController, public CrmCachedViewController {
public:
    static constexpr const char* kInterfaceName = "CrmOpportunityListViewController";
    static constexpr const char* kPageCode = "M00057";
    static constexpr double kListRowHeight = 103;
    static constexpr double kMenuWidth = 170;
    static constexpr double kMenuHeight = 300;
    static constexpr std::int64_t kStageMode = 5;
    // Eight spaces: the swipe button is as wide as its picture.
    static constexpr const char* kSwipeTitle = "        ";
    static constexpr const char* kTip = "向左滑动可以删除机会";
    static constexpr const char* kTipKey = "crmDeleteOpportunity";

    // The list of exactly that query (mode 5 keeps its mode).
    static std::shared_ptr<CrmOpportunityListViewController> controllerWithParam(const CrmOpportunitySearchParam& param);
    // Registered under kInterfaceName: made with nothing (the CRM home) or
    // with a CrmOpportunitySearchParam.
    static void registerScreen();

    CrmOpportunityListViewController();
    ~CrmOpportunityListViewController() override;

    const std::vector<std::string>& sheetNames() const { return sheetNames_; }
    const std::vector<std::int64_t>& sheetTypes() const { return sheetTypes_; }
    std::shared_ptr<CrmImageRightButton> topButton() const { return topButton_; }
    std::shared_ptr<platform::PopoverActionSheet> topActionSheet() const { return topActionSheet_; }
    std::shared_ptr<InfiniteScrollingView> loadMoreView() const { return loadMore_; }
    bool isStageList() const { return searchParam_.searchMode == kStageMode; }

    // Progress indicator, then the list from its first record.
    void refresh();
    // Back on screen from the CRM home's cache.
    void refreshData() override;
    void showTitleMenu();
    // Chooses the menu's entry (0 or 1): its name, its mode, the list again.
    void chooseSheet(int index);
    void addOpportunity();
    // The swipe button's picture, made once for every list.
    static const std::shared_ptr<platform::Image>& swipeImage();

    std::string getPageCode() const override { return kPageCode; }
    void viewDidLoad() override;
    void loadSuccess() override;
    void configCell(CrmOpportunityCell& cell, platform::TableView& table, const platform::IndexPath& path) override;

    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override { return kListRowHeight; }
    void didSelectRow(platform::TableView& table, const platform::IndexPath& path) override;
    bool canEditRow(platform::TableView&, const platform::IndexPath&) override { return !isStageList(); }
    std::string titleForDeleteConfirmationButton(platform::TableView&, const platform::IndexPath&) override { return kSwipeTitle; }
    std::vector<std::shared_ptr<platform::TableViewRowAction>> editActionsForRow(platform::TableView& table,
        const platform::IndexPath& path) override;
    void commitEditingStyle(platform::TableView& table, platform::TableViewCellEditingStyle style,
        const platform::IndexPath& path) override;
    // With "OPPORTUNITY_DELETE" on the record: the confirmation.
    void swipedToDelete(const std::shared_ptr<CrmOpportunity>& opportunity) override;

protected:
    void stopLoadMore() override;

private:
    void buildTitleMenu();

    std::vector<std::string> sheetNames_ { "我的机会", "我下属的机会" };
    std::vector<std::int64_t> sheetTypes_ { 1, 4 };
    std::shared_ptr<CrmImageRightButton> topButton_;
    std::shared_ptr<platform::PopoverActionSheet> topActionSheet_;
    std::shared_ptr<InfiniteScrollingView> loadMore_;
};
