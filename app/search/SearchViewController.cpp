/*
 * Runs the grouped search from typed text to opened hit. A text change starts a timer, the timer
 * or the keyboard's search button sends a numbered request, and the reply to the newest number
 * replaces the stored groups and reloads the table. The table callbacks then read those groups
 * directly, so the row layout (header, hits, optional more row) has to agree between the row
 * count, the cells, the heights and the taps. Which picture or button covers the table is settled
 * when the table asks for its section count.
 */
#include "search/SearchViewController.h"

#include <atomic>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "files/OAFileCenterFile.h"
#include "files/OAFileCenterRecord.h"
#include "files/SearchResultFileTableViewCell.h"
#include "files/WorkFile.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Font.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "search/SearchDocumentTypes.h"
#include "search/SearchResultCells.h"
#include "search/SubSearchViewController.h"

namespace {

constexpr double kGlobalBarHeight = 44;
constexpr double kGlobalMessageSeconds = 2;
constexpr double kGlobalGoTopSide = 44;
constexpr double kGlobalGoTopMargin = 12;

// The array under `key`, or nothing.
const Json* arrayAt(const Json& value, const char* key)
{
    // find is meant for objects here, so any other value is turned away first and reads as having
    // no array.
    if (!value.is_object())
        return nullptr;
    auto found = value.find(key);
    return found != value.end() && found->is_array() ? &*found : nullptr;
}

// Only objects count as groups and hits. Each is copied once: a reply of
// thousands of hits costs about what reading it did.
Json groupsOf(const Json& data)
{
    Json groups = Json::array();
    const Json* list = arrayAt(data, "groupElements");
    if (!list)
        return groups;
    for (const auto& element : *list) {
        if (!element.is_object())
            continue;
        // The fields are copied without "elements", so the hits are not copied once with the group
        // and again by the filter below.
        Json group = Json::object();
        for (auto it = element.begin(); it != element.end(); ++it)
            if (it.key() != "elements")
                group[it.key()] = it.value();
        Json hits = Json::array();
        if (const Json* elements = arrayAt(element, "elements"))
            for (const auto& hit : *elements)
                if (hit.is_object())
                    hits.push_back(hit);
        // Set even when the reply had no hits: hitCount reads this key through a const reference,
        // where a missing key is undefined behaviour. A group without hits therefore stays and
        // shows its header.
        group["elements"] = std::move(hits);
        groups.push_back(std::move(group));
    }
    return groups;
}

// Numbers the screens, so that two of them alive at once have different timer keys and one cannot
// cancel the other's pending search.
std::atomic<std::uint64_t> gSearchScreens { 0 };

} // namespace

// The results start as an empty array, not null, so the table callbacks can count and index them
// before any reply.
SearchViewController::SearchViewController()
    : QZViewController("SearchViewController"), results_(std::make_unique<Json>(Json::array()))
    , debounceKey_("SearchViewController.search." + std::to_string(++gSearchScreens))
{
}

SearchViewController::~SearchViewController()
{
    // The table and the bar are handed out as shared pointers and may outlive the screen; with
    // their delegates emptied they have nothing left to call.
    platform::RunLoop::main().cancel(debounceKey_);
    if (resultTable_) {
        resultTable_->setDataSource({});
        resultTable_->setDelegate({});
    }
    if (searchBar_)
        searchBar_->setDelegate({});
    for (; inFlight_ > 0; --inFlight_)
        hideGlobalLoading();
}

const Json& SearchViewController::results() const { return *results_; }

