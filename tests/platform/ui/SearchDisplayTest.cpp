/*
 * Checks what a search display tells its delegate and when, by comparing a running log with the
 * exact entries expected. The delegate adds an entry per callback, and some entries carry state
 * read during the call, such as the bar's text. The test types, ends the search from code and then
 * types again, all against that one log.
 */
#include "ScreenFixture.h"

#include <gtest/gtest.h>

#include "platform/ui/SearchBar.h"
#include "platform/ui/SearchDisplayController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"

using namespace platform;

namespace {

// What the display tells its delegate, in order, with the bar's text at
// the time.
class SearchDisplayLog : public SearchDisplayDelegate {
public:
    explicit SearchDisplayLog(std::shared_ptr<SearchBar> bar)
        : bar_(std::move(bar))
    {
    }
    void searchDisplayControllerWillBeginSearch(SearchDisplayController&) override { log.push_back("willBegin"); }
    void searchDisplayControllerWillEndSearch(SearchDisplayController&) override { log.push_back("willEnd:" + bar_->text()); }
    void searchDisplayControllerDidEndSearch(SearchDisplayController&) override { log.push_back("didEnd:" + bar_->text()); }
    void willShowSearchResultsTableView(SearchDisplayController& display, TableView& table) override
    {
        // The flag is read during the call, so "hidden" shows that the delegate was asked before
        // the table came up.
        log.push_back(std::string("willShow:") + (table.isHidden() ? "hidden" : "shown"));
        EXPECT_EQ(&table, display.searchResultsTableView().get());
    }
    std::vector<std::string> log;

private:
    std::shared_ptr<SearchBar> bar_;
};

class SearchDisplayTest : public ScreenFixture { };

TEST_F(SearchDisplayTest, TheDelegateHearsTheResultsComeUpOnceAndTheEndBeforeTheBarEmpties)
{
    auto screen = std::make_shared<ViewController>();
    show(screen);
    auto bar = std::make_shared<SearchBar>(Rect(0, 64, 375, 44));
    screen->view()->addSubview(bar);
    auto display = SearchDisplayController::create(bar, screen);
    auto log = std::make_shared<SearchDisplayLog>(bar);
    display->setDelegate(log);
    driver.settle();

    ASSERT_TRUE(driver.typeInto(bar->searchField(), "ab"));
    EXPECT_FALSE(display->searchResultsTableView()->isHidden());
    // Up once while typing on; asked before it shows.
    EXPECT_EQ(log->log, (std::vector<std::string> { "willBegin", "willShow:hidden" }));

    // No settle follows, so both end calls must have come by the time this returns. The text is
    // still "ab" in the first and gone in the second, so the bar empties between them.
    display->setActive(false, true);
    EXPECT_EQ(log->log, (std::vector<std::string> { "willBegin", "willShow:hidden", "willEnd:ab", "didEnd:" }));

    // A new search brings the results up again.
    ASSERT_TRUE(driver.typeInto(bar->searchField(), "c"));
    EXPECT_EQ(log->log.back(), "willShow:hidden");
}

} // namespace
