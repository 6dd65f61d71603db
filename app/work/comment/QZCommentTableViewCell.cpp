/*
 * Builds a comment row, fills it and measures how tall it must be. create() works in two steps:
 * the constructor places the fixed views, then awakeFromNib adds the text label and connects the
 * grid and the taps, which needs a shared_ptr to the row. setComment stores the comment and lays
 * out the text, the scope line and the attachment grid from top to bottom. The grid reads its
 * pictures and files back from comment_, so the comment must be stored before the grid reloads.
 * cellSizeWithComment takes the same path on a shared row and reads the resulting frames.
 */
#include "work/comment/QZCommentTableViewCell.h"

#include <unordered_map>

#include <algorithm>

#include <cmath>

#include <nlohmann/json.hpp>

#include "OAAppDelegate.h"
#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "SDK/customViews/CopyableLabel/WQCopyableLabel.h"
#include "SDK/customViews/MZEmojiLabel/MZEmojiLabelAtScope.h"
#include "SDK/customViews/OASeparatorView.h"
#include "SDK/customViews/attachments/FileAndSmallPhotoListView.h"
#include "contacts/Contact.h"
#include "contacts/MLSCircleRemoteImageButtonContactBook.h"
#include "contacts/UILabelContactBook.h"
#include "files/OAFileCenterFile.h"
#include "media/MLSCircleRemoteImageButton.h"
#include "platform/foundation/Pasteboard.h"
#include "platform/foundation/Screen.h"
#include "platform/foundation/Utf16.h"
#include "platform/net/QueryEncoding.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/InterfaceRegistry.h"
#include "platform/ui/Label.h"
#include "platform/ui/MenuController.h"
#include "work/comment/QZComments.h"
#include "work/detailPage/WorkDetailRules.h"

namespace {

// Both values are set on the text label before it is measured, so changing either one changes the
// heights measuredContentHeight returns.
constexpr double kCommentFontSize = 15;
constexpr double kCommentLineSpacing = 4.5;
// The scope line's label inside its frame.
constexpr double kScopeLabelLeft = 5.5;
constexpr double kScopeLabelTop = 4;

double commentScreenWidth()
{
    return platform::Screen::main().width();
}

// Registers the builder once; create() calls this first because it then asks the registry for the
// row by this name. The builder only constructs the object, so the row still needs awakeFromNib.
void registerCommentRowInterface()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    platform::InterfaceRegistry::registerBuilder(QZCommentTableViewCell::kInterfaceName,
        [](platform::Responder*) -> std::shared_ptr<platform::Responder> {
            return std::make_shared<QZCommentTableViewCell>();
        });
}

// Null contacts are skipped, and the separator is put in front of a name once the result holds
// something: A, null, B gives "A、B". An empty list gives an empty string.
std::string joinedDisplayNames(const std::vector<std::shared_ptr<Contact>>& contacts)
{
    std::string names;
    for (const auto& contact : contacts) {
        if (!contact)
            continue;
        if (!names.empty())
            names += "、";
        names += contact->displayName();
    }
    return names;
}

} // namespace

// Rows must come from here: contentRTLabel_ stays null until awakeFromNib has run, and setComment
// uses it without a check. The result is null if the registry yields no row of this type.
std::shared_ptr<QZCommentTableViewCell> QZCommentTableViewCell::create()
{
    registerCommentRowInterface();
    auto row = platform::InterfaceRegistry::instantiateAs<QZCommentTableViewCell>(kInterfaceName);
    if (row)
        row->awakeFromNib();
    return row;
}

