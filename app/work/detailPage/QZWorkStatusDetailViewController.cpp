/*
 * Shows one work report from its loaded JSON: the header, files, customer, vote, like row and
 * comments, each in its own table section. Two independent requests fill it. The detail reply goes
 * through onRequestDetail into the member fields, then into labels, measured heights and finally
 * the two composed cells; the comment reply goes through setCommentData into a list that is folded
 * before the table reads it. Heights are worked out before the table reloads, since heightForRow
 * hands back the stored totals. Liking or replying changes nothing locally: both end in
 * requestAll, and the new replies redraw the screen. Callbacks mostly hold the screen weakly,
 * while the delete request keeps it alive until its reply.
 */
#include "work/detailPage/QZWorkStatusDetailViewController.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "OAAppDelegate.h"
#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/categories/StringDateDisplay.h"
#include "SDK/customViews/AlertBox.h"
#include "SDK/customViews/CopyableLabel/OAWorkCopyableLabel.h"
#include "SDK/customViews/MZEmojiLabel/MZEmojiLabelAtScope.h"
#include "SDK/customViews/QZProfileIconListViewController.h"
#include "SDK/customViews/attachments/VoteModel.h"
#include "SDK/customViews/imageCollectionView/QZImageCollectionView.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "contacts/Contact.h"
#include "crm/customers/CrmCustomer.h"
#include "crm/customers/CrmCustomerDic.h"
#include "files/OAFileCenterFile.h"
#include "files/WorkFile.h"
#include "work/treasure/manager/TreasureStore.h"
#include "media/viewer/VWBasicImage.h"
#include "media/viewer/VWBasicImageSource.h"
#include "media/viewer/VWImageViewerViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Screen.h"
#include "platform/foundation/UrlOpener.h"
#include "platform/net/QueryEncoding.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Window.h"
#include "shell/QZPlaceholderViewController.h"
#include "work/WorkScreenRequests.h"
#include "work/WorkWebLinks.h"
#include "work/comment/QRBCommentManager.h"
#include "work/comment/QZCommentTableViewCell.h"
#include "work/comment/QZComments.h"
#include "work/comment/QZGetTextAndFileAndPhotoViewController.h"
#include "work/comment/SystemCommentTableViewCell.h"
#include "work/detailPage/FilesTableViewCell.h"
#include "work/detailPage/QZWorkDetailLoader.h"
#include "work/detailPage/WorkDetailRules.h"

namespace {

constexpr double kDetailMargin = 14;
// The table ends this far above the view's foot and the comment bar fills the gap. viewDidLoad and
// viewDidLayoutSubviews both reckon with it, so the two frames meet without overlapping.
constexpr double kCommentBarHeight = 44;
constexpr const char* kNoNetworkText = "当前网络不可用!";

// The line under the chosen tab, drawn for each phone width; another width
// takes the nearest.
std::string detailTabLineImage(bool praise, double width)
{
    // One drawn width with its two pictures, one for each chosen tab.
    struct Line {
        double width;
        const char* reply;
        const char* praise;
    };
    static constexpr Line lines[] = {
        { 320, "details_line_reply-320w.png", "details_line_praise-320w.png" },
        { 375, "details_line_reply-375w.png", "details_line_praise-375w.png" },
        { 414, "details_line_reply-414w.png", "details_line_praise-414w.png" },
    };
    // Starts from the narrowest entry and moves on only for a strictly smaller distance, so a tie
    // keeps the earlier one. A width of 390 is 15 from 375 and 24 from 414, and takes the 375
    // picture.
    const Line* best = &lines[0];
    for (const auto& line : lines)
        if (std::fabs(line.width - width) < std::fabs(best->width - width))
            best = &line;
    return praise ? best->praise : best->reply;
}

// Rows of the detail are laid out to the screen's width, not the view's. Comment rows differ:
// heightForRow measures them by the table's own width.
double detailScreenWidth()
{
    return platform::Screen::main().width();
}

// Joins display names with "、". Null contacts and empty names are passed over before the separator
// is added, so a gap in the list leaves no doubled or leading "、"; an empty result tells the
// callers to leave the caption out.
std::string joinedContactNames(const std::vector<std::shared_ptr<Contact>>& contacts)
{
    std::string names;
    for (const auto& contact : contacts) {
        if (!contact || contact->displayName().empty())
            continue;
        if (!names.empty())
            names += "、";
        names += contact->displayName();
    }
    return names;
}

// Turns each id into text, so that the receipt lists hold strings whatever JSON type the entries
// came in.
std::vector<std::string> detailIdTexts(const Json& array)
{
    std::vector<std::string> ids;
    for (const auto& id : notNilArray(array))
        ids.push_back(jsonDescription(id));
    return ids;
}

// A label inside both margins: on a 375-point screen it is 375 - 28 = 347 wide. The height of 18
// suits one line; a label made with 0 lines may wrap and must go through fitLabelHeight after its
// text is set.
std::shared_ptr<platform::Label> detailLabel(double fontSize, platform::Color color, int lines = 1)
{
    auto label = std::make_shared<platform::Label>(platform::Rect(kDetailMargin, 0, detailScreenWidth() - 2 * kDetailMargin, 18));
    label->setFont(platform::Font::systemFont(fontSize));
    label->setTextColor(color);
    label->setNumberOfLines(lines);
    return label;
}

// Measures against a height of 1e9, in effect no limit, so the label reports what its whole text
// needs at this width. Text and line count must be set before the call, as later changes do not
// alter the frame.
void fitLabelHeight(platform::View& label, double width)
{
    auto frame = label.frame();
    frame.size.width = width;
    frame.size.height = label.sizeThatFits({ width, 1e9 }).height;
    label.setFrame(frame);
}

} // namespace

QZWorkStatusDetailViewController::QZWorkStatusDetailViewController()
    : QZViewController(kInterfaceName)
{
}

QZWorkStatusDetailViewController::~QZWorkStatusDetailViewController() = default;

// Needs a shared_ptr that already owns the screen, so it cannot be used from the constructor. The
// weak references given to callbacks start from here.
std::shared_ptr<QZWorkStatusDetailViewController> QZWorkStatusDetailViewController::self()
{
    return std::static_pointer_cast<QZWorkStatusDetailViewController>(sharedFromThis());
}

// The report is loaded by reportId_, while likes, replies and deletion go by objectId_; both must
// name the same object. The copy is made first because the move empties the argument.
void QZWorkStatusDetailViewController::setReportId(std::string id)
{
    reportId_ = id;
    objectId_ = std::move(id);
}

// --- The screen ---

