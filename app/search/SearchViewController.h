#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "baseViewController/QZViewController.h"
#include "platform/foundation/Json.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/TableView.h"

namespace platform {
class Button;
class ImageView;
}

// The search over every kind of work object (the workbench's search
// button): the hits come grouped by document type, one section per group
// with a header, the group's hits and, past three hits, a row that opens
// the search of that type with the same text.
//
// Typing searches once the text has rested for 0.3 s, and only the reply
// to the newest request is shown: a slow reply for "a" never covers the
// hits of "ab". Main thread.
class SearchViewController : public QZViewController,
                             public platform::TableViewDataSource,
                             public platform::TableViewDelegate,
                             public platform::SearchBarDelegate {
public:
    static constexpr const char* kClassName = "SearchViewController";
    static constexpr const char* kPath = "search/v1.8/group";
    static constexpr const char* kEmptyTextMessage = "请输入搜索内容";
    static constexpr const char* kCancelTitle = "取消";
    static constexpr const char* kBeginImage = "search_begin";
    static constexpr const char* kBlankImage = "search_blank";
    static constexpr const char* kGoTopImage = "filecenter_gototop";
    static constexpr double kQuietSeconds = 0.3;
    static constexpr double kHeaderHeight = 35;
    static constexpr double kMoreHeight = 44;

    SearchViewController();
    ~SearchViewController() override;

    void requestSearch();
    void goBack();
    // Scrolls the hits to their top and hides the go-to-top button.
    void goToTop();
    // Before anything was found a tap on the empty page closes the search.
    void backTap();
    // The hit of a row: element row - 1 of the section's group.
    const Json& getSubResultFor(const platform::IndexPath& path) const;
    const Json& results() const;
    int requestsInFlight() const { return inFlight_; }
    const std::shared_ptr<platform::SearchBar>& searchBar() const { return searchBar_; }
    const std::shared_ptr<platform::TableView>& resultTable() const { return resultTable_; }
    const std::shared_ptr<platform::ImageView>& beginImageView() const { return beginImageView_; }
    const std::shared_ptr<platform::ImageView>& blankImageView() const { return blankImageView_; }
    const std::shared_ptr<platform::Button>& goTopButton() const { return goTopButton_; }
    const std::shared_ptr<platform::Button>& backBtn() const { return backBtn_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    int numberOfSections(platform::TableView&) override;
    int numberOfRows(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& table, const platform::IndexPath& path) override;
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath& path) override;
    std::optional<double> heightForFooter(platform::TableView&, int) override { return 10; }
    void didSelectRow(platform::TableView& table, const platform::IndexPath& path) override;
    void scrollViewWillBeginDragging(platform::ScrollView&) override;
    void scrollViewDidScroll(platform::ScrollView& scrollView) override;

    void searchBarTextDidChange(platform::SearchBar&, const std::string& text) override;
    void searchBarSearchButtonClicked(platform::SearchBar&) override;
    void searchBarCancelButtonClicked(platform::SearchBar&) override;

private:
    void takeReply(std::uint64_t number, const Json& data, const std::optional<std::string>& message);
    const Json& group(int section) const;
    std::size_t hitCount(int section) const;
    bool hasMoreRow(int section) const;
    void closeBothSearches();

    std::unique_ptr<Json> results_;
    // Requests sent; the reply of any but the newest is dropped.
    std::uint64_t sent_ = 0;
    int inFlight_ = 0;
    bool searched_ = false;
    std::string debounceKey_;
    // Hit heights by (section, row), measured once per reply.
    std::map<std::pair<int, int>, double> heights_;
    std::shared_ptr<platform::SearchBar> searchBar_;
    std::shared_ptr<platform::TableView> resultTable_;
    std::shared_ptr<platform::ImageView> beginImageView_;
    std::shared_ptr<platform::ImageView> blankImageView_;
    std::shared_ptr<platform::Button> goTopButton_;
    std::shared_ptr<platform::Button> backBtn_;
};
