/*
 * Runs a paged ranking table whose query, param_, is edited by the toolbar and by the title's
 * menu. Both write their change into param_ first and then call refreshData(), which goes back to
 * offset 0 and calls loadRankingList(). That numbers the request, and pageLanded() and
 * pageFailed() act only if their number is still the pending one. A landed page moves the offset
 * to the number of rows held, which is where the scrolling view's next call to loadRankingList()
 * continues. The mode has to be set before viewDidLoad(), which builds the menu from it.
 */
#include "crm/statistics/ranking/CrmRankingViewController.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "SDK/customViews/InfiniteScrollingView.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "contacts/Contact.h"
#include "crm/foundation/views/CrmImageButtons.h"
#include "crm/statistics/CrmStatisticsDic.h"
#include "crm/statistics/ranking/CrmRankingCell.h"
#include "platform/graphics/Font.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PopoverActionSheet.h"

using platform::Color;
using platform::Rect;

namespace {

struct RankingKind {
    const char* name;
    std::int64_t type;
};
// The order is the menu's order, and the first entry is the kind the screen opens with, since
// initTopActionSheet() takes the front one for both title and type.
const RankingKind kEnteredKinds[] = { { "录入客户数", 1 }, { "录入联系人数", 2 } };
const RankingKind kFollowUpKinds[] = { { "总计", -1 }, { "普通", 0 }, { "外勤", 10 }, { "任务", 12 }, { "汇报", 11 } };

constexpr double kRankingToolbarHeight = 40;
// Shared by all ranking screens and raised before use, so the first number is 1 and 0 stays free
// to mean that no request is pending.
std::uint64_t gRankingRequests = 0;

} // namespace

// Keeps the query's month, people and order for the toolbar, which holds no
// model of its own for a plain query value.
class CrmRankingViewController::ToolbarOwner : public CrmToolbarDelegate {
public:
    // Weak because the screen owns this object through toolbarOwner_; a strong pointer back would
    // keep both alive for good.
    std::weak_ptr<CrmRankingViewController> screen;

    // Only reloads: the new value must already have reached param_ through
    // setToolbarValueForKey().
    void toolbarValueDidChanged(CrmToolbar&) override
    {
        if (auto s = screen.lock())
            s->refreshData();
    }
    // The keys are those initToolbar() puts in its fields. An unknown key, or a screen already
    // gone, gives an empty value.
    GNValue toolbarValueForKey(const std::string& key) const override
    {
        auto s = screen.lock();
        if (!s)
            return {};
        const auto& p = s->param_;
        if (key == "year")
            return GNValue::integer(p.year());
        if (key == "month")
            return GNValue::integer(p.month());
        if (key == "isAsc")
            return GNValue::boolean(p.isAsc());
        if (key == "users") {
            GNValue::List users;
            for (const auto& contact : p.users())
                users.push_back(GNValue::object(contact));
            return GNValue::list(std::move(users));
        }
        return {};
    }
    // Returns true once the value is in the query, and false for an unknown key or a screen
    // already gone. It does not reload by itself.
    bool setToolbarValueForKey(const std::string& key, const GNValue& value) override
    {
        auto s = screen.lock();
        if (!s)
            return false;
        auto& p = s->param_;
        if (key == "year")
            p.setYear(value.asInt64());
        else if (key == "month")
            p.setMonth(value.asInt64());
        else if (key == "isAsc")
            p.setIsAsc(value.asBool());
        else if (key == "users") {
            // Entries that are not contacts are skipped, and a value that is not a list leaves the
            // query with no chosen people.
            CrmStatisticsSearchParam::Users users;
            if (value.isList())
                for (const auto& user : value.asList())
                    if (auto contact = user.objectAs<Contact>())
                        users.push_back(contact);
            p.setUsers(std::move(users));
        } else {
            return false;
        }
        return true;
    }
};

CrmRankingViewController::CrmRankingViewController() = default;

// Takes an open menu down with the screen. Its entries hold the screen weakly, so a tap after this
// point would do nothing.
CrmRankingViewController::~CrmRankingViewController()
{
    if (topActionSheet_)
        topActionSheet_->dismiss();
}

