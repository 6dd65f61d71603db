/*
 * Builds, measures and fills the rows of a chat. Three row layouts are built in code and
 * registered by name. A row is given its message with setMsg and then laid out by configureCell,
 * which stacks the headings, takes the top of the content from their height, fits text, picture,
 * document or voice to chatBubble, and places the send marker and click button by that bubble.
 * heightFor works out the row height without a row, from content heights cached for the whole
 * process, so its sums have to match the layout.
 */
#include "chat/ChatCell.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unordered_map>

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/categories/StringDateDisplay.h"
#include "SDK/customViews/Avatars/QRBUserThumbnail.h"
#include "SDK/customViews/LinearScrollView.h"
#include "SDK/customViews/MZEmojiLabel/MZEmojiLabel.h"
#include "chat/ChatAudioView.h"
#include "chat/ChatDocView.h"
#include "chat/Status.h"
#include "chat/Thread.h"
#include "contacts/ContactLookup.h"
#include "contacts/QPAddressBookUser.h"
#include "media/MLSCircleRemoteImageButton.h"
#include "platform/graphics/Font.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/InterfaceRegistry.h"
#include "platform/ui/Label.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/ValueControls.h"
#include "platform/ui/ViewController.h"

// The first call fills kept, and later calls return it without looking at their message. One kept
// image must therefore not be shared between messages whose default logos differ.
std::shared_ptr<platform::Image> chatDefaultAvatarFor(const Status& msg, std::shared_ptr<platform::Image>& kept)
{
    if (!kept)
        kept = msg.getDefaultLogo() == "plus_icon_assistant" ? bundleImage("plus_icon_assistant") : bundleImage("man100");
    return kept;
}

