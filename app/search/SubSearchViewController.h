#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "baseViewController/QZViewController.h"
#include "platform/foundation/Json.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/TableView.h"

// The search screen of one kind of document: the text typed is searched
// page by page (15 hits a page) and a tapped hit opens its object. For now
// it holds what the project search needs: the request, paging and the hit
// rows; the date and people filter and the file picking come later.
//
// Every keystroke starts a new search without waiting for the last one:
// each request is numbered and an answer to an older search than the one
// shown is dropped, so a slow answer for "a" never covers the hits of "ab".
class SubSearchViewController : public QZViewController,
                                public platform::TableViewDataSource,
                                public platform::TableViewDelegate,
                                public platform::SearchBarDelegate {
public:
    static constexpr const char* kPath = "search/type";
    static constexpr const char* kEmptyTextMessage = "请输入搜索内容";
    static constexpr const char* kNoHitsText = "没有找到相关结果";
    static constexpr const char* kCancelTitle = "取消";
    static constexpr int kPageSize = 15;
    static constexpr int kProjectType = 9;
    static constexpr double kMessageSeconds = 2;
    static constexpr double kHitHeight = 64;
    static constexpr double kLoadMoreHeight = 44;

    SubSearchViewController();
    ~SubSearchViewController() override;

    // Read when the view loads; the type at every search.
    void setType(int type) { type_ = type; }
    int type() const { return type_; }
    void setNeedFilter(bool needFilter) { needFilter_ = needFilter; }
    bool needFilter() const { return needFilter_; }
    void setNeedShowKeyBoard(bool show) { needShowKeyBoard_ = show; }
    void setSearchWords(std::string words) { searchWords_ = std::move(words); }

    // The screen a hit opens, or nothing (a type without one, a hit
    // without an id).
    static std::shared_ptr<platform::ViewController> detailViewControllerFor(int type, const std::string& resultId, const Json& hit);

    // The page `page` of the text in the search bar (from 0 when page is 0).
    void requestSearch();
    void setPage(std::int64_t page) { page_ = page; }
    std::int64_t page() const { return page_; }
    bool hasMoreData() const { return hasMoreData_; }
    // A search is in flight.
    bool isRequest() const { return inFlight_ > 0; }
    const Json& searchResults() const;
    void cancel();

    const std::shared_ptr<platform::SearchBar>& searchBar() const { return searchBar_; }
    const std::shared_ptr<platform::TableView>& searchResultTable() const { return searchResultTable_; }
    const std::shared_ptr<platform::View>& blankView() const { return blankView_; }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    int numberOfSections(platform::TableView&) override { return 1; }
    int numberOfRows(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& table, const platform::IndexPath& path) override;
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath& path) override;
    void didSelectRow(platform::TableView& table, const platform::IndexPath& path) override;

    void searchBarTextDidChange(platform::SearchBar&, const std::string& text) override;
    void searchBarSearchButtonClicked(platform::SearchBar&) override;
    void searchBarCancelButtonClicked(platform::SearchBar&) override;

private:
    void takePage(std::uint64_t search, std::uint64_t number, std::int64_t page, const Json& data,
                  const std::optional<std::string>& message);
    std::size_t hitCount() const;

    int type_ = 0;
    bool needFilter_ = true;
    bool needShowKeyBoard_ = false;
    bool keyboardShown_ = false;
    std::string searchWords_;
    std::int64_t page_ = 0;
    bool hasMoreData_ = false;
    // Requests sent, the newest one whose answer is shown, and the request
    // that started the newest search: its later pages belong to it, and
    // anything of an earlier search is dropped.
    std::uint64_t sent_ = 0;
    std::uint64_t shown_ = 0;
    std::uint64_t search_ = 0;
    int inFlight_ = 0;
    // The page being loaded for the newest search, so that the load-more
    // row, built again on every redraw, asks for it once.
    std::optional<std::int64_t> loadingPage_;
    std::unique_ptr<Json> searchResults_;
    std::shared_ptr<platform::SearchBar> searchBar_;
    std::shared_ptr<platform::TableView> searchResultTable_;
    std::shared_ptr<platform::View> blankView_;
};
