/*
 * Runs a search over a screen by standing in as the search bar's delegate and laying a results
 * table over the screen's view, below the bar. Editing or non-empty text activates it; each text
 * change then goes to the screen's own bar delegate, may reload the table, and ends in
 * showResults, which decides visibility from the active flag and the bar's text. The bar and the
 * screen are held weakly, so either may disappear while this object lives on.
 */
#include "platform/ui/SearchDisplayController.h"

#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

namespace platform {

std::shared_ptr<SearchDisplayController> SearchDisplayController::create(const std::shared_ptr<SearchBar>& searchBar,
                                                                         const std::shared_ptr<ViewController>& contentsController)
{
    // The constructor is private, so make_shared cannot be used here.
    std::shared_ptr<SearchDisplayController> display(new SearchDisplayController());
    display->searchBar_ = searchBar;
    display->contents_ = contentsController;
    display->results_ = std::make_shared<TableView>();
    display->results_->setAccessibilityIdentifier("searchResultsTable");
    display->results_->setHidden(true);
    if (searchBar)
        searchBar->setDelegate(display);
    return display;
}

void SearchDisplayController::setSearchResultsDataSource(std::weak_ptr<TableViewDataSource> source)
{
    results_->setDataSource(std::move(source));
}

void SearchDisplayController::setSearchResultsDelegate(std::weak_ptr<TableViewDelegate> delegate)
{
    results_->setDelegate(std::move(delegate));
}

void SearchDisplayController::showResults()
{
    auto contents = searchContentsController();
    auto bar = searchBar();
    // An active search with an empty bar shows no table, so focusing the bar leaves the screen's
    // own content visible until text arrives.
    if (!contents || !active_ || !bar || bar->text().empty()) {
        results_->setHidden(true);
        return;
    }
    auto view = contents->view();
    // Moves the table if the screen's view is no longer the one it was added to.
    if (results_->superviewPtr() != view.get()) {
        results_->removeFromSuperview();
        view->addSubview(results_);
    }
    // The bar may be nested in other views, so its frame is converted first. A bar at y 20 and 44
    // high in a view 480 high gives top 64 and a table 416 high.
    const auto barFrame = bar->convertRect(bar->bounds(), view.get());
    const double top = barFrame.y() + barFrame.height();
    const auto box = view->bounds();
    results_->setFrame({ 0, top, box.width(), std::max(0.0, box.height() - top) });
    view->bringSubviewToFront(results_.get());
    // Tells the delegate just on the change from hidden to shown, after the table has its frame,
    // and not on each further keystroke.
    if (results_->isHidden()) {
        if (auto delegate = delegate_.lock())
            delegate->willShowSearchResultsTableView(*this, *results_);
    }
    results_->setHidden(false);
}

void SearchDisplayController::setActive(bool active, bool animated)
{
    lastAnimated_ = animated;
    if (active == active_)
        return;
    auto delegate = delegate_.lock();
    // Set before any callback, because emptying the bar below re-enters searchBarTextDidChange,
    // which must already see the search as inactive.
    active_ = active;
    if (active) {
        if (delegate)
            delegate->searchDisplayControllerWillBeginSearch(*this);
        showResults();
        return;
    }
    if (delegate)
        delegate->searchDisplayControllerWillEndSearch(*this);
    if (auto bar = searchBar()) {
        bar->setText("");
        bar->resignFirstResponder();
    }
    results_->setHidden(true);
    // Detached as well as hidden; the next showResults with text adds it to the view again.
    results_->removeFromSuperview();
    if (delegate)
        delegate->searchDisplayControllerDidEndSearch(*this);
}

bool SearchDisplayController::searchBarShouldBeginEditing(SearchBar& bar)
{
    auto forward = barDelegate_.lock();
    return forward ? forward->searchBarShouldBeginEditing(bar) : true;
}

void SearchDisplayController::searchBarTextDidBeginEditing(SearchBar& bar)
{
    // Does nothing further if the search is already active, so returning to the field does not
    // announce a second beginning.
    setActive(true, true);
    if (auto forward = barDelegate_.lock())
        forward->searchBarTextDidBeginEditing(bar);
}

bool SearchDisplayController::searchBarShouldEndEditing(SearchBar& bar)
{
    auto forward = barDelegate_.lock();
    return forward ? forward->searchBarShouldEndEditing(bar) : true;
}

void SearchDisplayController::searchBarTextDidEndEditing(SearchBar& bar)
{
    if (auto forward = barDelegate_.lock())
        forward->searchBarTextDidEndEditing(bar);
}

bool SearchDisplayController::searchBarShouldChangeText(SearchBar& bar, TextRange range, const std::string& replacement)
{
    auto forward = barDelegate_.lock();
    return forward ? forward->searchBarShouldChangeText(bar, range, replacement) : true;
}

void SearchDisplayController::searchBarTextDidChange(SearchBar& bar, const std::string& text)
{
    // Emptying the bar (as deactivating does) starts no search.
    if (!active_ && !text.empty())
        setActive(true, true);
    // The screen's handler runs before the reload, so data it filters here is in place when the
    // table asks for rows.
    if (auto forward = barDelegate_.lock())
        forward->searchBarTextDidChange(bar, text);
    auto delegate = delegate_.lock();
    if (!delegate || delegate->shouldReloadTableForSearchString(*this, text))
        results_->reloadData();
    // Runs even when the delegate declined the reload, since visibility depends on the text and
    // not on fresh rows.
    showResults();
}

void SearchDisplayController::searchBarSearchButtonClicked(SearchBar& bar)
{
    if (auto forward = barDelegate_.lock())
        forward->searchBarSearchButtonClicked(bar);
}

void SearchDisplayController::searchBarCancelButtonClicked(SearchBar& bar)
{
    // A screen with its own bar delegate decides what cancelling does; the search stays active
    // unless that handler ends it.
    if (auto forward = barDelegate_.lock())
        forward->searchBarCancelButtonClicked(bar);
    else
        setActive(false, true);
}

void SearchDisplayController::searchScopeDidChange(int scope)
{
    auto delegate = delegate_.lock();
    // Reloads without calling showResults, so a scope change leaves the table's visibility as it
    // was.
    if (!delegate || delegate->shouldReloadTableForSearchScope(*this, scope))
        results_->reloadData();
}

} // namespace platform
