#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "baseViewController/QZViewController.h"
#include "crm/foundation/views/CrmSearchToolbar.h"
#include "platform/foundation/Json.h"
#include "platform/ui/TableView.h"

class AlertBox;
class CrmSalesLead;
namespace platform {
class ActivityIndicatorView;
class Button;
}

// The sales-lead library ("线索库"): companies gathered from public sources,
// 30 a page, filtered by region (province, then city) and industry (first,
// then second level). Tells each user once where the data come from.
// Only the answer of the latest request is applied, so the list never
// mixes leads of two filters or holds a page twice.
class CrmSalesLeadsListController : public QZViewController,
                                   public CrmSearchToolbarDelegate,
                                   public platform::TableViewDataSource,
                                   public platform::TableViewDelegate {
public:
    static constexpr std::int64_t kPageSize = 30;
    static constexpr const char* kInfoReadKey = "crmSalesleadsInfoRead";
    static constexpr const char* kInfoTitle = "提示";
    static constexpr double kInfoSeconds = 10;

    CrmSalesLeadsListController();
    ~CrmSalesLeadsListController() override;

    // The developer page's sample of lead rows ("CrmSalesLeadsRowSample",
    // made with a std::string): a lead that says everything, one that says
    // nothing, one with only a fixed number and one with a long name.
    static void registerRowSample();
    static std::vector<std::shared_ptr<CrmSalesLead>> sampleLeads();

    std::string getPageCode() const override { return "M00061"; }

    // --- Pages ---
    void loadSalesLeads();
    // The page request for the current selection.
    Json searchParamForOffset(std::int64_t offset, std::int64_t limit) const;
    bool isLoadingMore() const { return loadingMore_; }

    // --- Filters ---
    void loadMenuData();
    void initSearchToolbar();
    static CrmSearchToolbarItem searchToolbarforKey(const Json& menus, const std::string& key, const std::string& name,
        const std::string& firstKey, const std::string& secondKey);
    void didSelectRow(const CrmSearchToolbarSelection& selection) override;

    // --- The source notice ---
    void showInfo();
    // The user default that says the signed-in user has seen the notice.
    static std::string infoReadKey();
    static std::string infoText();

    const std::vector<std::shared_ptr<CrmSalesLead>>& salesLeads() const { return salesLeads_; }
    std::int64_t offset() const { return offset_; }
    const CrmSearchToolbarSelection& selectedIndex() const { return selectedIndex_; }
    const std::shared_ptr<CrmSearchToolbar>& toolbar() const { return toolbar_; }
    std::shared_ptr<platform::TableView> tableView() const { return tableView_; }
    const std::shared_ptr<platform::View>& tableHeaderView() const { return tableHeaderView_; }
    const std::shared_ptr<AlertBox>& alertBox() const { return alertBox_; }
    std::shared_ptr<CrmSalesLead> salesLeadForIndexPath(const platform::IndexPath& path) const;

    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    int numberOfRows(platform::TableView&, int) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override;
    void didSelectRow(platform::TableView&, const platform::IndexPath&) override;
    void scrollViewDidScroll(platform::ScrollView& scroll) override;

private:
    void makeEmptyState();
    void makeInfoButton();
    void layoutTable();
    void pageArrived(const std::vector<std::shared_ptr<CrmSalesLead>>& page);
    void pageFailed(const std::string& message);
    void finishLoading();

    std::shared_ptr<CrmSearchToolbar> toolbar_;
    std::vector<std::shared_ptr<CrmSalesLead>> salesLeads_;
    std::shared_ptr<platform::View> tableHeaderView_;
    std::int64_t offset_ = 0;
    std::shared_ptr<AlertBox> alertBox_;
    CrmSearchToolbarSelection selectedIndex_;
    std::shared_ptr<platform::TableView> tableView_;
    std::shared_ptr<platform::View> loadMoreFooter_;
    std::uint64_t latestRequest_ = 0;
    bool loadingMore_ = false;
};