// Only modes 1 and 2 have a page code; the others return an empty string.
std::string CrmRankingViewController::getPageCode() const
{
    if (mode_ == 1)
        return "M10268";
    if (mode_ == 2)
        return "M10269";
    return {};
}

void CrmRankingViewController::viewDidLoad()
{
    QZViewController::viewDidLoad();
    auto root = view();
    root->setBackgroundColor(Color::rgb(244, 246, 248));
    // A root view without a width yet gets 320 as a starting width; the autoresizing masks let
    // table and toolbar follow it later.
    const double width = root->bounds().width() > 0 ? root->bounds().width() : 320;
    const double height = root->bounds().height();
    tableView_ = std::make_shared<platform::TableView>(Rect(0, kRankingToolbarHeight, width, std::max(0.0, height - kRankingToolbarHeight)));
    tableView_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    tableView_->setAccessibilityIdentifier("CrmRanking.table");
    tableView_->setBackgroundColor(Color::rgb(244, 246, 248));
    tableView_->setRowHeight(CrmRankingCell::kRowHeight);
    // Every row has one height: as the estimate, a reload of a long ranking
    // measures only the rows in view rather than every row held.
    tableView_->setEstimatedRowHeight(CrmRankingCell::kRowHeight);
    tableView_->setContentInset({ 5, 0, 0, 0 });
    tableView_->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
    // shared_from_this() needs the screen to be owned by a shared_ptr already, as it is when the
    // registered factory makes it. The init methods below rely on this too.
    auto self = std::static_pointer_cast<CrmRankingViewController>(shared_from_this());
    tableView_->setDataSource(self);
    tableView_->setDelegate(self);
    root->addSubview(tableView_);
    toolbar_ = CrmToolbar::create(Rect(0, 0, width, kRankingToolbarHeight));
    toolbar_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
    root->addSubview(toolbar_);
    // These calls need the views made above: initToolbar() uses toolbar_ and initFiniteScrolling()
    // attaches to tableView_.
    initTopActionSheet();
    initToolbar();
    initFiniteScrolling();
}

void CrmRankingViewController::initTopActionSheet()
{
    if (!hasTopActionSheet())
        return;
    // The two lists run in parallel, one index naming both a title and its type, so they are
    // cleared and filled together.
    sheetNames_.clear();
    sheetTypes_.clear();
    // A generic lambda, because the two tables are arrays of different lengths (2 and 5).
    auto add = [this](const auto& kinds) {
        for (const auto& kind : kinds) {
            sheetNames_.push_back(kind.name);
            sheetTypes_.push_back(kind.type);
        }
    };
    if (mode_ == 1)
        add(kEnteredKinds);
    else
        add(kFollowUpKinds);
    // Keeps the query in step with the title shown below. In modes 1 and 2 this replaces a type
    // given earlier through setParam().
    param_.setType(sheetTypes_.front());
    topButton_ = std::make_shared<CrmImageRightButton>(Rect(0, 0, 160, 44));
    topButton_->titleLabel()->setFont(platform::Font::boldSystemFont(17));
    topButton_->setImage(bundleImage("title_icon_arrow_down"));
    topButton_->setTitle(sheetNames_.front());
    topButton_->setAccessibilityIdentifier("CrmRanking.kind");
    // The screen owns the button and the button owns the closure, so a strong pointer here would
    // form a cycle.
    std::weak_ptr<CrmRankingViewController> weak = std::static_pointer_cast<CrmRankingViewController>(shared_from_this());
    topButton_->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control& sender) {
        if (auto self = weak.lock()) {
            // The middle of the button's lower edge, (80, 44) for the 160 by 44 frame, turned into
            // window coordinates so the menu opens right under the title.
            const auto b = sender.bounds();
            self->showActionSheet(sender.convertPointToWindow({ b.width() / 2, b.height() }));
        }
    });
    navigationItem().setTitleView(topButton_);
}