// Builds the views back to front: table, pictures, the empty page's button, then the go-to-top
// button, so the later ones take touches first. The button callbacks hold the screen weakly, since
// the screen owns the buttons and a strong capture would keep both alive for good.
void SearchViewController::viewDidLoad()
{
    QZViewController::viewDidLoad();
    auto me = std::static_pointer_cast<SearchViewController>(sharedFromThis());
    auto root = view();
    root->setBackgroundColor(platform::Color::rgb(242, 244, 248));
    const auto bounds = root->bounds();
    searchBar_ = std::make_shared<platform::SearchBar>(platform::Rect(0, 0, bounds.width(), kGlobalBarHeight));
    searchBar_->setBarTintColor(platform::Color::rgb(242, 244, 248));
    searchBar_->setPlaceholder("搜索");
    searchBar_->setShowsCancelButton(true);
    searchBar_->setDelegate(std::static_pointer_cast<platform::SearchBarDelegate>(me));
    resultTable_ = std::make_shared<platform::TableView>(bounds, platform::TableViewStyle::Plain);
    resultTable_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    resultTable_->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
    resultTable_->setEstimatedRowHeight(SearchResultTableViewCell::kEstimatedHeight);
    // As the table's header the search bar scrolls away with the hits instead of staying fixed.
    resultTable_->setTableHeaderView(searchBar_);
    resultTable_->setDataSource(std::static_pointer_cast<platform::TableViewDataSource>(me));
    resultTable_->setDelegate(std::static_pointer_cast<platform::TableViewDelegate>(me));
    root->addSubview(resultTable_);
    // The two pictures stand centred under the search bar, each at its own
    // size; neither takes touches.
    auto makePicture = [&](const char* name) {
        auto image = bundleImage(name);
        // A picture that cannot be loaded still gets a frame of 120 by 120. In a view 375 wide
        // that frame stands at x = (375 - 120) / 2 = 127.5 and y = 44 + 80 = 124.
        const platform::Size size = image ? image->size() : platform::Size { 120, 120 };
        auto picture = std::make_shared<platform::ImageView>(
            platform::Rect((bounds.width() - size.width) / 2, kGlobalBarHeight + 80, size.width, size.height));
        picture->setAutoresizingMask(platform::Autoresizing::FlexibleLeftMargin | platform::Autoresizing::FlexibleRightMargin);
        picture->setImage(image);
        picture->setAccessibilityIdentifier(std::string(kClassName) + "." + name);
        root->addSubview(picture);
        return picture;
    };
    beginImageView_ = makePicture(kBeginImage);
    blankImageView_ = makePicture(kBlankImage);
    blankImageView_->setHidden(true);
    // The empty page under the search bar: a tap there before the first
    // search closes the screen, as the search bar's own 取消 does.
    std::weak_ptr<platform::Responder> weak = weak_from_this();
    // Starts below the bar, at y = 44, so that the bar underneath can still be tapped.
    backBtn_ = std::make_shared<platform::Button>(
        platform::Rect(0, kGlobalBarHeight, bounds.width(), bounds.height() - kGlobalBarHeight));
    backBtn_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    backBtn_->setAccessibilityIdentifier("SearchViewController.back");
    backBtn_->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto screen = std::static_pointer_cast<SearchViewController>(weak.lock()))
            screen->backTap();
    });
    root->addSubview(backBtn_);
    // Sits 12 points in from the bottom right corner: in a view of 375 by 667 its origin is (319,
    // 611). The flexible left and top margins keep it there when the view changes size.
    goTopButton_ = std::make_shared<platform::Button>(platform::Rect(bounds.width() - kGlobalGoTopSide - kGlobalGoTopMargin,
        bounds.height() - kGlobalGoTopSide - kGlobalGoTopMargin, kGlobalGoTopSide, kGlobalGoTopSide));
    goTopButton_->setAutoresizingMask(platform::Autoresizing::FlexibleLeftMargin | platform::Autoresizing::FlexibleTopMargin);
    goTopButton_->setImage(bundleImage(kGoTopImage));
    goTopButton_->setAccessibilityIdentifier("SearchViewController.goTop");
    goTopButton_->setAccessibilityLabel("回到顶部");
    goTopButton_->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto screen = std::static_pointer_cast<SearchViewController>(weak.lock()))
            screen->goToTop();
    });
    root->addSubview(goTopButton_);
    // Leaves the go-to-top button hidden until the table has been scrolled.
    goToTop();
}

