/*
 * Fills a table with a project's activities, page by page, and handles the taps on its rows. A
 * reload or a load-more request ends in takeAnswer, which stores the list, builds a layout for
 * each new copy and redraws the table; rows then look up their layout by activity id. Likes go a
 * shorter way and swap a single activity and its layout. The permission rules, headers, project id
 * and table come from the owner and are read when needed, so a changed rule shows at the next
 * redraw. Callbacks hold the feed weakly, so a late answer finds it gone and stops.
 */
#include "projects/KVDActivityTableViewDelegator.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/categories/StringDateDisplay.h"
#include "SDK/customViews/AlertBox.h"
#include "SDK/customViews/Avatars/QRBUserThumbnail.h"
#include "SDK/customViews/imageCollectionView/QZImageCollectionView.h"
#include "SDK/customViews/imageCollectionView/QZImageCollectionViewDataSource.h"
#include "SDK/customViews/imageCollectionView/QZImageCollectionViewDelegate.h"
#include "media/preview/OAPreviewImagesManager.h"
#include "contacts/MLSCircleRemoteImageButtonContactBook.h"
#include "media/MLSCircleRemoteImageButton.h"
#include "platform/ui/ImageView.h"
#include "contacts/Contact.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "platform/foundation/NotificationCenter.h"
#include "projects/KVDActivityDetailVC.h"
#include "projects/KVDGetTextAndFileAndPhotoViewController.h"
#include "projects/KVDProjectActivityFram.h"
#include "tasks/KVDProjectActivity.h"
#include "tasks/KVDProjectManager.h"
#include "work/comment/QRBCommentManager.h"

