/*
 * Runs a live server search on top of a conversation's history list. Typing, the search button and
 * drags to the end of the hits lead to sendSearch, which numbers each request; onSearchAnswer
 * drops answers that are not the latest, updates searchResults_ and reloads the overlay's table.
 * One object serves two tables, so the row callbacks ask isResultsTable first and pass the
 * history's calls to the base class. setupSearchBar works on views that the base class's loadView
 * has built and therefore runs from viewDidLoad, after the base part.
 */
#include "chat/ChatRoomHistorySearchbarViewController.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "SDK/customViews/LayoutAids/LoadMoreFooter.h"
#include "SDK/customViews/PullRefreshTableView.h"
#include "chat/ChatMessageHistoryCellTableViewCell.h"
#include "chat/ChatMsgSearchResult.h"
#include "chat/Thread.h"
#include "platform/foundation/Utf16.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/TextField.h"

namespace {

constexpr platform::Color kSearchTablesBackground = platform::Color::rgb(238, 240, 246);
constexpr platform::Color kSearchBarColor = platform::Color::rgb(244, 246, 248);
constexpr double kSearchBarTop = 44;
constexpr double kSearchMessageSeconds = 2;

// The query as sent: the bar's text without white space or line breaks at
// either end.
std::string searchQueryOf(const std::string& text)
{
    const char* space = " \t\r\n\v\f";
    const auto first = text.find_first_not_of(space);
    // Text made of white space alone has no first character to keep and becomes an empty query.
    if (first == std::string::npos)
        return {};
    // Both ends are inclusive, hence the + 1: for " ab " first is 1 and the last match is 2, so
    // two characters are kept.
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

} // namespace

// --- Creation ---

std::shared_ptr<ChatRoomHistorySearchbarViewController> ChatRoomHistorySearchbarViewController::create(const Start& start)
{
    // The constructor is protected and out of make_shared's reach; this local subclass has a
    // public one.
    struct Made : ChatRoomHistorySearchbarViewController { };
    auto screen = std::make_shared<Made>();
    // Anchor and conversation go in before the screen is opened, because viewDidLoad takes the
    // title and the chat id from them.
    screen->setChatMsgSearchResult(start.first);
    screen->setThread(start.second);
    return screen;
}

std::shared_ptr<ChatRoomHistorySearchbarViewController> ChatRoomHistorySearchbarViewController::open(
    const std::shared_ptr<ChatMsgSearchResult>& result, const std::shared_ptr<Thread>& thread)
{
    auto screen = create({ result, thread });
    openViewController(screen);
    return screen;
}

ChatRoomHistorySearchbarViewController::~ChatRoomHistorySearchbarViewController()
{
    // searchBar_ is null if loadView never ran. Otherwise the bar may be held elsewhere for longer
    // than this screen, so it must not keep a delegate that is being destroyed.
    if (searchBar_)
        searchBar_->setDelegate({});
}

// --- Life cycle ---

void ChatRoomHistorySearchbarViewController::viewDidLoad()
{
    ChatRoomHistoryViewController::viewDidLoad();
    setupSearchBar();
}

void ChatRoomHistorySearchbarViewController::setupSearchBar()
{
    auto me = std::static_pointer_cast<ChatRoomHistorySearchbarViewController>(self());
    searchBar_->setPlaceholder("搜索");
    searchBar_->setHidden(false);
    searchBar_->setAccessibilityIdentifier("historySearchBar");
    // The history list starts below the bar.
    imageViewTop_ = kSearchBarTop;
    // The new top takes effect in layoutParts, which the root view's layout callback runs: with
    // 600 of height the list moves to y 44 and shrinks to 556.
    view()->setNeedsLayout();

    searchDisplay_ = platform::SearchDisplayController::create(searchBar_, me);
    // The four roles are handed over as weak pointers. The screen owns the display controller, and
    // strong pointers back to the screen would keep both alive for good.
    searchDisplay_->setDelegate(std::weak_ptr<platform::SearchDisplayDelegate>(me));
    searchDisplay_->setSearchBarDelegate(std::weak_ptr<platform::SearchBarDelegate>(me));
    searchDisplay_->setSearchResultsDataSource(std::weak_ptr<platform::TableViewDataSource>(me));
    searchDisplay_->setSearchResultsDelegate(std::weak_ptr<platform::TableViewDelegate>(me));
    auto results = searchDisplay_->searchResultsTableView();
    results->setScrollEnabled(true);
    results->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
    results->setAccessibilityIdentifier("historySearchResults");
    for (auto* table : { static_cast<platform::TableView*>(results.get()), static_cast<platform::TableView*>(tableView_.get()) })
        table->setBackgroundColor(kSearchTablesBackground);
    resultsFooter_ = LoadMoreFooter::loadMoreFooter();
    // If the interface file yields no footer, a plain one of screen width takes its place, so the
    // search code can use resultsFooter_ without a null check.
    if (!resultsFooter_)
        resultsFooter_ = std::make_shared<LoadMoreFooter>(platform::Rect { 0, 0, platform::MainScreen::bounds().size.width, 44 });
    resultsFooter_->setHidden(true);
    results->setTableFooterView(resultsFooter_);

    // The bar's look of the contact books.
    searchBar_->setBackgroundColor(kSearchBarColor);
    searchBar_->setBarTintColor(kSearchBarColor);
    if (auto field = searchBar_->searchField()) {
        field->setBorderColor(platform::Color::rgb(219, 219, 221, 200.0 / 255));
        field->setBorderWidth(1);
        field->setCornerRadius(4);
    }
}

void ChatRoomHistorySearchbarViewController::viewWillAppear(bool animated)
{
    ChatRoomHistoryViewController::viewWillAppear(animated);
    // Replaces the light style that the base viewDidLoad sets. It is repeated at each appearance
    // because a screen opened from here may have changed the style meanwhile.
    platform::Application::shared().setStatusBarStyle(platform::StatusBarStyle::Default);
}

void ChatRoomHistorySearchbarViewController::viewDidAppear(bool animated)
{
    ChatRoomHistoryViewController::viewDidAppear(animated);
    // The bar takes the keyboard once it is in the window.
    searchBar_->becomeFirstResponder();
}

// --- Search ---

void ChatRoomHistorySearchbarViewController::requestSearch()
{
    sendSearch(false);
}

void ChatRoomHistorySearchbarViewController::requestSearchLoadMore()
{
    sendSearch(true);
}

void ChatRoomHistorySearchbarViewController::sendSearch(bool more)
{
    // A load-more shows the footer before it gets here, so this early return has to hide it again.
    if (searchBar_->text().empty()) {
        resultsFooter_->setHidden(true);
        AlertBox::showMessage(kEnterQuery, kSearchMessageSeconds);
        return;
    }
    const std::string query = searchQueryOf(searchBar_->text());
    // Without a thread the type goes out empty, while chatId() can still fall back to the anchor's
    // target id.
    Json params = { { "query", query }, { "type", thread() ? thread()->targetType() : std::string() },
        { "targetId", chatId() } };
    if (more) {
        // Paging counts from the hits already held: with 20 of them the request asks for offset 20
        // and limit 20, the 21st to the 40th hit. A first search sends neither key.
        params["offset"] = std::to_string(searchResults_.size());
        params["limit"] = kMoreLimit;
    }
    // Holds back load-more drags until the latest answer is in. New searches from typing do not
    // look at it and go out at once.
    bIsSearching_ = true;
    // Typing "ab" sends "a" as 1 and "ab" as 2; from then on an answer carrying 1 no longer equals
    // searchSerial_ and is dropped.
    const std::uint64_t serial = ++searchSerial_;
    // A weak pointer lets a closed screen go while its request is still under way.
    std::weak_ptr<ChatRoomHistorySearchbarViewController> weak =
        std::static_pointer_cast<ChatRoomHistorySearchbarViewController>(self());
    apiRequest("searchmsg", ApiRequestMethod::GET, params,
        [weak, serial, more, query](const Json& data, const std::optional<std::string>& message, const std::optional<std::string>&) {
            // The indicator counts every request, answered late or not.
            hideGlobalLoading();
            if (auto screen = weak.lock())
                screen->onSearchAnswer(serial, more, query, data, message);
        });
    // Balanced by the single hide in the answer callback, which is why that hide comes before the
    // check for a living screen.
    showGlobalLoading();
}

void ChatRoomHistorySearchbarViewController::onSearchAnswer(std::uint64_t serial, bool more, const std::string& query,
                                                            const Json& data, const std::optional<std::string>& message)
{
    // Typing starts a search per keystroke and the answers come back in any
    // order: one to an earlier query would put hits of a text no longer in
    // the bar over those of the text that is.
    if (serial != searchSerial_)
        return;
    // Cleared after the serial check: a late answer to an older query must leave the flag set,
    // since the latest request is still out.
    bIsSearching_ = false;
    resultsFooter_->setHidden(true);
    // On failure the hits and the empty view stay as they were; the footer is already hidden by
    // then.
    if (message || isAbsent(data)) {
        AlertBox::showMessage(message.value_or(std::string()), kSearchMessageSeconds);
        return;
    }
    // Old hits are dropped only once a new first page has arrived, so they stay listed while the
    // search runs. A load-more appends to them.
    if (!more)
        searchResults_.clear();
    // An element that is no object still takes a row, with empty fields, and so counts towards the
    // next offset.
    for (const auto& element : jsonArrayAtPath(data, "elements"))
        searchResults_.push_back(ChatMsgSearchResult::chatMsgSearchRrsultWithDic(element));
    if (searchDisplay_)
        searchDisplay_->searchResultsTableView()->reloadData();
    // Judged by all hits held, so a load-more that brings nothing keeps the rows and does not show
    // the empty view.
    if (searchResults_.empty())
        showEmptyView(query);
    else
        removeEmptyView();
}

void ChatRoomHistorySearchbarViewController::ChangeLabelRangeStringColor(platform::Label& label, const std::string& pattern,
                                                                         const std::string& text, platform::Color color)
{
    std::string shown = pattern;
    // Replaces the first "%@" only; a pattern without one is shown as it stands.
    if (const auto at = shown.find("%@"); at != std::string::npos)
        shown.replace(at, 2, text);
    // The label's present font, colour and alignment are copied into the attributes, so that the
    // coloured stretch is the sole difference.
    platform::TextAttributes plain;
    plain.font = label.font();
    plain.color = label.textColor();
    plain.alignment = label.textAlignment();
    platform::AttributedString attributed(shown, plain);
    // An empty text would be found at position 0 and give a range of no length, so it is left out.
    if (!text.empty()) {
        if (const auto at = shown.find(text); at != std::string::npos) {
            // find counts bytes while the attributes count UTF-16 units. In the no-hit sentence
            // with the query "abc", five Chinese characters and a space come first: 16 bytes in
            // UTF-8, but location 6 with length 3.
            const auto location = platform::utf16Length(std::string_view(shown).substr(0, at));
            attributed.addAttributes(location, platform::utf16Length(text), [color](platform::TextAttributes& a) { a.color = color; });
        }
    }
    label.setAttributedText(attributed);
}

void ChatRoomHistorySearchbarViewController::showEmptyView(const std::string& query)
{
    if (!searchDisplay_)
        return;
    auto results = searchDisplay_->searchResultsTableView();
    // Sized anew each time, as the results table's height may have changed since the last empty
    // answer.
    emptyView_->setFrame({ 0, 0, platform::MainScreen::bounds().size.width, results->frame().size.height });
    emptyLabel_->setFrame({ 20, 40, emptyView_->frame().size.width - 40, 40 });
    ChangeLabelRangeStringColor(*emptyLabel_, kNoHitPattern, query, kQueryColor);
    // loadView creates the empty view without a parent; here it gets the results table as one.
    // Several empty answers in a row only change its text and frame.
    if (emptyView_->superviewPtr() != results.get()) {
        emptyView_->removeFromSuperview();
        results->addSubview(emptyView_);
    }
}

void ChatRoomHistorySearchbarViewController::removeEmptyView()
{
    emptyView_->removeFromSuperview();
}

bool ChatRoomHistorySearchbarViewController::isEmptyViewShown() const
{
    // Having a parent is not enough: the parent must be the results table. Before setupSearchBar
    // has run the answer is false.
    return emptyView_ && emptyView_->superviewPtr() && searchDisplay_
        && emptyView_->superviewPtr() == searchDisplay_->searchResultsTableView().get();
}

// --- Search bar and overlay ---

void ChatRoomHistorySearchbarViewController::searchBarTextDidChange(platform::SearchBar&, const std::string& text)
{
    // Results follow the typing; an emptied bar searches nothing.
    if (!text.empty())
        requestSearch();
}

void ChatRoomHistorySearchbarViewController::searchBarSearchButtonClicked(platform::SearchBar&)
{
    // Unlike typing, the button also goes ahead with an empty bar and so brings up the prompt in
    // sendSearch.
    requestSearch();
}

void ChatRoomHistorySearchbarViewController::searchBarCancelButtonClicked(platform::SearchBar&)
{
    popOrDismissTop(true);
}

void ChatRoomHistorySearchbarViewController::searchDisplayControllerWillBeginSearch(platform::SearchDisplayController&)
{
    platform::Application::shared().setStatusBarStyle(platform::StatusBarStyle::Default);
}

void ChatRoomHistorySearchbarViewController::searchDisplayControllerWillEndSearch(platform::SearchDisplayController&)
{
    // Back to the light style of the plain history, as the overlay that needed the default one is
    // closing.
    platform::Application::shared().setStatusBarStyle(platform::StatusBarStyle::LightContent);
}

void ChatRoomHistorySearchbarViewController::willShowSearchResultsTableView(platform::SearchDisplayController&,
                                                                           platform::TableView& table)
{
    // Insets are cleared each time the table is about to show. The bottom inset also enters the
    // end-of-list sum in scrollViewDidEndDragging.
    table.setContentInset({});
    table.setScrollIndicatorInsets({});
}

// --- Both tables ---

bool ChatRoomHistorySearchbarViewController::isResultsTable(const platform::TableView& table) const
{
    // Compared by address. Until the display controller exists, any table counts as the history's,
    // which keeps early callbacks in the base class.
    return searchDisplay_ && &table == searchDisplay_->searchResultsTableView().get();
}

int ChatRoomHistorySearchbarViewController::numberOfRows(platform::TableView& table, int section)
{
    if (isResultsTable(table))
        return static_cast<int>(searchResults_.size());
    return ChatRoomHistoryViewController::numberOfRows(table, section);
}

std::shared_ptr<platform::TableViewCell> ChatRoomHistorySearchbarViewController::cellForRow(platform::TableView& table,
                                                                                           const platform::IndexPath& indexPath)
{
    if (!isResultsTable(table))
        return ChatRoomHistoryViewController::cellForRow(table, indexPath);
    // A row outside the hits gets a blank cell, matching the zero height that heightForRow gives
    // it, instead of an index past the vector.
    if (indexPath.row < 0 || indexPath.row >= static_cast<int>(searchResults_.size()))
        return std::make_shared<platform::TableViewCell>();
    auto cell = ChatMessageHistoryCellTableViewCell::cellWithTableView(table, searchResults_[static_cast<std::size_t>(indexPath.row)]);
    // The hit's cell may fail to load; the table still gets a cell, never null.
    if (!cell)
        return std::make_shared<platform::TableViewCell>();
    return cell;
}

std::optional<double> ChatRoomHistorySearchbarViewController::heightForRow(platform::TableView& table,
                                                                          const platform::IndexPath& indexPath)
{
    if (!isResultsTable(table))
        return ChatRoomHistoryViewController::heightForRow(table, indexPath);
    if (indexPath.row < 0 || indexPath.row >= static_cast<int>(searchResults_.size()))
        return 0.0;
    return ChatMessageHistoryCellTableViewCell::cellHeighWithChatMsgSearchRsult(*searchResults_[static_cast<std::size_t>(indexPath.row)]);
}

void ChatRoomHistorySearchbarViewController::didSelectRow(platform::TableView& table, const platform::IndexPath& indexPath)
{
    if (!isResultsTable(table)) {
        ChatRoomHistoryViewController::didSelectRow(table, indexPath);
        return;
    }
    table.deselectRow(indexPath, true);
    if (indexPath.row < 0 || indexPath.row >= static_cast<int>(searchResults_.size()))
        return;
    // Opens a further history screen whose first page starts at the hit's msgId, in the same
    // conversation as this one.
    ChatRoomHistoryViewController::ChatRoomHistoryViewControllerWithChatMsgSearchRsult(
        searchResults_[static_cast<std::size_t>(indexPath.row)], thread());
}

void ChatRoomHistorySearchbarViewController::scrollViewWillBeginDragging(platform::ScrollView& scrollView)
{
    ChatRoomHistoryViewController::scrollViewWillBeginDragging(scrollView);
    // The keyboard goes; cancel stays usable.
    searchBar_->resignFirstResponder();
    enableAllButtons(*searchBar_);
}

void ChatRoomHistorySearchbarViewController::scrollViewDidEndDragging(platform::ScrollView& scrollView, bool willDecelerate)
{
    // Anything but the results table goes to the base class, which in turn ignores every view
    // except its own list.
    auto* table = dynamic_cast<platform::TableView*>(&scrollView);
    if (!table || !isResultsTable(*table)) {
        ChatRoomHistoryViewController::scrollViewDidEndDragging(scrollView, willDecelerate);
        return;
    }
    // A second load-more sent before the first is answered would carry the same offset and fetch
    // the same hits twice.
    if (bIsSearching_)
        return;
    // The offset at which the end counts as reached. Content 1000 high in a table of 600 without
    // inset comes to rest at 400, and kNearEnd is taken off that.
    const double end = scrollView.contentSize().height + scrollView.contentInset().bottom - scrollView.bounds().size.height - kNearEnd;
    if (scrollView.contentOffset().y >= end) {
        // Shown before the request, since sendSearch hides it for an empty bar and onSearchAnswer
        // hides it when the answer comes.
        resultsFooter_->setHidden(false);
        requestSearchLoadMore();
    }
}