namespace {

constexpr double kChatAvatarSize = 40;
constexpr double kChatAvatarMargin = 10;
// Others' bubbles start here; their text 15 points further in.
constexpr double kChatLeftBubbleX = 55;
constexpr double kChatLeftTextX = 70;
// heightFor adds the same 22 as a literal, so the two must change together.
constexpr double kChatNameLineHeight = 22;
constexpr double kChatDateLabelHeight = 21;
// Also a literal 44 in heightFor; a taller divider needs both changed, or the content would run
// out of the row.
constexpr double kChatDividerHeight = 44;
constexpr double kChatHeadingPadding = 5;
constexpr float kChatTextFontSize = 16;

double chatScreenWidth()
{
    return platform::MainScreen::bounds().size.width;
}

const platform::Color kChatLinkOthers = platform::Color::rgb(40, 136, 229);

// The frames set here are mostly starting values that configureCell replaces. The avatar's
// horizontal place stays, and configureCell reads the row's side from it.
std::shared_ptr<platform::Responder> buildChatRow(const char* nib, bool own, bool withName)
{
    auto cell = std::make_shared<ChatCell>(nib, own, withName);
    const double width = chatScreenWidth();
    cell->setFrame({ 0, 0, width, 80 });
    cell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    // The list's ground shows through, the colour the avatars' round mask
    // is drawn in.
    cell->setBackgroundColor(platform::Color::clear());
    auto content = cell->contentView();
    content->setFrame({ 0, 0, width, 80 });
    content->setBackgroundColor(platform::Color::clear());

    cell->headingParent = std::make_shared<LinearScrollView>(platform::Rect { 0, 0, width, 0 });
    cell->headingParent->setScrollEnabled(false);
    content->addSubview(cell->headingParent);
    // Given no parent yet: configureCell puts it into the heading stack only for messages that
    // show a date.
    cell->dateTextLabel = std::make_shared<platform::Label>(platform::Rect { 0, 0, width, kChatDateLabelHeight });
    cell->dateTextLabel->setFont(platform::Font::systemFont(12));
    cell->dateTextLabel->setTextColor(platform::Color::rgb(153, 153, 153));
    cell->dateTextLabel->setTextAlignment(platform::TextAlignment::Center);

    const double avatarX = own ? width - kChatAvatarMargin - kChatAvatarSize : kChatAvatarMargin;
    cell->logoImageView = std::make_shared<MLSCircleRemoteImageButton>(
        platform::Rect { avatarX, kChatHeadingPadding, kChatAvatarSize, kChatAvatarSize });
    cell->logoImageView->setMaskNormalColor(platform::Color::rgb(242, 244, 248));
    content->addSubview(cell->logoImageView);

    if (withName) {
        cell->nameTextLabel = std::make_shared<platform::Label>(
            platform::Rect { kChatLeftBubbleX + 8, kChatHeadingPadding, width - 150, 17 });
        cell->nameTextLabel->setFont(platform::Font::systemFont(12));
        cell->nameTextLabel->setTextColor(platform::Color::rgb(136, 136, 136));
        content->addSubview(cell->nameTextLabel);
    }

    cell->chatBubble = std::make_shared<platform::ImageView>(platform::Rect { kChatLeftBubbleX, kChatHeadingPadding, 60, 40 });
    cell->chatBubble->setImage(own ? bundleImage("im_chat_bg_right.png") : bundleImage("im_chat_bg_left.png"));
    content->addSubview(cell->chatBubble);

    cell->mainTextLabel = std::make_shared<MZEmojiLabel>(platform::Rect { kChatLeftTextX, kChatHeadingPadding + 10, 30, 20 });
    cell->mainTextLabel->setFont(platform::Font::systemFont(kChatTextFontSize));
    cell->mainTextLabel->setTextColor(own ? platform::Color::white(1) : platform::Color::rgb(34, 34, 34));
    cell->mainTextLabel->setCommonLinkColor(own ? platform::Color::white(1) : kChatLinkOthers);
    content->addSubview(cell->mainTextLabel);

    cell->bigImageView = std::make_shared<platform::ImageView>(platform::Rect { kChatLeftBubbleX, kChatHeadingPadding, 130, 130 });
    cell->bigImageView->setContentMode(platform::ContentMode::ScaleAspectFill);
    cell->bigImageView->setClipsToBounds(true);
    cell->bigImageView->setUserInteractionEnabled(true);
    content->addSubview(cell->bigImageView);
    // The bubble's edge, a point wider than the picture: it shows around it.
    cell->layerImageView = std::make_shared<platform::ImageView>(cell->bigImageView->frame());
    cell->layerImageView->setImage(own ? bundleImage("im-bg_layer_right.png") : bundleImage("im-bg_layer_left.png"));
    cell->layerImageView->setUserInteractionEnabled(false);
    content->insertSubviewBelow(cell->layerImageView, cell->bigImageView.get());

    // Spans the row and lies above the picture, so setChatType has to hide it for every type that
    // does not use it.
    cell->otherParent = std::make_shared<platform::View>(platform::Rect { 0, 0, width, 80 });
    content->addSubview(cell->otherParent);

    cell->statusView = std::make_shared<platform::View>(platform::Rect { 0, 0, ChatCell::kMarkerSize, ChatCell::kMarkerSize });
    // Remembers the side for updateStatusViewFrame, which puts the marker left of the bubble for 1
    // and right of it otherwise.
    cell->statusView->setTag(own ? 1 : 0);
    content->addSubview(cell->statusView);

    // Weak because the row owns the picture and the picture owns the recognizer; a strong pointer
    // would close a cycle and the row would never be freed.
    std::weak_ptr<ChatCell> weak = cell;
    auto tap = std::make_shared<platform::TapGestureRecognizer>([weak](platform::GestureRecognizer&) {
        if (auto self = weak.lock())
            self->didTapBigImageView();
    });
    cell->bigImageView->addGestureRecognizer(tap);
    return cell;
}

std::shared_ptr<platform::Responder> buildUnreadDivider(platform::Responder*)
{
    auto view = std::make_shared<platform::View>(platform::Rect { 0, 0, 220, kChatDividerHeight });
    auto line = [&](double x) {
        auto l = std::make_shared<platform::View>(platform::Rect { x, 22, 50, 1 });
        l->setBackgroundColor(platform::Color::rgb(204, 204, 204));
        view->addSubview(l);
    };
    // The two 50-point lines and the 120-point label between them fill the 220 points exactly.
    line(0);
    line(170);
    auto label = std::make_shared<platform::Label>(platform::Rect { 50, 12, 120, 20 });
    label->setText("以下为新消息");
    label->setFont(platform::Font::systemFont(12));
    label->setTextColor(platform::Color::rgb(153, 153, 153));
    label->setTextAlignment(platform::TextAlignment::Center);
    view->addSubview(label);
    return view;
}

// Measures texts for the heights: one label for the process.
MZEmojiLabel& chatMeasuringLabel()
{
    static const std::shared_ptr<MZEmojiLabel> label = [] {
        auto l = std::make_shared<MZEmojiLabel>();
        l->setFont(platform::Font::systemFont(kChatTextFontSize));
        l->setNumberOfLines(0);
        return l;
    }();
    return *label;
}

platform::Size measureChatText(const std::string& text)
{
    auto& label = chatMeasuringLabel();
    // configureAsText shows an empty text as a space too, so the measured row and the drawn one
    // both get a line's height.
    label.setText(text.empty() ? std::string(" ") : text);
    // The width limit is the one configureAsText wraps at; a different one here would give rows
    // too short or too tall for their text. The huge height leaves the number of lines free.
    return label.sizeThatFits({ chatScreenWidth() - ChatCell::kTextSideSpace, 1e9 });
}

std::int64_t chatSecondsOf(const std::string& milliseconds)
{
    // Whole seconds, with the rest cut off: "1999" gives 1. Text that does not start with a number
    // gives 0.
    return std::strtoll(milliseconds.c_str(), nullptr, 10) / 1000;
}

std::unordered_map<std::string, double>& chatHeightCache()
{
    static std::unordered_map<std::string, double> cache;
    return cache;
}

} // namespace

