/*
 * Drives the search screen of one document type. Typing, the search key or the load-more row leads
 * to requestSearch, whose answer arrives in takePage, fills searchResults_ and reloads the table;
 * the row callbacks then read the hits from there. Callers set page_ before requestSearch: 0
 * starts a new search, a higher number continues the newest one. The counters sent_, search_ and
 * shown_ decide whether an answer still counts, while loadingPage_ keeps the load-more row from
 * asking twice. In file mode two action bars show the selectFiles_ map shared with the opener, and
 * a notification keeps both sides in step while the screen is visible.
 */
#include "search/SubSearchViewController.h"

#include <nlohmann/json.hpp>

#include <ctime>

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/FormatFunctions.h"
#include "SDK/categories/DateConversion.h"
#include "approvals/ApprovalScreens.h"
#include "contacts/ContactContactBook.h"
#include "contacts/QZContactBookViewController.h"
#include "files/FilesActionBarView.h"
#include "files/OAFileCenterFile.h"
#include "files/OAFileCenterRecord.h"
#include "files/SearchResultFileTableViewCell.h"
#include "files/WorkFile.h"
#include "platform/net/QueryEncoding.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "search/SearchDocumentTypes.h"
#include "search/SearchResultCells.h"
#include "shell/ObjectTypeRouter.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Font.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"

namespace {

constexpr double kSubSearchBarHeight = 44;
constexpr double kSubSearchGoTopSide = 44;
constexpr double kSubSearchGoTopMargin = 12;
constexpr const char* kSubSearchLoadMoreCell = "LoadMoreCell";

} // namespace

// The hits start as an empty array and the filters as an empty object, so size, contains and empty
// give sensible answers before the first search.
SubSearchViewController::SubSearchViewController()
    : QZViewController("SubSearchViewController"), searchResults_(std::make_unique<Json>(Json::array()))
    , filterParams_(std::make_unique<Json>(Json::object()))
{
}

const Json& SubSearchViewController::filterParams() const { return *filterParams_; }

SubSearchViewController::~SubSearchViewController()
{
    // The table and the search bar may still be held elsewhere when the screen goes, so they are
    // cut off from it first.
    if (searchResultTable_) {
        searchResultTable_->setDataSource({});
        searchResultTable_->setDelegate({});
    }
    if (searchBar_)
        searchBar_->setDelegate({});
    // Request callbacks hold only a weak pointer, so takePage can no longer run and bring
    // inFlight_ to zero; the loading sign has to be taken down here.
    if (inFlight_ > 0)
        hideGlobalLoading();
    auto& center = platform::NotificationCenter::defaultCenter();
    for (auto token : keyboardObservers_)
        center.removeObserver(token);
    stopObservingSelection();
}

const Json& SubSearchViewController::searchResults() const
{
    return *searchResults_;
}

// Most types open by `resultId`, but a file is opened from its "fileMeta" dictionary and an
// approval from its own "approvalDbId" and "type", so for those two an empty `resultId` does not
// matter. Null means there is nothing to open, and didSelectRow then leaves the tap without
// effect.
std::shared_ptr<platform::ViewController> SubSearchViewController::detailViewControllerFor(int type, const std::string& resultId,
                                                                                           const Json& hit)
{
    switch (type) {
    case kSearchDocReport:
        return resultId.empty() ? nullptr : detailControllerForObjectType("101", resultId);
    case kSearchDocOutdoor:
        return resultId.empty() ? nullptr : detailControllerForObjectType("106", resultId);
    case kSearchDocTask:
        return resultId.empty() ? nullptr : detailControllerForObjectType("103", resultId);
    case kSearchDocAnnouncement:
        return resultId.empty() ? nullptr : detailControllerForObjectType("104", resultId);
    case kSearchDocSharePost:
        return resultId.empty() ? nullptr : detailControllerForObjectType("105", resultId);
    case kSearchDocFile: {
        const Json meta = jsonDictionaryAtPath(hit, "fileMeta");
        if (meta.empty())
            return nullptr;
        return ScreenFactoryRegistry::make<std::shared_ptr<WorkFile>>("FileDisplayViewController", std::make_shared<WorkFile>(meta));
    }
    case kSearchDocApproval: {
        const ReviewRecordRef record { jsonStringAtPath(hit, "type"), jsonStringAtPath(hit, "approvalDbId") };
        if (record.id.empty())
            return nullptr;
        return ScreenFactoryRegistry::make<ReviewRecordRef>("ReviewDetailVC", record);
    }
    case kProjectType:
        return resultId.empty() ? nullptr : ScreenFactoryRegistry::make<std::string>("KVDKanbanViewController", resultId);
    default:
        return nullptr;
    }
}

