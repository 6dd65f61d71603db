/*
 * Shows the likes in a table fed by the pager, which holds the rows, the paging state and the
 * requests on their way. Displaying the load-more row, or letting go of a long enough pull, asks
 * the pager for a page. Its two callbacks lead back here: one reloads the table, the other stops
 * the spinner and closes the pull header. Row numbers are tested against the pager's current list,
 * because a reply can change its length.
 */
#include "workbench/NotifyPraiseVC.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/categories/StringDateDisplay.h"
#include "SDK/customViews/LayoutAids/LoadMoreCell.h"
#include "SDK/customViews/PullRefreshTableView.h"
#include "SDK/customViews/RefreshTableHeaderView.h"
#include "contacts/QPAddressBookUser.h"
#include "media/MLSCircleRemoteImageButton.h"
#include "platform/ui/Label.h"
#include "platform/ui/ValueControls.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "shell/ObjectTypeRouter.h"

namespace {

// A like: the liker's avatar and name with what they did, when, and the
// title of the liked post.
class NotifyPraiseCell : public platform::TableViewCell {
public:
    // Builds the views once per cell; the zero widths of the time and title labels are filled in
    // by layoutSubviews, when the cell's real width is known.
    NotifyPraiseCell()
        : platform::TableViewCell(platform::TableViewCellStyle::Default, "NotifyPraiseCell")
    {
        setBackgroundColor(platform::Color::whiteColor());
        auto content = contentView();
        profileIcon = std::make_shared<MLSCircleRemoteImageButton>(platform::Rect(14, 14, 40, 40));
        content->addSubview(profileIcon);
        nameLabel = label(15, platform::Color::rgb(51, 51, 51), { 64, 12, 200, 20 });
        timeLabel = label(12, platform::Color::rgb(153, 153, 153), { 0, 12, 0, 20 });
        timeLabel->setTextAlignment(platform::TextAlignment::Right);
        titleLabel = label(13, platform::Color::rgb(102, 102, 102), { 64, 38, 0, 20 });
    }
    // Writes every view's content again, because a reused cell still carries the previous like's
    // texts, picture and tap action.
    void setData(const Json& like)
    {
        const std::string sourceId = jsonStringAtPath(like, "sourceId");
        profileIcon->setDefaultImage(bundleImage("man100"));
        auto user = QPAddressBookUser::getUserWithId(sourceId);
        const bool known = QPAddressBookUser::qrb_isValid(user);
        // An unknown liker, or one without a thumbnail, gets an empty address, so the previous
        // liker's picture address is not kept.
        profileIcon->setImageURL(known && !user->thumbnail().empty() ? user->thumbnail() + "/small" : std::string());
        nameLabel->setText((known ? user->fullName() : std::string()) + " " + jsonStringAtPath(like, "content"));
        timeLabel->setText(formatedDateStringStyleForWorkConsole(jsonStringAtPath(like, "createdAt")));
        titleLabel->setText(jsonStringAtPath(like, "title"));
        // The id is captured by value: the tap comes later, when the like passed in may be gone.
        profileIcon->tapBlock = [sourceId] { openProfileForId(sourceId); };
    }
    void layoutSubviews() override
    {
        platform::TableViewCell::layoutSubviews();
        const double width = bounds().width();
        nameLabel->setFrame({ 64, 12, width - 64 - 110, 20 });
        // In a cell 375 wide the time spans 261 to 361 and the title 64 to 361, so both end 14
        // points from the edge.
        timeLabel->setFrame({ width - 14 - 100, 12, 100, 20 });
        titleLabel->setFrame({ 64, 40, width - 64 - 14, 20 });
    }

    std::shared_ptr<MLSCircleRemoteImageButton> profileIcon;
    std::shared_ptr<platform::Label> nameLabel;
    std::shared_ptr<platform::Label> timeLabel;
    std::shared_ptr<platform::Label> titleLabel;

private:
    std::shared_ptr<platform::Label> label(double size, platform::Color color, platform::Rect frame)
    {
        auto made = std::make_shared<platform::Label>(frame);
        made->setFont(platform::Font::systemFont(size));
        made->setTextColor(color);
        contentView()->addSubview(made);
        return made;
    }
};

} // namespace

NotifyPraiseVC::NotifyPraiseVC() = default;