ChatCell::ChatCell(std::string reuseIdentifier, bool own, bool withName)
    : platform::TableViewCell(platform::TableViewCellStyle::Default, std::move(reuseIdentifier))
    , own_(own)
    , withName_(withName)
{
}

void ChatCell::registerInterfaces()
{
    using platform::InterfaceRegistry;
    if (!InterfaceRegistry::hasBuilder(kNibMe))
        InterfaceRegistry::registerBuilder(kNibMe, [](platform::Responder*) { return buildChatRow(kNibMe, true, false); });
    if (!InterfaceRegistry::hasBuilder(kNibGroup))
        InterfaceRegistry::registerBuilder(kNibGroup, [](platform::Responder*) { return buildChatRow(kNibGroup, false, true); });
    if (!InterfaceRegistry::hasBuilder(kNibOther))
        InterfaceRegistry::registerBuilder(kNibOther, [](platform::Responder*) { return buildChatRow(kNibOther, false, false); });
    if (!InterfaceRegistry::hasBuilder(kNibUnreadDivider))
        InterfaceRegistry::registerBuilder(kNibUnreadDivider, buildUnreadDivider);
    // Document and voice rows create these views by name, so they have to be registered along with
    // the rows.
    ChatDocView::registerInterface();
    ChatAudioView::registerInterfaces();
}

// --- Sizes ---

platform::Size ChatCell::calcImageCellSize(Status& msg)
{
    if (!msg.isImage())
        return { 130, 130 };
    const float w = static_cast<float>(msg.getWidth());
    const float h = static_cast<float>(msg.getHeight());
    // A picture whose width and height are both zero ends here as well, before the division below.
    if (w == h)
        return { 130, 130 };
    // A wide picture is always 130 across: 400 by 300 gives a height of 110, 400 by 100 one of 60.
    if (w > h)
        return { 130, w > 2 * h ? 60.0 : 110.0 };
    // Two common upright shapes get boxes of their own, with a tolerance for rounding: 2:3 is
    // 0.667, within 0.01 of 0.66, and 9:16 is 0.5625, within 0.01 of 0.56.
    const float ratio = w / h;
    if (std::fabs(ratio - 0.66f) < 0.01f)
        return { 80, 135 };
    if (std::fabs(ratio - 0.56f) < 0.01f)
        return { 80, 158 };
    // Other upright pictures are 130 high: 300 by 400 gives a width of 110, 100 by 400 one of 60.
    return { h > 2 * w ? 60.0 : 110.0, 130 };
}

platform::Size ChatCell::calcOtherTypeCellSize(const Status& msg, bool)
{
    // Measured once from the interface files.
    static const platform::Size docSize = [] {
        // The size is kept for the life of the process, so registerInterfaces has to run before
        // the first call. If no view can be made, the constants are used from then on.
        auto v = platform::InterfaceRegistry::instantiateAs<platform::View>(ChatDocView::kNibName);
        return v ? v->frame().size : platform::Size { ChatDocView::kWidth, ChatDocView::kHeight };
    }();
    static const platform::Size audioSize = [] {
        auto v = platform::InterfaceRegistry::instantiateAs<platform::View>(ChatAudioView::kNibOther);
        return v ? v->frame().size : platform::Size { ChatAudioView::kWidth, ChatAudioView::kHeight };
    }();
    if (msg.isDocument())
        return docSize;
    if (msg.isAudio())
        return audioSize;
    return {};
}