// For a maximum of 9 the text reads "最多添加9个文档!". changeSelectFile shows it when it refuses a tick.
std::string SubSearchViewController::tooManyText(std::int64_t maxSelected)
{
    return "最多添加" + std::to_string(maxSelected) + "个文档!";
}

// The file's details come from "fileMeta", but its time comes from the hit's own "createAt" and is
// set before the record's file is built from it. A hit without a "dbId" gives a record with id 0.
std::shared_ptr<OAFileCenterRecord> SubSearchViewController::fileRecordForHit(const Json& hit)
{
    WorkFile file(jsonDictionaryAtPath(hit, "fileMeta"));
    file.setTime(jsonStringAtPath(hit, "createAt"));
    auto record = std::make_shared<OAFileCenterRecord>();
    record->setFile(std::make_shared<OAFileCenterFile>(file));
    record->setId(jsonIntegerAtPath(hit, "dbId", 0));
    return record;
}

void SubSearchViewController::viewDidLoad()
{
    QZViewController::viewDidLoad();
    // The button handlers are stored in objects this screen owns, so they capture a weak pointer;
    // a strong one would form a cycle and the screen would never be freed.
    std::weak_ptr<platform::Responder> weak = weak_from_this();
    navigationItem().setLeftBarButtonItem(barButtonWithImage(bundleImage(kBackImage), [weak](platform::BarButtonItem&) {
        if (auto screen = std::static_pointer_cast<SubSearchViewController>(weak.lock()))
            screen->goBack();
    }));
    navigationItem().leftBarButtonItem()->setAccessibilityLabel("返回");
    navigationItem().setRightBarButtonItem(barButtonWithTitle(kCancelTitle, [weak](platform::BarButtonItem&) {
        if (auto screen = std::static_pointer_cast<SubSearchViewController>(weak.lock()))
            screen->cancel();
    }));
    // Needs a shared_ptr that already owns the screen, which is why the delegates are connected
    // here and not in the constructor.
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
    searchResultTable_->setEstimatedRowHeight(SearchResultTableViewCell::kEstimatedHeight);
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
    filterHeader_ = std::make_shared<SearchHeaderTableViewCell>();
    // The title is taken from type_ once, so the type has to be set before the view loads.
    filterHeader_->headerLabel->setText(subSearchTitle(type_));
    filterHeader_->rightButton->setHidden(false);
    filterHeader_->rightButton->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto screen = std::static_pointer_cast<SubSearchViewController>(weak.lock()))
            screen->filterButtonClick();
    });
    buildFilterBoard();
    // Comes after the search bar and the table are built: the file bars attach to the search field
    // and shorten the table.
    if (isFileActionBar_)
        buildActionBars();
    // Over the hits, above the file bar when there is one.
    const double barHeight = isFileActionBar_ ? FilesActionBarView::kHeight : 0;
    // With a view of 320 by 480 and no file bar, the 44-point button with its 12-point margin
    // lands at x = 320 - 44 - 12 = 264 and y = 480 - 44 - 12 = 424. A file bar raises it by the
    // bar's height.
    goTopButton_ = std::make_shared<platform::Button>(platform::Rect(bounds.width() - kSubSearchGoTopSide - kSubSearchGoTopMargin,
        bounds.height() - barHeight - kSubSearchGoTopSide - kSubSearchGoTopMargin, kSubSearchGoTopSide, kSubSearchGoTopSide));
    goTopButton_->setAutoresizingMask(platform::Autoresizing::FlexibleLeftMargin | platform::Autoresizing::FlexibleTopMargin);
    goTopButton_->setImage(bundleImage(kGoTopImage));
    goTopButton_->setAccessibilityIdentifier("SubSearchViewController.goTop");
    goTopButton_->setAccessibilityLabel("回到顶部");
    goTopButton_->setHidden(true);
    goTopButton_->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto screen = std::static_pointer_cast<SubSearchViewController>(weak.lock()))
            screen->goToTop();
    });
    view()->addSubview(goTopButton_);
    if (!searchWords_.empty()) {
        // requestSearch reads the bar rather than searchWords_ once the bar exists, so the preset
        // words must be put there first.
        searchBar_->setText(searchWords_);
        page_ = 0;
        requestSearch();
    }
}