namespace {

// An activity row: author, text, pictures, attachment line and the like and
// reply bar, each at the frame its layout worked out.
class KVDActivityCell : public platform::TableViewCell,
                        public QZImageCollectionViewDataSource,
                        public QZImageCollectionViewDelegate {
public:
    using Activity = KVDActivityTableViewDelegator::Activity;

    // The grid asks the cell for its pictures, so the cell is shared from
    // birth.
    static std::shared_ptr<KVDActivityCell> create()
    {
        auto cell = std::make_shared<KVDActivityCell>();
        // shared_from_this does not work inside a constructor, so the grid is connected here, once
        // make_shared has returned. Build cells through create: one made directly would have a
        // grid without data source or delegate.
        cell->imageCollectionView->setDataSource(std::static_pointer_cast<QZImageCollectionViewDataSource>(cell));
        cell->imageCollectionView->setDelegate(std::static_pointer_cast<QZImageCollectionViewDelegate>(cell));
        return cell;
    }

    KVDActivityCell() : platform::TableViewCell(platform::TableViewCellStyle::Default, "KVDActivityCell")
    {
        // The list holds addresses of the members, so the assignment in the loop fills the fields
        // themselves and not copies of null pointers.
        for (auto* label : { &nameLabel, &descriptionLabel, &timeLabel, &contentLabel, &attachmentLabel }) {
            *label = std::make_shared<platform::Label>();
            contentView()->addSubview(*label);
        }
        nameLabel->setFont(platform::Font::systemFont(14));
        nameLabel->setTextColor(platform::Color::rgb(40, 136, 229));
        descriptionLabel->setFont(platform::Font::systemFont(14));
        descriptionLabel->setTextColor(platform::Color::white(0.55));
        timeLabel->setFont(platform::Font::systemFont(11));
        timeLabel->setTextColor(platform::Color::white(0.6));
        contentLabel->setFont(platform::Font::systemFont(15));
        contentLabel->setNumberOfLines(0);
        attachmentLabel->setFont(platform::Font::systemFont(14));
        bottomBoard = std::make_shared<platform::View>();
        praiseButton = std::make_shared<platform::Button>();
        commentButton = std::make_shared<platform::Button>();
        // The two buttons are children of bottomBoard, so their frames count from the board's
        // corner and not from the cell's.
        for (const auto& button : { praiseButton, commentButton }) {
            button->setTitleColor(platform::Color::white(0.45));
            bottomBoard->addSubview(button);
        }
        // A reply count alone reads as a bare number: the bubble says what it counts.
        commentButton->setImage(bundleImage("icon_comment"));
        contentView()->addSubview(bottomBoard);
        icon = std::make_shared<MLSCircleRemoteImageButton>(platform::Rect(14, 14, 30, 30));
        icon->setDefaultImage(bundleImage("man100.png"));
        contentView()->addSubview(icon);
        imageCollectionView = std::make_shared<QZImageCollectionView>();
        imageCollectionView->setUserInteractionEnabled(true);
        contentView()->addSubview(imageCollectionView);
        attachmentIcon = std::make_shared<platform::ImageView>(bundleImage("icon_annex"));
        contentView()->addSubview(attachmentIcon);
    }
    // Fills the cell from a finished layout and measures nothing itself. Cells are reused, so each
    // text, frame and hidden flag is set on every call, also when the value is empty; a skipped
    // one would keep the look of the previous activity.
    void show(const KVDProjectActivityFram& frame)
    {
        // Must come first: the picture grid and the tap handlers read this field, and showPictures
        // below already asks for the picture count.
        activity = frame.projectActivity();
        const auto& a = *activity;
        nameLabel->setText(a.createdByIdInfo() ? a.createdByIdInfo()->fullname() : std::string());
        nameLabel->setFrame(frame.userNameLabelF);
        descriptionLabel->setText(a.contentExplained().value_or(std::string()));
        descriptionLabel->setFrame(frame.descriptionLabelF);
        timeLabel->setText(formatedDateString(a.createdAt()));
        timeLabel->setFrame(frame.createTiemLabelF);
        showAuthor(a.createdByIdInfo());
        icon->setFrame(frame.userIconF);
        showPictures(frame);
        attachmentIcon->setHidden(frame.attachmentText().empty());
        // The layout gives the icon and the text of the attachment line relative to their
        // container, but here both sit directly in the content view, so the container's origin is
        // added. An icon at (4, 2) in a container at (14, 200) lands at (18, 202).
        attachmentIcon->setFrame(frame.attachmentIconF.offsetBy(frame.attachmentLabelContainerF.x(), frame.attachmentLabelContainerF.y()));
        contentLabel->setText(a.content());
        contentLabel->setFrame(frame.contentLebelF);
        attachmentLabel->setText(frame.attachmentText());
        attachmentLabel->setFrame(frame.attachmentLabelF.offsetBy(frame.attachmentLabelContainerF.x(), frame.attachmentLabelContainerF.y()));
        attachmentLabel->setHidden(frame.attachmentText().empty());
        const auto likes = a.likeListIds().size();
        // A count of zero shows the word for the action in place of a number; the reply button
        // below does the same.
        praiseButton->setTitle(likes > 0 ? std::to_string(likes) : std::string("赞"));
        praiseButton->setImage(bundleImage(a.praisedByCurUser() ? "project_praise" : "icon_praise"));
        commentButton->setTitle(a.commentCount() > 0 ? std::to_string(a.commentCount()) : std::string("回复"));
        bottomBoard->setFrame(frame.praiseLayoutF);
        praiseButton->setFrame(frame.praiseButtonF);
        commentButton->setFrame(frame.commentButtonF);
    }
    // A known author opens their member page; an author the activity does
    // not name goes to the feed's own avatar action.
    void showAuthor(const std::shared_ptr<Contact>& author)
    {
        const bool known = author && !author->cid().empty();
        qrb::qrb_setContact(*icon, known ? author : nullptr);
        if (known)
            return;
        // The icon belongs to the cell and keeps this block, so a strong pointer to the cell would
        // be a cycle and neither would be freed.
        std::weak_ptr<KVDActivityCell> weak = std::static_pointer_cast<KVDActivityCell>(shared_from_this());
        icon->tapBlock = [weak] {
            if (auto self = weak.lock())
                self->iconButtonClick();
        };
    }
    // Takes the activity at the moment of the tap, so a reused cell reports the one it shows now.
    // Without a handler or an activity the tap does nothing.
    void iconButtonClick()
    {
        if (iconClick && activity)
            iconClick(activity);
    }
    // One picture at 150 points; more in rows of four squares 5 apart.
    void showPictures(const KVDProjectActivityFram& frame)
    {
        imageCollectionView->setFrame(frame.imageCollectionViewF);
        // Asks the same method the grid asks, so the size chosen here and the number of pictures
        // drawn cannot disagree. With one picture the side is the fixed single size; with two or
        // more it follows from the width of the grid.
        const int count = numberOfImagesForCollectionView(*imageCollectionView);
        const double side = count == 1 ? KVDProjectActivityFram::kSinglePicture : KVDProjectActivityFram::pictureSide(frame.imageCollectionViewF.width());
        QZImageCollectionViewLayout layout;
        layout.setNumberOfImagesPerRow(4);
        layout.setImageSize({ side, side });
        layout.setImageSpacing(5);
        imageCollectionView->setLayout(layout);
        imageCollectionView->setHidden(count == 0);
        // An empty grid is hidden and not reloaded; the next activity with pictures reloads it.
        if (count > 0)
            imageCollectionView->reloadData();
    }
    // Zero for another grid, before the first show, and for attachments that are not an array.
    // Otherwise the count is capped: 3 attachments give 3, 11 give 8, which is two rows of four.
    int numberOfImagesForCollectionView(QZImageCollectionView& grid) override
    {
        if (&grid != imageCollectionView.get() || !activity || !activity->attachments().is_array())
            return 0;
        // The layout has room for two rows; the viewer shows the rest.
        return int(std::min<std::size_t>(activity->attachments().size(), kMostPicturesShown));
    }
    // The address of one picture with the size suffix for its place: a lone picture is shown large
    // and takes "/mid", pictures in a row take "/small". An entry that is not a string gives an
    // empty address but still keeps its square, so the indexes of the others do not shift.
    std::string collectionViewImageUrlAtIndex(QZImageCollectionView& grid, int index) override
    {
        if (&grid != imageCollectionView.get() || !activity || index < 0)
            return {};
        const Json& urls = activity->attachments();
        if (!urls.is_array() || std::size_t(index) >= urls.size() || !urls[std::size_t(index)].is_string())
            return {};
        // Judged by the full attachment list and not by the capped count; both are 1 in the same
        // case, so the suffix matches the side chosen in showPictures.
        const bool single = urls.size() == 1;
        return urls[single ? 0 : std::size_t(index)].get<std::string>() + (single ? "/mid" : "/small");
    }
    void collectionViewDidTapImageAtIndex(QZImageCollectionView&, int index) override
    {
        if (imageClick && activity)
            imageClick(activity, index);
    }

    static constexpr std::size_t kMostPicturesShown = 8;
    // Null until the first show, which is why the callbacks above check it.
    Activity activity;
    std::function<void(const Activity&)> iconClick;
    std::function<void(const Activity&, int)> imageClick;
    std::shared_ptr<MLSCircleRemoteImageButton> icon;
    std::shared_ptr<QZImageCollectionView> imageCollectionView;
    std::shared_ptr<platform::ImageView> attachmentIcon;
    std::shared_ptr<platform::Label> nameLabel, descriptionLabel, timeLabel, contentLabel, attachmentLabel;
    std::shared_ptr<platform::View> bottomBoard;
    std::shared_ptr<platform::Button> praiseButton, commentButton;
};

} // namespace

