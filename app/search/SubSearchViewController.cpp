#include "search/SubSearchViewController.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/FormatFunctions.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Font.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TableViewCell.h"

namespace {

constexpr double kSubSearchBarHeight = 44;
constexpr const char* kSubSearchHitCell = "searchResult";
constexpr const char* kSubSearchLoadMoreCell = "LoadMoreCell";

} // namespace

SubSearchViewController::SubSearchViewController()
    : QZViewController("SubSearchViewController"), searchResults_(std::make_unique<Json>(Json::array()))
{
}

SubSearchViewController::~SubSearchViewController()
{
    if (searchResultTable_) {
        searchResultTable_->setDataSource({});
        searchResultTable_->setDelegate({});
    }
    if (searchBar_)
        searchBar_->setDelegate({});
    if (inFlight_ > 0)
        hideGlobalLoading();
}

const Json& SubSearchViewController::searchResults() const
{
    return *searchResults_;
}

std::shared_ptr<platform::ViewController> SubSearchViewController::detailViewControllerFor(int type, const std::string& resultId,
                                                                                           const Json&)
{
    if (resultId.empty())
        return nullptr;
    if (type == kProjectType)
        return ScreenFactoryRegistry::make<std::string>("KVDKanbanViewController", resultId);
    return nullptr;
}

void SubSearchViewController::viewDidLoad()
{
    QZViewController::viewDidLoad();
    std::weak_ptr<platform::Responder> weak = weak_from_this();
    navigationItem().setRightBarButtonItem(barButtonWithTitle(kCancelTitle, [weak](platform::BarButtonItem&) {
        if (auto screen = std::static_pointer_cast<SubSearchViewController>(weak.lock()))
            screen->cancel();
    }));
    auto me = std::static_pointer_cast<SubSearchViewController>(sharedFromThis());
    const platform::Rect bounds = view()->bounds();
    searchBar_ = std::make_shared<platform::SearchBar>(platform::Rect(0, 0, bounds.width(), kSubSearchBarHeight));
    searchBar_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
    searchBar_->setBarTintColor(platform::Color::rgb(244, 246, 248));
    searchBar_->setShowsCancelButton(true);
    searchBar_->setDelegate(std::static_pointer_cast<platform::SearchBarDelegate>(me));
    view()->addSubview(searchBar_);
    searchResultTable_ = std::make_shared<platform::TableView>(
        platform::Rect(0, kSubSearchBarHeight, bounds.width(), bounds.height() - kSubSearchBarHeight));
    searchResultTable_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    searchResultTable_->setDataSource(std::static_pointer_cast<platform::TableViewDataSource>(me));
    searchResultTable_->setDelegate(std::static_pointer_cast<platform::TableViewDelegate>(me));
    view()->addSubview(searchResultTable_);
    auto blank = std::make_shared<platform::Label>(platform::Rect(0, kSubSearchBarHeight + 60, bounds.width(), 30));
    blank->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
    blank->setText(kNoHitsText);
    blank->setTextAlignment(platform::TextAlignment::Center);
    blank->setTextColor(platform::Color::white(0.6));
    blank->setHidden(true);
    blankView_ = blank;
    view()->addSubview(blankView_);
    if (!searchWords_.empty()) {
        searchBar_->setText(searchWords_);
        page_ = 0;
        requestSearch();
    }
}

void SubSearchViewController::viewDidAppear(bool animated)
{
    QZViewController::viewDidAppear(animated);
    // A field takes the keyboard only once it is on screen: the first
    // appearance raises it.
    if (needShowKeyBoard_ && !keyboardShown_) {
        keyboardShown_ = true;
        searchBar_->becomeFirstResponder();
    }
}

void SubSearchViewController::viewWillDisappear(bool animated)
{
    QZViewController::viewWillDisappear(animated);
    if (searchBar_)
        searchBar_->resignFirstResponder();
}

void SubSearchViewController::cancel()
{
    popOrDismissTop(true);
}

void SubSearchViewController::requestSearch()
{
    const std::string text = searchBar_ ? searchBar_->text() : searchWords_;
    if (text.empty()) {
        AlertBox::showMessage(kEmptyTextMessage, kMessageSeconds);
        return;
    }
    const std::int64_t page = page_;
    const std::uint64_t number = ++sent_;
    if (page == 0)
        search_ = number;
    loadingPage_ = page;
    Json params { { "query", text }, { "type", std::to_string(type_) }, { "offset", std::to_string(page * kPageSize) } };
    if (inFlight_++ == 0)
        showGlobalLoading();
    std::weak_ptr<platform::Responder> weak = weak_from_this();
    const std::uint64_t search = search_;
    apiRequest(kPath, ApiRequestMethod::GET, params,
        [weak, search, number, page](const Json& data, const std::optional<std::string>& message, const std::optional<std::string>&) {
            if (auto screen = std::static_pointer_cast<SubSearchViewController>(weak.lock()))
                screen->takePage(search, number, page, data, message);
        });
}