void SubSearchViewController::buildActionBars()
{
    // When the opener supplied no selection the screen makes its own, so the code below can
    // dereference selectFiles_ without a check.
    if (!selectFiles_)
        selectFiles_ = std::make_shared<Selection>();
    std::weak_ptr<platform::Responder> weak = weak_from_this();
    const platform::Rect bounds = view()->bounds();
    const platform::Rect barFrame(0, bounds.height() - FilesActionBarView::kHeight, bounds.width(), FilesActionBarView::kHeight);
    // Both bars are set up identically, so either one can finish the pick or change the selection;
    // only where they are placed differs.
    for (auto* slot : { &resultView_, &bottomActionBar_ }) {
        auto bar = std::make_shared<FilesActionBarView>(barFrame);
        bar->setLable();
        bar->setMaxSelectedCount(maxSelectedCount_);
        bar->selectDoneBlock = [weak] {
            auto screen = std::static_pointer_cast<SubSearchViewController>(weak.lock());
            if (!screen)
                return;
            // The done block is taken from the screen before it closes and runs afterwards, so the
            // opener's work starts once this screen has been told to go.
            auto done = screen->doneBlock_;
            popOrDismissTop(false);
            if (done)
                done();
        };
        // A record unticked in a bar's list of picks leaves the opener's
        // selection too.
        bar->selectFilesChanged = [weak](const Selection& files) {
            // The new picks are written into the existing map, not into a new one, because the
            // opener holds the same object and would otherwise keep the old picks.
            auto screen = std::static_pointer_cast<SubSearchViewController>(weak.lock());
            if (!screen)
                return;
            *screen->selectFiles_ = files;
            // Tells the other listeners about the change. showSelection is also called directly,
            // since this screen's own observer is registered only between viewWillAppear and
            // viewWillDisappear.
            platform::NotificationCenter::defaultCenter().post(FilesActionBarView::kSelectionChange);
            screen->showSelection();
        };
        bar->updateStatusBar(*selectFiles_);
        *slot = bar;
    }
    searchBar_->searchField()->setInputAccessoryView(resultView_);
    bottomActionBar_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleTopMargin);
    view()->addSubview(bottomActionBar_);
    view()->bringSubviewToFront(bottomActionBar_.get());
    // Shortens the table by the bar's height so that the last rows can scroll clear of the bar at
    // the foot.
    auto frame = searchResultTable_->frame();
    frame.size.height -= FilesActionBarView::kHeight;
    searchResultTable_->setFrame(frame);
    // Passes the keyboard's height to both bars, with 0 once it hides. The cast drops fractions:
    // 335.5 becomes 335. Both bars exist by the time these observers are registered.
    auto follow = [weak](double height) {
        if (auto screen = std::static_pointer_cast<SubSearchViewController>(weak.lock())) {
            screen->resultView_->setKeyboardHeight(std::int32_t(height));
            screen->bottomActionBar_->setKeyboardHeight(std::int32_t(height));
        }
    };
    auto& center = platform::NotificationCenter::defaultCenter();
    keyboardObservers_.push_back(center.addObserver(this, platform::kKeyboardWillShowNotification,
        [follow](const platform::Notification& n) { follow(platform::Keyboard::endFrame(n).height()); }));
    keyboardObservers_.push_back(center.addObserver(this, platform::kKeyboardWillHideNotification,
        [follow](const platform::Notification&) { follow(0); }));
}

// Brings both bars and the rows in line with selectFiles_. The null checks allow it to be called
// without a selection, without file bars or before the table is built.
void SubSearchViewController::showSelection()
{
    if (!selectFiles_)
        return;
    for (const auto& bar : { resultView_, bottomActionBar_ })
        if (bar)
            bar->updateStatusBar(*selectFiles_);
    if (searchResultTable_)
        searchResultTable_->reloadData();
}

void SubSearchViewController::stopObservingSelection()
{
    auto& center = platform::NotificationCenter::defaultCenter();
    for (auto token : selectionObservers_)
        center.removeObserver(token);
    selectionObservers_.clear();
}