void QZWorkStatusDetailViewController::viewDidLoad()
{
    QZViewController::viewDidLoad();
    toastIfNetworkUnavailable();
    // The title is put together once, here, so titleForType_ has to be set before the view loads.
    setTitle(titleForType_ + "详情");
    // The type goes with the id into the detail, comment, like and treasure calls and into the key
    // of the stored copies, so it has to be in place before requestAll at the end of this method.
    objectType_ = "101";
    const double width = detailScreenWidth();
    auto bounds = view()->bounds();
    view()->setBackgroundColor(platform::Color::whiteColor());

    myTableView_ = std::make_shared<platform::TableView>(
        platform::Rect(0, 0, bounds.size.width, bounds.size.height - kCommentBarHeight), platform::TableViewStyle::Plain);
    myTableView_->setAccessibilityIdentifier("QZWorkStatusDetail.table");
    myTableView_->setBackgroundColor(platform::Color::whiteColor());
    myTableView_->setTableFooterView(std::make_shared<platform::View>());
    // The table stays hidden until onRequestDetail has filled the detail. Comments that arrive
    // earlier are kept and laid out in the hidden table.
    myTableView_->setHidden(true);
    view()->addSubview(myTableView_);

    detailCell_ = std::make_shared<platform::TableViewCell>();
    detailCell_->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    // The inset is far wider than the phone widths drawn for, which pushes the separator out of
    // sight.
    detailCell_->setSeparatorInset({ 0, 2000, 0, 0 });
    // The container starts with no height; updateDetailCell stacks the rows in it and then sets
    // its real height.
    detailContainer_ = std::make_shared<platform::View>(platform::Rect(0, 0, width, 0));
    detailCell_->contentView()->addSubview(detailContainer_);
    reportTitleTextLabel_ = detailLabel(18, platform::Color::rgb(51, 51, 51), 0);
    timeLabel_ = detailLabel(12, platform::Color::hex(0x999999));
    senderLabel_ = detailLabel(14, platform::Color::rgb(102, 102, 102));
    reportToLabel_ = detailLabel(14, platform::Color::rgb(102, 102, 102), 0);
    viewerToLabel_ = detailLabel(14, platform::Color::rgb(102, 102, 102), 0);
    onTopDateLabel_ = detailLabel(14, platform::Color::rgb(102, 102, 102));
    moreButton_ = std::make_shared<platform::Button>(platform::Rect(width - kDetailMargin - 40, 0, 40, 18));
    moreButton_->setTitle("更多");
    moreButton_->setTitleColor(platform::Color::rgb(40, 136, 229));
    moreButton_->setAccessibilityIdentifier("QZWorkStatusDetail.more");
    reportContentLabel_ = std::make_shared<OAWorkCopyableLabel>(platform::Rect(kDetailMargin, 0, width - 2 * kDetailMargin, 20));
    reportContentLabel_->setFont(platform::Font::systemFont(16));
    reportContentLabel_->setNumberOfLines(0);
    reportContentLabel_->setLineSpacing(4.5);
    reportContentLabel_->setCustomColor(platform::Color::rgb(40, 136, 229));
    // The grid also starts at height 0. updateImageView gives it the height of its content once
    // the attachments are known.
    imageContainer_ = std::make_shared<QZImageCollectionView>(platform::Rect(kDetailMargin, 0, width - 2 * kDetailMargin, 0));
    signLabel_ = detailLabel(14, platform::Color::rgb(40, 136, 229), 0);

    detailBottomCell_ = std::make_shared<platform::TableViewCell>();
    detailBottomCell_->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    receiptLabel_ = detailLabel(13, platform::Color::rgb(102, 102, 102));
    // The whole line opens the receipt sheet, as the like count opens the likers'.
    receiptLabel_->setUserInteractionEnabled(true);
    likeButton_ = std::make_shared<platform::Button>(platform::Rect(kDetailMargin, 0, 30, 30));
    likeButton_->setAccessibilityIdentifier("QZWorkStatusDetail.like");
    likeCountLabel_ = detailLabel(13, platform::Color::rgb(102, 102, 102));
    likeCountLabel_->setUserInteractionEnabled(true);

    // The reply and praise tabs: a title and a count each, the line under
    // the chosen one.
    tabsRow_ = std::make_shared<platform::View>(platform::Rect(0, 0, width, 38));
    replyTitle_ = std::make_shared<platform::Button>(platform::Rect(kDetailMargin, 4, 40, 28));
    replyTitle_->setTitle("回复");
    replyTitle_->setAccessibilityIdentifier("QZWorkStatusDetail.replyTab");
    commentCountsTextLabel_ = detailLabel(13, platform::Color::rgb(29, 29, 29));
    commentCountsTextLabel_->setFrame({ kDetailMargin + 42, 10, 60, 18 });
    praiseTitle_ = std::make_shared<platform::Button>(platform::Rect(width / 2, 4, 30, 28));
    praiseTitle_->setTitle("赞");
    praiseTitle_->setAccessibilityIdentifier("QZWorkStatusDetail.praiseTab");
    likeCountsTextLabel_ = detailLabel(13, platform::Color::rgb(170, 170, 170));
    likeCountsTextLabel_->setFrame({ width / 2 + 32, 10, 60, 18 });
    tabLineImageView_ = std::make_shared<platform::ImageView>(platform::Rect(0, 36, width, 2));
    for (const auto& part : std::initializer_list<std::shared_ptr<platform::View>> { replyTitle_, commentCountsTextLabel_,
             praiseTitle_, likeCountsTextLabel_, tabLineImageView_ })
        tabsRow_->addSubview(part);

    customerCell_ = std::make_shared<platform::TableViewCell>();
    customerCell_->setSeparatorInset({ 0, 2000, 0, 0 });
    customerIcon_ = std::make_shared<platform::ImageView>(platform::Rect(kDetailMargin, 9, 26, 26));
    customerIcon_->setContentMode(platform::ContentMode::ScaleAspectFill);
    customerIcon_->setClipsToBounds(true);
    customerNameLabel_ = detailLabel(15, platform::Color::rgb(40, 136, 229));
    customerCell_->contentView()->addSubview(customerIcon_);
    customerCell_->contentView()->addSubview(customerNameLabel_);
    voteCell_ = std::make_shared<platform::TableViewCell>();
    voteCell_->setSeparatorInset({ 0, 2000, 0, 0 });
    // This cell stands in section 5 while comments are folded away, and a tap on it folds or
    // unfolds them. Its text is set by updateShowComments.
    moreCommentCell_ = std::make_shared<platform::TableViewCell>();
    moreCommentLabel_ = detailLabel(13, platform::Color::rgb(40, 136, 229));
    moreCommentLabel_->setFrame({ kDetailMargin, 13, width - 2 * kDetailMargin, 18 });
    moreCommentCell_->contentView()->addSubview(moreCommentLabel_);
    noCommentCell_ = std::make_shared<platform::TableViewCell>();
    noCommentCell_->textLabel()->setText("暂无回复");
    noCommentCell_->setSelectionStyle(platform::TableViewCellSelectionStyle::None);

    commentInputView_ = std::make_shared<platform::Button>(
        platform::Rect(0, bounds.size.height - kCommentBarHeight, bounds.size.width, kCommentBarHeight));
    commentInputView_->setTitle("回复");
    commentInputView_->setAccessibilityIdentifier("QZWorkStatusDetail.comment");
    commentInputView_->setBackgroundColor(platform::Color::rgb(244, 246, 248));
    // A hint on the light bar: grey, not the buttons' white.
    commentInputView_->setTitleColor(platform::Color::rgb(153, 153, 153));
    // Replying opens only once a detail dictionary has come; onRequestDetail shows the bar.
    commentInputView_->setHidden(true);
    view()->addSubview(commentInputView_);

    fileTipButton_ = std::make_shared<platform::Button>(platform::Rect(bounds.size.width - 54, bounds.size.height - kCommentBarHeight - 54, 40, 40));
    // Half of the 40-point side, which makes the button a circle.
    fileTipButton_->setCornerRadius(20);
    fileTipButton_->setBackgroundColor(platform::Color::rgb(40, 136, 229));
    fileTipButton_->setAccessibilityIdentifier("QZWorkStatusDetail.fileTip");
    view()->addSubview(fileTipButton_);
    // With no files yet this writes the count 0 and hides the button.
    refreshFileTip();

    // The views are members of the screen, and their handlers would keep it alive in a cycle if
    // they held it strongly. Each handler locks the weak reference and does nothing once the
    // screen is gone.
    std::weak_ptr<QZWorkStatusDetailViewController> weak = self();
    moreButton_->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto screen = weak.lock())
            screen->setInfoFullShow(!screen->isInfoFullShow());
    });
    likeButton_->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto screen = weak.lock())
            screen->like();
    });
    likeCountLabel_->addGestureRecognizer(std::make_shared<platform::TapGestureRecognizer>([weak](platform::GestureRecognizer&) {
        if (auto screen = weak.lock())
            screen->likeButtonClick();
    }));
    receiptLabel_->addGestureRecognizer(std::make_shared<platform::TapGestureRecognizer>([weak](platform::GestureRecognizer&) {
        if (auto screen = weak.lock())
            screen->receiptButtonClick();
    }));
    // A recorded place opens on the map of the vendor that recorded it.
    signLabel_->setUserInteractionEnabled(true);
    signLabel_->setAccessibilityIdentifier("QZWorkStatusDetail.place");
    signLabel_->addGestureRecognizer(std::make_shared<platform::TapGestureRecognizer>([weak](platform::GestureRecognizer&) {
        if (auto screen = weak.lock())
            screen->onClickSign();
    }));
    commentInputView_->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto screen = weak.lock())
            screen->comment();
    });
    replyTitle_->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto screen = weak.lock())
            screen->switchReplyMode();
    });
    praiseTitle_->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto screen = weak.lock())
            screen->switchPraiseMode();
    });
    // Gives the tabs their first colours and line picture. It needs the labels, titles and image
    // view made above.
    switchReplyMode();
    fileTipButton_->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        auto screen = weak.lock();
        // Section 1 holds the file rows. Row 0 exists there only when there is a file, hence the
        // check before scrolling.
        if (screen && !screen->files_.empty())
            screen->myTableView_->scrollToRow(platform::IndexPath::forRow(0, 1), platform::TableViewScrollPosition::Middle, true);
    });

    // The table is connected after the fixed cells are built, because cellForRow hands those very
    // cells out.
    myTableView_->setDataSource(std::static_pointer_cast<platform::TableViewDataSource>(self()));
    myTableView_->setDelegate(std::static_pointer_cast<platform::TableViewDelegate>(self()));
    imageContainer_->setDataSource(std::static_pointer_cast<QZImageCollectionViewDataSource>(self()));
    imageContainer_->setDelegate(std::static_pointer_cast<QZImageCollectionViewDelegate>(self()));
    // Used by updateImageView when there is exactly one attachment.
    singleImageLayout_.setImageSize({ 150, 150 });
    // Comes last: a stored detail or a reply writes straight into the views made above.
    requestAll();
}

void QZWorkStatusDetailViewController::viewWillAppear(bool animated)
{
    QZViewController::viewWillAppear(animated);
    // Disappearing also happens when another screen is pushed over this one, so the flag is taken
    // back on return. The detail loader reads it through isDismissing.
    isWillDissmiss_ = false;
    if (myTableView_)
        myTableView_->reloadData();
}

void QZWorkStatusDetailViewController::viewWillDisappear(bool animated)
{
    QZViewController::viewWillDisappear(animated);
    isWillDissmiss_ = true;
}