// The width comes from the screen because no table has sized the row yet; setComment sets it
// again. shared_from_this cannot be used during construction, so the wiring that needs it waits
// for awakeFromNib.
QZCommentTableViewCell::QZCommentTableViewCell()
    : platform::TableViewCell(platform::TableViewCellStyle::Default, kInterfaceName)
{
    const double width = commentScreenWidth();
    setFrame({ 0, 0, width, 80 });
    iconRemoteImageButton_ = std::make_shared<MLSCircleRemoteImageButton>(platform::Rect(14, 12, 36, 36));
    // On a 375-point screen the name runs from 60 to 225, the date from 225 to 325 and the reply
    // button from 331 to 367, so the three do not overlap.
    nameTextLabel_ = std::make_shared<platform::Label>(platform::Rect(kContentLeft, 12, width - kContentLeft - 150, 20));
    nameTextLabel_->setFont(platform::Font::systemFont(14));
    nameTextLabel_->setTextColor(platform::Color::rgb(40, 136, 229));
    dateTextLabel_ = std::make_shared<platform::Label>(platform::Rect(width - 150, 12, 100, 20));
    dateTextLabel_->setFont(platform::Font::systemFont(12));
    dateTextLabel_->setTextColor(platform::Color::hex(0x999999));
    dateTextLabel_->setTextAlignment(platform::TextAlignment::Right);
    replyButton_ = std::make_shared<platform::Button>(platform::Rect(width - 44, 6, 36, 32));
    replyButton_->setImage(bundleImage("icon_comment"));
    unreadHintView_ = std::make_shared<platform::ImageView>(platform::Rect(6, 26, 6, 6));
    unreadHintView_->setImage(bundleImage("comment_unread_dot"));
    unreadHintView_->setHidden(true);
    // The grid reaches 11 points past the text on both sides; layoutFileAndPhotoListView uses the
    // same offsets when it places the grid.
    fileAndSmallPhotoListView_ = FileAndSmallPhotoListView::create(platform::Rect(kContentLeft - 11, 60, width - kContentWidthInset + 22, 0));
    // Clipping lets a frame of zero height hide both the background and the label inside it.
    addScopeView_ = std::make_shared<platform::View>(platform::Rect(kContentLeft, 60, 0, 0));
    addScopeView_->setClipsToBounds(true);
    scopeBG_ = std::make_shared<platform::ImageView>(platform::Rect(0, 0, 0, 0));
    scopeBG_->setBackgroundColor(platform::Color::rgb(242, 244, 248));
    // The background follows the scope frame as it grows from zero, while setComment sizes the
    // label itself.
    scopeBG_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    addScopeLabel_ = std::make_shared<WQCopyableLabel>(platform::Rect(kScopeLabelLeft, kScopeLabelTop, 0, 0));
    addScopeLabel_->setFont(platform::Font::systemFont(12));
    addScopeLabel_->setTextColor(platform::Color::hex(0x999999));
    addScopeLabel_->setNumberOfLines(0);
    // The background goes in first so that the label is drawn over it.
    addScopeView_->addSubview(scopeBG_);
    addScopeView_->addSubview(addScopeLabel_);
    for (const auto& view : std::vector<std::shared_ptr<platform::View>> { iconRemoteImageButton_, nameTextLabel_,
             dateTextLabel_, replyButton_, unreadHintView_, addScopeView_, fileAndSmallPhotoListView_ })
        contentView()->addSubview(view);
    setSelectionStyle(platform::TableViewCellSelectionStyle::None);
}