void SubSearchViewController::changeSelectFile(const std::shared_ptr<OAFileCenterRecord>& record)
{
    if (!record || !selectFiles_)
        return;
    // The selection is keyed by record id, so a different object for the same file, such as one
    // built anew from a hit, still finds the existing pick.
    const std::string key = recordIdOfFileItem(record);
    // erase does both jobs: it returns 1 when the record was picked and is now removed, and 0 when
    // it has to be added. Unticking therefore works at the limit as well.
    if (selectFiles_->erase(key) == 0) {
        // With a maximum of 3 and three picks, 3 >= 3 refuses the fourth. The default maximum of 0
        // refuses every tick, so file mode needs setMaxSelectedCount.
        if (std::int64_t(selectFiles_->size()) >= maxSelectedCount_) {
            AlertBox::showMessage(tooManyText(maxSelectedCount_), kMessageSeconds);
            return;
        }
        (*selectFiles_)[key] = record;
    }
    showSelection();
}

void SubSearchViewController::viewWillAppear(bool animated)
{
    QZViewController::viewWillAppear(animated);
    // Tokens still in the list mean the observer is already registered; adding another would
    // redraw everything twice for each change.
    if (!isFileActionBar_ || !selectionObservers_.empty())
        return;
    // The opener changes the selection while this screen shows it.
    std::weak_ptr<platform::Responder> weak = weak_from_this();
    auto& center = platform::NotificationCenter::defaultCenter();
    selectionObservers_.push_back(center.addObserver(this, FilesActionBarView::kSelectionChange, [weak](const platform::Notification&) {
        if (auto screen = std::static_pointer_cast<SubSearchViewController>(weak.lock()))
            screen->showSelection();
    }));
    // Catches up with changes made while the screen was not observing.
    showSelection();
}

void SubSearchViewController::viewDidLayoutSubviews()
{
    QZViewController::viewDidLayoutSubviews();
    if (!bottomActionBar_)
        return;
    const platform::Rect bounds = view()->bounds();
    // Keeps the bar at the foot at full width after each layout, for instance when the view's size
    // changes.
    bottomActionBar_->setFrame(platform::Rect(0, bounds.height() - FilesActionBarView::kHeight, bounds.width(), FilesActionBarView::kHeight));
}

void SubSearchViewController::viewDidAppear(bool animated)
{
    QZViewController::viewDidAppear(animated);
    // A field takes the keyboard only once it is on screen: the first
    // appearance raises it.
    if (needShowKeyBoard_ && !keyboardShown_) {
        // Set once and not reset here, so coming back from an opened hit does not raise the
        // keyboard again.
        keyboardShown_ = true;
        searchBar_->becomeFirstResponder();
    }
}

void SubSearchViewController::viewWillDisappear(bool animated)
{
    QZViewController::viewWillDisappear(animated);
    if (searchBar_)
        searchBar_->resignFirstResponder();
    // Counterpart of the registration in viewWillAppear; clearing the tokens lets the next
    // appearance register again.
    stopObservingSelection();
}

void SubSearchViewController::goBack() { popOrDismissTop(true); }

void SubSearchViewController::goToTop()
{
    // The resting top lies above zero by the content inset: an inset of 20 gives an offset of -20,
    // whereas 0 would leave the first 20 points scrolled away.
    if (searchResultTable_)
        searchResultTable_->setContentOffset({ 0, -searchResultTable_->contentInset().top }, true);
    if (goTopButton_)
        goTopButton_->setHidden(true);
}

// A cancel block replaces the closing instead of adding to it, so a block that wants the screen
// gone has to close it itself.
void SubSearchViewController::cancel()
{
    if (cancelBlock_)
        cancelBlock_();
    else
        popOrDismissTop(true);
}