std::shared_ptr<platform::View> ChatCell::createOtherTypeChildView(const std::shared_ptr<Status>& msg, bool left)
{
    if (!msg)
        return nullptr;
    if (msg->isDocument()) {
        auto view = platform::InterfaceRegistry::instantiateAs<ChatDocView>(ChatDocView::kNibName);
        if (view)
            view->setDocument(msg->getWorkFile());
        return view;
    }
    if (msg->isAudio()) {
        // Only voice has a layout for each side. A document uses one view for both, and
        // configureAsOtherType colours and places it by side.
        auto view = platform::InterfaceRegistry::instantiateAs<ChatAudioView>(left ? ChatAudioView::kNibOther : ChatAudioView::kNibMe);
        if (view)
            view->setAudioMsg(msg);
        return view;
    }
    return nullptr;
}

bool ChatCell::hasDateLabel(const Status& msg, const Status* lastMsg)
{
    if (!lastMsg)
        return true;
    // The distance is taken without its sign, so a message older than the one before it also gets
    // a date when the gap is large enough.
    return std::llabs(chatSecondsOf(msg.created_at()) - chatSecondsOf(lastMsg->created_at())) >= kTimeHeadingGap;
}

double ChatCell::calcContentHeight(Status& msg, bool left)
{
    // These values are not what is drawn; they come out right once heightFor adds its 24. A
    // picture box 130 high gives 120 and so a row of 144: 5 of heading, the bubble of 134 and 5 to
    // spare.
    if (msg.isImage())
        return calcImageCellSize(msg).height - 10;
    if (msg.isDocument() || msg.isAudio())
        return calcOtherTypeCellSize(msg, left).height - 10;
    return measureChatText(msg.getText()).height + 5;
}

double ChatCell::cachedContentHeight(Status& msg, bool left)
{
    auto& cache = chatHeightCache();
    // Messages without an id would all share one cache entry and so one height, so they are
    // measured each time.
    if (msg.statusId().empty())
        return calcContentHeight(msg, left);
    // The id alone is the key. A height measured for an earlier text or screen width is returned
    // until clearHeightCache runs; the side can be left out because it does not affect the height.
    if (auto it = cache.find(msg.statusId()); it != cache.end())
        return it->second;
    // A bound on what a long session keeps; measuring again is cheap enough.
    if (cache.size() > 50000)
        cache.clear();
    const double h = calcContentHeight(msg, left);
    cache.emplace(msg.statusId(), h);
    return h;
}

void ChatCell::clearHeightCache()
{
    chatHeightCache().clear();
}

double ChatCell::heightFor(Status& msg, _MsgHeadingInfo info, bool left)
{
    // A text measured 20 high gives 20 + 5 + 24 = 49. With a date, the divider and a name the row
    // becomes 49 + 26 + 44 + 22 = 141.
    double h = std::floor(cachedContentHeight(msg, left) + 24);
    // Covers the date label's 21 points and leaves 5 over.
    if (msg.isShowDateLabel())
        h += 26;
    if (info.showUnreadDivider)
        h += 44;
    if (info.showName)
        h += 22;
    return h;
}

// --- Filling ---

void ChatCell::prepareForReuse()
{
    if (logoImageView)
        logoImageView->cancelCurrentImageLoad();
    if (bigImageView) {
        // A picture still loading for the previous message could otherwise appear in the row after
        // it has moved on to another.
        qrb::cancelImageLoad(*bigImageView);
        bigImageView->setImage(nullptr);
    }
    if (layerImageView)
        layerImageView->setHidden(true);
    // Walks a copy of the list, because removing a child changes the list it is taken from.
    if (otherParent)
        for (auto child : std::vector(otherParent->subviews()))
            child->removeFromSuperview();
}

void ChatCell::setMsg(const std::shared_ptr<Status>& msg)
{
    msg_ = msg;
    userid_ = msg ? msg->sourceId() : std::string();
    // An unknown sender, or a null message, leads to an empty name and image address, so a reused
    // row does not go on showing the previous person.
    auto user = ContactLookup::getUserWithId(userid_);
    if (nameTextLabel)
        nameTextLabel->setText(user ? user->fullName() : std::string());
    if (logoImageView) {
        const std::string thumbnail = user ? user->thumbnail() : std::string();
        // The suffix is added only to a real address; added to an empty one, it would make a
        // request for the suffix alone.
        logoImageView->setImageURL(thumbnail.empty() ? std::string() : thumbnail + "/small");
        logoImageView->meta = msg;
    }
}