void SearchViewController::viewWillAppear(bool animated)
{
    QZViewController::viewWillAppear(animated);
    // The screen has its own bar with a cancel button. viewWillDisappear shows the navigation bar
    // again, so the two calls must stay paired or the next screen would be left without it.
    if (auto navigation = navigationController())
        navigation->setNavigationBarHidden(true, false);
}

void SearchViewController::viewDidAppear(bool animated)
{
    QZViewController::viewDidAppear(animated);
    std::weak_ptr<platform::Responder> weak = weak_from_this();
    navigationItem().setRightBarButtonItem(barButtonWithTitle(kCancelTitle, [weak](platform::BarButtonItem&) {
        if (auto screen = std::static_pointer_cast<SearchViewController>(weak.lock()))
            screen->goBack();
    }));
    // The keyboard comes up by itself only until the first search; coming back from an opened hit
    // leaves the list uncovered.
    if (!searched_)
        searchBar_->becomeFirstResponder();
}

void SearchViewController::viewWillDisappear(bool animated)
{
    QZViewController::viewWillDisappear(animated);
    searchBar_->resignFirstResponder();
    if (auto navigation = navigationController())
        navigation->setNavigationBarHidden(false, false);
}

void SearchViewController::goBack() { popOrDismissTop(true); }

void SearchViewController::goToTop()
{
    // The top lies at minus the inset, not at 0: with a top inset of 20 the offset becomes -20.
    if (resultTable_)
        resultTable_->setContentOffset({ 0, -resultTable_->contentInset().top }, true);
    if (goTopButton_)
        goTopButton_->setHidden(true);
}

void SearchViewController::backTap()
{
    // The button stays over the page until the next reload, so a tap while the first search is
    // still running also closes the screen.
    if (results_->empty())
        popOrDismissTop(true);
}

// Sends the bar's current text, whether called by the timer or by the search button. An empty text
// only shows a message: no number is used up and the first picture stays.
void SearchViewController::requestSearch()
{
    // A search started by hand makes the waiting one needless; without this the same text would be
    // sent again when the timer fires.
    platform::RunLoop::main().cancel(debounceKey_);
    const std::string text = searchBar_->text();
    if (text.empty()) {
        AlertBox::showMessage(kEmptyTextMessage, kGlobalMessageSeconds);
        return;
    }
    beginImageView_->setHidden(true);
    searched_ = true;
    // The callback keeps this number by value, and takeReply compares it with the newest one sent.
    const std::uint64_t number = ++sent_;
    ++inFlight_;
    std::weak_ptr<platform::Responder> weak = weak_from_this();
    apiRequest(kPath, ApiRequestMethod::GET, Json { { "query", text } },
        [weak, number](const Json& data, const std::optional<std::string>& message, const std::optional<std::string>&) {
            if (auto screen = std::static_pointer_cast<SearchViewController>(weak.lock()))
                screen->takeReply(number, data, message);
            else
                hideGlobalLoading();
        });
    showGlobalLoading();
}

// Ends one request. The count and the loading indicator are settled before anything can return, so
// dropped and failed replies are balanced too. With "a" sent as 1 and "ab" as 2, reply 1 finds
// sent_ at 2 and is dropped. A failed newest reply shows its message and keeps the earlier hits.
void SearchViewController::takeReply(std::uint64_t number, const Json& data, const std::optional<std::string>& message)
{
    --inFlight_;
    hideGlobalLoading();
    // A reply to an older text than the newest asked for.
    if (number != sent_)
        return;
    if (message) {
        AlertBox::showMessage(*message, kGlobalMessageSeconds);
        return;
    }
    *results_ = groupsOf(data);
    // The heights are stored by position, and the same position now holds another hit; this has to
    // come before the reload asks for them.
    heights_.clear();
    resultTable_->reloadData();
}

// The section is not checked, so it must be below the number of groups.
const Json& SearchViewController::group(int section) const { return (*results_)[std::size_t(section)]; }