void CrmRankingViewController::showActionSheet(platform::Point windowPoint)
{
    if (topActionSheet_)
        topActionSheet_->dismiss();
    topActionSheet_ = platform::PopoverActionSheet::create("");
    topActionSheet_->setBaseColor(Color::rgb(40, 62, 84));
    topActionSheet_->setCornerRadius(0);
    topActionSheet_->setSize({ kMenuWidth, kMenuHeight });
    std::weak_ptr<CrmRankingViewController> weak = std::static_pointer_cast<CrmRankingViewController>(shared_from_this());
    for (std::size_t i = 0; i < sheetNames_.size(); ++i) {
        // Tags start at 1 and onTapTopButton() takes the 1 off again: the second entry has tag 2
        // and index 1.
        const int tag = static_cast<int>(i) + 1;
        topActionSheet_->addEntry(sheetNames_[i], [weak, tag](platform::PopoverActionSheet&) {
            if (auto self = weak.lock())
                self->onTapTopButton(tag);
        });
    }
    topActionSheet_->showAtPoint(windowPoint, view());
}

void CrmRankingViewController::onTapTopButton(int tag)
{
    if (topActionSheet_) {
        // The member is emptied before the dismissal, so topActionSheet_ is already null while the
        // sheet closes, and the local pointer keeps the sheet alive until that is done.
        auto sheet = std::move(topActionSheet_);
        sheet->dismiss();
    }
    const int index = tag - 1;
    if (index < 0 || index >= static_cast<int>(sheetNames_.size()))
        return;
    updateTopButton(index);
    // The type must be in param_ before refreshData(), which sends the query as it stands. Picking
    // the current kind again reloads as well.
    updateTypeForIndex(index);
    refreshData();
}

void CrmRankingViewController::updateTopButton(int index)
{
    if (topButton_ && index >= 0 && index < static_cast<int>(sheetNames_.size()))
        topButton_->setTitle(sheetNames_[static_cast<std::size_t>(index)]);
}

void CrmRankingViewController::updateTypeForIndex(int index)
{
    if (index >= 0 && index < static_cast<int>(sheetTypes_.size()))
        param_.setType(sheetTypes_[static_cast<std::size_t>(index)]);
}

void CrmRankingViewController::initToolbar()
{
    toolbarOwner_ = std::make_shared<ToolbarOwner>();
    toolbarOwner_->screen = std::static_pointer_cast<CrmRankingViewController>(shared_from_this());
    auto field = [](GNValue key, const char* type) {
        return GNFieldDict { { "key", std::move(key) }, { "type", GNValue::text(type) } };
    };
    // No model: the fields' values are the query's, kept by the owner.
    toolbar_->setDelegate(toolbarOwner_);
    // Year and month form one field with two keys. The key texts must match the ones ToolbarOwner
    // compares, or reads come back empty and writes are refused.
    toolbar_->setFields({ { field(GNValue::dictionary({ { "year", GNValue::text("year") }, { "month", GNValue::text("month") } }),
                              "dateYearAndMonth"), {} },
        { field(GNValue::text("users"), "users"), {} },
        { field(GNValue::text("isAsc"), "rankingOrder"), {} } });
}

void CrmRankingViewController::refreshData()
{
    // Offset 0 lets loadRankingList() pass its checks, so a page still on its way does not hold up
    // the new query. The old rows stay visible until the reply lands.
    param_.setOffset(0);
    // The previous list may have ended on a short page, which says nothing about the new query.
    hasMore_ = true;
    if (infiniteScrolling_)
        infiniteScrolling_->setShowsInfiniteScrolling(true);
    loadRankingList();
}