// Finishes the parts that need the row to be owned by a shared_ptr. The flag turns a second call
// into a no-op, which prevents a second text label and doubled tap handlers.
void QZCommentTableViewCell::awakeFromNib()
{
    if (registeredAsGridOwner_)
        return;
    registeredAsGridOwner_ = true;
    const double width = commentScreenWidth();
    // The text label the row lays out itself, in place of a fixed one.
    contentRTLabel_ = std::make_shared<WQCopyableLabel>(platform::Rect(kContentLeft, kContentTop, width - kContentWidthInset, 20));
    // Zero means no line limit, so the measured height covers the whole text.
    contentRTLabel_->setNumberOfLines(0);
    contentRTLabel_->setFont(platform::Font::systemFont(kCommentFontSize));
    contentRTLabel_->setBackgroundColor(platform::Color::clear());
    contentRTLabel_->setLineBreakMode(platform::LineBreakMode::CharWrap);
    contentRTLabel_->setText(std::string());
    contentRTLabel_->setLineSpacing(kCommentLineSpacing);
    if (auto app = OAAppDelegate::currentAppDelegate())
        contentRTLabel_->setDelegate(app->linkDelegate());
    contentView()->addSubview(contentRTLabel_);

    // The grid asks this row for its contents and reports taps to it, through the two interfaces
    // the row implements.
    auto self = std::static_pointer_cast<QZCommentTableViewCell>(shared_from_this());
    fileAndSmallPhotoListView_->setDataSource(std::static_pointer_cast<FileAndPhotoListViewDataSource>(self));
    fileAndSmallPhotoListView_->setDelegate(std::static_pointer_cast<FileAndPhotoListViewDelegate>(self));
    isAnnoucement_ = false;
    // The row offers its own menu.
    contentRTLabel_->setCopyingEnabled(false);
    addScopeLabel_->setCopyingEnabled(false);

    // The row holds the recognizer and the buttons, and they hold these closures. A strong pointer
    // captured here would close a cycle and keep the row from being freed.
    std::weak_ptr<QZCommentTableViewCell> weak = self;
    auto press = std::make_shared<platform::LongPressGestureRecognizer>([weak](platform::GestureRecognizer& gesture) {
        // A long press passes through several states; acting on Began alone opens the menu once
        // per press.
        if (gesture.state() != platform::GestureState::Began)
            return;
        if (auto row = weak.lock())
            row->handleLongPress();
    });
    addGestureRecognizer(press);
    replyButton_->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto row = weak.lock())
            row->tapCommentButton();
    });
    iconRemoteImageButton_->addTarget(self, [weak](MLSCircleRemoteImageButton&) {
        if (auto row = weak.lock())
            row->iconButtonClick();
    });
}

// The wording follows the comment's own flag, not the row's isAnnoucement_. For A and B an
// announcement gives "将A、B加入可见范围" and another comment "将A、B加入抄送范围". An empty result tells
// setComment to show no scope line.
std::string QZCommentTableViewCell::scopeChangeText(const QZComments& comment)
{
    if (comment.validAtInfo().empty())
        return "";
    return "将" + joinedDisplayNames(comment.validAtInfo()) + (comment.isAnnoucement() ? "加入可见范围" : "加入抄送范围");
}

