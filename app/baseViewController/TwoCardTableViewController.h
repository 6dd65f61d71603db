#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "baseViewController/QZViewController.h"
#include "platform/foundation/Json.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/TableView.h"

namespace platform {
class ActivityIndicatorView;
class Button;
class ImageView;
class Label;
}
class LoadMoreCell;
class QRBLowVersionView;

// The base of the paged lists with two cards (my approvals, my reports and
// the like): each card is a header button over a table. A subclass names the
// request path and parameters of each tab, turns reply dictionaries into
// items and makes the cells; the base shows the first page from the local
// store at once, then asks the server for pages of 25, keeps the stored page
// list in step with what the server sent, and loads more at the bottom.
//
// Items are the JSON objects that parseArrayOfDictionary gives. The rows of
// a table always match the items held for its tab: a page is taken and the
// table reloaded in one step, and a page that fails changes neither. A page's
// items are read-only once taken: the rows and the store's copy of the list
// share them, and the store writes them out on its own queue while the rows
// show.
//
// Above the cards a search bar hands a tap to the subclass (searchClick),
// which shows its own search, on the search board if it likes; the right of
// the navigation bar holds the history and compose buttons, each a hook too.
// Pulling the first list down past its top reloads it from the first page.
// Main thread only.
class TwoCardTableViewController : public QZViewController,
                                   public platform::TableViewDataSource,
                                   public platform::TableViewDelegate,
                                   public platform::SearchBarDelegate {
public:
    static constexpr int kPageSize = 25;
    // The status with which the server refuses a client that is too old.
    static constexpr int kLowVersionStatus = 30621;
    // How far past its top the first list is pulled to reload, and the room
    // its spinner keeps open while the reload runs.
    static constexpr double kPullToRefreshHeight = 60;
    // The pull's reload starts this long after the finger lets go.
    static constexpr double kPullToRefreshDelay = 0.2;
    static constexpr double kSearchBarHeight = 44;

    // The items of a tab in row order, each read-only and shared with the
    // page it came in.
    class Items {
    public:
        class Iterator {
        public:
            using iterator_category = std::forward_iterator_tag;
            using value_type = Json;
            using difference_type = std::ptrdiff_t;
            using pointer = const Json*;
            using reference = const Json&;

            Iterator() = default;
            const Json& operator*() const { return **it_; }
            const Json* operator->() const { return it_->get(); }
            Iterator& operator++()
            {
                ++it_;
                return *this;
            }
            Iterator operator++(int)
            {
                Iterator was = *this;
                ++it_;
                return was;
            }
            bool operator==(const Iterator&) const = default;

        private:
            friend class Items;
            using Base = std::vector<std::shared_ptr<const Json>>::const_iterator;
            explicit Iterator(Base it) : it_(it) { }
            Base it_;
        };

        std::size_t size() const { return items_.size(); }
        bool empty() const { return items_.empty(); }
        const Json& operator[](std::size_t i) const { return *items_[i]; }
        const Json& front() const { return *items_.front(); }
        const Json& back() const { return *items_.back(); }
        Iterator begin() const { return Iterator(items_.begin()); }
        Iterator end() const { return Iterator(items_.end()); }

    private:
        friend class TwoCardTableViewController;
        std::vector<std::shared_ptr<const Json>> items_;
    };

    TwoCardTableViewController();
    ~TwoCardTableViewController() override;

    // --- What a subclass provides ---
    virtual std::string firstRequestAPI() const = 0;
    virtual std::string secondRequestAPI() const = 0;
    // No parameters by default.
    virtual Json firstRequestParam() const;
    virtual Json secondRequestParam() const;
    // Reply dictionaries (an array) to items (an array); by default the
    // entries that are objects, in their order. The array is the hook's own:
    // a stored page read for the screen moves in uncopied, and the items may
    // be moved out of it. The store keeps the items it gives, and gives them
    // back through it on the next opening.
    virtual Json parseArrayOfDictionary(Json array);
    virtual std::shared_ptr<platform::TableViewCell> cellForObject(const Json& item, platform::TableView& table) = 0;
    virtual void didTapCellForObject(const Json& item) = 0;
    virtual double firstCellHeight(const platform::IndexPath&) { return 44; }
    virtual double secondCellHeight(const platform::IndexPath&) { return 44; }
    // After a non-empty page was added to the tab's items.
    virtual void afterDataLoad(int /*tab*/) { }

    // --- Loading ---
    // The shown list again from its first page, 0.2 s after the pull.
    void refresh() override;
    void refreshTab(int tab);
    void loadMoreData(int tab);
    // Everything loaded so far in the shown tab, again, in one request.
    void refreshNotFirst();
    // 0 refreshes the tab, 1 loads its next page.
    void requestTableViewDataSource(int tab, int refreshStatus);
    // The page is taken as it is: its items move in, uncopied, and the
    // store writes them from where the rows read them.
    void handleWithArray(Json array, int tab);
    // False after showing that the client is too old: the overlay takes the
    // screen's place for good, the list's data stays behind it.
    bool handleLowVersionIfNeeded(const std::optional<std::string>& status);
    void firstSuccess();
    void secondSuccess();
    // Starts the first table's refresh as if the user had pulled it: the
    // spinner turns at once, the request goes 0.2 s later.
    void triggerPullToRefresh();
    // The view above the first list's rows that a pull uncovers, with its
    // grey spinner (which stays in place, still, between pulls).
    const std::shared_ptr<platform::View>& pullToRefreshView() const { return pullToRefreshView_; }
    const std::shared_ptr<platform::ActivityIndicatorView>& pullToRefreshIndicator() const { return pullIndicator_; }
    bool isPullToRefreshLoading() const { return pullLoading_; }

    // --- Cards ---
    void statusChangeTo(int status);
    int displayStatus() const { return displayStatus_; }

    // --- Reading the lists ---
    // The item of the row, or nothing past the end or for another tab value.
    const Json* objectForIndex(const platform::IndexPath& indexPath, int tab) const;
    bool shouldShowEmptyCellInTableView(const platform::TableView& table) const;
    const Items& activities(int tab) const { return tabs_[tabIndex(tab)].items; }
    std::int64_t pageCount(int tab) const { return tabs_[tabIndex(tab)].pages; }
    bool hasMoreData(int tab) const { return tabs_[tabIndex(tab)].hasMore; }
    bool isLoading(int tab) const { return tabs_[tabIndex(tab)].loading; }
    bool isFirstTimeRunning() const { return isFirstTimeRunning_; }
    bool isHistory() const { return isHistory_; }
    void setIsHistory(bool history) { isHistory_ = history; }
    bool isShowingLowVersion() const { return lowVersionView_ != nullptr; }
    const std::shared_ptr<QRBLowVersionView>& lowVersionView() const { return lowVersionView_; }
    // Takes the row's item out of the tab's list; false (and nothing changed)
    // for a row outside it. The table is the caller's to update.
    bool removeActivityAt(int tab, int row);
    // Puts the item in place of the row's; false for a row outside the list.
    bool replaceActivityAt(int tab, int row, Json item);
    // The key of the mark that the tab's server list was fetched once.
    static std::string alreadyFetchedKey(const std::string& api) { return api + "_alread_fetched"; }

    std::shared_ptr<platform::TableView> firstTableView() const { return firstTableView_.lock(); }
    std::shared_ptr<platform::TableView> secondTableView() const { return secondTableView_.lock(); }
    std::shared_ptr<platform::View> firstCardView() const { return firstCardView_.lock(); }
    std::shared_ptr<platform::View> secondCardView() const { return secondCardView_.lock(); }
    std::shared_ptr<platform::Button> firstButton() const { return firstButton_.lock(); }
    std::shared_ptr<platform::Button> secondButton() const { return secondButton_.lock(); }
    const std::shared_ptr<LoadMoreCell>& loadMoreCell(int tab);
    const std::shared_ptr<platform::TableViewCell>& emptyCell() const { return emptyCell_; }
    // The picture the empty row shows above its text; none by default.
    void setBlankPage(const std::string& imageName);
    const std::shared_ptr<platform::ImageView>& blankPageImage() const { return blankPageImage_; }

    // --- Title drop-down filter ---
    // A subclass fills the names and types (parallel lists), picks the
    // current ones, then calls this to put the drop-down in the title.
    void prepareTopCenterDropList();
    // Offers the names to choose from in a dark popover under the title; a
    // tap outside it closes it.
    void showActionSheet();
    // Closes the popover, fading, and forgets it.
    void dismissActionsheet();
    const std::shared_ptr<platform::View>& actionSheet() const { return actionSheet_; }
    // The first name equal to the title chooses name and type; both lists
    // start again empty and the shown one reloads. An unknown title does
    // nothing.
    void onTapButton(const std::string& title);
    std::vector<std::string> activityNames;
    std::vector<std::string> activityTypes;
    std::string activityName;
    std::string activityType;
    std::shared_ptr<platform::Label> dropDownLabel() const { return dropDownLabel_; }

    // --- Header, search, history and compose actions ---
    virtual void firstButtonClick() { secondButtonClick(); }
    virtual void secondButtonClick() { }
    // A tap on the search bar; the bar itself never takes the keyboard.
    virtual void searchClick() { }
    virtual void showHistory() { }
    virtual void showCompose() { }

    // --- Search and the subclass's own buttons ---
    std::shared_ptr<platform::SearchBar> searchBar() const { return searchBar_.lock(); }
    // A board the size of the lists for a subclass's search: on it the
    // picture of a search that found nothing. Not shown until a subclass
    // puts it up.
    const std::shared_ptr<platform::View>& searchBoard() const { return searchBoard_; }
    std::shared_ptr<platform::ImageView> blankImage() const { return blankImage_.lock(); }
    // The navigation bar's right view with the history and compose buttons;
    // a subclass hides what it does not offer.
    std::shared_ptr<platform::View> rightButtonView;
    std::shared_ptr<platform::Button> historyButton;
    std::shared_ptr<platform::Button> composeButton;
    // The item a subclass is deleting, kept across its confirmation.
    std::string deleteObjectId;

    // --- Table callbacks (both tables) ---
    int numberOfRows(platform::TableView& table, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& table,
                                                        const platform::IndexPath& indexPath) override;
    std::optional<double> heightForRow(platform::TableView& table, const platform::IndexPath& indexPath) override;
    bool shouldHighlightRow(platform::TableView& table, const platform::IndexPath& indexPath) override;
    void didSelectRow(platform::TableView& table, const platform::IndexPath& indexPath) override;
    void scrollViewDidScroll(platform::ScrollView& scrollView) override;
    void scrollViewDidEndDragging(platform::ScrollView& scrollView, bool willDecelerate) override;
    bool searchBarShouldBeginEditing(platform::SearchBar& bar) override;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

protected:
    // When a first page from the store is shown, its request waits until the
    // main loop next comes to rest, where the window draws the stored rows:
    // the transfer thread the request wakes would otherwise take the core
    // from the main thread before that frame. The tab counts as loading from
    // the start. With nothing stored the request goes at once. Off unless a
    // list turns it on.
    void setRequestsAfterStoredPageShows(bool later) { requestAfterStoredPage_ = later; }

private:
    struct Tab {
        Items items;
        std::int64_t pages = 0;
        bool hasMore = false;
        // A request of the tab is under way; loading more waits for it.
        bool loading = false;
        // Counts the tab's requests; only the latest one's reply is used.
        std::uint64_t generation = 0;
        std::shared_ptr<LoadMoreCell> loadMore;
        // Counts the changes of the items, and what the table's rows were
        // last made from: a reply that changes nothing leaves them be.
        std::uint64_t itemsVersion = 0;
        struct Shown {
            std::uint64_t itemsVersion = 0;
            bool hasMore = false;
            bool firstTimeRunning = false;
            double tableHeight = 0;
            bool operator==(const Shown&) const = default;
        };
        std::optional<Shown> shown;
    };

    static int tabIndex(int tab) { return tab == 1 ? 1 : 0; }
    int tabOf(const platform::TableView& table) const;
    std::string requestAPI(int tab) const { return tab == 1 ? secondRequestAPI() : firstRequestAPI(); }
    Json requestParam(int tab) const;
    std::optional<std::string> cacheParam(int tab) const;
    std::shared_ptr<platform::TableView> tableOf(int tab) const { return tab == 1 ? secondTableView() : firstTableView(); }
    // The request of a page, whose reply is used while the tab's requests
    // still count `generation`.
    void sendRequest(int tab, int refreshStatus, std::uint64_t generation, const std::string& api,
                     const Json& params);
    void reloadTab(int tab);
    // A tab's stored first page shown without a request, when it shows none.
    void showStoredPage(int tab);
    // The rows again only when what they are made of changed since the last
    // reload of the tab.
    void reloadTabIfChanged(int tab);
    std::optional<Tab::Shown> shownState(int tab) const;
    void layoutDropDown();
    // The reply of a tab's request came: the progress indicator goes and the
    // pull (refresh) or load-more spinner stops.
    void finishLoading(int tab, int refreshStatus);
    void stopPullToRefresh();
    void removeNavigationBarBorder();
    void success(int tab);
    void dataSourceDidFinishLoadingNewData(int tab);

    std::array<Tab, 2> tabs_;
    int displayStatus_ = 0;
    bool isFirstTimeRunning_ = false;
    bool isHistory_ = false;
    bool firstAppearance_ = false;
    std::shared_ptr<platform::TableViewCell> emptyCell_;
    std::shared_ptr<platform::ImageView> blankPageImage_;
    std::shared_ptr<QRBLowVersionView> lowVersionView_;
    std::shared_ptr<platform::Button> dropDownButton_;
    std::shared_ptr<platform::Label> dropDownLabel_;
    std::shared_ptr<platform::ImageView> dropDownIndicator_;
    // The popover's cover over the window: tapped outside the panel, it closes.
    std::shared_ptr<platform::View> actionSheet_;

    std::weak_ptr<platform::TableView> firstTableView_;
    std::weak_ptr<platform::TableView> secondTableView_;
    std::weak_ptr<platform::View> firstCardView_;
    std::weak_ptr<platform::View> secondCardView_;
    std::weak_ptr<platform::Button> firstButton_;
    std::weak_ptr<platform::Button> secondButton_;
    std::weak_ptr<platform::View> firstButtonSep_;
    std::weak_ptr<platform::SearchBar> searchBar_;
    std::shared_ptr<platform::View> searchBoard_;
    std::weak_ptr<platform::ImageView> blankImage_;
    std::shared_ptr<platform::View> pullToRefreshView_;
    std::shared_ptr<platform::ActivityIndicatorView> pullIndicator_;
    bool pullLoading_ = false;
    bool requestAfterStoredPage_ = false;
};
