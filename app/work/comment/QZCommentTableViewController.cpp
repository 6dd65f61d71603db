/*
 * Shows the comments of a work object in a table, with an optional header above them and a button
 * for posting. The comments stay JSON: allComments_ holds the full list, and updateShowComments
 * copies the part to be shown into visibleComments_, which the row methods read. reloadComments
 * fetches the list and needs pageId and pageType to be set first. Posting and replying go through
 * a composer and end in a new fetch, while a deleted comment is taken out through the local cache.
 * Comments and a header may be set before the view is loaded; viewDidLoad then picks them up.
 */
#include "work/comment/QZCommentTableViewController.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "SDK/customViews/OASeparatorView.h"
#include "shell/QZPlaceholderViewController.h"
#include "contacts/Contact.h"
#include "files/OAFileCenterFile.h"
#include "files/WorkFile.h"
#include "media/preview/OAPreviewImagesManager.h"
#include "platform/foundation/Screen.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "work/comment/QRBCommentManager.h"
#include "work/comment/QZComments.h"
#include "work/comment/QZCommentTableViewCell.h"
#include "work/comment/QZGetTextAndFileAndPhotoViewController.h"
#include "work/comment/SystemCommentTableViewCell.h"
#include "work/detailPage/WorkDetailRules.h"

namespace {

constexpr double kCommentListMargin = 16;
// Space between the end of the fold row's text and its arrow.
constexpr double kArrowGap = 9;

// An empty array passes, so "no comments" counts as a valid answer; one element that is not an
// object rejects the whole list.
bool isListOfDictionaries(const Json& list)
{
    if (!list.is_array())
        return false;
    for (const auto& element : list)
        if (!element.is_object())
            return false;
    return true;
}

} // namespace

QZCommentTableViewController::QZCommentTableViewController()
    : platform::ViewController(kInterfaceName)
{
}

// The table view may be held elsewhere and outlive the controller, so it is told to stop asking it
// for rows.
QZCommentTableViewController::~QZCommentTableViewController()
{
    if (tableView_) {
        tableView_->setDataSource({});
        tableView_->setDelegate({});
    }
}

// Works only once a shared_ptr owns the controller, so it must not be called from the constructor.
std::weak_ptr<QZCommentTableViewController> QZCommentTableViewController::weakSelf()
{
    return std::static_pointer_cast<QZCommentTableViewController>(sharedFromThis());
}

