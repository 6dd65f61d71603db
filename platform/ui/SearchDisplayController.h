#pragma once
#include "platform/ui/SearchBar.h"

#include <memory>
#include <string>

namespace platform {

class SearchDisplayController;
class TableView;
class TableViewDataSource;
class TableViewDelegate;
class ViewController;

class SearchDisplayDelegate {
public:
    virtual ~SearchDisplayDelegate() = default;
    virtual void searchDisplayControllerWillBeginSearch(SearchDisplayController&) { }
    virtual void searchDisplayControllerWillEndSearch(SearchDisplayController&) { }
    virtual void searchDisplayControllerDidEndSearch(SearchDisplayController&) { }
    // Each time the results table comes up over the screen.
    virtual void willShowSearchResultsTableView(SearchDisplayController&, TableView&) { }
    // True reloads the results table for the new text.
    virtual bool shouldReloadTableForSearchString(SearchDisplayController&, const std::string& /*text*/) { return true; }
    virtual bool shouldReloadTableForSearchScope(SearchDisplayController&, int /*scope*/) { return true; }
};

// Searching a screen's list through its search bar: while active, the
// results show in a table of the display's own over the screen's view, below
// the bar, once there is text. The display takes the bar's delegate place and
// hands every bar event on to the delegate the screen gives it, after its
// own handling. Activation is animated or not as asked (the end state is
// applied at once, as every animation here). Main thread only.
class SearchDisplayController : public SearchBarDelegate, public std::enable_shared_from_this<SearchDisplayController> {
public:
    static std::shared_ptr<SearchDisplayController> create(const std::shared_ptr<SearchBar>& searchBar,
                                                           const std::shared_ptr<ViewController>& contentsController);

    std::shared_ptr<SearchBar> searchBar() const { return searchBar_.lock(); }
    std::shared_ptr<ViewController> searchContentsController() const { return contents_.lock(); }
    const std::shared_ptr<TableView>& searchResultsTableView() const { return results_; }

    void setDelegate(std::weak_ptr<SearchDisplayDelegate> delegate) { delegate_ = std::move(delegate); }
    void setSearchResultsDataSource(std::weak_ptr<TableViewDataSource> source);
    void setSearchResultsDelegate(std::weak_ptr<TableViewDelegate> delegate);
    // The screen's own handling of the bar's events.
    void setSearchBarDelegate(std::weak_ptr<SearchBarDelegate> delegate) { barDelegate_ = std::move(delegate); }

    bool isActive() const { return active_; }
    // Deactivating empties the bar, ends its editing and takes the results away.
    void setActive(bool active, bool animated);
    // Whether the last change of activity was animated.
    bool lastChangeAnimated() const { return lastAnimated_; }

    // SearchBarDelegate
    bool searchBarShouldBeginEditing(SearchBar& bar) override;
    void searchBarTextDidBeginEditing(SearchBar& bar) override;
    bool searchBarShouldEndEditing(SearchBar& bar) override;
    void searchBarTextDidEndEditing(SearchBar& bar) override;
    bool searchBarShouldChangeText(SearchBar& bar, TextRange range, const std::string& replacement) override;
    void searchBarTextDidChange(SearchBar& bar, const std::string& text) override;
    void searchBarSearchButtonClicked(SearchBar& bar) override;
    void searchBarCancelButtonClicked(SearchBar& bar) override;

    // A change of the search scope (the bar has no scope buttons here).
    void searchScopeDidChange(int scope);

private:
    SearchDisplayController() = default;
    void showResults();

    std::weak_ptr<SearchBar> searchBar_;
    std::weak_ptr<ViewController> contents_;
    std::shared_ptr<TableView> results_;
    std::weak_ptr<SearchDisplayDelegate> delegate_;
    std::weak_ptr<SearchBarDelegate> barDelegate_;
    bool active_ = false;
    bool lastAnimated_ = false;
};

} // namespace platform
