/*
 * Shows the user's comment notices in a table that fills page by page from the server. Table
 * callbacks reach the screen through a source object that holds it weakly. requestComments fetches
 * a page, takePage adds it to commentsList_ and notices_, and cellForRow asks for the next page as
 * the end comes near. Both lists are indexed by row, so a change to the length or order of one
 * must be made to the other. Deleting and marking run some time after the tap, so they look the
 * row up by its ids.
 */
#include "work/unread/QZUnreadCommentViewController.h"

#include <nlohmann/json.hpp>

#include "PushHooks.h"
#include "SDK/NetClient/AppGlue.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/LayoutAids/LoadMoreCell.h"
#include "SDK/customViews/PullRefreshTableView.h"
#include "SDK/customViews/PullRefreshTableViewDataSource.h"
#include "baseViewController/NavigationAddition.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ValueControls.h"
#include "work/comment/QRBCommentManager.h"
#include "work/comment/QZGetTextAndFileAndPhotoViewController.h"
#include "work/detailPage/ShareDetailVC.h"
#include "work/unread/QZUnreadComment.h"
#include "work/unread/QZUnreadCommentTableViewCell.h"

// The pull-to-refresh table's source: the drag, the header and its inset
// are its own; the rows are the screen's.
class UnreadCommentListSource : public PullRefreshTableViewDataSource {
public:
    // Weak because the screen owns this source through source_; a shared pointer would keep both
    // alive for good. Until viewDidLoad sets it, the table sees no rows.
    std::weak_ptr<QZUnreadCommentViewController> screen;

    void reloadTableViewDataSource() override
    {
        if (auto list = screen.lock())
            list->startRefresh();
    }
    int numberOfRows(platform::TableView&, int) override
    {
        auto list = screen.lock();
        return list ? list->numberOfRows() : 0;
    }
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& table, const platform::IndexPath& path) override
    {
        auto list = screen.lock();
        return list ? list->cellForRow(table, path) : std::make_shared<platform::TableViewCell>();
    }
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath& path) override
    {
        auto list = screen.lock();
        return list ? std::optional<double>(list->heightForRow(path)) : std::nullopt;
    }
    void didSelectRow(platform::TableView& table, const platform::IndexPath& path) override
    {
        if (auto list = screen.lock())
            list->didSelectRow(table, path);
    }
};

namespace {

constexpr int kShareFeedTab = 2;

} // namespace

std::shared_ptr<QZUnreadCommentViewController> QZUnreadCommentViewController::create()
{
    auto screen = std::make_shared<QZUnreadCommentViewController>();
    // Has to wait until make_shared is done: viewDidLoad calls self(), which needs an object
    // already owned by a shared pointer.
    screen->loadViewIfNeeded();
    return screen;
}

QZUnreadCommentViewController::QZUnreadCommentViewController()
    : QZViewController(kInterfaceName)
{
}

QZUnreadCommentViewController::~QZUnreadCommentViewController()
{
    // The table can outlive the screen, as myTableView() hands out shared pointers, so it is
    // detached here.
    if (myTableView_) {
        myTableView_->setDataSource({});
        myTableView_->setDelegate({});
    }
}

std::shared_ptr<QZUnreadCommentViewController> QZUnreadCommentViewController::self()
{
    return std::static_pointer_cast<QZUnreadCommentViewController>(sharedFromThis());
}

void QZUnreadCommentViewController::viewDidLoad()
{
    QZViewController::viewDidLoad();
    const auto background = platform::Color::rgb(232, 235, 237);
    view()->setBackgroundColor(background);
    attachBackButton(*this);
    setTitle("提醒");
    myTableView_ = std::make_shared<PullRefreshTableView>(view()->bounds());
    myTableView_->setBackgroundColor(background);
    myTableView_->setAccessibilityIdentifier("QZUnreadCommentViewController.table");
    view()->addSubview(myTableView_);
    source_ = PullRefreshTableViewDataSource::create<UnreadCommentListSource>(myTableView_);
    source_->screen = self();
    requestComments();
    setTabBadge(kShareFeedTab, "0");
}

void QZUnreadCommentViewController::viewDidLayoutSubviews()
{
    QZViewController::viewDidLayoutSubviews();
    if (myTableView_)
        myTableView_->setFrame(view()->bounds());
}