void QZWorkStatusDetailViewController::viewDidDisappear(bool animated)
{
    QZViewController::viewDidDisappear(animated);
    // Reports back only when the screen really leaves its parent, not when another screen covers
    // it, and only if someone asked for it.
    if (!isMovingFromParentViewController() || !OnReturn)
        return;
    // A count that was not learned is left out, so the receiver can tell unknown from zero. Twelve
    // loaded comments give "commentCount": "12" as text, counted from the full list and not from
    // the folded rows; a like count comes as the last detail gave it.
    Json counts = Json::object();
    if (commentsLoaded_)
        counts["commentCount"] = std::to_string(allCommentsList_.size());
    if (!likeCount_.empty())
        counts["likeCount"] = likeCount_;
    OnReturn(counts);
}

void QZWorkStatusDetailViewController::viewDidLayoutSubviews()
{
    QZViewController::viewDidLayoutSubviews();
    // The view loads at the window's size and shrinks under the navigation
    // bar once shown: the comment bar follows its foot, or nobody can reply.
    const auto bounds = view()->bounds();
    const double width = bounds.size.width, height = bounds.size.height;
    if (myTableView_)
        myTableView_->setFrame({ 0, 0, width, height - kCommentBarHeight });
    if (commentInputView_)
        commentInputView_->setFrame({ 0, height - kCommentBarHeight, width, kCommentBarHeight });
    // The 40-point button stands 54 in from the right edge, 14 points clear of it, and ends 14
    // points above the comment bar.
    if (fileTipButton_)
        fileTipButton_->setFrame({ width - 54, height - kCommentBarHeight - 54, 40, 40 });
    refreshFileTip();
}

// --- Loading ---

void QZWorkStatusDetailViewController::requestAll()
{
    // The two requests do not wait for each other, so their replies may come in either order.
    // Likes and sent replies come back here to refresh the whole screen.
    requestReportDetail();
    requestComments();
}

void QZWorkStatusDetailViewController::requestReportDetail()
{
    std::weak_ptr<QZWorkStatusDetailViewController> weak = self();
    requestWorkStatusDetail(reportId_, "reports", [weak](const Json& detail) {
        if (auto screen = weak.lock())
            screen->onRequestDetail(detail);
    });
}

void QZWorkStatusDetailViewController::requestComments()
{
    requestWorkStatusComment(reportId_, kReportCommentsApi);
}

// Binds the loader's callbacks to this screen. deliver may run twice for one request, first with
// the stored copy and then with the server's, so onSuccess must replace what it set before and not
// add to it.
void QZWorkStatusDetailViewController::requestWorkStatusDetail(const std::string& objectId, const std::string& api,
                                                               std::function<void(const Json& detail)> onSuccess)
{
    std::weak_ptr<QZWorkStatusDetailViewController> weak = self();
    QZWorkDetailLoader::DetailCallbacks callbacks;
    callbacks.deliver = [weak, onSuccess](const Json& detail) {
        auto screen = weak.lock();
        if (!screen)
            return;
        // Kept before onSuccess runs, so that the menu and the treasure action find the raw
        // dictionary from then on.
        screen->requestData_ = detail;
        if (onSuccess)
            onSuccess(detail);
    };
    callbacks.close = [weak](WorkDetailOutcome outcome, const std::string& message) {
        auto screen = weak.lock();
        if (!screen)
            return;
        // The pop is put off by half a second, so the message is shown and onDelete is called
        // while the screen still stands. onDelete is kept for the deleted outcome; for other
        // outcomes the screen closes without it.
        screen->dismissSafely();
        AlertBox::showMessage(message, 2);
        if (outcome == WorkDetailOutcome::deleted && screen->onDelete)
            screen->onDelete(screen->objectId_);
    };
    callbacks.failed = [](const std::string& message) { AlertBox::showMessage(message, 2); };
    callbacks.isDismissing = [weak] {
        auto screen = weak.lock();
        return !screen || screen->isWillDissmiss_;
    };
    callbacks.completed = [weak] {
        if (auto screen = weak.lock())
            hideHudInView(screen->view());
    };
    // The indicator is shown only when no stored copy is on its way; completed takes it off when a
    // reply comes.
    if (!QZWorkDetailLoader::requestDetail(objectType_, objectId, api, std::move(callbacks)))
        showHudInView(view());
}

void QZWorkStatusDetailViewController::requestWorkStatusComment(const std::string& objectId, const std::string& api)
{
    // Remembered as the key under which deleteCommentFromLocal writes the shortened list back, so
    // it must be the id the comments were asked for.
    lastInfoId_ = objectId;
    std::weak_ptr<QZWorkStatusDetailViewController> weak = self();
    QZWorkDetailLoader::CommentCallbacks callbacks;
    callbacks.deliver = [weak](const Json& comments) {
        if (auto screen = weak.lock())
            screen->setCommentData(comments);
    };
    callbacks.failed = [](const std::string& message) { AlertBox::showMessage(message, 2); };
    callbacks.completed = [weak] {
        if (auto screen = weak.lock())
            hideHudInView(screen->view());
    };
    QZWorkDetailLoader::requestComments(objectType_, objectId, api, std::move(callbacks));
}

// Runs for the stored copy and again for the server's, so each list is rebuilt and not appended
// to. The order is fields, then texts and their heights, then the grid's height, then the composed
// cells, then the reload: each step uses sizes the one before it set. Anything but a dictionary
// leaves the screen as it was.
void QZWorkStatusDetailViewController::onRequestDetail(const Json& detail)
{
    if (!detail.is_object())
        return;
    commentInputView_->setHidden(false);
    createdByIdInfo_ = Contact::fromDict(jsonObjectAtPath(detail, "createdByIdInfo", Json()));
    atUserInfo_ = Contact::fromDicts(jsonArrayAtPath(detail, "atUserInfo"));
    atGroupInfo_ = Contact::fromDicts(jsonArrayAtPath(detail, "atGroupInfo"));
    createdAt_ = jsonStringAtPath(detail, "createdAt");
    reportType_ = jsonStringAtPath(detail, "type");
    reportTitle_ = jsonStringAtPath(detail, "title");
    reportcontent_ = jsonStringAtPath(detail, "content");
    commentCount_ = jsonStringAtPath(detail, "commentCount");
    likeCount_ = jsonStringAtPath(detail, "likeCount");
    isReceiptRequired_ = workReceiptRequired(detail, isReceiptRequired_);
    readReceipts_ = detailIdTexts(jsonObjectAtPath(detail, "readReceipt"));
    unreadReceipts_ = detailIdTexts(jsonObjectAtPath(detail, "unreadReceipt"));
    associateCustomer_ = jsonDictionaryAtPath(detail, "associateCustomer");
    likeList_.clear();
    for (const auto& entry : jsonArrayAtPath(detail, "likeList"))
        likeList_.push_back(jsonStringAtPath(entry, "createdById"));
    // Must come before updatePraiseBtn, because isPraisedByMe answers false while the likers are
    // unknown.
    likeListKnown_ = true;
    updatePraiseBtn();
    attachments_ = jsonArrayAtPath(detail, "attachments");
    files_.clear();
    for (const auto& dict : jsonArrayAtPath(detail, "newAttachments"))
        if (dict.is_object())
            files_.push_back(std::make_shared<WorkFile>(dict));
    reportToArray_ = Contact::fromDicts(jsonArrayAtPath(detail, "reportToIdsInfo"));
    atScopeInfo_ = Contact::fromDicts(jsonArrayAtPath(detail, "atScopeInfo"));
    scopeArray_ = Contact::fromDicts(jsonArrayAtPath(detail, "scopeInfo"));
    // The viewers are those in scope followed by those mentioned in the scope; somebody in both
    // lists is named twice.
    scopeArray_.insert(scopeArray_.end(), atScopeInfo_.begin(), atScopeInfo_.end());
    elementsObject_ = jsonDictionaryAtPath(detail, "elementsObject");
    voteList_.clear();
    // Entries that are not dictionaries are dropped here, so numberOfRows and onViewVote can go by
    // voteList_ alone.
    for (const auto& dict : jsonArrayAtPath(elementsObject_, "voteList"))
        if (dict.is_object())
            voteList_.emplace_back(dict);
    likeCountLabel_->setText(likeCount_ + "人赞过");
    commentCountsTextLabel_->setText(commentCount_.empty() ? "0" : commentCount_);
    likeCountsTextLabel_->setText(likeCount_.empty() ? "0" : likeCount_);
    receiptLabel_->setText(workReceiptLineText(unreadReceipts_.size(), readReceipts_.size()));
    // These three calls depend on their order: updateDetailCell stacks the rows by the frames that
    // the first two have just fitted.
    updateContentView();
    updateImageView();
    updateDetailCell();
    myTableView_->setHidden(false);
    myTableView_->reloadData();
    refreshFileTip();
}