// The steps build on one another: the text is set before it gets links and is measured, the scope
// line hangs below the text's new frame, and the grid is placed last. Given null, the row drops
// its comment and returns early, leaving the labels and frames as they were.
void QZCommentTableViewCell::setComment(std::shared_ptr<QZComments> comment)
{
    const double width = commentScreenWidth();
    auto frame = this->frame();
    frame.size.width = width;
    setFrame(frame);
    layoutIfNeeded();
    comment_ = std::move(comment);
    if (!comment_)
        return;

    qrb::qrb_setContact(*iconRemoteImageButton_, comment_->createdByIdInfo());
    // Without an author the name is cleared, or a reused row would keep the name of the comment it
    // showed before.
    if (comment_->createdByIdInfo())
        qrb::qrb_setContact(*nameTextLabel_, *comment_->createdByIdInfo());
    else
        nameTextLabel_->setText("");
    dateTextLabel_->setText(comment_->formattedData());
    contentRTLabel_->setText(comment_->content());

    // A reply's text starts with "回复" and the name it answers: the name links.
    if (const auto& replyTo = comment_->replyToIdInfo(); replyTo && !replyTo->displayName().empty()) {
        // The range counts UTF-16 units, not bytes. "回复" takes 2, so the name starts at 2; a name
        // of two common Chinese characters gives the range 2, 2 although it fills 6 bytes in
        // UTF-8. Text that does not begin this way gets no reply link.
        const std::string name = replyTo->displayName();
        if (comment_->content().starts_with("回复" + name))
            contentRTLabel_->AddRangeLink(platform::Utf16Range { 2, platform::utf16Length(name) });
    }
    qrb_addAtScopeForContacts(*contentRTLabel_, comment_->atUserInfo());
    qrb_addAtScopeForContacts(*contentRTLabel_, comment_->atGroupInfo());

    auto contentFrame = contentRTLabel_->frame();
    // A 375-point screen leaves 265 points for the text.
    contentFrame.size.width = width - kContentWidthInset;
    contentFrame.size.height = measuredContentHeight(*comment_, contentFrame.size.width);
    contentRTLabel_->setFrame(contentFrame);

    auto scopeFrame = addScopeView_->frame();
    const std::string scopeText = scopeChangeText(*comment_);
    if (!scopeText.empty()) {
        addScopeLabel_->setText(scopeText);
        // The label is inset 5.5 points on both sides, so a text width of 265 leaves 254; 1e9
        // stands for no height limit. A measured size of 100 by 14 makes a scope frame of 111 by
        // 22.
        const double textWidth = contentFrame.size.width - 2 * kScopeLabelLeft;
        const auto measured = addScopeLabel_->sizeThatFits({ textWidth, 1e9 });
        scopeFrame = { contentFrame.origin.x, contentFrame.maxY() + 6, measured.width + 11,
            measured.height + 2 * kScopeLabelTop };
        addScopeLabel_->setFrame({ kScopeLabelLeft, kScopeLabelTop, measured.width, measured.height });
    } else {
        addScopeLabel_->setText(std::string());
        // Zero height is how layoutFileAndPhotoListView and cellSizeWithComment recognise that
        // there is no scope line. It has to be reset because a reused row may still carry the
        // height of the last one.
        scopeFrame.size.height = 0;
    }
    addScopeView_->setFrame(scopeFrame);

    frame = this->frame();
    // Text of 20 and a scope line of 22 give 107. cellSizeWithComment takes only the width from
    // this frame and works the height out from the parts.
    frame.size.height = contentFrame.size.height + 65 + scopeFrame.size.height;
    setFrame(frame);
    layoutFileAndPhotoListView();
}

// Sets the frame twice: first the width with no height, so that the grid reloads for that width,
// then the final position once contentHeight() is known. Needs the frames of the text and the
// scope line to be up to date.
void QZCommentTableViewCell::layoutFileAndPhotoListView()
{
    const auto content = contentRTLabel_->frame();
    platform::Rect grid { content.origin.x - 11, 0, content.size.width + 22, 0 };
    fileAndSmallPhotoListView_->setFrame(grid);
    fileAndSmallPhotoListView_->reloadData();
    const double height = fileAndSmallPhotoListView_->contentHeight();
    const auto scope = addScopeView_->frame();
    // Without text the grid starts 3 points below the text's top, at 41. With text ending at 58
    // and no scope line it starts at 64. With a scope line ending at 86 it starts at 96, the
    // largest of 96, 82 and 64.
    if (!comment_ || comment_->content().empty())
        grid.origin.y = content.origin.y + 3;
    else if (height > 0 && scope.size.height > 0)
        grid.origin.y = std::max({ scope.maxY() + 10, kGridFloorWithScope, content.maxY() + 6 });
    else
        grid.origin.y = content.maxY() + 6;
    grid.size.height = height;
    fileAndSmallPhotoListView_->setFrame(grid);
}