double ChatCell::contentTop() const
{
    // The heading's height already includes its 5 points of padding, so a row with a name line and
    // no headings starts its content at 5 + 22 = 27. The value is right only after configureCell
    // has sized the heading.
    const double heading = headingParent ? headingParent->frame().size.height : kChatHeadingPadding;
    return heading + (withName_ ? kChatNameLineHeight : 0);
}

void ChatCell::configureCell(const std::shared_ptr<Status>&, _MsgHeadingInfo info, const std::shared_ptr<Thread>& thread)
{
    // The message is the one given to setMsg, not the unnamed argument. Without it the row stays
    // as it was.
    if (!msg_)
        return;
    prepareForReuse();
    thread_ = thread;
    const double width = chatScreenWidth();
    if (logoImageView) {
        // On a screen 375 wide an own avatar starts at 325 and has its middle at 345, right of
        // 187.5; another person's has its middle at 30.
        const auto f = logoImageView->frame();
        isLeftCell_ = f.midX() < width / 2;
    }
    // Set before the content, since configureAsText chooses its links by it.
    bGotoInviteForSecerity_ = thread && thread->isSecretary();

    // The heading stack first: everything below it follows its height.
    if (headingParent) {
        headingParent->removeAllSubView();
        // Added ahead of the date, so it comes first in the stack.
        if (info.showUnreadDivider) {
            if (auto divider = platform::InterfaceRegistry::instantiateAs<platform::View>(kNibUnreadDivider)) {
                // Equal margins centre the divider: on a screen 375 wide, (375 - 220) / 2 is cut
                // to 77.
                const int margin = static_cast<int>((width - divider->frame().size.width) / 2);
                headingParent->addView(divider, margin, margin);
            }
        }
        if (msg_->isShowDateLabel() && dateTextLabel) {
            dateTextLabel->setText(formatedDateStringStyle12(msg_->created_at()));
            addHeadingView(dateTextLabel);
        }
        double stacked = 0;
        // Takes the lowest edge instead of adding up heights, so spacing made by the stack counts
        // as well. With nothing stacked, only the 5 points of padding remain.
        for (const auto& v : headingParent->views())
            stacked = std::max(stacked, v->frame().maxY());
        headingParent->setFrame({ 0, 0, width, stacked + kChatHeadingPadding });
    }
    const double top = contentTop();
    if (logoImageView) {
        auto f = logoImageView->frame();
        logoImageView->setFrame({ f.origin.x, headingParent ? headingParent->frame().size.height : kChatHeadingPadding, f.size.width, f.size.height });
    }
    if (nameTextLabel) {
        auto f = nameTextLabel->frame();
        // In a row built with a name line this is the heading's bottom edge, level with the top of
        // the avatar.
        nameTextLabel->setFrame({ f.origin.x, top - kChatNameLineHeight, f.size.width, f.size.height });
        nameTextLabel->setHidden(!info.showName);
    }

    // The row may have shown a picture last, which hides the bubble, so it is shown again before
    // the type is known.
    if (chatBubble)
        chatBubble->setHidden(false);
    if (msg_->isImage()) {
        if (chatBubble)
            chatBubble->setHidden(true);
        setChatType(kImage);
        configureAsImage();
    } else if (msg_->isDocument()) {
        setChatType(kDocument);
        configureAsOtherType();
    } else if (msg_->isAudio()) {
        setChatType(kAudio);
        configureAsOtherType();
    } else {
        setChatType(kText);
        configureAsText();
    }
    // Has to follow the content, because the marker is placed by the frame the bubble has just
    // been given.
    setSendStatus(msg_->syncStatus());

    // Only documents and voice get the covering button. Over a picture or a text it would take the
    // taps meant for the picture's recognizer or the text's links.
    if (msg_->isText() || msg_->isImage() || !(msg_->isDocument() || msg_->isAudio())) {
        if (clickBtn)
            clickBtn->setHidden(true);
    } else {
        // Made once and kept while the row is reused; later calls only move, show or hide it. Its
        // handler holds the row weakly, since the row owns the button.
        if (!clickBtn) {
            clickBtn = std::make_shared<platform::Button>();
            clickBtn->setBackgroundColor(platform::Color::clear());
            std::weak_ptr<ChatCell> weak = std::static_pointer_cast<ChatCell>(sharedFromThis());
            clickBtn->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
                if (auto self = weak.lock())
                    self->clickBubble();
            });
            otherParent->superview()->addSubview(clickBtn);
        }
        clickBtn->setFrame(chatBubble->frame());
        clickBtn->setHidden(false);
        // The button has to lie above otherParent, whose document or voice view would cover it.
        clickBtn->superview()->bringSubviewToFront(clickBtn.get());
    }
    // Taken from heightFor and not from the views just placed, so the row is as high as any other
    // caller of heightFor is told.
    const double rowHeight = heightFor(*msg_, info, isLeftCell_);
    auto f = frame();
    setFrame({ f.origin.x, f.origin.y, width, rowHeight });
    contentView()->setFrame({ 0, 0, width, rowHeight });
}

