#include "work/unread/QZUnreadCommentTableViewCell.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/customViews/Avatars/QRBUserThumbnail.h"
#include "SDK/customViews/LayoutAids/QZStackView.h"
#include "SDK/customViews/MZEmojiLabel/MZEmojiLabel.h"
#include "SDK/customViews/MZEmojiLabel/MZEmojiLabelAtScope.h"
#include "SDK/customViews/imageCollectionView/QZImageCollectionView.h"
#include "contacts/Contact.h"
#include "contacts/MLSCircleRemoteImageButtonContactBook.h"
#include "media/MLSCircleRemoteImageButton.h"
#include "platform/foundation/Screen.h"
#include "platform/foundation/Utf16.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "work/unread/QZUnreadComment.h"

namespace {

constexpr double kUnreadLeft = 16;
constexpr double kUnreadAvatar = 40;
constexpr double kUnreadReplyWidth = 44;
constexpr platform::Color kUnreadTextColor = platform::Color::rgb(51, 51, 51);
constexpr platform::Color kUnreadPostColor = platform::Color::rgb(121, 121, 121);

double unreadScreenWidth()
{
    return platform::Screen::main().width();
}

std::shared_ptr<MZEmojiLabel> unreadTextLabel(int lines)
{
    auto label = std::make_shared<MZEmojiLabel>(
        platform::Rect(kUnreadLeft, 0, unreadScreenWidth() - 2 * kUnreadLeft, 20));
    label->setFont(platform::Font::systemFont(16));
    label->setTextColor(kUnreadTextColor);
    label->setNumberOfLines(lines);
    label->setLineBreakMode(platform::LineBreakMode::TruncatingTail);
    return label;
}

// A name goes in as a link: its range first, then its characters.
void appendName(std::string& text, std::vector<std::pair<std::size_t, std::size_t>>& ranges, const std::string& name)
{
    ranges.emplace_back(platform::utf16Length(text), platform::utf16Length(name));
    text += name;
}

void sizeToLines(MZEmojiLabel& label)
{
    auto frame = label.frame();
    const auto fits = label.sizeThatFits({ frame.size.width, 1e6 });
    frame.size.height = std::ceil(fits.height);
    label.setFrame(frame);
}

// The height sizeToLines gives the label for a text it would show as one
// plain run (no emoji code, no line spacing of its own): the label measures
// such a text with the font's plain sizing, and building its attributed text
// first adds nothing to the height. Nothing for any other text.
std::optional<double> plainTextHeight(const MZEmojiLabel& label, const std::string& text)
{
    if (text.find('[') != std::string::npos || label.lineSpacing() != 0 || label.lineHeightMultiple() > 1)
        return std::nullopt;
    if (text.empty())
        return 0.0;
    const double width = label.numberOfLines() == 1 ? 0 : std::max(0.0, label.frame().size.width);
    const auto size = platform::measureText(text, label.font(), width, label.numberOfLines(), label.lineBreakMode());
    const auto insets = label.textInsets();
    // The emoji label gives its text one point more than its lines.
    return std::ceil(std::ceil(size.height) + insets.top + insets.bottom + 1);
}

std::string fullnameOf(const std::shared_ptr<Contact>& contact)
{
    return contact ? contact->fullname() : std::string();
}

} // namespace

QZUnreadCommentTableViewCell::QZUnreadCommentTableViewCell()
    : platform::TableViewCell(platform::TableViewCellStyle::Default, kInterfaceName)
{
}

std::shared_ptr<QZUnreadCommentTableViewCell> QZUnreadCommentTableViewCell::create()
{
    auto cell = std::make_shared<QZUnreadCommentTableViewCell>();
    cell->awakeFromNib();
    return cell;
}

std::shared_ptr<platform::Image> QZUnreadCommentTableViewCell::placeHolderImage()
{
    static const auto image = bundleImage("placeholder");
    return image;
}