// Fills the labels and fits those that can wrap; nothing is placed here. Whoever calls it must
// follow with updateDetailCell and a reload, as setInfoFullShow does, or the rows keep their old
// positions.
void QZWorkStatusDetailViewController::updateContentView()
{
    const double width = detailScreenWidth() - 2 * kDetailMargin;
    reportContentLabel_->setText(reportcontent_);
    // The mentions are laid on the text just set, and the height is measured after them, so that
    // it belongs to the finished content.
    qrb_addAtScopeForContacts(*reportContentLabel_, atUserInfo_);
    qrb_addAtScopeForContacts(*reportContentLabel_, atGroupInfo_);
    reportContentLabel_->setDelegate(std::static_pointer_cast<MZEmojiLabelDelegate>(self()));
    fitLabelHeight(*reportContentLabel_, width);
    reportTitleTextLabel_->setText(reportTitle_);
    fitLabelHeight(*reportTitleTextLabel_, width);
    const std::string reportTo = joinedContactNames(reportToArray_);
    const std::string scope = joinedContactNames(scopeArray_);
    // An empty text is the sign for loadDetailHeader to leave the row out, so the caption is added
    // only when there are names.
    reportToLabel_->setText(reportTo.empty() ? "" : "汇报给: " + reportTo);
    fitLabelHeight(*reportToLabel_, width);
    viewerToLabel_->setText(scope.empty() ? "" : scopeCaption_ + ": " + scope);
    layoutViewerStuff();
    timeLabel_->setText(formatedDateStringStyle01(createdAt_));
    const std::string sender = createdByIdInfo_ ? createdByIdInfo_->fullname() : std::string();
    if (isInfoFullShow_)
        senderLabel_->setText(sender);
    else
        senderLabel_->setText(sender + (reportTo.empty() && scope.empty() ? "" : " 发给 " + (reportTo.empty() ? scope : reportTo)));
    // On top through the whole of its last day.
    onTopDateLabel_->setText(publicPeriodUntil_.empty() ? "" : "置顶至: " + publicPeriodUntil_ + " 23:59");
    // The place's title goes on a line above the address when there is one. Without an address
    // updateDetailCell leaves the whole row out.
    if (!poiAddress_.empty())
        signLabel_->setText(poiTitle_.empty() ? poiAddress_ : poiTitle_ + "\n" + poiAddress_);
}

void QZWorkStatusDetailViewController::setScopeCaption(std::string caption)
{
    // Only kept here; it shows at the next updateContentView.
    scopeCaption_ = std::move(caption);
}

void QZWorkStatusDetailViewController::setCommentEntranceHint(const std::string& hint)
{
    // Works once viewDidLoad has made the bar. A hint given earlier is ignored, and viewDidLoad
    // then sets its own.
    if (commentInputView_)
        commentInputView_->setTitle(hint);
}

void QZWorkStatusDetailViewController::setNoCommentText(const std::string& text)
{
    // As with the entrance hint, a text given before the view has loaded is ignored.
    if (noCommentCell_)
        noCommentCell_->textLabel()->setText(text);
}

void QZWorkStatusDetailViewController::layoutViewerStuff()
{
    const double width = detailScreenWidth() - 2 * kDetailMargin;
    // The line count has to be set before fitting: 0 lets the label grow to the whole list of
    // viewers, 1 holds it to a single line.
    viewerToLabel_->setNumberOfLines(isInfoFullShow_ ? 0 : 1);
    fitLabelHeight(*viewerToLabel_, width);
}

// Goes through the whole layout again, since the sender's text, the viewers' height and the set of
// rows all depend on the flag. The reload comes last so the table picks up the new detailHeight_.
// Needs a loaded view.
void QZWorkStatusDetailViewController::setInfoFullShow(bool show)
{
    isInfoFullShow_ = show;
    moreButton_->setTitle(show ? "隐藏" : "更多");
    updateContentView();
    updateDetailCell();
    myTableView_->reloadData();
}

void QZWorkStatusDetailViewController::updateImageView()
{
    const int count = attachments_.is_array() ? int(attachments_.size()) : 0;
    imageContainer_->setHidden(count == 0);
    if (count == 0)
        return;
    if (count == 1)
        imageContainer_->setLayout(singleImageLayout_);
    // The grid is reloaded before its height is read, because contentHeight has to answer for the
    // current attachments and layout.
    imageContainer_->reloadData();
    auto frame = imageContainer_->frame();
    frame.size.height = imageContainer_->contentHeight();
    imageContainer_->setFrame(frame);
}

// Stacks a row 8 points under the previous one and moves detailHeight_ to its foot. Only the
// vertical position changes, so the row must already have its left edge, width and height. From 0,
// an 18-point row stands at 8 to 26 and the next starts at 34.
void QZWorkStatusDetailViewController::addDetailRow(const std::shared_ptr<platform::View>& row)
{
    auto frame = row->frame();
    frame.origin.y = detailHeight_ + 8;
    row->setFrame(frame);
    detailContainer_->addSubview(row);
    detailHeight_ = frame.maxY();
}

// Rebuilds the header cell and the bottom cell from nothing, reusing the same labels. The rows
// present depend on the data, so old ones are taken off first. The resulting detailHeight_ and
// detailBottomHeight_ are what heightForRow returns.
void QZWorkStatusDetailViewController::updateDetailCell()
{
    // Walks a copy of the subviews, since removing a view changes the container's own list during
    // the loop.
    for (const auto& view : std::vector<std::shared_ptr<platform::View>>(detailContainer_->subviews()))
        view->removeFromSuperview();
    detailHeight_ = 0;
    loadDetailHeader();
    if (!reportcontent_.empty())
        addDetailRow(reportContentLabel_);
    if (attachments_.is_array() && !attachments_.empty())
        addDetailRow(imageContainer_);
    if (!poiAddress_.empty()) {
        fitLabelHeight(*signLabel_, detailScreenWidth() - 2 * kDetailMargin);
        addDetailRow(signLabel_);
    }
    // Leaves 12 points of room under the last row.
    detailHeight_ += 12;
    detailContainer_->setFrame({ 0, 0, detailScreenWidth(), detailHeight_ });

    for (const auto& view : std::vector<std::shared_ptr<platform::View>>(detailBottomCell_->contentView()->subviews()))
        view->removeFromSuperview();
    detailBottomHeight_ = 0;
    // Does for the bottom cell what addDetailRow does for the header, with a gap of 6 and its own
    // running height.
    const auto place = [this](const std::shared_ptr<platform::View>& row) {
        auto frame = row->frame();
        frame.origin.y = detailBottomHeight_ + 6;
        row->setFrame(frame);
        detailBottomCell_->contentView()->addSubview(row);
        detailBottomHeight_ = frame.maxY();
    };
    std::shared_ptr<platform::View> footer = std::make_shared<platform::View>(platform::Rect(0, 0, detailScreenWidth(), 0));
    // loadDetailFooter adds its rows through addDetailRow, which writes to detailContainer_ and
    // detailHeight_. A spare view is swapped in for the time of the call and the height set aside,
    // so the footer's rows do not land in the header.
    std::swap(footer, detailContainer_);
    const double headerHeight = detailHeight_;
    detailHeight_ = 0;
    loadDetailFooter();
    std::swap(footer, detailContainer_);
    // Moves the collected rows over to the bottom cell. place gives them new positions, so those
    // from addDetailRow are dropped. The copy is needed because adding a view elsewhere takes it
    // out of the footer.
    for (const auto& row : std::vector<std::shared_ptr<platform::View>>(footer->subviews()))
        place(row);
    // Puts the header's height back; without it section 0 would take the footer's.
    detailHeight_ = headerHeight;
    place(makeLine(0));
    auto likeRow = std::make_shared<platform::View>(platform::Rect(0, 0, detailScreenWidth(), 30));
    likeButton_->setFrame({ kDetailMargin, 0, 30, 30 });
    likeCountLabel_->setFrame({ kDetailMargin + 36, 6, 200, 18 });
    likeRow->addSubview(likeButton_);
    likeRow->addSubview(likeCountLabel_);
    place(likeRow);
    place(makeLine(kDetailMargin));
    // Without a receipt the parts stand at 6 to 7 (line), 13 to 43 (likes), 49 to 50 (line) and 56
    // to 94 (tabs). heightForRow adds 6 below, which makes a row of 100 points.
    place(tabsRow_);
}

void QZWorkStatusDetailViewController::placeTabLine()
{
    // The line marks the chosen tab's half of the row.
    const double half = platform::Screen::main().width() / 2;
    // On a 375-point screen each half is 187.5 wide: the line starts at 0 for replies and at 187.5
    // for praise. praiseMode_ must be set before this is called.
    tabLineImageView_->setFrame({ praiseMode_ ? half : 0, tabLineImageView_->frame().origin.y, half, 2 });
}

void QZWorkStatusDetailViewController::switchReplyMode()
{
    // Set first because placeTabLine reads it. The method also runs from viewDidLoad, before the
    // table has a data source.
    praiseMode_ = false;
    const auto light = platform::Color::rgb(170, 170, 170);
    commentCountsTextLabel_->setTextColor(platform::Color::rgb(29, 29, 29));
    likeCountsTextLabel_->setTextColor(light);
    replyTitle_->setTitleColor(platform::Color::black());
    praiseTitle_->setTitleColor(light);
    tabLineImageName_ = detailTabLineImage(false, platform::Screen::main().width());
    tabLineImageView_->setImage(bundleImage(tabLineImageName_));
    placeTabLine();
    if (myTableView_)
        myTableView_->reloadData();
}