// Creates the table, the button and the two fixed cells, and connects the table last: setting the
// data source lets it ask for rows, and cellForRow hands out these cells.
void QZCommentTableViewController::viewDidLoad()
{
    platform::ViewController::viewDidLoad();
    const auto bounds = view()->bounds();
    tableView_ = std::make_shared<platform::TableView>(bounds, platform::TableViewStyle::Plain);
    tableView_->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
    tableView_->setAccessibilityIdentifier("QZCommentTableViewController.table");
    view()->addSubview(tableView_);

    postNewCommentButton_ = std::make_shared<platform::Button>(
        platform::Rect(0, bounds.size.height - kPostButtonHeight, bounds.size.width, kPostButtonHeight));
    postNewCommentButton_->setTitle("评论");
    postNewCommentButton_->setAccessibilityIdentifier("QZCommentTableViewController.post");
    postNewCommentButton_->setBackgroundColor(platform::Color::rgb(244, 246, 248));
    postNewCommentButton_->setTitleColor(platform::Color::rgb(153, 153, 153));
    // The controller holds the button and the button holds this closure, so a strong pointer would
    // keep the controller alive for good.
    auto weak = weakSelf();
    postNewCommentButton_->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto list = weak.lock())
            list->postNewComment();
    });
    view()->addSubview(postNewCommentButton_);

    // The fold row and the empty row are single cells kept by the controller, not taken from the
    // reuse queue, so their text and arrow can be changed in place.
    moreCommentCell_ = std::make_shared<platform::TableViewCell>();
    moreCommentCell_->setClipsToBounds(true);
    moreCommentLabel_ = std::make_shared<platform::Label>(
        platform::Rect(kCommentListMargin, 13, bounds.size.width - 2 * kCommentListMargin, 18));
    moreCommentLabel_->setFont(platform::Font::systemFont(13));
    moreCommentLabel_->setTextColor(platform::Color::rgb(40, 136, 229));
    moreCommentCell_->contentView()->addSubview(moreCommentLabel_);
    moreCommentImageView_ = std::make_shared<platform::ImageView>(platform::Rect(0, 14, 16, 16));
    moreCommentCell_->contentView()->addSubview(moreCommentImageView_);

    noCommentCell_ = std::make_shared<platform::TableViewCell>();
    noCommentCell_->setClipsToBounds(true);
    noCommentCell_->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    noCommentCell_->textLabel()->setText("还没有人回复");
    noCommentCell_->textLabel()->setTextColor(platform::Color::rgb(155, 155, 155));
    noCommentCell_->textLabel()->setTextAlignment(platform::TextAlignment::Center);
    // Hidden until the first list comes: before it, "no comment" is not known.
    noCommentCell_->setHidden(true);

    // A header given before the view was loaded has been waiting in headerView_.
    if (headerView_)
        tableView_->setTableHeaderView(headerView_);
    tableView_->setDataSource(std::static_pointer_cast<platform::TableViewDataSource>(weak.lock()));
    tableView_->setDelegate(std::static_pointer_cast<platform::TableViewDelegate>(weak.lock()));
    // Shows comments that were set before the view was loaded and gives the fold row its first
    // text and arrow.
    updateShowComments();
}

// Also called directly by refreshUI when the permission changes. A hidden button gives its height
// to the table but keeps its place at the bottom, ready to be shown again.
void QZCommentTableViewController::viewDidLayoutSubviews()
{
    if (!tableView_)
        return;
    const auto bounds = view()->bounds();
    const double buttonHeight = showsPostButton_ ? kPostButtonHeight : 0;
    tableView_->setFrame({ 0, 0, bounds.size.width, bounds.size.height - buttonHeight });
    postNewCommentButton_->setFrame({ 0, bounds.size.height - kPostButtonHeight, bounds.size.width, kPostButtonHeight });
    postNewCommentButton_->setHidden(!showsPostButton_);
}

void QZCommentTableViewController::setHeaderView(std::shared_ptr<platform::View> header)
{
    headerView_ = std::move(header);
    if (tableView_)
        tableView_->setTableHeaderView(headerView_);
}

// Sets the header the table already has, the usual way in UIKit to make a table take up a header's
// changed height.
void QZCommentTableViewController::refreshHeader()
{
    if (tableView_)
        tableView_->setTableHeaderView(tableView_->tableHeaderView());
}

// Loads the view first, because the lines below use the table and the button without a check. The
// post button is shown when the comment bit is set in basicPermission.
void QZCommentTableViewController::refreshUI()
{
    loadViewIfNeeded();
    showsPostButton_ = (basicPermission & kPermissionComment) != 0;
    viewDidLayoutSubviews();
    refreshHeader();
    tableView_->reloadData();
}

// Does nothing until both the id and the type of the page are known. The view is loaded before the
// request because the answer uses noCommentCell_.
void QZCommentTableViewController::reloadComments()
{
    if (pageId.empty() || pageType.empty())
        return;
    loadViewIfNeeded();
    auto weak = weakSelf();
    QRBCommentManager::queryCommentsWithObjectId(pageId, pageType,
        [weak](const Json& data, const std::optional<std::string>& message, const std::optional<std::string>&) {
            // The controller may be closed before the answer comes; the answer is then dropped.
            auto list = weak.lock();
            if (!list)
                return;
            if (message) {
                // The comments shown stay: a failed refresh loses nothing.
                AlertBox::showMessage(*message, 1);
                return;
            }
            // An answer of the wrong shape is ignored without a message, and the comments shown
            // stay.
            if (!isListOfDictionaries(data))
                return;
            list->commentsArrived_ = true;
            list->setAllComments(data);
            list->refreshUI();
            list->noCommentCell_->setHidden(false);
        });
}