void QZUnreadCommentTableViewCell::awakeFromNib()
{
    const double width = unreadScreenWidth();
    setFrame({ 0, 0, width, 100 });
    setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    linearScrollView_ = std::make_shared<QZStackView>(platform::Rect(0, 0, width, 0));
    contentView()->addSubview(linearScrollView_);

    headerContainer_ = std::make_shared<platform::View>(platform::Rect(0, 0, width, kHeaderHeight));
    iconRemoteImageButton_ = std::make_shared<MLSCircleRemoteImageButton>(
        platform::Rect(kUnreadLeft, 0, kUnreadAvatar, kUnreadAvatar));
    iconRemoteImageButton_->setContentMode(platform::ContentMode::ScaleAspectFill);
    // The measuring row draws nothing: it reads no pictures.
    if (!isPrototype_)
        iconRemoteImageButton_->setDefaultImage(bundleImage("man100.png"));
    headerContainer_->addSubview(iconRemoteImageButton_);
    const double textLeft = kUnreadLeft + kUnreadAvatar + 10;
    nameTextLabel_ = std::make_shared<platform::Label>(
        platform::Rect(textLeft, 1, width - textLeft - kUnreadReplyWidth - kUnreadLeft, 20));
    nameTextLabel_->setFont(platform::Font::systemFont(15));
    nameTextLabel_->setTextColor(kUnreadTextColor);
    headerContainer_->addSubview(nameTextLabel_);
    dateTextLabel_ = std::make_shared<platform::Label>(platform::Rect(textLeft, 22, nameTextLabel_->frame().size.width, 16));
    dateTextLabel_->setFont(platform::Font::systemFont(12));
    headerContainer_->addSubview(dateTextLabel_);
    replyButton_ = std::make_shared<platform::Button>(
        platform::Rect(width - kUnreadLeft - kUnreadReplyWidth, 0, kUnreadReplyWidth, kHeaderHeight));
    if (!isPrototype_)
        replyButton_->setImage(bundleImage("icon_comment"));
    replyButton_->setAccessibilityIdentifier("QZUnreadCommentTableViewCell.reply");
    std::weak_ptr<QZUnreadCommentTableViewCell> weak =
        std::static_pointer_cast<QZUnreadCommentTableViewCell>(shared_from_this());
    replyButton_->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto cell = weak.lock())
            cell->tapReplyButton();
    });
    headerContainer_->addSubview(replyButton_);

    // Links are drawn but lead nowhere: the row opens the post.
    commentReplyContentLabel_ = unreadTextLabel(6);
    targetReplyContentLabel_ = unreadTextLabel(1);
    targetReplyContentLabel_->setTextColor(kUnreadPostColor);

    commentAttachmentContainer_ = std::make_shared<platform::View>(
        platform::Rect(kUnreadLeft, 0, width - 2 * kUnreadLeft, kAttachmentLineHeight));
    commentAttachmentImage_ = std::make_shared<platform::ImageView>(platform::Rect(0, 2, 16, 16));
    if (!isPrototype_)
        commentAttachmentImage_->setImage(bundleImage("icon_annex.png"));
    commentAttachmentContainer_->addSubview(commentAttachmentImage_);
    commentAttachmentLabel_ = std::make_shared<platform::Label>(
        platform::Rect(22, 0, width - 2 * kUnreadLeft - 22, kAttachmentLineHeight));
    commentAttachmentLabel_->setFont(platform::Font::systemFont(14));
    commentAttachmentLabel_->setTextColor(kUnreadPostColor);
    commentAttachmentContainer_->addSubview(commentAttachmentLabel_);

    auto self = std::static_pointer_cast<QZUnreadCommentTableViewCell>(shared_from_this());
    commentImageContainer_ = std::make_shared<QZImageCollectionView>(platform::Rect(kUnreadLeft, 0, width - 2 * kUnreadLeft, 0));
    commentImageContainer_->setDataSource(std::weak_ptr<QZImageCollectionViewDataSource>(self));
    commentImageContainer_->setDelegate(std::weak_ptr<QZImageCollectionViewDelegate>(self));
    // The row opens the post; its pictures take no tap of their own.
    commentImageContainer_->setUserInteractionEnabled(false);
    targetImageContainer_ = std::make_shared<QZImageCollectionView>(platform::Rect(kUnreadLeft, 0, width - 2 * kUnreadLeft, 0));
    targetImageContainer_->setDataSource(std::weak_ptr<QZImageCollectionViewDataSource>(self));

    postContainer_ = std::make_shared<platform::View>(platform::Rect(0, 0, width, kPostHeight));
    postTitleBackGroundView_ = std::make_shared<platform::View>(
        platform::Rect(kUnreadLeft, 0, width - 2 * kUnreadLeft, kPostHeight));
    postTitleBackGroundView_->setBackgroundColor(platform::Color::rgb(244, 246, 248));
    postContainer_->addSubview(postTitleBackGroundView_);
    postImage_ = std::make_shared<platform::ImageView>(platform::Rect(0, 0, kPostHeight, kPostHeight));
    postImage_->setContentMode(platform::ContentMode::ScaleAspectFill);
    postImage_->setClipsToBounds(true);
    postTitleBackGroundView_->addSubview(postImage_);
    postTitleLabel_ = std::make_shared<platform::Label>();
    postTitleLabel_->setNumberOfLines(2);
    postTitleLabel_->setLineBreakMode(platform::LineBreakMode::TruncatingTail);
    postTitleLabel_->setFont(platform::Font::systemFont(14));
    postTitleBackGroundView_->addSubview(postTitleLabel_);

    linearScrollView_->removeAllSubView();
}