// Every rule starts as a refusal, so a feed whose owner has not set them yet shows its activities
// but lets nobody post, comment, like or open one. The owner may also clear a rule: the callers
// test for an empty function and treat it as a refusal.
KVDActivityTableViewDelegator::KVDActivityTableViewDelegator()
{
    canPostNewActivity = [] { return false; };
    canCommentToActivity = [](const Activity&) { return false; };
    canPraiseToActivity = [](const Activity&) { return false; };
    canPresentDetailPageForActivity = [](const Activity&) { return false; };
    static int delegators = 0;
    // The key names the pending reload in the run loop. The running number gives each feed its own
    // key, so two feeds reloading at the same moment do not share one entry.
    reloadKey_ = "KVDActivityTableViewDelegator.reload." + std::to_string(++delegators);
}

// The feed must already be owned by a shared_ptr, since shared_from_this throws otherwise; this
// cannot be called from the constructor. A null table is stored and nothing is registered.
void KVDActivityTableViewDelegator::setTableView(std::shared_ptr<platform::TableView> table)
{
    tableView_ = std::move(table);
    if (!tableView_)
        return;
    tableView_->setDataSource(std::static_pointer_cast<platform::TableViewDataSource>(shared_from_this()));
    tableView_->setDelegate(std::static_pointer_cast<platform::TableViewDelegate>(shared_from_this()));
}