std::size_t SearchViewController::hitCount(int section) const { return group(section)["elements"].size(); }

bool SearchViewController::hasMoreRow(int section) const
{
    // Goes by the total the server reports, not by the hits it sent: 3 gives no extra row, 4 gives
    // one.
    return jsonIntegerAtPath(group(section), "numFound", 0) > 3;
}

// Row 0 is the header, so row 1 is element 0. Valid only for rows 1 to hitCount, and the reference
// only until the next reply replaces the results.
const Json& SearchViewController::getSubResultFor(const platform::IndexPath& path) const
{
    return group(path.section)["elements"][std::size_t(path.row - 1)];
}

// Besides counting, this sets the pictures and the empty page's button, so they change only when
// the table asks again, as after a reload.
int SearchViewController::numberOfSections(platform::TableView&)
{
    // The pictures follow the state: before any search the first picture
    // and the empty page that closes the screen, after a search that found
    // nothing the picture that says so.
    const bool none = results_->empty();
    backBtn_->setHidden(true);
    if (none && beginImageView_->isHidden()) {
        blankImageView_->setHidden(false);
    } else {
        blankImageView_->setHidden(true);
        if (!beginImageView_->isHidden())
            backBtn_->setHidden(false);
    }
    return int(results_->size());
}

int SearchViewController::numberOfRows(platform::TableView&, int section)
{
    // With 3 hits of 12 found this is 1 + 3 + 1 = 5: header, hits in rows 1 to 3, the more row as
    // row 4.
    return 1 + int(hitCount(section)) + (hasMoreRow(section) ? 1 : 0);
}

std::shared_ptr<platform::TableViewCell> SearchViewController::cellForRow(platform::TableView& table, const platform::IndexPath& path)
{
    const int type = int(jsonIntegerAtPath(group(path.section), "docTypeId", 0));
    const int count = int(hitCount(path.section));
    if (path.row == 0) {
        auto header = std::make_shared<SearchHeaderTableViewCell>();
        header->headerLabel->setText(searchGroupTitle(type));
        return header;
    }
    // Reached only when hasMoreRow added that row; it must be ruled out before the hit is looked
    // up, since there is no element for it.
    if (path.row == count + 1) {
        auto footer = std::make_shared<SearchFooterTableViewCell>();
        footer->searchWordsLabel->setText(searchMoreResultsText(type));
        return footer;
    }
    const Json& hit = getSubResultFor(path);
    // The last hit of a group draws no separator. Cells are reused, so the flag is set both ways.
    const bool last = path.row == count;
    if (type == kSearchDocFile) {
        auto cell = std::dynamic_pointer_cast<SearchResultFileTableViewCell>(table.dequeueReusableCell("fileCell"));
        if (!cell)
            cell = std::make_shared<SearchResultFileTableViewCell>();
        cell->setRecord(SubSearchViewController::fileRecordForHit(hit));
        if (cell->seperatorView)
            cell->seperatorView->setHidden(last);
        return cell;
    }
    const bool poster = type == kSearchDocSharePost;
    // Share posts have their own identifier, so a cell built without a title is never reused for a
    // hit that needs one.
    const char* identifier = poster ? SearchResultTableViewCell::kPosterReuseIdentifier : SearchResultTableViewCell::kReuseIdentifier;
    auto cell = std::dynamic_pointer_cast<SearchResultTableViewCell>(table.dequeueReusableCell(identifier));
    if (!cell)
        cell = poster ? std::make_shared<SearchResultPosterTableViewCell>() : std::make_shared<SearchResultTableViewCell>();
    cell->setType(type);
    cell->setDic(hit);
    cell->seperator->setHidden(last);
    return cell;
}