// Anything but an array becomes an empty one, so the loops over allComments_ can rely on an array.
// The fold state is kept, so an expanded list stays expanded after a refresh.
void QZCommentTableViewController::setAllComments(const Json& comments)
{
    allComments_ = comments.is_array() ? comments : Json::array();
    updateShowComments();
}

// Looks through the full list, so unread comments hidden by the fold are included. The result is a
// copy in the same order.
Json QZCommentTableViewController::getUnreadComments() const
{
    Json unread = Json::array();
    for (const auto& comment : allComments_)
        if (isUnreadComment(comment))
            unread.push_back(comment);
    return unread;
}

// Asks for the folded state even while the list is expanded: the row has to stay then, since
// tapping it is what folds the list again.
bool QZCommentTableViewController::needShowMoreCell() const
{
    return foldWorkComments(allComments_, false).needShowMoreCell;
}

// Rebuilds the visible part from the full list and the fold state, so it has to run after a change
// to either one.
void QZCommentTableViewController::updateShowComments()
{
    const auto folding = foldWorkComments(allComments_, isShowAllComments_);
    visibleComments_ = Json::array();
    // The fold hides comments at the front: firstShown 7 and total 10 show elements 7, 8 and 9.
    for (std::size_t i = folding.firstShown; i < folding.total; ++i)
        visibleComments_.push_back(allComments_[i]);
    // setAllComments may run before viewDidLoad, when neither the label nor the table exists yet.
    if (moreCommentLabel_) {
        moreCommentLabel_->setText(workShowMoreCommentsText(folding, isShowAllComments_));
        moreCommentImageView_->setImage(bundleImage(isShowAllComments_ ? "detail_icon_up" : "detail_icon_down"));
        moreCommentImageView_->setAccessibilityIdentifier(isShowAllComments_ ? "detail_icon_up" : "detail_icon_down");
        if (!isShowAllComments_)
            placeMoreCommentArrow();
    }
    if (tableView_)
        tableView_->reloadData();
}

// Puts the arrow after the text itself, not after the label's frame. With text 120 wide it lands
// at 16 + 120 + 9 = 145. The label's text must already be set.
void QZCommentTableViewController::placeMoreCommentArrow()
{
    const auto labelFrame = moreCommentLabel_->frame();
    const double textWidth = moreCommentLabel_->sizeThatFits({ labelFrame.size.width, labelFrame.size.height }).width;
    auto arrow = moreCommentImageView_->frame();
    arrow.origin.x = labelFrame.origin.x + textWidth + kArrowGap;
    moreCommentImageView_->setFrame(arrow);
}

void QZCommentTableViewController::toggleShowAllComments()
{
    isShowAllComments_ = !isShowAllComments_;
    updateShowComments();
}

// The cache returns the comments that remain. With no result, or one of the wrong shape, the list
// on screen is left alone.
void QZCommentTableViewController::deleteCommentFromLocal(const std::string& commentId)
{
    auto kept = QRBCommentManager::deleteFromLocalCacheWithCommentOfId(commentId, pageId, pageType);
    if (kept && isListOfDictionaries(*kept))
        setAllComments(*kept);
}

void QZCommentTableViewController::postNewComment()
{
    presentComposer(nullptr);
}

void QZCommentTableViewController::commentToComment(const std::shared_ptr<QZComments>& comment)
{
    presentComposer(comment);
}