void QZWorkStatusDetailViewController::switchPraiseMode()
{
    praiseMode_ = true;
    const auto light = platform::Color::rgb(170, 170, 170);
    commentCountsTextLabel_->setTextColor(light);
    likeCountsTextLabel_->setTextColor(platform::Color::rgb(29, 29, 29));
    replyTitle_->setTitleColor(light);
    praiseTitle_->setTitleColor(platform::Color::black());
    tabLineImageName_ = detailTabLineImage(true, platform::Screen::main().width());
    tabLineImageView_->setImage(bundleImage(tabLineImageName_));
    placeTabLine();
    if (myTableView_)
        myTableView_->reloadData();
}

// Adds the header's rows from the top through addDetailRow. Unfolded, each known fact has its own
// row and the button comes last; folded, the sender and the button share one line and the
// receivers are seen only in the sender's text. It relies on updateContentView having set the
// label texts, as empty ones are skipped.
void QZWorkStatusDetailViewController::loadDetailHeader()
{
    if (!reportTitle_.empty())
        addDetailRow(reportTitleTextLabel_);
    addDetailRow(timeLabel_);
    if (isInfoFullShow_) {
        addDetailRow(senderLabel_);
        if (createdByIdInfo_ && !isBlankString(createdByIdInfo_->fullname()) && !reportToLabel_->text().empty())
            addDetailRow(reportToLabel_);
        if (!viewerToLabel_->text().empty())
            addDetailRow(viewerToLabel_);
        if (!publicPeriodUntil_.empty())
            addDetailRow(onTopDateLabel_);
    } else {
        auto fold = std::make_shared<platform::View>(platform::Rect(0, 0, detailScreenWidth(), 18));
        // On a 375-point screen the sender runs from 14 to 313 and the button from 321 to 361,
        // which leaves 8 points between them.
        senderLabel_->setFrame({ kDetailMargin, 0, detailScreenWidth() - 2 * kDetailMargin - 48, 18 });
        moreButton_->setFrame({ detailScreenWidth() - kDetailMargin - 40, 0, 40, 18 });
        fold->addSubview(senderLabel_);
        fold->addSubview(moreButton_);
        addDetailRow(fold);
        // The button already stands in the folded line; going on would move it to a row of its
        // own.
        return;
    }
    moreButton_->setFrame({ detailScreenWidth() - kDetailMargin - 40, 0, 40, 18 });
    addDetailRow(moreButton_);
}

// Adds rows only when a receipt is asked for. updateDetailCell has swapped the container by then,
// so addDetailRow here collects rows for the bottom cell.
void QZWorkStatusDetailViewController::loadDetailFooter()
{
    if (!isReceiptRequired_)
        return;
    addDetailRow(makeLine(kDetailMargin));
    addDetailRow(receiptLabel_);
}

// A one-point line from the given left edge to the right edge of the screen. Its top is 0 until
// addDetailRow or place sets it.
std::shared_ptr<platform::View> QZWorkStatusDetailViewController::makeLine(double left)
{
    auto line = std::make_shared<platform::View>(platform::Rect(left, 0, detailScreenWidth() - left, 1));
    line->setBackgroundColor(platform::Color::rgb(228, 228, 228));
    return line;
}

void QZWorkStatusDetailViewController::refreshFileTip()
{
    if (!fileTipButton_)
        return;
    // Called from every layout pass: a change only when there is one, or
    // the pass would schedule the next.
    const std::string count = std::to_string(files_.size());
    if (fileTipButton_->title() != count)
        fileTipButton_->setTitle(count);
    bool reachesBelow = false;
    // True when the detail cell ends within 20 points of the table's foot or below it, so that the
    // file rows after it are out of view. With a table 559 high and a detail of 600, no scrolling
    // gives 559 <= 620 and the button shows; scrolled by 100 it is 559 <= 520 and the button goes.
    if (myTableView_ && !files_.empty())
        reachesBelow = myTableView_->frame().size.height <= detailHeight_ - myTableView_->contentOffset().y + 20;
    // Equal values mean the button is in the wrong state: hidden though the files lie below, or
    // shown though they do not.
    if (fileTipButton_->isHidden() == reachesBelow)
        fileTipButton_->setHidden(!reachesBelow);
}

// Lays a view over the key window for half a second to take the touches, then goes back to the
// screen directly under this one. Screens pushed above this one in the meantime go with it.
void QZWorkStatusDetailViewController::dismissSafely()
{
    auto window = platform::Window::keyWindow();
    std::shared_ptr<platform::View> cover;
    if (window) {
        cover = std::make_shared<platform::View>(window->bounds());
        window->addSubview(cover);
    }
    std::weak_ptr<QZWorkStatusDetailViewController> weak = self();
    platform::RunLoop::main().schedule(0.5, [weak, cover] {
        // The cover comes off before anything else is checked; a screen that is already gone must
        // not leave the window blocked.
        if (cover)
            cover->removeFromSuperview();
        auto screen = weak.lock();
        auto nav = screen ? screen->navigationController() : nullptr;
        if (!nav)
            return;
        const auto& stack = nav->viewControllers();
        auto found = std::find(stack.begin(), stack.end(), screen);
        // Nothing to go back to when this screen is no longer in the stack or is its root.
        if (found == stack.end() || found == stack.begin())
            return;
        nav->popToViewController((found - 1)->get(), true);
    });
}

// --- Comments ---

void QZWorkStatusDetailViewController::setCommentData(const Json& comments)
{
    // One copy of the list: the screen keeps what it was given.
    static const Json none = Json::array();
    Json incoming = processCommentData(comments.is_array() ? comments : none);
    // A comment that stands where it stood, unchanged (a new comment comes
    // at the end), keeps its record and its height.
    const std::size_t count = incoming.is_array() ? incoming.size() : 0;
    // Both lists run parallel to allCommentsList_: an empty record means not built yet, a height
    // of -1 not measured yet. commentAt and heightForRow fill them in as rows are asked for.
    std::vector<std::shared_ptr<QZComments>> records(count);
    std::vector<double> heights(count, -1);
    // Records depend on the object type, since commentAt marks those of type 104, so a list built
    // under another type is not reused.
    if (allCommentsList_.is_array() && listObjectType_ == objectType_) {
        // Comparison is by position. With three old comments and four new ones that begin alike, 0
        // to 2 keep record and height and 3 starts empty. After a deletion in the middle the later
        // ones have moved and get new records, though their heights are still found in
        // commentHeights_.
        const std::size_t kept = std::min({ count, allCommentsList_.size(), listComments_.size(), listHeights_.size() });
        for (std::size_t i = 0; i < kept; ++i) {
            if (incoming[i] != allCommentsList_[i])
                continue;
            records[i] = listComments_[i];
            heights[i] = listHeights_[i];
        }
    }
    allCommentsList_ = std::move(incoming);
    listComments_ = std::move(records);
    listHeights_ = std::move(heights);
    listObjectType_ = objectType_;
    // From now on viewDidDisappear may report the number of comments, even when it is zero.
    commentsLoaded_ = true;
    updateShowComments();
    didPopulateComment();
}

// Makes the array of shown comments on first demand after a change and returns the same copy until
// updateShowComments marks it stale. A reference held across such a change will see its content
// replaced.
const Json& QZWorkStatusDetailViewController::commentsList() const
{
    if (commentsListStale_) {
        commentsList_ = Json::array();
        for (std::size_t i = 0; i < shownCommentCount(); ++i)
            commentsList_.push_back(shownComment(i));
        commentsListStale_ = false;
    }
    return commentsList_;
}

std::size_t QZWorkStatusDetailViewController::shownCommentCount() const
{
    // Between a new list and the next updateShowComments the folding still belongs to the old one.
    // If it counts more comments than the list now has, no rows are reported, which keeps
    // shownComment from reading past the end.
    return allCommentsList_.is_array() && folding_.total <= allCommentsList_.size() ? folding_.shownCount() : 0;
}

// Rows count from the first shown comment: with firstShown at 7, row 0 is entry 7 of the full
// list. The row must be below shownCommentCount(), as nothing is checked here.
const Json& QZWorkStatusDetailViewController::shownComment(std::size_t row) const
{
    return allCommentsList_[folding_.firstShown + row];
}

bool QZWorkStatusDetailViewController::isNeedShowMoreCell() const
{
    return folding_.needShowMoreCell;
}

void QZWorkStatusDetailViewController::updateShowComments()
{
    // Kept for the table, which asks for every row.
    folding_ = foldWorkComments(allCommentsList_, isShowAllComments_);
    const auto& folding = folding_;
    // The rows read the shown comments in place; the copy is made only for
    // whoever asks for the list itself.
    commentsListStale_ = true;
    if (moreCommentLabel_)
        moreCommentLabel_->setText(workShowMoreCommentsText(folding, isShowAllComments_));
    if (myTableView_)
        myTableView_->reloadData();
}