void QZUnreadCommentTableViewCell::tapReplyButton()
{
    if (replyButtonClick && comment_)
        replyButtonClick(comment_);
}

void QZUnreadCommentTableViewCell::setComment(std::shared_ptr<QZUnreadComment> comment)
{
    comment_ = comment ? std::move(comment) : std::make_shared<QZUnreadComment>(Json::object());
    const auto& c = *comment_;
    hasCommentLabel_ = !c.commenterReply().empty();
    hasCommentAttachenmentView_ = !c.commenterFiles().empty();
    hasCommentImageView_ = !c.commenterImages().empty();
    hasPostView_ = true;
    hasPostIconImage_ = !c.postImages().empty();
    hasPostIconFile_ = !c.postFiles().empty();
    hasTargetLabel_ = c.hasTargetReply();
    hasTargetAttachenmentView_ = c.hasTargetReply() && !c.targetFiles().empty();
    hasTargetImageView_ = c.hasTargetReply() && !c.targetImages().empty();

    if (isPrototype_) {
        // Measuring only: what has no say in the height is left out.
        measureTexts();
    } else {
        qrb::qrb_setContact(*iconRemoteImageButton_, c.commenterUser());
        nameTextLabel_->setText(fullnameOf(c.commenterUser()));
        dateTextLabel_->setText(c.formattedData());
        dateTextLabel_->setTextColor(c.unread() ? kUnreadDateColor : kReadDateColor);
        fillTexts();
        commentAttachmentLabel_->setText(std::to_string(c.commenterFiles().size()) + "个附件");
        fillPost();
    }

    if (!isPrototype_) {
        commentImageContainer_->reloadData();
    } else if (hasCommentImageView_) {
        // The grid's height alone: no picture made, none loaded.
        auto grid = commentImageContainer_->frame();
        grid.size.height = commentImageContainer_->heightForImageCount(int(c.commenterImages().size()));
        commentImageContainer_->setFrame(grid);
    }
    auto frame = this->frame();
    if (isPrototype_) {
        // The stack's height without moving its views.
        frame.size.height = stackedHeight();
        setFrame(frame);
        return;
    }
    targetImageContainer_->reloadData();
    placeViews();
    frame.size.height = linearScrollView_->contentHeight();
    setFrame(frame);
    linearScrollView_->layoutIfNeeded();
}

double QZUnreadCommentTableViewCell::stackedHeight() const
{
    double height = kTopGap + headerContainer_->frame().size.height;
    const auto add = [&height](bool has, const std::shared_ptr<platform::View>& view) {
        if (has)
            height += kPartGap + view->frame().size.height;
    };
    add(hasCommentLabel_, commentReplyContentLabel_);
    add(hasCommentAttachenmentView_, commentAttachmentContainer_);
    add(hasCommentImageView_, commentImageContainer_);
    add(hasPostView_, postContainer_);
    add(hasTargetLabel_, targetReplyContentLabel_);
    return height + kPartGap;
}