void QZUnreadCommentViewController::startRefresh()
{
    // Just a flag: page_ is reset when a request really starts. If one is still running,
    // requestComments returns early and the flag waits for the next call.
    isRefresh_ = true;
    requestComments();
}

void QZUnreadCommentViewController::requestComments()
{
    // cellForRow calls this for each row near the end, so without the guard the same offset would
    // be asked for several times.
    if (requesting_)
        return;
    if (isRefresh_) {
        // The old rows stay until takePage gets the new first page, so a failed refresh leaves
        // them in place.
        page_ = 0;
        isRefresh_ = false;
    }
    requesting_ = true;
    // With page_ at 2 the offset is "20" and the limit "10", both sent as text.
    const Json params { { "type", "1" }, { "limit", std::to_string(kPageSize) },
        { "offset", std::to_string(page_ * kPageSize) } };
    auto screen = self();
    apiRequest(kListApi, ApiRequestMethod::GET, params,
        [screen](const Json& data, const std::optional<std::string>& message, const std::optional<std::string>&) {
            // Cleared on failure too, or no further page could be asked for. page_ does not move
            // then, so the next call asks for the same page.
            screen->requesting_ = false;
            if (!message)
                screen->takePage(data);
            if (screen->loadMoreCell_)
                screen->loadMoreCell_->spinner()->stopAnimating();
            screen->doneLoadingTableViewData();
        });
}

void QZUnreadCommentViewController::takePage(const Json& data)
{
    const Json items = jsonArrayAtPath(data, "items");
    // A full page means there may be more: 10 items keep the paging on, 7 end it, and a list of
    // exactly 20 ends with an empty third page. Counted before the filter below, so a skipped
    // element does not end it.
    hasMoreData_ = items.size() == std::size_t(kPageSize);
    if (page_ == 0) {
        commentsList_ = Json::array();
        notices_.clear();
    }
    for (const auto& item : items)
        // Anything but a notice is no row.
        if (item.is_object()) {
            commentsList_.push_back(item);
            // Read once here: the table asks each row's height many times.
            notices_.push_back({ std::make_shared<QZUnreadComment>(item), std::nullopt });
        }
    if (myTableView_)
        myTableView_->reloadData();
    ++page_;
}

void QZUnreadCommentViewController::doneLoadingTableViewData()
{
    if (source_)
        source_->dataSourceDidFinishLoadingNewData();
    if (PushHooks::shared().setTabFeature)
        PushHooks::shared().setTabFeature(kShareFeedTab, false);
}

int QZUnreadCommentViewController::numberOfRows() const
{
    return int(commentsList_.size()) + (hasMoreData_ ? 1 : 0);
}

std::shared_ptr<platform::TableViewCell> QZUnreadCommentViewController::cellForRow(platform::TableView& table,
                                                                                  const platform::IndexPath& path)
{
    const int count = int(commentsList_.size());
    // With 20 notices, preparing row 15 or a later one asks for the next page.
    if (hasMoreData_ && path.row >= count - kPrefetchRows)
        requestComments();
    // One spinner cell is kept so that the request's answer can stop it; it is started again each
    // time the row is prepared.
    if (path.row >= count) {
        if (!loadMoreCell_)
            loadMoreCell_ = std::make_shared<LoadMoreCell>();
        loadMoreCell_->spinner()->startAnimating();
        return loadMoreCell_;
    }
    auto cell = std::dynamic_pointer_cast<QZUnreadCommentTableViewCell>(
        table.dequeueReusableCell(QZUnreadCommentTableViewCell::kInterfaceName));
    if (!cell)
        cell = QZUnreadCommentTableViewCell::create();
    cell->setComment(notices_[std::size_t(path.row)].notice);
    // Weak since the table keeps the cell and the screen keeps the table; a shared pointer here
    // would close a cycle.
    std::weak_ptr<QZUnreadCommentViewController> weak = self();
    cell->replyButtonClick = [weak](const std::shared_ptr<QZUnreadComment>& comment) {
        if (auto screen = weak.lock())
            screen->replyButtonClick(comment);
    };
    return cell;
}