void QZWorkStatusDetailViewController::toggleShowAllComments()
{
    isShowAllComments_ = !isShowAllComments_;
    updateShowComments();
}

// Takes a comment out of the list and out of its stored copy, and sends nothing itself. The
// shortened list is saved first and then goes through setCommentData, so folding, records and rows
// follow as they do for a server reply.
void QZWorkStatusDetailViewController::deleteCommentFromLocal(const std::string& commentId)
{
    auto kept = workCommentsWithoutId(allCommentsList_, commentId);
    if (!kept)
        return;
    QRBCommentManager::saveLocalCommentInfo(lastInfoId_, objectType_, kept->dump());
    setCommentData(*kept);
}

void QZWorkStatusDetailViewController::comment()
{
    // With neither comment nor author the reply goes to the object itself.
    comment(std::nullopt, nullptr);
}

std::string QZWorkStatusDetailViewController::commentApi() const
{
    return QRBCommentManager::kCommentsApi;
}

// Opens the composer for a reply to the object, or to one comment when an id and its author are
// given. The sent comment is not inserted by hand: the callback reloads detail and comments, which
// brings the count up to date too.
void QZWorkStatusDetailViewController::comment(const std::optional<std::string>& commentId,
                                               const std::shared_ptr<Contact>& user)
{
    if (!isNetworkReachable()) {
        AlertBox::showMessage(kNoNetworkText, 1);
        return;
    }
    std::weak_ptr<QZWorkStatusDetailViewController> weak = self();
    const std::optional<std::string> authorId = user ? std::optional<std::string>(user->cid()) : std::nullopt;
    auto composer = QRBCommentManager::commentToCommentOfId(commentId, authorId, objectId_, objectType_,
        isNeedAt() ? 7 : 3, nullptr,
        [weak](const std::shared_ptr<QZComments>&, const Json&, const std::optional<std::string>&,
            const std::optional<std::string>&) {
            auto screen = weak.lock();
            if (!screen)
                return;
            screen->replySuccess();
            screen->requestAll();
        },
        commentApi());
    // No composer means there is nothing to present.
    if (!composer)
        return;
    composer->setNavTitle(titleForCommentView());
    composer->setSendTitle("发送");
    composer->setBackTitle("取消");
    // A valid author is named in the hint, as in "回复A:"; otherwise the general hint is used.
    composer->setHintText(user && Contact::qrb_isValid(user) ? "回复" + user->fullname() + ":" : "请输入回复内容");
    presentOnTop(wrapInNavigationController(composer));
}

// Looks the current user up in the last loaded likers. False may also mean that no detail has come
// yet, or that there is no user id to look for.
bool QZWorkStatusDetailViewController::isPraisedByMe() const
{
    if (!likeListKnown_)
        return false;
    const std::string me = QZUser::currentUser().userId();
    return !me.empty() && std::find(likeList_.begin(), likeList_.end(), me) != likeList_.end();
}

namespace {

// Wraps a list of user ids into one section of the people sheet. The likers pass an empty title,
// the receipts the title of their section.
QZProfileIconListViewController::Section workPeopleSheetSection(const std::string& title, const std::vector<std::string>& ids)
{
    std::vector<QZProfileIconListViewController::UserRef> users(ids.begin(), ids.end());
    return { { title, users } };
}

} // namespace

void QZWorkStatusDetailViewController::likeButtonClick()
{
    if (likeList_.empty())
        return;
    // The number in the title is counted from the list being shown, not taken from the server's
    // likeCount_.
    QZProfileIconListViewController::showWithMasterViewController(self(), { workPeopleSheetSection("", likeList_) },
        std::to_string(likeList_.size()) + "人赞过");
}

void QZWorkStatusDetailViewController::receiptButtonClick()
{
    std::vector<QZProfileIconListViewController::Section> sections;
    for (const auto& section : workReceiptSheetSections(unreadReceipts_, readReceipts_))
        sections.push_back(workPeopleSheetSection(section.title, section.userIds));
    QZProfileIconListViewController::showWithMasterViewController(self(), sections, "回执");
}

// Sets the picture and tells OnChangePraise at every delivered detail, whether or not the answer
// has changed. Listeners must bear being told the same thing again.
void QZWorkStatusDetailViewController::updatePraiseBtn()
{
    const bool praised = isPraisedByMe();
    if (likeButton_)
        likeButton_->setImage(bundleImage(praised ? "details_icon_praise_finished" : "icon_praise"));
    if (OnChangePraise)
        OnChangePraise(praised);
}

// Sends the same POST for a like and for taking it back. Neither likeList_ nor the button is
// touched here; both change when requestAll brings the new detail.
void QZWorkStatusDetailViewController::like()
{
    if (!isNetworkReachable()) {
        AlertBox::showMessage(kNoNetworkText, 1);
        return;
    }
    if (objectId_.empty())
        return;
    showGlobalLoading();
    // Read before sending: it chooses between the two success messages, and the list may have been
    // reloaded by the time the reply comes.
    const bool wasPraised = isPraisedByMe();
    std::weak_ptr<QZWorkStatusDetailViewController> weak = self();
    apiRequest(likesApi(), ApiRequestMethod::POST, { { "objectType", objectType_ }, { "objectId", objectId_ } },
        [weak, wasPraised](const Json&, const std::optional<std::string>& message, const std::optional<std::string>&) {
            // Done before the weak reference is looked at, so the global indicator goes even if
            // the screen has been left.
            hideGlobalLoading();
            if (message) {
                AlertBox::showMessage(*message, 2);
                return;
            }
            AlertBox::showMessage(wasPraised ? "已取消赞！" : "已赞！", 1);
            if (auto screen = weak.lock()) {
                screen->likeSuccess();
                screen->requestAll();
            }
        });
}

// --- Actions ---

bool QZWorkStatusDetailViewController::needDelete() const
{
    // False until a detail has named the author, so the delete entry cannot appear before that.
    return createdByIdInfo_ && isWorkAuthor(QZUser::currentUser().userId(), createdByIdInfo_->cid());
}

// Sets or removes the menu button by needRightBarButton as it stands now; call it again when that
// answer changes.
void QZWorkStatusDetailViewController::configRightBarButton()
{
    if (!needRightBarButton()) {
        navigationItem().setRightBarButtonItem(nullptr);
        return;
    }
    std::weak_ptr<QZWorkStatusDetailViewController> weak = self();
    auto item = barButtonWithImage(bundleImage("remind_iocn_more"), [weak](platform::BarButtonItem&) {
        if (auto screen = weak.lock())
            screen->rightButtonClick();
    });
    item->setAccessibilityLabel("QZWorkStatusDetail.moreMenu");
    navigationItem().setRightBarButtonItem(item);
}

// The titles double as keys: rightButtonClick picks the action by comparing them, so a new entry
// needs a branch there as well. Treasuring is offered once a detail dictionary is held, deleting
// to the author.
std::vector<std::string> QZWorkStatusDetailViewController::moreMenuTitles() const
{
    std::vector<std::string> titles;
    if (needTreasure() && requestData_.is_object())
        titles.push_back("收藏");
    if (needDelete())
        titles.push_back("删除");
    return titles;
}

void QZWorkStatusDetailViewController::rightButtonClick()
{
    auto sheet = platform::AlertController::create("", "", platform::AlertControllerStyle::ActionSheet);
    std::weak_ptr<QZWorkStatusDetailViewController> weak = self();
    for (const auto& title : moreMenuTitles())
        sheet->addAction(platform::AlertAction::create(title, platform::AlertActionStyle::Default, [weak, title](platform::AlertAction&) {
            auto screen = weak.lock();
            if (!screen)
                return;
            if (title == "删除")
                screen->confirmDelete();
            else if (title == "收藏")
                screen->doTreasure();
        }));
    sheet->addAction(platform::AlertAction::create("取消", platform::AlertActionStyle::Cancel));
    presentViewController(sheet, true);
}

void QZWorkStatusDetailViewController::confirmDelete()
{
    auto alert = platform::AlertController::create("", "确认删除此" + titleForType_, platform::AlertControllerStyle::Alert);
    std::weak_ptr<QZWorkStatusDetailViewController> weak = self();
    alert->addAction(platform::AlertAction::create("取消", platform::AlertActionStyle::Cancel));
    alert->addAction(platform::AlertAction::create("确定", platform::AlertActionStyle::Default, [weak](platform::AlertAction&) {
        if (auto screen = weak.lock())
            screen->sendDeleteRequest();
    }));
    presentViewController(alert, true);
}