void KVDActivityTableViewDelegator::setHeaders(std::shared_ptr<platform::View> viewAndWrite, std::shared_ptr<platform::View> write,
                                               std::shared_ptr<platform::View> view, std::shared_ptr<platform::View> empty)
{
    viewAndWriteHeader_ = std::move(viewAndWrite);
    writeHeader_ = std::move(write);
    viewHeader_ = std::move(view);
    emptyHeader_ = std::move(empty);
}

// Does not load at once: the request starts from the run loop after the short delay, and the
// project id is read then. An id set right after this call is therefore still used.
void KVDActivityTableViewDelegator::setNeedReloadData()
{
    std::weak_ptr<KVDActivityTableViewDelegator> weak = weak_from_this();
    platform::RunLoop::main().schedule(reloadKey_, kReloadCoalescing, [weak] {
        if (auto self = weak.lock())
            self->reloadNow();
    });
}

// Asks for the first page by passing an empty list as the activities held. The answer may come
// from the cache or from the server, and the two are treated differently below. An error leaves
// the shown activities as they are.
void KVDActivityTableViewDelegator::reloadNow()
{
    if (projectId_.empty())
        return;
    std::weak_ptr<KVDActivityTableViewDelegator> weak = weak_from_this();
    // Any value here makes loadMoreData return, so no next page is asked for on top of a list that
    // is about to be replaced.
    loadingOffset_ = 0;
    KVDProjectManager::sharedManager().queryMoreActivitiesForProjectOfId(projectId_, {},
        [weak](const KVDProjectManager::Activities& all, const KVDProjectManager::Message& message, StatusKind kind) {
            auto self = weak.lock();
            if (!self)
                return;
            const bool fromServer = kind != KVDProjectManager::kStatusKindCached;
            // A cached answer leaves the mark in place, because the server's answer is still to
            // come; load-more opens again with that one, also when it is an error.
            if (fromServer)
                self->loadingOffset_.reset();
            if (message) {
                AlertBox::showMessage(*message, 1);
                return;
            }
            self->takeAnswer(all, 0, fromServer);
        });
}

void KVDActivityTableViewDelegator::loadMoreData()
{
    // The load-more row shows again while its page is on its way: that
    // offset is asked for once.
    const std::size_t offset = activities_.size();
    // Returns without a project, after the last page, and while a reload or another page is under
    // way.
    if (projectId_.empty() || !hasMoreData_ || loadingOffset_)
        return;
    loadingOffset_ = offset;
    std::weak_ptr<KVDActivityTableViewDelegator> weak = weak_from_this();
    // The activities held go along with the request, and the answer is the whole list, old and
    // new, not the new page alone. That is why takeAnswer compares its length with the offset plus
    // a page.
    KVDProjectManager::sharedManager().queryMoreActivitiesForProjectOfId(projectId_, activities_,
        [weak, offset](const KVDProjectManager::Activities& all, const KVDProjectManager::Message& message, StatusKind) {
            auto self = weak.lock();
            if (!self)
                return;
            // Cleared before the error check, so that after a failed page the load-more row can
            // ask again when it next appears.
            self->loadingOffset_.reset();
            if (message) {
                AlertBox::showMessage(*message, 1);
                return;
            }
            // A reload that answered meanwhile holds other activities.
            if (self->activities_.size() != offset)
                return;
            self->takeAnswer(all, offset, true);
        });
}