// Measures whatever contentRTLabel_ holds at the moment, so the caller must have set this
// comment's text first; the comment itself serves only for the key. The map is shared between rows
// without a lock, so calls belong on one thread.
double QZCommentTableViewCell::measuredContentHeight(const QZComments& comment, double width)
{
    // A comment's text is laid out once for a width: a refold, a reload or a
    // new comment above it measures only what it has not measured before.
    // Keyed by the text too, so an edited comment is measured again.
    static std::unordered_map<std::string, double> heights;
    constexpr std::size_t kMaxRemembered = 4000;
    // Id 12 at width 265.2 with the text Hi gives 12, 265 and Hi on separate lines. Rounding keeps
    // tiny differences in width from forcing a new measurement.
    std::string key = comment.commentId();
    key += '\n';
    key += std::to_string(std::lround(width));
    key += '\n';
    key += comment.content();
    if (const auto found = heights.find(key); found != heights.end())
        return found->second;
    const double height = contentRTLabel_->sizeThatFits({ width, 1e9 }).height;
    // A full map is emptied whole instead of losing single entries: once 4000 heights are held,
    // the next miss clears them and gathering starts again.
    if (heights.size() >= kMaxRemembered)
        heights.clear();
    // Comments without an id (not sent yet) are measured every time.
    if (!comment.commentId().empty())
        heights.emplace(std::move(key), height);
    return height;
}

platform::Size QZCommentTableViewCell::cellSizeWithComment(const std::shared_ptr<QZComments>& comment)
{
    // Created on first use and then kept, so a measurement replaces the comment left by the
    // previous one.
    static const std::shared_ptr<QZCommentTableViewCell> measuring = [] {
        auto row = create();
        row->setFrame({ 0, 0, commentScreenWidth(), 80 });
        row->layoutIfNeeded();
        return row;
    }();
    measuring->setComment(comment);
    // Text 20 high ends at 58 and asks for 69; an empty grid ending at 64 does not raise that. A
    // scope line ending at 86 raises the result to 98.
    double height = std::max(measuring->contentRTLabel_->frame().maxY() + 11,
        measuring->fileAndSmallPhotoListView_->frame().maxY());
    if (const auto scope = measuring->addScopeView_->frame(); scope.size.height > 0)
        height = std::max(height, scope.maxY() + 12);
    return { measuring->frame().size.width, height };
}

// setComment does not touch the marker, so the owner must call this whenever it gives a reused row
// another comment.
void QZCommentTableViewCell::enableUnreadMode(bool unread)
{
    unreadHintView_->setHidden(!unread);
}

void QZCommentTableViewCell::reloadData()
{
    fileAndSmallPhotoListView_->reloadData();
}

void QZCommentTableViewCell::prepareForReuse()
{
    // The comment stays: a list that gives the row back the comment it
    // already shows need not lay it out again.
    platform::TableViewCell::prepareForReuse();
}

// --- Actions ---

void QZCommentTableViewCell::tapCommentButton()
{
    if (commentBlock)
        commentBlock();
}

void QZCommentTableViewCell::iconButtonClick()
{
    if (iconClick)
        iconClick(comment_);
}

// Without a comment this puts an empty string on the pasteboard.
void QZCommentTableViewCell::handleCopyClick()
{
    platform::Pasteboard::general().setString(comment_ ? comment_->content() : std::string());
}

std::vector<std::string> QZCommentTableViewCell::handleLongPress()
{
    std::vector<std::string> titles;
    if (!comment_)
        return titles;
    // The menu belongs to the first responder, which is why canBecomeFirstResponder is overridden
    // to return true.
    becomeFirstResponder();
    std::weak_ptr<QZCommentTableViewCell> weak = std::static_pointer_cast<QZCommentTableViewCell>(shared_from_this());
    std::vector<platform::MenuItem> items;
    if (!comment_->content().empty()) {
        titles.push_back("复制");
        items.push_back({ "复制", [weak] {
                             if (auto row = weak.lock())
                                 row->handleCopyClick();
                         } });
    }
    // Only the author deletes; an unknown user or author is nobody's.
    const auto& author = comment_->createdByIdInfo();
    if (author && isWorkAuthor(QZUser::currentUser().userId(), author->cid())) {
        titles.push_back("删除");
        items.push_back({ "删除", [weak] {
                             if (auto row = weak.lock())
                                 row->handleDeleteClick();
                         } });
    }
    if (items.empty())
        return titles;
    // The titles are returned as well as shown, so a caller can tell what was offered without
    // asking the menu.
    auto& menu = platform::MenuController::shared();
    menu.setMenuItems(std::move(items));
    menu.setTargetRect(bounds(), sharedFromThis());
    menu.setMenuVisible(true, true);
    return titles;
}