void ChatCell::setChatType(int type)
{
    // Every content view is set for every type, so what a reused row showed before is hidden in
    // the same pass that shows the new content.
    if (bigImageView)
        bigImageView->setHidden(type != kImage);
    if (layerImageView)
        layerImageView->setHidden(type != kImage);
    if (mainTextLabel)
        mainTextLabel->setHidden(type != kText);
    if (otherParent)
        otherParent->setHidden(type != kDocument && type != kAudio);
    if (type == kText && mainTextLabel)
        mainTextLabel->setIsLinkWithUnderLine(false);
}

void ChatCell::configureAsText()
{
    if (!mainTextLabel || !chatBubble)
        return;
    std::string text = msg_->getText();
    if (text.empty())
        text = " ";
    // The label outlives the message, so the link texts are cleared for other conversations;
    // otherwise those of a secretary's conversation would stay on.
    if (bGotoInviteForSecerity_)
        mainTextLabel->setAryCustomLinks({ "点击此处进行审核", "邀请你的同事", "开始使用Quorbel" });
    else
        mainTextLabel->setAryCustomLinks({});
    mainTextLabel->setNumberOfLines(0);
    mainTextLabel->setClipsToBounds(true);
    mainTextLabel->setText(text);

    const double width = chatScreenWidth();
    const double maxWidth = width - kTextSideSpace;
    const auto measured = mainTextLabel->sizeThatFits({ maxWidth, 1e9 });
    const double lineHeight = platform::Font::systemFont(kChatTextFontSize).lineHeight();
    // Above 1.9 line heights the text has wrapped, and it gets the full width it was wrapped at. A
    // single line keeps its own width, so the bubble closes around it.
    const double textWidth = measured.height > 1.9 * lineHeight ? maxWidth : measured.width;
    // A text 100 wide gets a bubble of 128. One 10 wide would get 38 and is raised to 47.
    const double bubbleWidth = std::max(textWidth + 28, 47.0);
    const double top = contentTop();
    if (isLeftCell_) {
        mainTextLabel->setFrame({ kChatLeftTextX, top + 10, textWidth, measured.height + 5 });
        chatBubble->setFrame({ kChatLeftBubbleX, top, bubbleWidth + 2, measured.height + 20 });
    } else {
        // Counted from the screen's width less kOwnEdge, a text 100 wide runs from -120 to -20 and
        // its bubble from -130 to -2, leaving 10 points before the text and 18 after it.
        mainTextLabel->setFrame({ width - kOwnEdge - textWidth - 20, top + 10, textWidth, measured.height + 5 });
        chatBubble->setFrame({ width - kOwnEdge - bubbleWidth - 2, top, bubbleWidth, measured.height + 20 });
    }
}