// Takes the whole list, with held as the number of activities that were there before the request.
// If a page had 20 entries and 20 were held, an answer of 40 keeps the load-more row and one of 33
// removes it. An exactly full last page costs one more request, which then brings nothing new.
void KVDActivityTableViewDelegator::takeAnswer(const std::vector<Activity>& activities, std::size_t held, bool fromServer)
{
    // A full page means there may be more; the cached copy does not say.
    if (fromServer)
        hasMoreData_ = activities.size() >= held + std::size_t(KVDProjectManager::kActivitiesPageSize);
    setActivities(activities);
    refreshUI();
}

// Replaces the list and rebuilds the layout map from it, so layouts of activities no longer listed
// are dropped. Does not redraw; the caller follows with refreshUI. An activity that is null or not
// valid stays in the list, and keeps its row number, but gets no layout.
void KVDActivityTableViewDelegator::setActivities(std::vector<Activity> activities)
{
    activities_ = std::move(activities);
    std::map<std::string, std::shared_ptr<KVDProjectActivityFram>> kept;
    for (const auto& activity : activities_) {
        if (!activity || !activity->isValid())
            continue;
        auto it = activitiyFrames_.find(activity->objectId());
        // A layout is kept while its activity is the same copy; a newer copy
        // of the same activity is measured again.
        if (it != activitiyFrames_.end() && it->second->projectActivity() == activity) {
            kept[activity->objectId()] = it->second;
            continue;
        }
        kept[activity->objectId()] = std::make_shared<KVDProjectActivityFram>(activity);
        ++framesComputed_;
    }
    activitiyFrames_ = std::move(kept);
}

// Null for an id not in the list and for an activity without a layout; the table methods turn that
// into a row of height 0.
std::shared_ptr<KVDProjectActivityFram> KVDActivityTableViewDelegator::frameFor(const std::string& activityId) const
{
    auto it = activitiyFrames_.find(activityId);
    return it == activitiyFrames_.end() ? nullptr : it->second;
}

void KVDActivityTableViewDelegator::refreshUI()
{
    if (tableView_)
        tableView_->reloadData();
}

// Counts the activities, also those without a layout, because row numbers are indexes into that
// list. The row right after the last one is the load-more row.
std::size_t KVDActivityTableViewDelegator::frameCount() const
{
    return activities_.size();
}

// Null outside the list, so the load-more row has no activity and a tap on it leads nowhere.
KVDActivityTableViewDelegator::Activity KVDActivityTableViewDelegator::activityAtRow(int row) const
{
    return row >= 0 && std::size_t(row) < activities_.size() ? activities_[std::size_t(row)] : nullptr;
}

void KVDActivityTableViewDelegator::postNewActivity()
{
    postNewActivityForProjectOfId(projectId_);
}

// Static, so it can be used without a feed. The composer is configured, given its send action and
// opened, and is returned to the caller.
std::shared_ptr<KVDGetTextAndFileAndPhotoViewController> KVDActivityTableViewDelegator::postNewActivityForProjectOfId(
    const std::string& projectId)
{
    // Just a notice: the composer opens without a network too, so the text can be written
    // meanwhile.
    toastIfNetworkUnavailable();
    auto composer = std::make_shared<KVDGetTextAndFileAndPhotoViewController>();
    composer->setBackTitle("取消");
    composer->setNavTitle(kPostTitle);
    composer->setSendTitle("发布");
    composer->setHintText(kPostHint);
    composer->setIsProject(true);
    // The composer keeps the success block, so a strong pointer inside it would keep the composer
    // alive for good. The project id is captured by value because the parameter is a reference
    // that may be gone when the user sends.
    std::weak_ptr<KVDGetTextAndFileAndPhotoViewController> weak = composer;
    // The composer has checked for something to send and uploaded the
    // pictures by now.
    composer->setSuccessBlock([weak, projectId] {
        platform::NotificationCenter::defaultCenter().post(kComposerEnabledNotification);
        auto composer = weak.lock();
        if (!composer)
            return;
        Json post = Json::object();
        post["content"] = composer->myText();
        // The keys for pictures and files are left out when there are none, so a text-only post
        // carries just its content.
        if (!composer->imageIDList().empty())
            post["attachments"] = composer->imageIDList();
        if (!composer->fileList().empty())
            post["newAttachments"] = composer->fileIDList();
        KVDProjectManager::sharedManager().postRawActivity(post, projectId, [](const KVDProjectManager::Message& message, StatusKind) {
            // On an error the composer stays open with what was written; it is closed after a
            // successful post only.
            if (message) {
                AlertBox::showMessage(*message, 1);
                return;
            }
            popOrDismissTop(true);
        });
    });
    openViewControllerAnimated(composer, true);
    return composer;
}