bool CrmRankingViewController::sendRankingRequest(const CrmStatisticsSearchParam& param,
    std::function<void(const Json&)> success, std::function<void(const std::string&)> failure)
{
    // The requests report a failure with two texts; only the first is passed on as the message.
    auto fail = [failure = std::move(failure)](const std::string& message, const std::string&) { failure(message); };
    switch (mode_) {
    case 1:
        // In mode 1 every type other than customers entered asks for the contacts ranking.
        if (param.type() == CrmStatisticsSearchParam::kTypeCustomersEntered)
            CrmStatisticsDic::customerCreateRankingForParam(param, std::move(success), std::move(fail));
        else
            CrmStatisticsDic::contactCreateRankingForParam(param, std::move(success), std::move(fail));
        return true;
    case 2:
        CrmStatisticsDic::commentCreateRankingForParam(param, std::move(success), std::move(fail));
        return true;
    case 3:
        CrmStatisticsDic::contractRankingForParam(param, std::move(success), std::move(fail));
        return true;
    case 4:
        CrmStatisticsDic::contractRecordRankingForParam(param, std::move(success), std::move(fail));
        return true;
    default:
        // Neither callback runs in this case; the caller learns from the false alone that no reply
        // will come.
        return false;
    }
}

void CrmRankingViewController::loadRankingList()
{
    // Copied into the success callback, so pageLanded() knows whether its rows replace the list or
    // extend it.
    const std::int64_t offset = param_.offset();
    if (offset != 0) {
        // A later page waits for the one on its way, and none follows a short
        // page: two ends of the table would otherwise ask for the same rows.
        if (pendingRequest_ != 0 || !hasMore_) {
            // At the end of the list nothing else would stop the spinner. When a request is still
            // pending it keeps turning, and endRequest() stops it.
            if (!hasMore_ && infiniteScrolling_)
                infiniteScrolling_->stopAnimating();
            return;
        }
    }
    const std::uint64_t request = ++gRankingRequests;
    std::weak_ptr<CrmRankingViewController> weak = std::static_pointer_cast<CrmRankingViewController>(shared_from_this());
    // A reply has to arrive after this call returns: pendingRequest_ takes the number only once
    // sending has succeeded, and a reply with any other number is dropped. Overrides of
    // sendRankingRequest() must keep to that.
    const bool sent = sendRankingRequest(param_,
        [weak, request, offset](const Json& rows) {
            if (auto self = weak.lock())
                self->pageLanded(request, offset, rows);
        },
        [weak, request](const std::string& message) {
            if (auto self = weak.lock())
                self->pageFailed(request, message);
        });
    // Nothing was sent, so an earlier pending request stays valid and no progress display goes up.
    if (!sent) {
        if (infiniteScrolling_)
            infiniteScrolling_->stopAnimating();
        return;
    }
    // A fresh first page outdates whatever is on its way.
    pendingRequest_ = request;
    lastRequest_ = request;
    // Only a first page shows the progress display; later pages have the table's own spinner. The
    // flag keeps a refresh during a running load from showing a second one, and the reply that
    // counts hides it.
    if (offset == 0 && !hudShown_) {
        hudShown_ = true;
        showHudInView(view(), "");
    }
}

// Shared end of success and failure. Clearing pendingRequest_ is what lets loadRankingList() ask
// for a later page again.
void CrmRankingViewController::endRequest()
{
    pendingRequest_ = 0;
    if (hudShown_) {
        hudShown_ = false;
        hideHudInView(view());
    }
    if (infiniteScrolling_)
        infiniteScrolling_->stopAnimating();
}