void ChatCell::configureAsImage()
{
    if (!bigImageView || !layerImageView)
        return;
    layerImageView->setHidden(false);
    bigImageView->setCornerRadius(7);
    // A failed load leaves the mode at Center, so a reused row has to set it back.
    bigImageView->setContentMode(platform::ContentMode::ScaleAspectFill);
    bigImageView->setClipsToBounds(true);

    const auto box = calcImageCellSize(*msg_);
    const double width = chatScreenWidth();
    const double top = contentTop();
    const platform::Rect bubble = isLeftCell_ ? platform::Rect { kChatLeftBubbleX, top, box.width + 10, box.height + 4 }
                                              : platform::Rect { width - kOwnEdge - box.width - 12, top, box.width + 10, box.height + 4 };
    // The bubble is hidden for pictures but still needs the frame, since updateStatusViewFrame
    // places the send marker by it.
    if (chatBubble)
        chatBubble->setFrame(bubble);
    bigImageView->setFrame(bubble);
    layerImageView->setFrame(isLeftCell_ ? platform::Rect { bubble.origin.x - 1, bubble.origin.y, bubble.size.width + 2, bubble.size.height }
                                         : platform::Rect { bubble.origin.x, bubble.origin.y, bubble.size.width + 1, bubble.size.height });

    // A message that is sent, or that reports no progress, counts as complete; any other progress
    // is passed on as it stands.
    const float percent = msg_->isSendOK() || msg_->fPercent() == 0 ? 1.0f : msg_->fPercent();
    // A picture held by the message itself is shown directly, with no request and so no failure
    // sign.
    if (auto local = msg_->getImage()) {
        bigImageView->setImage(local);
    } else {
        // The load can finish after the row is gone, so the callback holds it weakly. The side is
        // copied and stays the one the load was started for.
        std::weak_ptr<ChatCell> weak = std::static_pointer_cast<ChatCell>(sharedFromThis());
        const bool left = isLeftCell_;
        qrb::setImageWithURL(bigImageView, msg_->getResUrl(), ImageScaleMid, nullptr, nullptr,
            [weak, left](const std::shared_ptr<platform::Image>& image, bool failed, ImageCacheType, const std::string&) {
                auto self = weak.lock();
                if (!self || !self->bigImageView)
                    return;
                if (image && !failed) {
                    self->bigImageView->setContentMode(platform::ContentMode::ScaleAspectFill);
                } else {
                    // Centred, the sign keeps its own size instead of being scaled to fill the
                    // picture's frame.
                    self->bigImageView->setContentMode(platform::ContentMode::Center);
                    self->bigImageView->setImage(left ? bundleImage("sign_send_fail_left.png") : bundleImage("sign_send_fail_right.png"));
                }
            });
    }
    setImgPercent(percent);
}

void ChatCell::configureAsOtherType()
{
    if (!otherParent || !chatBubble)
        return;
    for (auto child : std::vector(otherParent->subviews()))
        child->removeFromSuperview();
    // Cleared before the new view is made, so that updateCellStatus cannot animate a voice view
    // already taken out of the row.
    docView.reset();
    audioView.reset();
    auto child = createOtherTypeChildView(msg_, isLeftCell_);
    if (!child)
        return;
    const double width = chatScreenWidth();
    const double top = contentTop();
    // Starts at the row's own origin, so the child and chatBubble can be placed with the same
    // coordinates although their parents differ.
    otherParent->setFrame({ 0, 0, width, top + child->frame().size.height + 10 });
    otherParent->addSubview(child);
    if (msg_->isDocument()) {
        docView = std::dynamic_pointer_cast<ChatDocView>(child);
        const auto size = calcOtherTypeCellSize(*msg_, isLeftCell_);
        child->setCornerRadius(7.9);
        child->setBackgroundColor(isLeftCell_ ? platform::Color::clear() : platform::Color::white(1));
        if (isLeftCell_) {
            // The 11 extra points are split into 7 before the document and 4 after it, with 2
            // above and 2 below.
            const platform::Rect bubble { kChatLeftBubbleX, top, size.width + 11, size.height + 4 };
            chatBubble->setFrame(bubble);
            child->setFrame({ bubble.origin.x + 7, top + 2, size.width, size.height });
        } else {
            // For an own document the 10 extra points are 2 before and 8 after, so the wider gap
            // faces the avatar on this side too.
            const platform::Rect bubble { width - kOwnEdge - size.width - 12, top, size.width + 10, size.height + 2 };
            chatBubble->setFrame(bubble);
            child->setFrame({ bubble.origin.x + 2, top + 1, size.width, size.height });
        }
    } else {
        audioView = std::dynamic_pointer_cast<ChatAudioView>(child);
        // The bubble wraps the main rect and not the whole 240-point view, which is mostly empty
        // for short messages. createOtherTypeChildView has already set the message, so the rect
        // fits its duration.
        const auto main = audioView ? audioView->getMainRect() : child->bounds();
        const double bubbleX = isLeftCell_ ? kChatLeftBubbleX : width - kOwnEdge - main.size.width - 12;
        const platform::Rect bubble { bubbleX, top, main.size.width + 11, main.size.height + 2 };
        chatBubble->setFrame(bubble);
        const double insetX = isLeftCell_ ? 6 : 1;
        // Moves the view back by the main rect's origin so that the rect, not the view, sits at
        // the inset. An own message of one second has its rect at 187, so the view starts 186
        // points left of the bubble.
        child->setFrame({ bubble.origin.x + insetX - main.origin.x, top + 1 - main.origin.y, child->frame().size.width,
            child->frame().size.height });
    }
}

