#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "baseViewController/QZViewController.h"
#include "crm/foundation/CrmToolbar.h"
#include "crm/statistics/CrmStatisticsSearchParam.h"
#include "platform/foundation/Json.h"
#include "platform/ui/TableView.h"

class CrmImageRightButton;
class InfiniteScrollingView;
namespace platform {
class PopoverActionSheet;
}

// The people ranked by one CRM figure of a month: follow-ups (mode 2),
// customers or contacts entered (mode 1, its kind picked in the title's
// menu), contract amounts (3) or payments (4). The toolbar's month, people
// and order start a fresh first page; the end of the table asks for the
// next page of `limit` rows. One request is on its way at a time, a reply
// for a query the screen has since left is dropped, and a page shorter
// than `limit` ends the list.
class CrmRankingViewController : public QZViewController,
                                 public platform::TableViewDataSource,
                                 public platform::TableViewDelegate {
public:
    static constexpr const char* kInterfaceName = "CrmRankingViewController";
    static constexpr const char* kRequestError = "请求错误";
    static constexpr double kErrorSeconds = 3;
    static constexpr double kMenuWidth = 120;
    static constexpr double kMenuHeight = 300;

    CrmRankingViewController();
    ~CrmRankingViewController() override;

    int mode() const { return mode_; }
    // Set before the view loads.
    void setMode(int mode) { mode_ = mode; }
    const CrmStatisticsSearchParam& param() const { return param_; }
    void setParam(const CrmStatisticsSearchParam& param) { param_ = param; }
    const std::vector<Json>& rankingList() const { return rankingList_; }

    std::string getPageCode() const override;
    bool hasTopActionSheet() const { return mode_ == 1 || mode_ == 2; }
    const std::vector<std::string>& sheetNames() const { return sheetNames_; }
    const std::vector<std::int64_t>& sheetTypes() const { return sheetTypes_; }

    void viewDidLoad() override;

    void initTopActionSheet();
    void showActionSheet(platform::Point windowPoint);
    void onTapTopButton(int tag);
    void updateTopButton(int index);
    void updateTypeForIndex(int index);
    virtual void initToolbar();
    // A fresh first page.
    void refreshData();
    void loadRankingList();
    void initFiniteScrolling();
    // Whether the end of the table still asks for more.
    bool hasMorePages() const { return hasMore_; }
    bool isLoading() const { return pendingRequest_ != 0; }
    // A request failed: the list stays, the message (or "请求错误" for none)
    // shows for 3 s.
    void loadFailed(const std::string& message);

    std::shared_ptr<platform::TableView> tableView() const { return tableView_; }
    std::shared_ptr<CrmToolbar> toolbarView() const { return toolbar_; }
    std::shared_ptr<CrmImageRightButton> topButton() const { return topButton_; }
    std::shared_ptr<platform::PopoverActionSheet> topActionSheet() const { return topActionSheet_; }
    std::shared_ptr<InfiniteScrollingView> infiniteScrolling() const { return infiniteScrolling_; }

    // Table.
    int numberOfRows(platform::TableView&, int) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override;
    void willDisplayCell(platform::TableView&, platform::TableViewCell&, const platform::IndexPath&) override;
    bool canEditRow(platform::TableView&, const platform::IndexPath&) override { return false; }

protected:
    // Fills a row; the retention ranking adds its bar.
    virtual void setupCellForIndexPath(platform::TableViewCell& cell, const platform::IndexPath& path);
    CrmStatisticsSearchParam& mutableParam() { return param_; }
    // A page has landed (at `offset`, `landed` rows long) and is in the
    // list; the table reloads next.
    virtual void didLoadPage(std::int64_t /*offset*/, std::size_t /*landed*/) { }
    // The cell of a row; the retention ranking's carry a bar.
    virtual std::shared_ptr<platform::TableViewCell> makeCell(platform::TableView& table);
    // The ranking request of the mode (and kind); false for a mode without one.
    virtual bool sendRankingRequest(const CrmStatisticsSearchParam& param, std::function<void(const Json&)> success,
        std::function<void(const std::string&)> failure);

private:
    class ToolbarOwner;
    void pageLanded(std::uint64_t request, std::int64_t offset, const Json& rows);
    void pageFailed(std::uint64_t request, const std::string& message);
    void endRequest();

    int mode_ = 0;
    CrmStatisticsSearchParam param_;
    std::vector<Json> rankingList_;
    std::vector<std::string> sheetNames_;
    std::vector<std::int64_t> sheetTypes_;
    std::shared_ptr<platform::TableView> tableView_;
    std::shared_ptr<CrmToolbar> toolbar_;
    std::shared_ptr<ToolbarOwner> toolbarOwner_;
    std::shared_ptr<CrmImageRightButton> topButton_;
    std::shared_ptr<platform::PopoverActionSheet> topActionSheet_;
    std::shared_ptr<InfiniteScrollingView> infiniteScrolling_;
    // The request whose reply the screen waits for (0: none); any other
    // reply belongs to a query since replaced.
    std::uint64_t pendingRequest_ = 0;
    std::uint64_t lastRequest_ = 0;
    bool hasMore_ = true;
    bool hudShown_ = false;
};

// Makes the rankings reachable by name: made with the mode's number as a
// text ("1" … "4"; empty reads 2).
void registerCrmRankingScreens();