void NotifyPraiseVC::viewDidLoad()
{
    QZViewController::viewDidLoad();
    setTitle(kTitle);
    auto root = view();
    tableView_ = std::make_shared<PullRefreshTableView>(root->bounds());
    tableView_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    tableView_->setContentInset({ 0, 0, 52, 0 });
    // As tall as the screen and placed wholly above the content, the header is seen only while the
    // table is pulled down.
    auto header = std::make_shared<RefreshTableHeaderView>(platform::Rect(0, -root->bounds().height(), root->bounds().width(), root->bounds().height()));
    tableView_->addSubview(header);
    tableView_->setRefreshHeaderView(header);
    tableView_->registerCell("NotifyPraiseCell", [] { return std::make_shared<NotifyPraiseCell>(); });
    auto self = std::dynamic_pointer_cast<NotifyPraiseVC>(sharedFromThis());
    // The screen owns the table, so the table gets weak pointers; strong ones would form a cycle
    // that keeps both alive.
    tableView_->setDataSource(std::weak_ptr<platform::TableViewDataSource>(self));
    tableView_->setDelegate(std::weak_ptr<platform::TableViewDelegate>(self));
    root->addSubview(tableView_);
    loadMoreCell_ = std::make_shared<LoadMoreCell>(platform::TableViewCellStyle::Default, "LoadMoreCell");

    std::weak_ptr<platform::ViewController> weak = sharedFromThis();
    // The pager belongs to the screen and keeps these callbacks, so they hold the screen weakly; a
    // reply after the screen has gone updates nothing.
    pager_->onChanged = [weak] {
        if (auto screen = std::dynamic_pointer_cast<NotifyPraiseVC>(weak.lock()))
            screen->tableView_->reloadData();
    };
    pager_->onEnded = [weak] {
        if (auto screen = std::dynamic_pointer_cast<NotifyPraiseVC>(weak.lock()))
            screen->loadEnded();
    };
    // Asked only after both callbacks are set, so the first reply finds them.
    requestComments();
}

void NotifyPraiseVC::requestComments()
{
    pager_->requestComments();
}

void NotifyPraiseVC::loadEnded()
{
    if (loadMoreCell_ && loadMoreCell_->spinner())
        loadMoreCell_->spinner()->stopAnimating();
    // Takes back the 60 points that didReleasePull opened at the top for the header.
    platform::View::animate(0.3, [this] { tableView_->setContentInset({ 0, 0, 52, 0 }); });
    if (auto header = tableView_->refreshHeaderView()) {
        header->setState(1);
        header->setCurrentDate();
    }
}

void NotifyPraiseVC::didReleasePull(double contentOffsetY)
{
    // Pulling down makes the offset negative: with a distance of 65, both -70 and -65 start a
    // refresh, -64 does not.
    if (contentOffsetY > -kPullDistance)
        return;
    // This only marks the pager, so it must precede the request, which would otherwise ask for the
    // next page.
    pager_->refresh();
    requestComments();
    if (auto header = tableView_->refreshHeaderView())
        header->setState(2);
    platform::View::animate(0.2, [this] { tableView_->setContentInset({ 60, 0, 52, 0 }); });
}

void NotifyPraiseVC::scrollViewDidEndDragging(platform::ScrollView& scrollView, bool)
{
    didReleasePull(scrollView.contentOffset().y);
}

bool NotifyPraiseVC::isLoadMoreRow(const platform::IndexPath& path) const
{
    // With 25 likes loaded, row 25 is the load-more row. hasMoreData is not asked here:
    // numberOfRows leaves that row out after the last page.
    return path.row >= 0 && std::size_t(path.row) == pager_->allData().size();
}

int NotifyPraiseVC::numberOfRows(platform::TableView&, int)
{
    return int(pager_->allData().size()) + (pager_->hasMoreData() ? 1 : 0);
}

std::shared_ptr<platform::TableViewCell> NotifyPraiseVC::cellForRow(platform::TableView& table, const platform::IndexPath& path)
{
    if (isLoadMoreRow(path))
        return loadMoreCell_;
    auto cell = std::dynamic_pointer_cast<NotifyPraiseCell>(table.dequeueReusableCell("NotifyPraiseCell", path));
    if (!cell)
        cell = std::make_shared<NotifyPraiseCell>();
    if (path.row >= 0 && std::size_t(path.row) < pager_->allData().size())
        cell->setData(pager_->allData()[std::size_t(path.row)]);
    return cell;
}

std::optional<double> NotifyPraiseVC::heightForRow(platform::TableView&, const platform::IndexPath& path)
{
    return isLoadMoreRow(path) ? kLoadMoreHeight : kRowHeight;
}

void NotifyPraiseVC::willDisplayCell(platform::TableView&, platform::TableViewCell&, const platform::IndexPath& path)
{
    if (!isLoadMoreRow(path))
        return;
    if (loadMoreCell_->spinner())
        loadMoreCell_->spinner()->startAnimating();
    // A failed reply leaves this row in place with its spinner stopped, so displaying it again is
    // what retries the page.
    requestComments();
}

void NotifyPraiseVC::didSelectRow(platform::TableView& table, const platform::IndexPath& path)
{
    table.deselectRow(path, true);
    // The load-more row's number equals the list's size, so a tap on it ends here.
    if (path.row < 0 || std::size_t(path.row) >= pager_->allData().size())
        return;
    const auto& like = pager_->allData()[std::size_t(path.row)];
    showDetailForObjectType(jsonStringAtPath(like, "objectType"), jsonStringAtPath(like, "objectId"));
}