void ChatCell::setSendStatus(int syncStatus)
{
    if (!statusView)
        return;
    statusView->setBackgroundColor(platform::Color::clear());
    // The marker is built anew for each status, so the old button or spinner has to go first or
    // they would pile up.
    for (auto child : std::vector(statusView->subviews()))
        child->removeFromSuperview();
    if (syncStatus == Status::kSyncFailed) {
        auto button = std::make_shared<platform::Button>(platform::Rect { 0, 0, kMarkerSize, kMarkerSize });
        auto image = bundleImage("im_icon_failure.png");
        button->setImage(image, platform::ControlState::Normal);
        button->setImage(image, platform::ControlState::Highlighted);
        button->setImage(image, platform::ControlState::Selected);
        button->setAccessibilityIdentifier("chatResend");
        std::weak_ptr<ChatCell> weak = std::static_pointer_cast<ChatCell>(sharedFromThis());
        button->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
            if (auto self = weak.lock())
                self->onClickStatus();
        });
        statusView->addSubview(button);
    } else if (syncStatus == Status::kSyncSending) {
        auto spinner = std::make_shared<platform::ActivityIndicatorView>(platform::ActivityIndicatorStyle::Gray);
        spinner->setFrame({ 0, 0, kMarkerSize, kMarkerSize });
        spinner->setAccessibilityIdentifier("chatSending");
        spinner->startAnimating();
        statusView->addSubview(spinner);
    } else {
        // Any status other than failed or sending shows no marker.
        statusView->setHidden(true);
        return;
    }
    updateStatusViewFrame();
    statusView->setHidden(false);
}

void ChatCell::updateStatusViewFrame()
{
    if (!statusView || !chatBubble)
        return;
    const auto bubble = chatBubble->frame();
    // For a bubble from 55 to 185 the marker starts at 195 on another person's row; for an own
    // bubble starting at 200 it starts at 170.
    const double x = statusView->tag() == 1 ? bubble.origin.x - 30 : bubble.maxX() + 10;
    statusView->setFrame({ x, bubble.maxY() - 30, kMarkerSize, kMarkerSize });
}

void ChatCell::setImgPercent(float percent)
{
    // Does nothing unless the row now shows a picture, so progress for a row that has moved on to
    // another type leaves it alone.
    if (msg_ && msg_->isImage() && bigImageView)
        qrb::setPercent(bigImageView, percent);
}

void ChatCell::updateCellStatus()
{
    if (!msg_ || !msg_->isAudio() || !audioView)
        return;
    // Play and stop are followed here without laying the row out again. Starting twice is
    // harmless, as the voice view ends its earlier cycle.
    if (msg_->nPlayStatus() == 2)
        audioView->startPlayAnimation();
    else if (msg_->nPlayStatus() == 0)
        audioView->stopPlayAnimation();
}

void ChatCell::addHeadingView(const std::shared_ptr<platform::View>& view)
{
    // Views have to be added before configureCell measures the stack, since the content's top
    // comes from the views present then.
    if (headingParent && view)
        headingParent->addView(view, 0, 0);
}

// --- Actions ---

void ChatCell::onClickStatus()
{
    // With no screen to present on, the tap is ignored and the failure marker stays.
    auto top = topMostViewController();
    if (!top)
        return;
    // The alert can outlast the row, so its action holds the row weakly and does nothing once it
    // is gone.
    std::weak_ptr<ChatCell> weak = std::static_pointer_cast<ChatCell>(sharedFromThis());
    auto alert = platform::AlertController::create("", "重发该消息?", platform::AlertControllerStyle::Alert);
    alert->addAction(platform::AlertAction::create("取消", platform::AlertActionStyle::Cancel));
    alert->addAction(platform::AlertAction::create("重发", platform::AlertActionStyle::Default, [weak](platform::AlertAction&) {
        auto self = weak.lock();
        if (!self)
            return;
        // The spinner shows at once; the list's block does the sending.
        self->setSendStatus(Status::kSyncSending);
        if (self->onClickStatusBlock)
            self->onClickStatusBlock();
    }));
    top->presentViewController(alert, true);
}

void ChatCell::clickBubble()
{
    // Reached through clickBtn, so for documents and voice only.
    if (onClickContent)
        onClickContent();
}

void ChatCell::didTapBigImageView()
{
    // Pictures report here through their own recognizer, because clickBtn is hidden for them. The
    // row passes itself along so the receiver can reach its views.
    if (onClickBigImageView)
        onClickBigImageView(*this);
}