void QZUnreadCommentTableViewCell::fillTexts()
{
    const auto& c = *comment_;
    std::string text;
    commentNameRanges_.clear();
    if (c.hasTargetReply()) {
        text = "回复";
        appendName(text, commentNameRanges_, fullnameOf(c.targetUser()));
        text += "：";
    }
    text += c.commenterReply();
    commentReplyContentLabel_->setText(text);
    for (const auto& [location, length] : commentNameRanges_)
        commentReplyContentLabel_->AddRangeLink(std::ptrdiff_t(location), std::ptrdiff_t(length));
    qrb_addAtScopeForContacts(*commentReplyContentLabel_, c.commenterAtUser());
    qrb_addAtScopeForContacts(*commentReplyContentLabel_, c.commenterAtGroup());

    std::string quote;
    targetNameRanges_.clear();
    appendName(quote, targetNameRanges_, fullnameOf(c.targetUser()));
    quote += "：";
    if (hasTargetImageView_)
        quote += "[图片] ";
    if (hasTargetAttachenmentView_)
        quote += "[附件] ";
    quote += c.targetReply();
    targetReplyContentLabel_->setText(quote);
    for (const auto& [location, length] : targetNameRanges_)
        targetReplyContentLabel_->AddRangeLink(std::ptrdiff_t(location), std::ptrdiff_t(length));
    qrb_addAtScopeForContacts(*targetReplyContentLabel_, c.targetAtUser());
    qrb_addAtScopeForContacts(*targetReplyContentLabel_, c.targetAtGroup());

    if (hasCommentLabel_ || c.hasTargetReply())
        sizeToLines(*commentReplyContentLabel_);
    if (hasTargetLabel_)
        sizeToLines(*targetReplyContentLabel_);
}

void QZUnreadCommentTableViewCell::measureTexts()
{
    // The comment's text is the one part whose height follows its content:
    // the quote keeps to one line and the post's band has a fixed height.
    const auto& c = *comment_;
    if (hasCommentLabel_ || c.hasTargetReply()) {
        std::string text;
        if (c.hasTargetReply())
            text = "回复" + c.targetUserName() + "：";
        text += c.commenterReply();
        measureCommentText(std::move(text));
    }
    if (hasTargetLabel_) {
        static const double oneLine = [this] {
            targetReplyContentLabel_->setText("：");
            sizeToLines(*targetReplyContentLabel_);
            return targetReplyContentLabel_->frame().size.height;
        }();
        auto frame = targetReplyContentLabel_->frame();
        frame.size.height = oneLine;
        targetReplyContentLabel_->setFrame(frame);
    }
}

void QZUnreadCommentTableViewCell::measureCommentText(std::string text)
{
    auto frame = commentReplyContentLabel_->frame();
    // Most comments hold no emoji code: their height comes from the text
    // engine alone (which keeps recent sizes itself), without the attributed
    // text the label would build to show them.
    if (const auto plain = plainTextHeight(*commentReplyContentLabel_, text)) {
        frame.size.height = *plain;
        commentReplyContentLabel_->setFrame(frame);
        return;
    }
    // A text's lines depend on nothing else on the measuring row (its width
    // and font never change), and a list asks for the same rows' heights
    // again and again: keep each text's height rather than scan it for emoji
    // and lay it out every time.
    static std::unordered_map<std::string, double> heights;
    constexpr std::size_t kMostHeightsKept = 4096;
    if (const auto known = heights.find(text); known != heights.end()) {
        frame.size.height = known->second;
        commentReplyContentLabel_->setFrame(frame);
        return;
    }
    commentReplyContentLabel_->setText(text);
    sizeToLines(*commentReplyContentLabel_);
    if (heights.size() >= kMostHeightsKept)
        heights.clear();
    heights.emplace(std::move(text), commentReplyContentLabel_->frame().size.height);
}

std::string QZUnreadCommentTableViewCell::makeTitleString(const std::string& title, bool hasImages, bool hasFiles,
                                                          const std::string& authorName)
{
    std::string result = title;
    if (result.empty())
        result = hasImages && hasFiles ? "分享了图片和附件" : hasImages ? "分享了图片" : hasFiles ? "分享了附件" : "发布了分享";
    if (hasImages && hasFiles)
        result = "[附件] " + result;
    if (!authorName.empty())
        result = authorName + "：" + result;
    return result;
}