// A user without the right gets no reaction, while an activity that is not valid yet gets the
// syncing message, since its id cannot be used for a comment.
void KVDActivityTableViewDelegator::commentActivity(const Activity& activity)
{
    if (!activity || !canCommentToActivity || !canCommentToActivity(activity))
        return;
    if (!activity->isValid()) {
        AlertBox::showMessage(kSyncing, 1);
        return;
    }
    std::weak_ptr<KVDActivityTableViewDelegator> weak = weak_from_this();
    QRBCommentManager::commentToReport(activity->objectId(), kActivityObjectType, 3, nullptr,
        [weak](const std::shared_ptr<QZComments>&, const Json&, const std::optional<std::string>&, const std::optional<std::string>&) {
            // The comment passed back is not added to the held copy; the reload brings the new
            // reply count from the server.
            if (auto self = weak.lock())
                self->setNeedReloadData();
        });
}

// Sends the toggle and changes nothing on screen until the reply: the count, the icon and the
// message all come from the server's state. The checks run in the same order as for comments,
// after a notice if there is no network.
void KVDActivityTableViewDelegator::togglePraiseForActivity(const Activity& activity)
{
    toastIfNetworkUnavailable();
    if (!activity || !canPraiseToActivity || !canPraiseToActivity(activity))
        return;
    if (!activity->isValid()) {
        AlertBox::showMessage(kSyncing, 1);
        return;
    }
    showGlobalLoading();
    std::weak_ptr<KVDActivityTableViewDelegator> weak = weak_from_this();
    const std::string id = activity->objectId();
    apiRequest("likes", ApiRequestMethod::POST, Json { { "objectId", id }, { "objectType", kActivityObjectType } },
        [weak, id](const Json& data, const std::optional<std::string>& message, const std::optional<std::string>&) {
            // Comes before every early return, so the loading sign goes away on an error and also
            // when the feed no longer exists.
            hideGlobalLoading();
            if (message) {
                AlertBox::showMessage(*message, 1);
                return;
            }
            auto self = weak.lock();
            if (!self)
                return;
            // One request likes and unlikes: what it did depends on the
            // server's state, which a like made elsewhere changed. The reply
            // says it when it carries the activity; else the activity is
            // read again.
            if (data.is_object() && data.contains("likeList")) {
                // The list is searched by id, so the id of the request is written into the reply,
                // whether or not the reply carries one.
                Json merged = data;
                merged["id"] = id;
                self->takeLikedActivity(QRBModel::objectWithDictionary<KVDProjectActivity>(merged));
                return;
            }
            self->reloadActivity(id);
        });
}

// Passes on the whole list, also the pictures beyond the eight in the grid: with 11 attachments a
// tap on the last square opens at index 7 and the viewer can go on to the rest.
void KVDActivityTableViewDelegator::previewPictures(const Activity& activity, int index)
{
    if (!activity || !activity->attachments().is_array())
        return;
    std::vector<OAPreviewImagesManager::Entry> pictures;
    for (const auto& url : activity->attachments())
        if (url.is_string())
            pictures.emplace_back(url.get<std::string>());
    // The controller that holds the table is preferred; the topmost one stands in when there is no
    // table or it is in no controller.
    auto host = tableView_ ? viewControllerOfView(*tableView_) : nullptr;
    previewManager_ = OAPreviewImagesManager::previewInViewController(host ? host : topMostViewController(), pictures, index);
}