// Header and more row have fixed heights. A hit is measured when first asked for and then kept
// until the next reply, so scrolling back does not measure its text again.
std::optional<double> SearchViewController::heightForRow(platform::TableView&, const platform::IndexPath& path)
{
    if (path.row == 0)
        return kHeaderHeight;
    if (path.row == int(hitCount(path.section)) + 1)
        return kMoreHeight;
    const auto key = std::make_pair(path.section, path.row);
    auto found = heights_.find(key);
    if (found == heights_.end()) {
        const int type = int(jsonIntegerAtPath(group(path.section), "docTypeId", 0));
        found = heights_.emplace(key, SearchResultTableViewCell::cellHeightForResult(getSubResultFor(path), type)).first;
    }
    return found->second;
}

void SearchViewController::didSelectRow(platform::TableView& table, const platform::IndexPath& path)
{
    table.deselectRow(path, true);
    if (path.row == 0)
        return;
    const int type = int(jsonIntegerAtPath(group(path.section), "docTypeId", 0));
    // The more row opens the search of this type with the text now in the bar. Its cancel closes
    // both searches, through a weak pointer to this screen.
    if (path.row == int(hitCount(path.section)) + 1) {
        auto sub = std::make_shared<SubSearchViewController>();
        sub->setSearchWords(searchBar_->text());
        sub->setType(type);
        std::weak_ptr<platform::Responder> weak = weak_from_this();
        sub->setCancelBlock([weak] {
            if (auto screen = std::static_pointer_cast<SearchViewController>(weak.lock()))
                screen->closeBothSearches();
        });
        openViewController(sub);
        return;
    }
    // A copy, so the hit stays valid even if a reply replaces the results while the detail is
    // being opened.
    const Json hit = getSubResultFor(path);
    if (auto detail = SubSearchViewController::detailViewControllerFor(type, jsonStringAtPath(hit, "dbId"), hit))
        openViewController(detail);
}

// Pops to the screen below this one: in a stack of workbench, this search, search by type, that is
// the workbench. The loop starts at 1 because the first screen has none below it, and then nothing
// happens.
void SearchViewController::closeBothSearches()
{
    auto navigation = navigationController();
    if (!navigation)
        return;
    const auto& stack = navigation->viewControllers();
    for (std::size_t i = 1; i < stack.size(); ++i) {
        if (stack[i].get() != this)
            continue;
        navigation->setNavigationBarHidden(false, false);
        auto below = stack[i - 1];
        std::weak_ptr<platform::NavigationController> weakNavigation = navigation;
        // The pop runs from the run loop, after the cancel block that led here has returned. The
        // target is held strongly, so its raw pointer is still valid by then.
        platform::RunLoop::main().schedule(0.01, [weakNavigation, below] {
            if (auto nav = weakNavigation.lock())
                nav->popToViewController(below.get(), true);
        });
        return;
    }
}

void SearchViewController::scrollViewWillBeginDragging(platform::ScrollView&)
{
    searchBar_->resignFirstResponder();
}

void SearchViewController::scrollViewDidScroll(platform::ScrollView& scrollView)
{
    if (&scrollView == resultTable_.get() && goTopButton_)
        goTopButton_->setHidden(isScrolledToTop(scrollView));
}

void SearchViewController::searchBarTextDidChange(platform::SearchBar&, const std::string& text)
{
    // Clearing keeps what is shown; typing searches once the text rests.
    if (text.empty()) {
        // Without this the timer would still fire, find the bar empty and show the message asking
        // for text.
        platform::RunLoop::main().cancel(debounceKey_);
        return;
    }
    std::weak_ptr<platform::Responder> weak = weak_from_this();
    // The shared key makes a new change restart the wait: changes at 0 s and 0.2 s give one search
    // at 0.5 s.
    platform::RunLoop::main().schedule(debounceKey_, kQuietSeconds, [weak] {
        if (auto screen = std::static_pointer_cast<SearchViewController>(weak.lock()))
            screen->requestSearch();
    });
}

void SearchViewController::searchBarSearchButtonClicked(platform::SearchBar& bar)
{
    bar.resignFirstResponder();
    requestSearch();
}

void SearchViewController::searchBarCancelButtonClicked(platform::SearchBar&) { goBack(); }
