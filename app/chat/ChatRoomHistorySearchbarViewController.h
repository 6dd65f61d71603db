#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "chat/ChatRoomHistoryViewController.h"
#include "platform/graphics/Color.h"
#include "platform/ui/SearchDisplayController.h"

class ChatMsgSearchResult;
class Thread;
namespace platform {
class Label;
class SearchBar;
}

// The search of one conversation's messages: the history from a starting
// message below a search bar, and the server's hits for what is typed in
// the bar's overlay, searched anew at every keystroke. A hit opens a history
// screen at its message; cancel closes the screen. Main thread.
class ChatRoomHistorySearchbarViewController : public ChatRoomHistoryViewController,
                                               public platform::SearchBarDelegate,
                                               public platform::SearchDisplayDelegate {
public:
    // What the screen registry makes it with: the starting message (or
    // nothing) and the conversation.
    using Start = std::pair<std::shared_ptr<ChatMsgSearchResult>, std::shared_ptr<Thread>>;
    static constexpr const char* kEnterQuery = "请输入搜索内容";
    static constexpr const char* kNoHitPattern = "没有找到与 %@ 相关的聊天记录";
    static constexpr platform::Color kQueryColor = platform::Color::rgb(40, 136, 229);
    // Hits a load-more asks for.
    static constexpr const char* kMoreLimit = "20";

    static std::shared_ptr<ChatRoomHistorySearchbarViewController> create(const Start& start);
    // The search, opened over the top screen.
    static std::shared_ptr<ChatRoomHistorySearchbarViewController> open(const std::shared_ptr<ChatMsgSearchResult>& result,
                                                                        const std::shared_ptr<Thread>& thread);
    ~ChatRoomHistorySearchbarViewController() override;

    void setupSearchBar();
    void requestSearch();
    void requestSearchLoadMore();
    // The label shows the pattern with "%@" replaced by the text, the text's
    // first occurrence in the colour.
    static void ChangeLabelRangeStringColor(platform::Label& label, const std::string& pattern, const std::string& text,
                                            platform::Color color);

    const std::vector<std::shared_ptr<ChatMsgSearchResult>>& searchResults() const { return searchResults_; }
    bool isSearching() const { return bIsSearching_; }
    const std::shared_ptr<platform::SearchDisplayController>& searchDisplay() const { return searchDisplay_; }
    // The empty view, while it lies over the results.
    bool isEmptyViewShown() const;
    std::shared_ptr<platform::Label> emptyLabel() const { return emptyLabel_; }

    // --- Life cycle ---
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

    // --- Search bar ---
    void searchBarTextDidChange(platform::SearchBar& bar, const std::string& text) override;
    void searchBarSearchButtonClicked(platform::SearchBar& bar) override;
    void searchBarCancelButtonClicked(platform::SearchBar& bar) override;

    // --- Overlay ---
    void searchDisplayControllerWillBeginSearch(platform::SearchDisplayController& display) override;
    void searchDisplayControllerWillEndSearch(platform::SearchDisplayController& display) override;
    void willShowSearchResultsTableView(platform::SearchDisplayController& display, platform::TableView& table) override;

    // --- Both tables ---
    int numberOfRows(platform::TableView& table, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& table, const platform::IndexPath& indexPath) override;
    std::optional<double> heightForRow(platform::TableView& table, const platform::IndexPath& indexPath) override;
    void didSelectRow(platform::TableView& table, const platform::IndexPath& indexPath) override;
    void scrollViewWillBeginDragging(platform::ScrollView& scrollView) override;
    void scrollViewDidEndDragging(platform::ScrollView& scrollView, bool willDecelerate) override;

protected:
    ChatRoomHistorySearchbarViewController() = default;

private:
    bool isResultsTable(const platform::TableView& table) const;
    // Sends the search; with `more`, the next page after the hits held.
    void sendSearch(bool more);
    void onSearchAnswer(std::uint64_t serial, bool more, const std::string& query, const Json& data,
                        const std::optional<std::string>& message);
    void showEmptyView(const std::string& query);
    void removeEmptyView();

    std::shared_ptr<platform::SearchDisplayController> searchDisplay_;
    std::shared_ptr<LoadMoreFooter> resultsFooter_;
    std::vector<std::shared_ptr<ChatMsgSearchResult>> searchResults_;
    bool bIsSearching_ = false;
    // Every search counts up; only the answer to the latest one is shown.
    std::uint64_t searchSerial_ = 0;
};