void SubSearchViewController::requestSearch()
{
    const std::string text = searchBar_ ? searchBar_->text() : searchWords_;
    // Returns before a number is given out, so a refused search leaves the one in progress valid.
    if (text.empty() && filterParams_->empty()) {
        AlertBox::showMessage(kEmptyTextMessage, kMessageSeconds);
        return;
    }
    const std::int64_t page = page_;
    // Typing "a" sends request 1 with search_ = 1; typing "ab" sends request 2 with search_ = 2,
    // and the answer to 1 is then dropped. The next page of "ab" is request 3 but keeps search_ =
    // 2, so it is accepted.
    const std::uint64_t number = ++sent_;
    if (page == 0) {
        search_ = number;
        heights_.clear();
    }
    // Marks the page as under way, so a load-more row drawn before the answer does not ask for it
    // again.
    loadingPage_ = page;
    Json params = Json::object();
    // Only the two dates are copied as parameters; "froms" can hold several values and goes into
    // the path below.
    for (const char* key : { "start", "end" })
        if (filterParams_->contains(key))
            params[key] = (*filterParams_)[key];
    if (!text.empty())
        params["query"] = text;
    params["type"] = std::to_string(type_);
    // The offset counts hits, not pages: page 2 starts at 2 * 15 = 30.
    params["offset"] = std::to_string(page * kPageSize);
    // The people go into the path, one "froms" each; the client adds the
    // other parameters after them. Only plain ids, each encoded.
    std::string path = kPath;
    std::string froms;
    for (const auto& id : jsonArrayAtPath(*filterParams_, "froms")) {
        if (!id.is_string())
            continue;
        const auto userId = id.get<std::string>();
        if (userId.empty() || userId.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // Authors 12 and 34 give "froms=12&froms=34", and the path becomes
        // "search/type?froms=12&froms=34". The explicit std::string is needed because two plain
        // character pointers cannot be added.
        froms += (froms.empty() ? "" : "&") + std::string("froms=") + platform::percentEncode(userId);
    }
    if (!froms.empty())
        path += "?" + froms;
    // Several requests can overlap; only the first one shows the loading sign, and takePage hides
    // it when the count is back at zero.
    if (inFlight_++ == 0)
        showGlobalLoading();
    std::weak_ptr<platform::Responder> weak = weak_from_this();
    // The search number and the page are captured by value, since search_ and page_ may have moved
    // on by the time the answer arrives.
    const std::uint64_t search = search_;
    apiRequest(path, ApiRequestMethod::GET, params,
        [weak, search, number, page](const Json& data, const std::optional<std::string>& message, const std::optional<std::string>&) {
            if (auto screen = std::static_pointer_cast<SubSearchViewController>(weak.lock()))
                screen->takePage(search, number, page, data, message);
        });
}

void SubSearchViewController::takePage(std::uint64_t search, std::uint64_t number, std::int64_t page, const Json& data,
                                       const std::optional<std::string>& message)
{
    // Counted down before the checks below, because dropped answers and failures must also balance
    // the increment in requestSearch, or the loading sign would stay up.
    if (--inFlight_ == 0)
        hideGlobalLoading();
    // A dropped answer leaves loadingPage_ alone, as that mark belongs to the newest search. The
    // second test drops an answer that is older than one already taken within the same search.
    if (search != search_ || number < shown_)
        return;
    shown_ = number;
    loadingPage_.reset();
    // A failure keeps the hits and page_ as they were. With loadingPage_ already cleared, the
    // load-more row can ask for the same page again when it is next drawn.
    if (message) {
        AlertBox::showMessage(*message, kMessageSeconds);
        return;
    }
    Json hits = Json::array();
    // Entries that are not objects are left out, so the row code can count on every stored hit
    // being an object.
    for (const auto& hit : jsonArrayAtPath(data, "elements"))
        if (hit.is_object())
            hits.push_back(hit);
    // The old hits stay on screen until the first page of the new search has arrived.
    if (page == 0)
        *searchResults_ = Json::array();
    page_ = page + 1;
    // Counts the raw elements, not the kept hits: 15 elements with one left out still make a full
    // page. When the total is exactly 15, one more request returns nothing and ends the paging.
    hasMoreData_ = jsonArrayAtPath(data, "elements").size() >= std::size_t(kPageSize);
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
    // One extra row at the end stands for loading more: 15 hits with more to come make 16 rows,
    // and row 15 is that row.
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
            // Marked before the request is scheduled, so redraws in between do not schedule
            // another. The request waits for the run loop rather than starting while the table is
            // asking for its cells. If page 1 is waiting and the user types, requestSearch sets
            // loadingPage_ to 0 and the waiting job does nothing.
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
    // Goes through the virtual method, which lets a subclass supply its own file rows while paging
    // and the load-more row stay here.
    if (type_ == kSearchDocFile || type_ == kSearchDocNetDisk)
        return configureDocCellForIndex(path.row, table);
    const bool poster = type_ == kSearchDocSharePost;
    // Posts use a different cell class, so they have their own reuse identifier and a recycled
    // cell is of the right kind.
    const char* identifier = poster ? SearchResultTableViewCell::kPosterReuseIdentifier : SearchResultTableViewCell::kReuseIdentifier;
    auto cell = std::dynamic_pointer_cast<SearchResultTableViewCell>(table.dequeueReusableCell(identifier));
    if (!cell)
        cell = poster ? std::make_shared<SearchResultPosterTableViewCell>() : std::make_shared<SearchResultTableViewCell>();
    cell->setType(type_);
    cell->setDic(hitAt(path.row));
    // The last hit has no line beneath it. When another page is appended the whole table reloads,
    // so the former last row gets its line back.
    if (poster)
        cell->seperator->setHidden(std::size_t(path.row) + 1 == hitCount());
    return cell;
}

std::shared_ptr<platform::TableViewCell> SubSearchViewController::configureDocCellForIndex(int row, platform::TableView& table)
{
    auto cell = std::dynamic_pointer_cast<SearchResultFileTableViewCell>(table.dequeueReusableCell("fileCell"));
    if (!cell)
        cell = std::make_shared<SearchResultFileTableViewCell>();
    // The record is built again from the hit each time the row is drawn; nothing is kept in the
    // cell between hits.
    cell->setRecord(fileRecordForHit(hitAt(row)));
    return cell;
}

std::optional<double> SubSearchViewController::heightForRow(platform::TableView&, const platform::IndexPath& path)
{
    if (std::size_t(path.row) >= hitCount())
        return kLoadMoreHeight;
    // Measured when first asked for and then kept by row number. Later pages are added at the end
    // and do not shift rows, so earlier entries stay valid while paging.
    auto found = heights_.find(path.row);
    if (found == heights_.end())
        found = heights_.emplace(path.row, SearchResultTableViewCell::cellHeightForResult(hitAt(path.row), type_)).first;
    return found->second;
}

std::shared_ptr<platform::View> SubSearchViewController::viewForHeader(platform::TableView&, int)
{
    // The same header view is handed out every time, so its filter button is refreshed before each
    // use.
    checkFilterButton();
    return needFilter_ ? filterHeader_ : nullptr;
}

std::optional<double> SubSearchViewController::heightForHeader(platform::TableView&, int)
{
    return needFilter_ ? kFilterHeaderHeight : 0.0;
}

void SubSearchViewController::scrollViewWillBeginDragging(platform::ScrollView&)
{
    if (searchBar_)
        searchBar_->resignFirstResponder();
}

void SubSearchViewController::scrollViewDidScroll(platform::ScrollView& scrollView)
{
    // Reacts only to the hit table, whichever scroll view reports; the button is shown whenever
    // that table is away from its top.
    if (&scrollView == searchResultTable_.get() && goTopButton_)
        goTopButton_->setHidden(isScrolledToTop(scrollView));
}

void SubSearchViewController::didSelectRow(platform::TableView& table, const platform::IndexPath& path)
{
    table.deselectRow(path, true);
    // The load-more row is past the last hit and has nothing to open; reading searchResults_ at
    // that index would be out of range.
    if (std::size_t(path.row) >= hitCount())
        return;
    const Json hit = (*searchResults_)[std::size_t(path.row)];
    if (auto detail = detailViewControllerFor(type_, jsonStringAtPath(hit, "dbId"), hit))
        openViewController(detail);
}

void SubSearchViewController::searchBarTextDidChange(platform::SearchBar&, const std::string& text)
{
    // Clearing the field leaves the last hits in place and avoids the empty-text message that
    // requestSearch would show.
    if (text.empty())
        return;
    page_ = 0;
    requestSearch();
}

void SubSearchViewController::searchBarSearchButtonClicked(platform::SearchBar& bar)
{
    bar.resignFirstResponder();
    // Back to page 0, so the search key starts afresh even for unchanged text. With an empty field
    // it searches by the filters alone, or shows the message when there are none.
    page_ = 0;
    requestSearch();
}

void SubSearchViewController::searchBarCancelButtonClicked(platform::SearchBar&)
{
    popOrDismissTop(true);
}