// A null comment means commenting on the page itself, any other a reply to that comment.
void QZCommentTableViewController::presentComposer(const std::shared_ptr<QZComments>& comment)
{
    auto weak = weakSelf();
    auto finish = [weak](const std::shared_ptr<QZComments>&, const Json&, const std::optional<std::string>&,
                      const std::optional<std::string>&) {
        auto list = weak.lock();
        if (!list)
            return;
        // Fetches the list again instead of adding the new comment by hand, so the rows show what
        // the server holds.
        list->reloadComments();
        if (list->commentSuccessBlock)
            list->commentSuccessBlock();
    };
    auto composer = comment
        ? QRBCommentManager::commentToComment(comment, pageId, pageType, customIAVmode, nullptr, finish)
        : QRBCommentManager::commentToReport(pageId, pageType, customIAVmode, nullptr, finish);
    // Without a composer nothing is presented.
    if (composer)
        presentOnTop(wrapInNavigationController(composer));
}

// Builds a new object from the JSON on every call, so two calls for the same row give different
// pointers; compare comments by id. Past the end the result is null.
std::shared_ptr<QZComments> QZCommentTableViewController::commentAt(std::size_t index) const
{
    if (index >= visibleComments_.size())
        return nullptr;
    return std::make_shared<QZComments>(visibleComments_[index]);
}

// --- Table ---

int QZCommentTableViewController::numberOfRows(platform::TableView&, int)
{
    // The two extra rows are the fold row and the empty row. They are counted even when not
    // needed, and heightForRow then gives them no height: 5 visible comments make 7 rows.
    return int(visibleComments_.size()) + 2;
}

std::shared_ptr<platform::TableViewCell> QZCommentTableViewController::cellForRow(platform::TableView& table,
                                                                                 const platform::IndexPath& path)
{
    // The fixed rows are sorted out first, since their paths do not stand for a comment.
    if (indexPathIsShowMoreCell(path))
        return moreCommentCell_;
    if (indexPathIsEmptyCell(path))
        return noCommentCell_;
    // A negative index turns into a huge number in the cast and fails commentAt's range check, so
    // it ends in the empty cell too.
    auto comment = commentAt(std::size_t(commentIndexForIndexPath(path)));
    if (!comment)
        return noCommentCell_;
    auto cell = comment->isSystemComment() ? cellForSystemComment(table, comment) : cellForUserComment(table, comment);
    // Keeps content taller than the row from being drawn over its neighbours.
    cell->setClipsToBounds(true);
    return cell;
}

std::shared_ptr<platform::TableViewCell> QZCommentTableViewController::cellForSystemComment(
    platform::TableView& table, const std::shared_ptr<QZComments>& comment)
{
    auto cell = std::dynamic_pointer_cast<SystemCommentTableViewCell>(
        table.dequeueReusableCell(SystemCommentTableViewCell::kInterfaceName));
    if (!cell)
        cell = SystemCommentTableViewCell::create();
    cell->setComment(comment);
    return cell;
}

