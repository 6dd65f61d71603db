#pragma once
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "baseViewController/QZViewController.h"
#include "crm/foundation/views/CrmCachedViewController.h"
#include "crm/sales/CrmContractSearchParam.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/TableView.h"

class CrmContract;
class CrmCustomer;
class CrmImageRightButton;
class CrmSearchBar;
class CrmToolbar;
class InfiniteScrollingView;
namespace platform {
class ActivityIndicatorView;
class Label;
class PopoverActionSheet;
}

// The contract list, in four modes: a customer's contracts (0, all of them
// in one request), mine (1, "我的合同") and my subordinates' (2,
// "我下属的合同") with a title menu between the two, and those of a
// statistics month and people (3, with its toolbar and the ranking button).
// Lists without a customer search as the user types (0.5 s after the last
// change), reload by pulling and page at their end. Rows open the contract
// detail; a swipe deletes the contract of that row.
//
// Only the reply to the latest load is applied (an older search text,
// mode or page is dropped); the add check, and each contract's delete, are
// sent once until their reply.
class CrmContractViewController : public QZViewController,
                                  public CrmCachedViewController,
                                  public platform::TableViewDataSource,
                                  public platform::TableViewDelegate,
                                  public platform::SearchBarDelegate {
public:
    static constexpr const char* kClassName = "CrmContractViewController";
    static constexpr const char* kMineTitle = "我的合同";
    static constexpr const char* kSubTitle = "我下属的合同";
    static constexpr const char* kDeleteTitle = "删除合同";
    static constexpr const char* kDeleteMessage = "确认删除合同？";
    static constexpr const char* kNoDeleteRight = "无权删除该合同";
    static constexpr const char* kTip = "按住向左滑动，可删除合同";
    static constexpr const char* kRequestFailed = "请求服务器失败";
    static constexpr const char* kNoAddRightFormat = "您无权限添加合同信息，请联系客户的负责人%@授权。";
    static constexpr double kSearchDelay = 0.5;
    // How far past its top the list is pulled to reload, and the room its
    // spinner keeps open while the reload runs.
    static constexpr double kPullThreshold = 65;
    static constexpr double kPullOpenHeight = 60;
    // The swipe's title: two ideographic spaces.
    static constexpr const char* kSwipeTitle = "\u3000\u3000";

    // Registers the list under kClassName with a mode number (the CRM
    // home's tile), a customer (mode 0) and a contract query (mode 3).
    static void registerScreen();

    CrmContractViewController();
    ~CrmContractViewController() override;

    // Set before the view loads.
    std::int64_t mode() const { return mode_; }
    void setMode(std::int64_t mode) { mode_ = mode; }
    const std::shared_ptr<CrmCustomer>& customer() const { return customer_; }
    void setCustomer(const std::shared_ptr<CrmCustomer>& customer);
    CrmContractSearchParam& param() { return param_; }
    // The ranking the month mode's button opens: 3 contract amounts (the
    // default), 4 payments (a payment chart's list sets it).
    int rankingMode() const { return rankingMode_; }
    void setRankingMode(int mode) { rankingMode_ = mode; }
    void setParam(const CrmContractSearchParam& param) { param_ = param; }

    const std::vector<std::shared_ptr<CrmContract>>& contracts() const { return contracts_; }
    bool customerReadOnly() const { return customerReadOnly_; }
    bool canAccess() const { return canAccess_; }
    std::string getPageCode() const override;

    void refreshData() override;
    void reloadFromFirstPage();
    void loadData();
    void chooseMode(int tag);
    void addContract();
    // The delete of the contract of a row, as its swipe button does.
    void deleteContractAtRow(int row);
    void confirmDelete(const std::shared_ptr<CrmContract>& contract);
    void openRanking();
    void searchTextChanged(const std::string& text);

    std::shared_ptr<platform::TableView> tableView() const { return tableView_; }
    std::shared_ptr<CrmSearchBar> searchBar() const { return searchBar_; }
    std::shared_ptr<CrmImageRightButton> topButton() const { return topButton_; }
    std::shared_ptr<CrmToolbar> toolbar() const { return toolbar_; }
    std::shared_ptr<platform::PopoverActionSheet> topActionSheet() const { return topActionSheet_; }
    std::shared_ptr<platform::Label> blankTitleLabel() const { return blankTitleLabel_; }
    std::shared_ptr<platform::Label> blankLabel() const { return blankLabel_; }
    bool hasMore() const;
    // The grey spinner above the rows that a pull uncovers; it stays in
    // place, still, between pulls.
    std::shared_ptr<platform::ActivityIndicatorView> pullIndicator() const { return pullIndicator_; }
    bool isPullRefreshing() const { return pullRefreshing_; }

    void loadView() override;
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

    int numberOfRows(platform::TableView&, int) override { return static_cast<int>(contracts_.size()); }
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override { return 85; }
    void didSelectRow(platform::TableView&, const platform::IndexPath&) override;
    bool canEditRow(platform::TableView&, const platform::IndexPath&) override { return true; }
    std::vector<std::shared_ptr<platform::TableViewRowAction>> editActionsForRow(platform::TableView&,
        const platform::IndexPath&) override;
    void scrollViewDidEndDragging(platform::ScrollView& scroll, bool willDecelerate) override;
    void searchBarTextDidChange(platform::SearchBar&, const std::string& text) override;

private:
    class ToolbarOwner;
    std::weak_ptr<CrmContractViewController> weakSelf();
    void setupBlankView();
    void showTitleMenu();
    void loaded(std::uint64_t load, bool firstPage, const std::vector<std::shared_ptr<CrmContract>>& contracts,
        const Json* operations);
    void loadFailed(std::uint64_t load, const std::string& message);
    void deriveRights();
    void startPullRefresh();
    void stopPullRefresh();

    std::int64_t mode_ = 1;
    int rankingMode_ = 3;
    std::shared_ptr<CrmCustomer> customer_;
    CrmContractSearchParam param_;
    std::vector<std::shared_ptr<CrmContract>> contracts_;
    bool customerReadOnly_ = true;
    bool canAccess_ = false;

    std::shared_ptr<platform::TableView> tableView_;
    std::shared_ptr<CrmSearchBar> searchBar_;
    std::shared_ptr<CrmImageRightButton> topButton_;
    std::shared_ptr<platform::PopoverActionSheet> topActionSheet_;
    std::shared_ptr<CrmToolbar> toolbar_;
    std::shared_ptr<ToolbarOwner> toolbarOwner_;
    std::shared_ptr<InfiniteScrollingView> infiniteScrolling_;
    std::shared_ptr<platform::View> pullView_;
    std::shared_ptr<platform::ActivityIndicatorView> pullIndicator_;
    bool pullRefreshing_ = false;
    std::shared_ptr<platform::View> blankView_;
    std::shared_ptr<platform::Label> blankTitleLabel_;
    std::shared_ptr<platform::Label> blankLabel_;

    std::uint64_t latestLoad_ = 0;
    platform::RunLoop::TimerId pendingSearch_ = 0;
    bool checkingCreate_ = false;
    // Contracts whose delete is on its way (by the record itself).
    std::set<const CrmContract*> deleting_;
};