void CrmRankingViewController::pageLanded(std::uint64_t request, std::int64_t offset, const Json& rows)
{
    // Checked before endRequest(), so an outdated reply cannot hide the progress display of the
    // request that replaced it.
    if (request != pendingRequest_)
        return;
    endRequest();
    std::vector<Json> page;
    // Entries that are not objects are left out, and a reply that is not an array counts as an
    // empty page.
    if (rows.is_array())
        for (const auto& row : rows)
            if (row.is_object())
                page.push_back(row);
    if (offset != 0) {
        rankingList_.insert(rankingList_.end(), page.begin(), page.end());
    } else {
        rankingList_ = std::move(page);
        // A fresh list is read from its top; left at the old list's end, the
        // shorter table would ask for a next page at once.
        tableView_->setContentOffset(tableView_->minimumContentOffset());
    }
    // Counts the rows as sent, not as kept, so a skipped entry does not make a full page look
    // short. With a limit of 20, a reply of 20 rows keeps the list open and one of 19 ends it. If
    // the last page is exactly full, one more request returns 0 rows and ends it then.
    const std::size_t landed = rows.is_array() ? rows.size() : 0;
    // Without the second test a limit of 0 would count every reply as a full page, since 0 >= 0
    // holds.
    hasMore_ = static_cast<std::int64_t>(landed) >= param_.limit() && param_.limit() > 0;
    if (infiniteScrolling_)
        infiniteScrolling_->setShowsInfiniteScrolling(hasMore_);
    param_.setOffset(static_cast<std::int64_t>(rankingList_.size()));
    // Runs before the reload, so an override can work out values from the extended list before the
    // rows are drawn. The offset passed is the one requested, not the one just stored.
    didLoadPage(offset, landed);
    tableView_->reloadData();
}

void CrmRankingViewController::pageFailed(std::uint64_t request, const std::string& message)
{
    if (request != pendingRequest_)
        return;
    // Offset and hasMore_ stay as they were, so the next call to loadRankingList() asks for the
    // same page again. After a failed refresh that is the first page, which then replaces the old
    // rows.
    endRequest();
    loadFailed(message);
}

void CrmRankingViewController::loadFailed(const std::string& message)
{
    AlertBox::showMessage(message.empty() ? kRequestError : message, kErrorSeconds);
}

void CrmRankingViewController::initFiniteScrolling()
{
    // Weak for the same reason as the title button: the screen holds the scrolling view that runs
    // this closure.
    std::weak_ptr<CrmRankingViewController> weak = std::static_pointer_cast<CrmRankingViewController>(shared_from_this());
    infiniteScrolling_ = InfiniteScrollingView::addToTable(tableView_, [weak] {
        if (auto self = weak.lock())
            self->loadRankingList();
    });
}

int CrmRankingViewController::numberOfRows(platform::TableView&, int)
{
    return static_cast<int>(rankingList_.size());
}

std::shared_ptr<platform::TableViewCell> CrmRankingViewController::cellForRow(platform::TableView& table,
    const platform::IndexPath&)
{
    // The cell goes out unfilled; willDisplayCell() puts the row's values in just before it is
    // shown.
    return makeCell(table);
}

std::shared_ptr<platform::TableViewCell> CrmRankingViewController::makeCell(platform::TableView& table)
{
    auto cell = table.dequeueReusableCell(CrmRankingCell::kReuseIdentifier);
    if (!cell)
        cell = std::make_shared<CrmRankingCell>();
    return cell;
}

std::optional<double> CrmRankingViewController::heightForRow(platform::TableView&, const platform::IndexPath&)
{
    return CrmRankingCell::kRowHeight;
}

void CrmRankingViewController::willDisplayCell(platform::TableView&, platform::TableViewCell& cell,
    const platform::IndexPath& path)
{
    setupCellForIndexPath(cell, path);
}

void CrmRankingViewController::setupCellForIndexPath(platform::TableViewCell& cell, const platform::IndexPath& path)
{
    auto* ranking = dynamic_cast<CrmRankingCell*>(&cell);
    // A cell of another class, or a row outside the current list, is left untouched rather than
    // read out of range.
    if (!ranking || path.row < 0 || path.row >= static_cast<int>(rankingList_.size()))
        return;
    ranking->fillFromItem(rankingList_[static_cast<std::size_t>(path.row)]);
}

void registerCrmRankingScreens()
{
    ScreenFactoryRegistry::registerFactory<std::string>(CrmRankingViewController::kInterfaceName,
        [](const std::string& mode) {
            auto screen = std::make_shared<CrmRankingViewController>();
            int m = 2;
            // Only these four exact texts are converted, "3" giving '3' - '0' = 3. Anything else,
            // such as "5" or "12", keeps the 2.
            if (mode == "1" || mode == "2" || mode == "3" || mode == "4")
                m = mode[0] - '0';
            screen->setMode(m);
            return screen;
        });
}