std::shared_ptr<platform::TableViewCell> QZCommentTableViewController::cellForUserComment(
    platform::TableView& table, const std::shared_ptr<QZComments>& comment)
{
    auto cell = std::dynamic_pointer_cast<QZCommentTableViewCell>(
        table.dequeueReusableCell(QZCommentTableViewCell::kInterfaceName));
    if (!cell) {
        cell = QZCommentTableViewCell::create();
        // The line is added once, when the row is made, and stays with it through reuse. On a 375
        // by 80 row it starts at 16, 79 and is 359 wide; the mask then keeps it at the bottom as
        // the row's height changes.
        if (!cell->bottomSeperatorLine()) {
            const auto frame = cell->bounds();
            auto line = std::make_shared<OASeparatorView>(
                platform::Rect(kCommentListMargin, frame.size.height - 1, frame.size.width - kCommentListMargin, 1));
            line->setSeperatorColor(platform::Color::rgb(228, 228, 228));
            line->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleTopMargin);
            cell->addSubview(line);
            cell->setBottomSeperatorLine(line);
        }
    }
    cell->enableUnreadMode(comment->unread());
    cell->setComment(comment);
    // The blocks are set again each time because a reused row still carries those of the comment
    // it showed before. They hold the controller weakly, since it holds the table and the table
    // holds the rows.
    auto weak = weakSelf();
    // This block gets no argument, so it captures the comment; the blocks for icon, picture and
    // file receive it from the row.
    cell->commentBlock = [weak, comment] {
        if (auto list = weak.lock())
            list->commentToComment(comment);
    };
    cell->iconClick = [](const std::shared_ptr<QZComments>& c) {
        if (c && c->createdByIdInfo())
            openProfileForId(c->createdByIdInfo()->cid());
    };
    cell->imageClick = [weak](const std::shared_ptr<QZComments>& c, std::int64_t index) {
        auto list = weak.lock();
        if (!list || !c || c->imageUrlList().empty())
            return;
        // The preview gets the comment's whole picture list along with the tapped index, not just
        // the one picture.
        std::vector<OAPreviewImagesManager::Entry> entries(c->imageUrlList().begin(), c->imageUrlList().end());
        OAPreviewImagesManager::previewInViewController(list, entries, index);
    };
    cell->fileClick = [](const std::shared_ptr<QZComments>& c, std::int64_t index) {
        // The row passes the index on unchecked, so it is checked here before the list is read.
        if (!c || index < 0 || std::size_t(index) >= c->fileList().size())
            return;
        auto file = c->fileList()[std::size_t(index)]->getWorkFile();
        if (file)
            openViewController(QZPlaceholderViewController::screenOrPlaceholder(
                QZGetTextAndFileAndPhotoViewController::kFileDisplayViewController, file, file->name()));
    };
    cell->deleteLocalCache = [weak](const std::string& commentId) {
        if (auto list = weak.lock())
            list->deleteCommentFromLocal(commentId);
    };
    cell->reloadData();
    return cell;
}

std::optional<double> QZCommentTableViewController::heightForRow(platform::TableView& table,
                                                                const platform::IndexPath& path)
{
    // needShowMoreCell and needEmptyCell decide whether the two fixed rows take up space; at
    // height 0 they stay in the table unseen.
    if (indexPathIsShowMoreCell(path))
        return needShowMoreCell() ? kMoreCommentRowHeight : 0.0;
    if (indexPathIsEmptyCell(path))
        return needEmptyCell() ? kNoCommentRowHeight : 0.0;
    const auto index = std::size_t(commentIndexForIndexPath(path));
    if (index >= visibleComments_.size())
        return 0.0;
    const Json& dict = visibleComments_[index];
    // The key joins the width, the id and the fields that shape the row, so an edited comment or a
    // changed attachment count is measured again; 2 attachments and 1 new one end it with "2/1". A
    // field that comes to affect the height has to be added here, or the old height is returned.
    const std::string key = std::to_string(std::lround(table.bounds().size.width)) + "\n" + jsonDescription(jsonObjectAtPath(dict, "id"))
        + "\n" + jsonStringAtPath(dict, "content") + "\n" + jsonDescription(jsonObjectAtPath(dict, "validAtInfo")) + "\n"
        + std::to_string(jsonArrayAtPath(dict, "attachments").size()) + "/"
        + std::to_string(jsonArrayAtPath(dict, "newAttachments").size());
    if (auto found = heights_.find(key); found != heights_.end())
        return found->second;
    // Not null here, because the index was checked against the same list above.
    auto comment = commentAt(index);
    // The two kinds of row have their own layouts, so the choice must match the one in cellForRow.
    const double height = comment->isSystemComment() ? SystemCommentTableViewCell::heightWithComment(comment)
                                                     : QZCommentTableViewCell::cellSizeWithComment(comment).height;
    heights_[key] = height;
    return height;
}

void QZCommentTableViewController::didSelectRow(platform::TableView& table, const platform::IndexPath& path)
{
    // Clears the highlight at once, since a row here acts as a button and does not stay selected.
    table.deselectRow(path, true);
    if (indexPathIsShowMoreCell(path) && needShowMoreCell())
        toggleShowAllComments();
}