double QZUnreadCommentViewController::heightForRow(const platform::IndexPath& path) const
{
    if (path.row < 0 || std::size_t(path.row) >= notices_.size())
        return kLoadMoreRowHeight;
    auto& row = notices_[std::size_t(path.row)];
    // Measured at the first ask and kept in the row, which is why notices_ is mutable. takePage
    // adds rows without a height, so a refresh measures anew.
    if (!row.height)
        row.height = double(QZUnreadCommentTableViewCell::getHeightByContent(row.notice));
    return *row.height;
}

void QZUnreadCommentViewController::didSelectRow(platform::TableView& table, const platform::IndexPath& path)
{
    table.deselectRow(path, true);
    if (path.row < 0 || std::size_t(path.row) >= commentsList_.size()) {
        // A tap on the spinner row. The reload prepares the rows again and cellForRow then asks
        // for the page once more, which serves as a retry after a failure.
        table.reloadData();
        return;
    }
    const QZUnreadComment& notice = *notices_[std::size_t(path.row)].notice;
    if (notice.objectType() != ShareDetailVC::kObjectType)
        return;
    auto detail = std::make_shared<ShareDetailVC>();
    detail->setShareId(notice.postId());
    // Copied, since the notice belongs to a row that a refresh may drop before the callbacks run.
    const std::string commentId = notice.commenterId();
    const std::string objectId = notice.postId();
    std::weak_ptr<QZUnreadCommentViewController> weak = self();
    detail->onDelete = [weak, commentId, objectId](const std::string&) {
        platform::RunLoop::main().schedule(kDeleteDelay, [weak, commentId, objectId] {
            if (auto screen = weak.lock())
                screen->deleteNotice(commentId, objectId);
        });
    };
    // Held for as long as the detail exists, as its opener expects.
    auto screen = self();
    detail->OnReturn = [screen, commentId, objectId](const Json&) { screen->markNoticeRead(commentId, objectId); };
    if (auto nav = navigationController())
        nav->pushViewController(detail, true);
}

// Scans from the start; both ids must match, and with duplicates the first row is taken.
std::optional<std::size_t> QZUnreadCommentViewController::rowOfNotice(const std::string& commentId,
                                                                      const std::string& objectId) const
{
    for (std::size_t i = 0; i < notices_.size(); ++i) {
        const QZUnreadComment& notice = *notices_[i].notice;
        if (notice.commenterId() == commentId && notice.postId() == objectId)
            return i;
    }
    return std::nullopt;
}

void QZUnreadCommentViewController::deleteNotice(const std::string& commentId, const std::string& objectId)
{
    const auto row = rowOfNotice(commentId, objectId);
    if (!row)
        return;
    // Both lists shrink before the table is told, so that numberOfRows already gives the new count
    // when the row is taken out.
    commentsList_.erase(commentsList_.begin() + std::ptrdiff_t(*row));
    notices_.erase(notices_.begin() + std::ptrdiff_t(*row));
    if (!myTableView_)
        return;
    if (commentsList_.empty())
        myTableView_->reloadData();
    else
        myTableView_->deleteRows({ { 0, int(*row) } }, platform::TableViewRowAnimation::Right);
}

void QZUnreadCommentViewController::markNoticeRead(const std::string& commentId, const std::string& objectId)
{
    const auto row = rowOfNotice(commentId, objectId);
    if (!row)
        return;
    // The JSON is changed first and the record built anew from it, so the two agree. The old
    // record is left as it was for a cell that still holds it.
    commentsList_[*row]["unread"] = "0";
    // Read or not, the row keeps its height.
    notices_[*row].notice = std::make_shared<QZUnreadComment>(commentsList_[*row]);
}

void QZUnreadCommentViewController::replyButtonClick(const std::shared_ptr<QZUnreadComment>& comment)
{
    if (!comment)
        return;
    // The empty callback ignores the reply's result, so sending one leaves this list as it is.
    auto composer = QRBCommentManager::commentToCommentOfId(comment->commenterId(), comment->commenterOwnerId(),
        comment->postId(), comment->objectType(), 7, nullptr,
        [](const std::shared_ptr<QZComments>&, const Json&, const std::optional<std::string>&,
            const std::optional<std::string>&) { });
    if (composer)
        presentOnTop(wrapInNavigationController(composer));
}