void QZCommentTableViewCell::handleDeleteClick()
{
    std::weak_ptr<QZCommentTableViewCell> weak = std::static_pointer_cast<QZCommentTableViewCell>(shared_from_this());
    auto alert = platform::AlertController::create("", kDeletePrompt, platform::AlertControllerStyle::Alert);
    alert->addAction(platform::AlertAction::create("取消", platform::AlertActionStyle::Cancel));
    alert->addAction(platform::AlertAction::create("确定", platform::AlertActionStyle::Default, [weak](platform::AlertAction&) {
        if (auto row = weak.lock())
            row->makeDeleteAction();
    }));
    // With no controller on screen to present from, the question is not asked and nothing is
    // deleted.
    if (auto top = topMostViewController())
        top->presentViewController(alert, true);
}

void QZCommentTableViewCell::makeDeleteAction()
{
    if (!deleteLocalCache || !comment_ || comment_->commentId().empty())
        return;
    // The id is copied because the answer comes later, when the row may be gone or show another
    // comment. The block is copied below for the same reason.
    const std::string commentId = comment_->commentId();
    std::weak_ptr<QZCommentTableViewCell> weak = std::static_pointer_cast<QZCommentTableViewCell>(shared_from_this());
    auto done = deleteLocalCache;
    // Encoding keeps the id a single path segment, even if it contains a slash.
    apiRequest("comments/" + platform::percentEncode(commentId), ApiRequestMethod::DELETE, Json::object(),
        [commentId, done](const Json&, const std::optional<std::string>& message, const std::optional<std::string>&) {
            // A message means that the request failed: it is shown and the local copy is left
            // untouched.
            if (message) {
                AlertBox::showMessage(*message, 2);
                return;
            }
            done(commentId);
        });
}

// --- The attachment grid ---

std::int64_t QZCommentTableViewCell::numberOfRowsInSection(FileAndPhotoListView&, AttachmentSectionType type)
{
    if (!comment_)
        return 0;
    if (type == kAttachmentSectionPhoto)
        return std::int64_t(comment_->imageUrlList().size());
    if (type == kAttachmentSectionFile)
        return std::int64_t(comment_->fileList().size());
    return 0;
}

// An index outside the list gives an empty string; the negative test comes first because the cast
// would turn -1 into a huge number.
std::string QZCommentTableViewCell::imageUrlAtIndex(FileAndPhotoListView&, std::int64_t index)
{
    if (!comment_ || index < 0 || std::size_t(index) >= comment_->imageUrlList().size())
        return "";
    return comment_->imageUrlList()[std::size_t(index)];
}

AttachmentFileItem QZCommentTableViewCell::fileAtIndex(FileAndPhotoListView&, std::int64_t index)
{
    if (!comment_ || index < 0 || std::size_t(index) >= comment_->fileList().size())
        return {};
    return AttachmentFileItem(comment_->fileList()[std::size_t(index)]);
}

// The index is passed on as the grid gave it, and the comment may be null, so the block has to
// check both.
void QZCommentTableViewCell::didTapPhotoAtIndex(FileAndPhotoListView&, std::int64_t index)
{
    if (imageClick)
        imageClick(comment_, index);
}

void QZCommentTableViewCell::didTapFileAtIndex(FileAndPhotoListView&, std::int64_t index)
{
    if (fileClick)
        fileClick(comment_, index);
}