void SubSearchViewController::takePage(std::uint64_t search, std::uint64_t number, std::int64_t page, const Json& data,
                                       const std::optional<std::string>& message)
{
    if (--inFlight_ == 0)
        hideGlobalLoading();
    if (search != search_ || number < shown_)
        return;
    shown_ = number;
    loadingPage_.reset();
    if (message) {
        AlertBox::showMessage(*message, kMessageSeconds);
        return;
    }
    const Json hits = jsonArrayAtPath(data, "elements");
    if (page == 0)
        *searchResults_ = Json::array();
    page_ = page + 1;
    hasMoreData_ = hits.size() >= std::size_t(kPageSize);
    for (const auto& hit : hits)
        searchResults_->push_back(hit);
    blankView_->setHidden(!searchResults_->empty());
    searchResultTable_->reloadData();
}

std::size_t SubSearchViewController::hitCount() const
{
    return searchResults_->size();
}

int SubSearchViewController::numberOfRows(platform::TableView&, int)
{
    return int(hitCount()) + (hasMoreData_ ? 1 : 0);
}

std::shared_ptr<platform::TableViewCell> SubSearchViewController::cellForRow(platform::TableView& table, const platform::IndexPath& path)
{
    if (std::size_t(path.row) >= hitCount()) {
        auto cell = table.dequeueReusableCell(kSubSearchLoadMoreCell);
        if (!cell) {
            cell = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Default, kSubSearchLoadMoreCell);
            cell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
            cell->textLabel()->setTextAlignment(platform::TextAlignment::Center);
            cell->textLabel()->setTextColor(platform::Color::white(0.6));
            cell->textLabel()->setText("正在加载…");
        }
        // The row shows while the shown search has more: drawing it asks
        // for the next page, once.
        if (!loadingPage_) {
            const std::int64_t next = page_;
            loadingPage_ = next;
            std::weak_ptr<platform::Responder> weak = weak_from_this();
            platform::RunLoop::main().schedule(0, [weak, next] {
                auto screen = std::static_pointer_cast<SubSearchViewController>(weak.lock());
                // Not when a new search took over meanwhile.
                if (screen && screen->loadingPage_ == next && screen->page_ == next && screen->hasMoreData_)
                    screen->requestSearch();
            });
        }
        return cell;
    }
    auto cell = table.dequeueReusableCell(kSubSearchHitCell);
    if (!cell) {
        cell = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Subtitle, kSubSearchHitCell);
        cell->textLabel()->setFont(platform::Font::systemFont(16));
        cell->detailTextLabel()->setFont(platform::Font::systemFont(14));
        cell->detailTextLabel()->setTextColor(platform::Color::white(0.5));
    }
    const Json& hit = (*searchResults_)[std::size_t(path.row)];
    cell->textLabel()->setText(stripEmTags(jsonStringAtPath(hit, "title")));
    cell->detailTextLabel()->setText(stripEmTags(jsonStringAtPath(hit, "content")));
    return cell;
}

std::optional<double> SubSearchViewController::heightForRow(platform::TableView&, const platform::IndexPath& path)
{
    return std::size_t(path.row) >= hitCount() ? kLoadMoreHeight : kHitHeight;
}

void SubSearchViewController::didSelectRow(platform::TableView& table, const platform::IndexPath& path)
{
    table.deselectRow(path, true);
    if (std::size_t(path.row) >= hitCount())
        return;
    const Json hit = (*searchResults_)[std::size_t(path.row)];
    if (auto detail = detailViewControllerFor(type_, jsonStringAtPath(hit, "dbId"), hit))
        openViewController(detail);
}

void SubSearchViewController::searchBarTextDidChange(platform::SearchBar&, const std::string& text)
{
    if (text.empty())
        return;
    page_ = 0;
    requestSearch();
}

void SubSearchViewController::searchBarSearchButtonClicked(platform::SearchBar& bar)
{
    bar.resignFirstResponder();
    page_ = 0;
    requestSearch();
}

void SubSearchViewController::searchBarCancelButtonClicked(platform::SearchBar&)
{
    popOrDismissTop(true);
}
