#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "baseViewController/QZViewController.h"
#include "files/FileItems.h"
#include "platform/foundation/Json.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/TableView.h"

namespace platform {
class Button;
}
class FilesActionBarView;
class OAFileCenterRecord;
class SearchHeaderTableViewCell;

// The search screen of one kind of document: the text typed is searched
// page by page (15 hits a page) and a tapped hit opens its object. A filter
// board narrows the search to a start day, an end day and authors; with a
// filter a search needs no text.
//
// Every keystroke starts a new search without waiting for the last one:
// each request is numbered and an answer to an older search than the one
// shown is dropped, so a slow answer for "a" never covers the hits of "ab".
class SubSearchViewController : public QZViewController,
                                public platform::TableViewDataSource,
                                public platform::TableViewDelegate,
                                public platform::SearchBarDelegate,
                                public platform::PickerViewDataSource,
                                public platform::PickerViewDelegate {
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
    static constexpr double kFilterHeaderHeight = 44;
    static constexpr const char* kEndBeforeStartMessage = "终止时间必须晚于起始时间";
    static constexpr const char* kStartAfterEndMessage = "起始时间必须早于终止时间";
    static constexpr const char* kPeoplePickerTitle = "选择员工";
    static constexpr const char* kBackImage = "back_arrow";
    static constexpr const char* kGoTopImage = "filecenter_gototop";

    SubSearchViewController();
    ~SubSearchViewController() override;

    // Read when the view loads; the type at every search.
    void setType(int type) { type_ = type; }
    int type() const { return type_; }
    void setNeedFilter(bool needFilter) { needFilter_ = needFilter; }
    bool needFilter() const { return needFilter_; }
    void setNeedShowKeyBoard(bool show) { needShowKeyBoard_ = show; }
    void setSearchWords(std::string words) { searchWords_ = std::move(words); }
    void setCancelBlock(std::function<void()> block) { cancelBlock_ = std::move(block); }
    void setDoneBlock(std::function<void()> block) { doneBlock_ = std::move(block); }

    // --- File mode (picking files for the opener) ---
    // Two selection bars, one above the keyboard and one at the foot of the
    // screen, show the opener's selection; their done closes the screen and
    // runs the done block. The selection is the opener's own, shared.
    using Selection = std::map<std::string, FileItem>;
    void setIsFileActionBar(bool on) { isFileActionBar_ = on; }
    bool isFileActionBar() const { return isFileActionBar_; }
    void setMaxSelectedCount(std::int64_t count) { maxSelectedCount_ = count; }
    std::int64_t maxSelectedCount() const { return maxSelectedCount_; }
    void setSelectFiles(std::shared_ptr<Selection> files) { selectFiles_ = std::move(files); }
    const std::shared_ptr<Selection>& selectFiles() const { return selectFiles_; }
    static constexpr const char* kTooManyFormat = "最多添加%ld个文档!";
    static std::string tooManyText(std::int64_t maxSelected);
    // Unticks a picked record or ticks one below the maximum, then shows it.
    void changeSelectFile(const std::shared_ptr<OAFileCenterRecord>& record);
    // The bar above the keyboard and the bar at the foot.
    const std::shared_ptr<FilesActionBarView>& resultView() const { return resultView_; }
    const std::shared_ptr<FilesActionBarView>& bottomActionBar() const { return bottomActionBar_; }

    // --- Filters ---
    // "start" and "end" (texts of milliseconds) and "froms" (user ids).
    const Json& filterParams() const;
    void filterButtonClick();
    void blankClick();
    void fiterSearchButtonClick();
    void clearFilterParams();
    void memberButtonClick();
    // The people picker's answer.
    void setFilterMembers(const std::vector<std::string>& ids);
    void beginButtonClick();
    void endButtonClick();
    // Hides the date wheels and applies the day chosen on them.
    void hidePicker();
    // The day on the wheels, as the user would turn them.
    void selectPickerDate(const std::string& year, int month, int day);
    const std::vector<std::string>& years() const { return years_; }
    const std::vector<std::string>& days() const { return days_; }
    const std::shared_ptr<platform::View>& filterBoard() const { return filterBoard_; }
    const std::shared_ptr<platform::PickerView>& picker() const { return picker_; }
    const std::shared_ptr<platform::Button>& beginButton() const { return beginButton_; }
    const std::shared_ptr<platform::Button>& endButton() const { return endButton_; }
    const std::shared_ptr<platform::Button>& memberButton() const { return memberButton_; }
    const std::shared_ptr<SearchHeaderTableViewCell>& filterHeader() const { return filterHeader_; }

    // The file record a document hit stands for.
    static std::shared_ptr<OAFileCenterRecord> fileRecordForHit(const Json& hit);
    // The row of a document hit; the file-picking search adds its checkbox.
    virtual std::shared_ptr<platform::TableViewCell> configureDocCellForIndex(int row, platform::TableView& table);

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
    // The left item's action: back to the opener.
    void goBack();
    // Scrolls the hits to their top and hides the go-to-top button.
    void goToTop();
    const std::shared_ptr<platform::Button>& goTopButton() const { return goTopButton_; }

    const std::shared_ptr<platform::SearchBar>& searchBar() const { return searchBar_; }
    const std::shared_ptr<platform::TableView>& searchResultTable() const { return searchResultTable_; }
    const std::shared_ptr<platform::View>& blankView() const { return blankView_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

    int numberOfSections(platform::TableView&) override { return 1; }
    int numberOfRows(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& table, const platform::IndexPath& path) override;
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath& path) override;
    std::shared_ptr<platform::View> viewForHeader(platform::TableView&, int section) override;
    std::optional<double> heightForHeader(platform::TableView&, int) override;
    void scrollViewWillBeginDragging(platform::ScrollView&) override;
    void scrollViewDidScroll(platform::ScrollView& scrollView) override;

    int numberOfComponents(platform::PickerView&) override { return 6; }
    int numberOfRows(platform::PickerView&, int component) override;
    std::string titleForRow(platform::PickerView&, int row, int component) override;
    void didSelectRow(platform::PickerView& picker, int row, int component) override;
    double rowHeight(platform::PickerView&, int) override { return 30; }
    double widthForComponent(platform::PickerView&, int component) override;
    void didSelectRow(platform::TableView& table, const platform::IndexPath& path) override;

    void searchBarTextDidChange(platform::SearchBar&, const std::string& text) override;
    void searchBarSearchButtonClicked(platform::SearchBar&) override;
    void searchBarCancelButtonClicked(platform::SearchBar&) override;

protected:
    const Json& hitAt(int row) const { return (*searchResults_)[std::size_t(row)]; }

private:
    void buildFilterBoard();
    void buildActionBars();
    void showSelection();
    void stopObservingSelection();
    void checkFilterButton();
    void setDateText();
    void updateMemberButton();
    void recomputeDays();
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
    std::shared_ptr<platform::Button> goTopButton_;
    std::function<void()> cancelBlock_;
    std::function<void()> doneBlock_;
    std::unique_ptr<Json> filterParams_;
    std::shared_ptr<SearchHeaderTableViewCell> filterHeader_;
    std::shared_ptr<platform::View> filterBoard_;
    std::shared_ptr<platform::Button> memberButton_;
    std::shared_ptr<platform::Button> beginButton_;
    std::shared_ptr<platform::Button> endButton_;
    std::shared_ptr<platform::Button> clearButton_;
    std::shared_ptr<platform::Button> filterSearchButton_;
    std::shared_ptr<platform::View> pickerView_;
    std::shared_ptr<platform::PickerView> picker_;
    std::vector<std::string> years_;
    std::vector<std::string> days_;
    std::string selectedYear_;
    std::string selectedMonth_;
    std::string selectedDay_;
    int selectType_ = 0;
    bool isFileActionBar_ = false;
    std::int64_t maxSelectedCount_ = 0;
    std::shared_ptr<Selection> selectFiles_;
    std::shared_ptr<FilesActionBarView> resultView_;
    std::shared_ptr<FilesActionBarView> bottomActionBar_;
    std::vector<std::uint64_t> keyboardObservers_;
    std::vector<std::uint64_t> selectionObservers_;
    // Hit heights by row, measured once per search.
    std::map<int, double> heights_;
};