// Runs after the user has confirmed. deleteRequesting_ stops a second request while one is out,
// and is cleared by the reply whether it succeeded or failed, so a failed deletion can be tried
// again.
void QZWorkStatusDetailViewController::sendDeleteRequest()
{
    if (deleteRequesting_ || objectId_.empty())
        return;
    deleteRequesting_ = true;
    showHudInView(view());
    // Held strongly, unlike in the other requests: the reply still has to drop the stored copy and
    // call onDelete, even if the user has left the screen.
    auto screen = self();
    // The id becomes part of the path, so it is percent-encoded to keep characters such as "/"
    // from changing the address.
    apiRequest(deleteApi_ + "/" + platform::percentEncode(objectId_), ApiRequestMethod::DELETE, Json::object(),
        [screen](const Json&, const std::optional<std::string>& message, const std::optional<std::string>&) {
            hideHudInView(screen->view());
            screen->deleteRequesting_ = false;
            if (message) {
                AlertBox::showMessage("删除失败", 2);
                return;
            }
            AlertBox::showMessage("删除成功", 2);
            // The stored copy goes first, so a later opening of the same id does not show the
            // deleted object from it. Then the opener is told, and the screen closes last.
            QZWorkDetailLoader::removeLocalDetailInfo(screen->objectType_, screen->objectId_);
            if (screen->onDelete)
                screen->onDelete(screen->objectId_);
            if (screen->objectType_ == "104")
                platform::NotificationCenter::defaultCenter().post(kDeletedAnnoucementNotification);
            popOrDismissTop(true);
        });
}

// Copies just the listed keys, and of those the ones present. A missing key stays missing and is
// not set to null; input that is no dictionary gives an empty object.
Json QZWorkStatusDetailViewController::slimWorkDetailDictionaryForTreasure(const Json& detail)
{
    Json slim = Json::object();
    for (const char* key : { "title", "content", "attachments", "newAttachments", "place", "poi", "principalIds", "dueDate" })
        if (detail.is_object() && detail.contains(key))
            slim[key] = detail[key];
    return slim;
}

void QZWorkStatusDetailViewController::doTreasure()
{
    // The item is stored from the raw detail, so without one the user gets a message and nothing
    // is kept.
    if (!requestData_.is_object()) {
        AlertBox::showMessage(TreasureStore::kIncompleteText, 1);
        return;
    }
    TreasureStore::currentStore().treasureWorkItemWithItemId(objectId_, createdByIdInfo_ ? createdByIdInfo_->cid() : "",
        objectType_, slimWorkDetailDictionaryForTreasure(requestData_));
}

void QZWorkStatusDetailViewController::onViewVote()
{
    if (voteList_.empty())
        return;
    // Opens the first vote, the same one whose title cellForRow shows in the row. No address for
    // its id means no screen.
    const auto url = votingDetailPageUrl(voteList_.front().voteId());
    if (!url)
        return;
    const Json arguments { { "url", *url }, { "title", "投票详情" }, { "isMessage", true }, { "isPost", true },
        { "isReport", true }, { "isHideRightButton", true } };
    openViewController(QZPlaceholderViewController::screenOrPlaceholder(OAAppDelegate::kWebVoteViewController, arguments, "投票详情"));
}

void QZWorkStatusDetailViewController::onViewAssociateCustomer()
{
    const std::string id = jsonStringAtPath(associateCustomer_, "id");
    // The same size test as in numberOfRows: a dictionary of one field or none is not shown as a
    // customer. The id is needed for the request.
    if (associateCustomer_.size() <= 1 || id.empty())
        return;
    auto window = platform::Window::keyWindow();
    showHudInView(window);
    std::weak_ptr<QZWorkStatusDetailViewController> weak =
        std::static_pointer_cast<QZWorkStatusDetailViewController>(sharedFromThis());
    std::weak_ptr<platform::Window> weakWindow = window;
    // Copied into both callbacks. The indicator sits on the window and not on this screen, so it
    // can be taken off after the screen is gone.
    const auto hide = [weakWindow] {
        if (auto shown = weakWindow.lock())
            hideHudInView(shown);
    };
    const bool asked = CrmCustomerDic::customerForDetailViewWithCustomerIdFromRemote(id,
        [weak, hide](const CrmCustomer& customer) {
            hide();
            auto screen = weak.lock();
            auto nav = screen ? screen->navigationController() : nullptr;
            if (!nav)
                return;
            CrmCustomerDetailRequest request;
            request.customer = std::make_shared<CrmCustomer>(customer);
            // The customer has just been fetched and travels with the request, so the detail
            // screen is told not to load it again.
            request.needReloadCustomer = false;
            auto detail = QZPlaceholderViewController::screenOrPlaceholder(std::string(kCustomerDetailController), request,
                customer.name());
            pushCuttingAtFirst(*nav, kCustomerDetailController, detail);
        },
        [hide](const std::string& message) {
            hide();
            AlertBox::showMessage(message, 3);
        });
    // An id that is no customer's asks nothing: the indicator goes at once.
    if (!asked)
        hide();
}

// Keeps the stack below the first screen of the given class and puts the new one on top, so that
// going back and forth does not pile up the same screen. List, customer, report becomes list, new
// customer; when the class is not there, the new screen is simply added.
void QZWorkStatusDetailViewController::pushCuttingAtFirst(platform::NavigationController& nav, std::string_view className,
    const std::shared_ptr<platform::ViewController>& screen)
{
    std::vector<std::shared_ptr<platform::ViewController>> stack;
    for (const auto& controller : nav.viewControllers()) {
        auto placeholder = std::dynamic_pointer_cast<QZPlaceholderViewController>(controller);
        // A placeholder standing in for the class counts as that class too.
        if (std::string_view(controller->nibName()) == className || (placeholder && placeholder->missingScreen() == className))
            break;
        stack.push_back(controller);
    }
    stack.push_back(screen);
    nav.setViewControllers(stack, true);
}

void QZWorkStatusDetailViewController::onClickSign()
{
    // The vendor recorded with the place decides which map opens; if it has no screen, the tap
    // does nothing.
    const auto screenName = workMapScreenForVendor(mapservicevendor_);
    if (!screenName)
        return;
    const Json arguments { { "latitude", latitude_ }, { "longitude", longitude_ }, { "poiTitle", poiTitle_ },
        { "poiAddress", poiAddress_ } };
    auto map = QZPlaceholderViewController::screenOrPlaceholder(*screenName, arguments, poiTitle_);
    if (auto nav = navigationController())
        nav->pushViewController(map, true);
}

void QZWorkStatusDetailViewController::iconClick()
{
    if (createdByIdInfo_ && !createdByIdInfo_->cid().empty())
        openProfileForId(createdByIdInfo_->cid());
}

void QZWorkStatusDetailViewController::mzEmojiLabelDidSelectLink(MZEmojiLabel&, const std::string& link,
                                                                 EmojiLabelLinkKind kind)
{
    openContentLink(link, kind);
}

// inBrowser means the app's own web screen, pushed on this stack; the other links are handed to
// the system through UrlOpener. A link with no opening is ignored.
void QZWorkStatusDetailViewController::openContentLink(const std::string& link, EmojiLabelLinkKind kind)
{
    const auto opening = workContentLinkOpening(link, kind);
    if (!opening)
        return;
    if (!opening->inBrowser) {
        platform::UrlOpener::shared().openURL(opening->url);
        return;
    }
    auto browser = QZPlaceholderViewController::screenOrPlaceholder(ScreenFactoryRegistry::kWebViewController, opening->url, "");
    browser->setTitle("");
    if (auto nav = navigationController())
        nav->pushViewController(browser, true);
}

void QZWorkStatusDetailViewController::showImageViewerWithImages(const Json& urls, std::int64_t index)
{
    // The sign is tested before the cast, as a negative index would turn into a huge unsigned
    // number. With three images the index may be 0 to 2; 3 opens nothing.
    if (!urls.is_array() || urls.empty() || index < 0 || std::size_t(index) >= urls.size())
        return;
    std::vector<std::shared_ptr<VWImage>> images;
    for (const auto& url : urls)
        images.push_back(VWBasicImage::initWithImageURL(jsonDescription(url)));
    auto viewer = std::make_shared<VWImageViewerViewController>(std::make_shared<VWBasicImageSource>(std::move(images)), index);
    viewer->show();
}

void QZWorkStatusDetailViewController::showFileViewerWithFile(const std::shared_ptr<WorkFile>& file)
{
    if (!file)
        return;
    openViewController(QZPlaceholderViewController::screenOrPlaceholder(
        QZGetTextAndFileAndPhotoViewController::kFileDisplayViewController, file, file->name()));
}

// --- Table ---

int QZWorkStatusDetailViewController::numberOfSections(platform::TableView&)
{
    // The sections are 0 detail, 1 files, 2 customer, 3 vote, 4 likes and tabs, then the comments.
    // The fold row takes section 5 when it is needed and moves the comments to 6. The other table
    // methods repeat this test and must change together with it.
    return isNeedShowMoreCell() ? 7 : 6;
}

int QZWorkStatusDetailViewController::numberOfRows(platform::TableView&, int section)
{
    switch (section) {
    case 0:
        return 1;
    case 1:
        return int(workAttachmentRowCount(files_.size()));
    case 2:
        return associateCustomer_.size() > 1 ? 1 : 0;
    case 3:
        return voteList_.empty() ? 0 : 1;
    case 4:
        return 1;
    default:
        break;
    }
    if (section == 5 && isNeedShowMoreCell())
        return 1;
    // An empty list still has one row, which cellForRow fills with noCommentCell_.
    return shownCommentCount() == 0 ? 1 : int(shownCommentCount());
}