// Reads one activity again by its place in the feed: the eighth one, index 7, is asked for with
// offset 7 and limit 1. This relies on the held list having the server's order from the start. An
// id that is no longer held ends the call.
void KVDActivityTableViewDelegator::reloadActivity(const std::string& activityId)
{
    std::size_t index = 0;
    while (index < activities_.size() && !(activities_[index] && activities_[index]->objectId() == activityId))
        ++index;
    if (index == activities_.size())
        return;
    std::weak_ptr<KVDActivityTableViewDelegator> weak = weak_from_this();
    const Json params { { "offset", index }, { "limit", 1 } };
    apiRequest(KVDProjectManager::projectPath({ projectId_, "posts" }), ApiRequestMethod::GET, params,
        [weak, activityId](const Json& data, const std::optional<std::string>& message, const std::optional<std::string>&) {
            auto self = weak.lock();
            if (!self)
                return;
            if (message) {
                AlertBox::showMessage(*message, 1);
                return;
            }
            // The place may hold another activity by now, so the id is checked. After one new
            // post, offset 7 returns what used to be at index 6.
            for (const auto& item : jsonArrayAtPath(data, "items"))
                if (jsonStringAtPath(item, "id") == activityId) {
                    self->takeLikedActivity(QRBModel::objectWithDictionary<KVDProjectActivity>(item));
                    return;
                }
            // It moved (a newer post came first): the whole first page again.
            self->setNeedReloadData();
        });
}

// Changes the list and the layout map together, because a row takes its activity from one and its
// layout from the other. Ignored when the activity is not valid or has left the list meanwhile;
// then no message appears either.
void KVDActivityTableViewDelegator::takeLikedActivity(const Activity& fresh)
{
    if (!fresh || !fresh->isValid())
        return;
    bool found = false;
    for (auto& held : activities_)
        if (held && held->objectId() == fresh->objectId()) {
            // Only this activity's texts are measured again.
            held = fresh;
            activitiyFrames_[fresh->objectId()] = std::make_shared<KVDProjectActivityFram>(fresh);
            ++framesComputed_;
            found = true;
            // Tells what the server now says, which may differ from what the tap seemed to do if
            // the like was changed elsewhere.
            AlertBox::showMessage(fresh->praisedByCurUser() ? kLiked : kUnliked, 1);
            break;
        }
    if (found)
        refreshUI();
}

// --- Table ---

int KVDActivityTableViewDelegator::numberOfRows(platform::TableView&, int)
{
    // 20 activities with more to come give 21 rows, and row 20 is the load-more row.
    return int(frameCount()) + (hasMoreData_ ? 1 : 0);
}

std::shared_ptr<platform::TableViewCell> KVDActivityTableViewDelegator::cellForRow(platform::TableView& table, const platform::IndexPath& path)
{
    // One empty cell, kept for the life of the feed, serves as the load-more row; willDisplayCell
    // recognises it by its address, so it must not come from the reuse queue.
    if (std::size_t(path.row) >= frameCount()) {
        if (!loadMoreCell_) {
            loadMoreCell_ = std::make_shared<platform::TableViewCell>();
            loadMoreCell_->setBackgroundColor(platform::Color::clear());
            loadMoreCell_->contentView()->setBackgroundColor(platform::Color::clear());
        }
        return loadMoreCell_;
    }
    auto cell = std::dynamic_pointer_cast<KVDActivityCell>(table.dequeueReusableCell("KVDActivityCell"));
    if (!cell)
        cell = KVDActivityCell::create();
    const auto activity = activityAtRow(path.row);
    const auto frame = activity ? frameFor(activity->objectId()) : nullptr;
    // No layout means the activity cannot be drawn; heightForRow gives such a row height 0.
    if (!frame)
        return cell;
    cell->show(*frame);
    cell->iconClick = userTapBlock;
    std::weak_ptr<KVDActivityTableViewDelegator> weakFeed = weak_from_this();
    // The cell passes in the activity it shows, so this block needs the feed alone.
    cell->imageClick = [weakFeed](const Activity& shown, int index) {
        if (auto self = weakFeed.lock())
            self->previewPictures(shown, index);
    };
    // Set for each row on every fill, since a reused cell may come from an activity with other
    // rights. The tap handlers ask the rule again, in case it has changed since the row was drawn.
    cell->commentButton->setUserInteractionEnabled(canCommentToActivity && canCommentToActivity(activity));
    cell->praiseButton->setUserInteractionEnabled(canPraiseToActivity && canPraiseToActivity(activity));
    std::weak_ptr<KVDActivityTableViewDelegator> weak = weak_from_this();
    // Targets add up, so without this a reused cell would also comment on or like the activities
    // it showed before.
    cell->commentButton->removeAllTargets();
    cell->commentButton->addTarget(platform::ControlEvent::TouchUpInside, [weak, activity](platform::Control&) {
        if (auto self = weak.lock())
            self->commentActivity(activity);
    });
    cell->praiseButton->removeAllTargets();
    cell->praiseButton->addTarget(platform::ControlEvent::TouchUpInside, [weak, activity](platform::Control&) {
        if (auto self = weak.lock())
            self->togglePraiseForActivity(activity);
    });
    cell->setSeparatorInset({ 0, 14, 0, 0 });
    cell->setShowsSeparator(true, platform::Color::rgb(224, 224, 224));
    return cell;
}