void QZUnreadCommentTableViewCell::fillPost()
{
    const auto& c = *comment_;
    const std::string name = fullnameOf(c.postUser());
    const std::string line = makeTitleString(c.postTitle(), hasPostIconImage_, hasPostIconFile_, name);
    platform::TextAttributes plain;
    plain.font = platform::Font::systemFont(14);
    plain.color = kUnreadPostColor;
    platform::AttributedString attributed(line, plain);
    if (!name.empty())
        attributed.addAttributes(0, platform::utf16Length(name), [](platform::TextAttributes& a) { a.color = kUnreadTextColor; });
    postTitleLabel_->setAttributedText(attributed);

    postImageSource_.clear();
    if (hasPostIconImage_) {
        postImageSource_ = c.postImages().front() + "/mini";
        if (!isPrototype_)
            qrb::setImageWithURL(postImage_, c.postImages().front(), 4, placeHolderImage());
    } else if (hasPostIconFile_) {
        postImageSource_ = "attachment_dark_icon.png";
        postImage_->setImage(bundleImage(postImageSource_));
    }
    const auto band = postTitleBackGroundView_->bounds();
    const bool thumbnail = !postImageSource_.empty();
    postImage_->setHidden(!thumbnail);
    const double left = thumbnail ? band.size.height + 10 : 10;
    postTitleLabel_->setFrame({ left, 0, band.size.width - left - 10, band.size.height });
}

void QZUnreadCommentTableViewCell::placeViews()
{
    auto& stack = *linearScrollView_;
    stack.removeAllSubView();
    stack.addEmpty(float(kTopGap));
    stack.addView(headerContainer_);
    const auto addPart = [&stack](bool has, const std::shared_ptr<platform::View>& view) {
        if (!has)
            return;
        stack.addEmpty(float(kPartGap));
        stack.addView(view);
    };
    addPart(hasCommentLabel_, commentReplyContentLabel_);
    addPart(hasCommentAttachenmentView_, commentAttachmentContainer_);
    addPart(hasCommentImageView_, commentImageContainer_);
    addPart(hasPostView_, postContainer_);
    addPart(hasTargetLabel_, targetReplyContentLabel_);
    stack.addEmpty(float(kPartGap));
    auto frame = stack.frame();
    frame.size.height = stack.contentHeight();
    stack.setFrame(frame);
}

int QZUnreadCommentTableViewCell::numberOfImagesForCollectionView(QZImageCollectionView& grid)
{
    if (!comment_)
        return 0;
    if (&grid == commentImageContainer_.get())
        return int(comment_->commenterImages().size());
    if (&grid == targetImageContainer_.get())
        return int(comment_->targetImages().size());
    return 0;
}

std::string QZUnreadCommentTableViewCell::collectionViewImageUrlAtIndex(QZImageCollectionView& grid, int index)
{
    // The measuring row loads no picture: only the grid's size counts there.
    if (!comment_ || isPrototype_ || index < 0)
        return "";
    const auto& images = &grid == commentImageContainer_.get() ? comment_->commenterImages()
        : &grid == targetImageContainer_.get()                 ? comment_->targetImages()
                                                               : std::vector<std::string> {};
    if (std::size_t(index) >= images.size())
        return "";
    return images[std::size_t(index)] + "/small";
}

std::int64_t QZUnreadCommentTableViewCell::getHeightByContent(const std::shared_ptr<QZUnreadComment>& comment)
{
    static const auto prototype = [] {
        auto cell = std::make_shared<QZUnreadCommentTableViewCell>();
        cell->isPrototype_ = true;
        cell->awakeFromNib();
        // Links take the text's own metrics: finding them changes no height.
        cell->commentReplyContentLabel_->setDisableThreeCommon(true);
        cell->targetReplyContentLabel_->setDisableThreeCommon(true);
        return cell;
    }();
    prototype->setComment(comment);
    return std::int64_t(prototype->frame().size.height);
}