// Returns null for a row past the shown comments, which is how cellForRow learns that the list is
// empty. Records are built on first demand and kept by their place in the full list, so folding
// and unfolding does not lose them.
std::shared_ptr<QZComments> QZWorkStatusDetailViewController::commentAt(std::size_t row) const
{
    if (row >= shownCommentCount())
        return nullptr;
    // One record per comment of the list: the table asks again at every
    // reload and scroll.
    const std::size_t at = folding_.firstShown + row;
    if (at < listComments_.size() && listComments_[at])
        return listComments_[at];
    auto comment = std::make_shared<QZComments>(shownComment(row));
    // Set before the record is cached, so both the cell and the height measurement see it.
    if (objectType_ == "104" && !comment->isSystemComment())
        comment->setIsAnnoucement(true);
    if (at < listComments_.size())
        listComments_[at] = comment;
    return comment;
}

std::shared_ptr<platform::TableViewCell> QZWorkStatusDetailViewController::cellForRow(platform::TableView& table,
                                                                                     const platform::IndexPath& path)
{
    switch (path.section) {
    case 0:
        return detailCell_;
    case 1: {
        auto row = std::dynamic_pointer_cast<FilesTableViewCell>(table.dequeueReusableCell(FilesTableViewCell::kInterfaceName));
        if (!row)
            row = FilesTableViewCell::create();
        row->setWorkFile(files_[std::size_t(path.row)]);
        // The separator shows under the last file only.
        row->seperatorLine()->setHidden(path.row + 1 != numberOfRows(table, 1));
        return row;
    }
    case 2: {
        // The name starts 8 points right of the link's picture, when it has one.
        const bool hasIcon = customerIcon_->image() != nullptr;
        customerIcon_->setHidden(!hasIcon);
        // Without a picture the name starts at the margin. With one at 14 and 26 wide, it starts
        // at 14 + 26 + 8 = 48.
        const double left = hasIcon ? customerIcon_->frame().maxX() + 8 : kDetailMargin;
        customerNameLabel_->setText(jsonStringAtPath(associateCustomer_, "name"));
        customerNameLabel_->setFrame({ left, 13, detailScreenWidth() - left - kDetailMargin, 18 });
        return customerCell_;
    }
    case 3:
        voteCell_->textLabel()->setText(voteList_.empty() ? "" : voteList_.front().voteTitle());
        return voteCell_;
    case 4:
        return detailBottomCell_;
    default:
        break;
    }
    if (path.section == 5 && isNeedShowMoreCell())
        return moreCommentCell_;
    auto comment = commentAt(std::size_t(path.row));
    if (!comment)
        return noCommentCell_;
    if (comment->isSystemComment()) {
        auto row = std::dynamic_pointer_cast<SystemCommentTableViewCell>(table.dequeueReusableCell(SystemCommentTableViewCell::kInterfaceName));
        if (!row)
            row = SystemCommentTableViewCell::create();
        row->setComment(comment);
        return row;
    }
    auto row = std::dynamic_pointer_cast<QZCommentTableViewCell>(table.dequeueReusableCell(QZCommentTableViewCell::kInterfaceName));
    if (!row)
        row = QZCommentTableViewCell::create();
    // A row given back the comment it shows is laid out already.
    const bool fresh = row->comment() != comment;
    if (fresh)
        row->setComment(comment);
    row->enableUnreadMode(comment->unread());
    std::weak_ptr<QZWorkStatusDetailViewController> weak = self();
    // The handlers are set on each pass, since a reused row still carries those of the comment it
    // showed before. They hold the screen weakly.
    row->deleteLocalCache = [weak](const std::string& id) {
        if (auto screen = weak.lock())
            screen->deleteCommentFromLocal(id);
    };
    row->commentBlock = [weak, comment] {
        if (auto screen = weak.lock())
            screen->comment(comment->commentId(), comment->createdByIdInfo());
    };
    row->iconClick = [](const std::shared_ptr<QZComments>& c) {
        if (c && c->createdByIdInfo())
            openProfileForId(c->createdByIdInfo()->cid());
    };
    row->imageClick = [weak](const std::shared_ptr<QZComments>& c, std::int64_t index) {
        auto screen = weak.lock();
        if (screen && c)
            screen->showImageViewerWithImages(Json(c->imageUrlList()), index);
    };
    row->fileClick = [weak](const std::shared_ptr<QZComments>& c, std::int64_t index) {
        auto screen = weak.lock();
        if (screen && c && index >= 0 && std::size_t(index) < c->fileList().size())
            screen->showFileViewerWithFile(c->fileList()[std::size_t(index)]->getWorkFile());
    };
    // Comes after the handlers and the unread mode, so the row is laid out with its final
    // settings.
    if (fresh)
        row->reloadData();
    return row;
}

// Fixed rows return their stored or constant heights. A comment's height is looked up by position
// first, then by a key made of its content, and is measured only when both fail; the result is put
// into both caches.
std::optional<double> QZWorkStatusDetailViewController::heightForRow(platform::TableView& table,
                                                                    const platform::IndexPath& path)
{
    switch (path.section) {
    case 0:
        return detailHeight_;
    case 1:
        return FilesTableViewCell::kRowHeight;
    case 2:
    case 3:
        return 44.0;
    case 4:
        return detailBottomHeight_ + 6;
    default:
        break;
    }
    // Tests for the fold row before reading path.row as a comment, because section 5 is the
    // comment section when nothing is folded.
    if (path.section == 5 && isNeedShowMoreCell())
        return folding_.unread == 0 ? kMoreCommentRowHeight : kMoreCommentRowHeightWithUnread;
    const auto row = std::size_t(path.row);
    if (row >= shownCommentCount())
        return 44.0;
    // The list shown keeps its rows' heights until it changes; the table
    // asks for every row at every reload.
    const double width = table.bounds().size.width;
    // Heights hold for one width, so a new width, after a rotation for instance, resets them to
    // unmeasured.
    if (width != listHeightsWidth_) {
        listHeights_.assign(listHeights_.size(), -1);
        listHeightsWidth_ = width;
    }
    const std::size_t at = folding_.firstShown + row;
    if (at < listHeights_.size() && listHeights_[at] >= 0)
        return listHeights_[at];
    // A comment keeps its height while its text stays: a new comment or a
    // refold measures only what it has not measured before.
    const Json& dict = shownComment(row);
    // The key joins type, rounded width, id, content and mentions by line breaks, the parts by
    // which heights are told apart here. A comment of type 101 at width 375 starts with "101",
    // then "375". Anything else that comes to affect a row's height must be added, or an old
    // height is returned.
    std::string key = objectType_;
    key += '\n';
    key += std::to_string(std::lround(width));
    key += '\n';
    if (const auto id = dict.find("id"); id != dict.end())
        key += jsonDescription(*id);
    key += '\n';
    key += jsonStringAtPath(dict, "content");
    key += '\n';
    if (const auto mentions = dict.find("validAtInfo"); mentions != dict.end())
        key += jsonDescription(*mentions);
    double height = 0;
    if (auto found = commentHeights_.find(key); found != commentHeights_.end()) {
        height = found->second;
    } else {
        auto comment = commentAt(row);
        // commentAt cannot return null here, as the row was checked against shownCommentCount()
        // above. The two kinds of comment are measured by the cell classes that cellForRow draws
        // them with.
        height = comment->isSystemComment() ? SystemCommentTableViewCell::heightWithComment(comment)
                                            : QZCommentTableViewCell::cellSizeWithComment(comment).height;
        commentHeights_.emplace(std::move(key), height);
    }
    if (at < listHeights_.size())
        listHeights_[at] = height;
    return height;
}

// Handles the rows that open or unfold something. Taps on comment rows are left to the handlers
// set in cellForRow, and section 5 counts only while it holds the fold row.
void QZWorkStatusDetailViewController::didSelectRow(platform::TableView& table, const platform::IndexPath& path)
{
    table.deselectRow(path, true);
    if (path.section == 1 && std::size_t(path.row) < files_.size())
        showFileViewerWithFile(files_[std::size_t(path.row)]);
    else if (path.section == 5 && isNeedShowMoreCell())
        toggleShowAllComments();
    else if (path.section == 2)
        onViewAssociateCustomer();
    else if (path.section == 3)
        onViewVote();
}

// --- Image grid ---

int QZWorkStatusDetailViewController::numberOfImagesForCollectionView(QZImageCollectionView&)
{
    // The same count updateImageView uses to hide the grid, so both agree when attachments_ is not
    // an array.
    return attachments_.is_array() ? int(attachments_.size()) : 0;
}

std::string QZWorkStatusDetailViewController::collectionViewImageUrlAtIndex(QZImageCollectionView&, int index)
{
    return workGridImageUrl(attachments_, index);
}

void QZWorkStatusDetailViewController::collectionViewDidTapImageAtIndex(QZImageCollectionView&, int index)
{
    // The viewer gets the whole attachment list with the tapped index, so the grid's order must
    // stay that of attachments_.
    showImageViewerWithImages(attachments_, index);
}