// Uses the height the layout worked out earlier, so scrolling measures no text. The row tests
// match those in cellForRow; if they differed, a cell and its height would belong to different
// rows.
std::optional<double> KVDActivityTableViewDelegator::heightForRow(platform::TableView&, const platform::IndexPath& path)
{
    if (std::size_t(path.row) >= frameCount())
        return kLoadMoreRowHeight;
    const auto activity = activityAtRow(path.row);
    const auto frame = activity ? frameFor(activity->objectId()) : nullptr;
    return frame ? frame->cellHeight() : 0;
}

// Picks one of four by two questions: may the user post, and are there activities. A user who may
// post sees writeHeader_ for an empty feed and viewAndWriteHeader_ after the first activity
// arrives. May be null if that header was not set.
std::shared_ptr<platform::View> KVDActivityTableViewDelegator::chosenHeader() const
{
    const bool write = canPostNewActivity && canPostNewActivity();
    const bool any = !activities_.empty();
    if (write)
        return any ? viewAndWriteHeader_ : writeHeader_;
    return any ? viewHeader_ : emptyHeader_;
}

std::optional<double> KVDActivityTableViewDelegator::heightForHeader(platform::TableView&, int section)
{
    if (section != 0)
        return 0;
    auto header = chosenHeader();
    // The height is the header's own frame, so the owner must size the header before the table
    // asks.
    return header ? header->frame().height() : 0;
}

std::shared_ptr<platform::View> KVDActivityTableViewDelegator::viewForHeader(platform::TableView&, int section)
{
    return section == 0 ? chosenHeader() : nullptr;
}

// Loading starts when the row is about to appear, so scrolling to the end is enough. A list too
// short to fill the screen shows the row at once and loads on without a touch.
void KVDActivityTableViewDelegator::willDisplayCell(platform::TableView&, platform::TableViewCell& cell, const platform::IndexPath&)
{
    if (&cell == loadMoreCell_.get())
        loadMoreData();
}

void KVDActivityTableViewDelegator::didSelectRow(platform::TableView& table, const platform::IndexPath& path)
{
    // Before the checks, so the highlight also goes away on a row that opens nothing.
    table.deselectRow(path, true);
    const auto activity = activityAtRow(path.row);
    if (!activity || !activity->isValid() || !canPresentDetailPageForActivity || !canPresentDetailPageForActivity(activity))
        return;
    auto detail = std::make_shared<KVDActivityDetailVC>();
    // The detail screen refuses likes and comments by default, so the answers of the feed's rules
    // are handed over before it opens. They are fixed from then on: a rule that changes later does
    // not reach an open screen.
    detail->setCanClickPraise(canPraiseToActivity && canPraiseToActivity(activity));
    detail->setCanCommentToActivity(canCommentToActivity && canCommentToActivity(activity));
    detail->setShareId(activity->objectId());
    detail->setObjectId(activity->objectId());
    openViewController(detail);
}
