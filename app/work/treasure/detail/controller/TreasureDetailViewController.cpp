/*
 * Builds the detail page of a saved item: a fixed header, and under it a scrolling container whose
 * content the text, image and audio variants supply. The base viewDidLoad creates the views and
 * then calls the virtual updateDetailContainerWithTreasure, so whatever a subclass touches there
 * has to exist before it calls the base. Layout sizes the container from the fixed height if one
 * is set, otherwise from naturalContentHeight, and stretches the content over it. Storing an item
 * refreshes nothing by itself, so it has to be set before the view loads.
 */
#include "work/treasure/detail/controller/TreasureDetailViewController.h"

#include <cmath>
#include <limits>

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/MZEmojiLabel/MZEmojiLabel.h"
#include "SDK/customViews/Avatars/QRBUserThumbnail.h"
#include "contacts/Contact.h"
#include "contacts/MLSCircleRemoteImageButtonContactBook.h"
#include "contacts/QPAddressBookUser.h"
#include "contacts/QZContactDoc.h"
#include "media/MLSCircleRemoteImageButton.h"
#include "media/preview/OAPreviewImagesManager.h"
#include "media/viewer/VWImageViewerViewController.h"
#include "platform/graphics/Font.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "work/treasure/basicModel/TreasureItem.h"
#include "work/treasure/detail/controller/QZAudioPlayerController.h"

namespace {

constexpr double kDetailMargin = 15;
constexpr double kDetailAudioHeight = 44;

} // namespace

TreasureDetailViewController::TreasureDetailViewController()
    : QZViewController("TreasureDetailViewController")
{
}

void TreasureDetailViewController::viewDidLoad()
{
    QZViewController::viewDidLoad();
    auto root = view();
    root->setBackgroundColor(platform::Color::whiteColor());
    const double width = root->bounds().size.width;
    userIconView_ = std::make_shared<MLSCircleRemoteImageButton>(platform::Rect(kDetailMargin, kDetailMargin, 40, 40));
    userIconView_->setDefaultImage(bundleImage("man100.png"));
    root->addSubview(userIconView_);
    // 65 is the margin of 15, the avatar's 40 and a gap of 10; on a page 375 wide the label gets
    // 375 - 65 - 15 = 295.
    nameLabel_ = std::make_shared<platform::Label>(platform::Rect(65, kDetailMargin, width - 65 - kDetailMargin, 20));
    nameLabel_->setFont(platform::Font::systemFont(16));
    nameLabel_->setTextColor(platform::Color::rgb(51, 51, 51));
    root->addSubview(nameLabel_);
    // Starts at 15 + 23 = 38 and ends at 55, level with the avatar's lower edge (15 + 40).
    dateLabel_ = std::make_shared<platform::Label>(platform::Rect(65, kDetailMargin + 23, width - 65 - kDetailMargin, 17));
    dateLabel_->setFont(platform::Font::systemFont(12));
    dateLabel_->setTextColor(platform::Color::rgb(153, 153, 153));
    root->addSubview(dateLabel_);
    scrollView_ = std::make_shared<platform::ScrollView>(platform::Rect(0, kHeaderHeight, width, root->bounds().size.height - kHeaderHeight));
    scrollView_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    scrollView_->setAlwaysBounceVertical(true);
    root->addSubview(scrollView_);
    detailContainerView_ = std::make_shared<platform::View>(platform::Rect(kDetailMargin, 0, width - 2 * kDetailMargin, 0));
    detailContainerView_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
    scrollView_->addSubview(detailContainerView_);
    setTitle(kTitle);
    updateHeaderViewWithTreasure(treasure_);
    // Reaches the subclass's override when the container exists but the subclass has not yet added
    // its own content to it.
    updateDetailContainerWithTreasure(treasure_);
}

void TreasureDetailViewController::updateHeaderViewWithTreasure(const std::shared_ptr<TreasureItem>& item)
{
    if (!item)
        return;
    const auto& author = item->objectCreatedByIdInfo();
    nameLabel_->setText(author ? author->fullname() : std::string());
    qrb::qrb_setContact(*userIconView_, author);
    dateLabel_->setText("收藏于 " + item->dateCreated());
}

void TreasureDetailViewController::setDetailContainerContentHeight(double height)
{
    // isfinite also turns infinity away. The reset lets a caller go back to the content's own
    // height, as the image page does by passing NaN.
    if (std::isfinite(height) && height >= 0)
        fixedHeight_ = height;
    else
        fixedHeight_.reset();
    if (isViewLoaded())
        view()->setNeedsLayout();
}

void TreasureDetailViewController::viewDidLayoutSubviews()
{
    QZViewController::viewDidLayoutSubviews();
    if (!detailContainerView_)
        return;
    auto frame = detailContainerView_->frame();
    // Only the height changes; the width stays as it was, and the text page measures its natural
    // height at that width.
    frame.size.height = fixedHeight_ ? *fixedHeight_ : naturalContentHeight();
    detailContainerView_->setFrame(frame);
    // Each direct child is stretched over the whole container, so a frame set on the content
    // elsewhere lasts only until the next layout, and two children would cover each other.
    for (const auto& subview : detailContainerView_->subviews())
        subview->setFrame(detailContainerView_->bounds());
    scrollView_->setContentSize({ scrollView_->bounds().size.width, frame.size.height });
}

TreasureDetailViewController_text::TreasureDetailViewController_text()
{
    // Made in the constructor because the base viewDidLoad already fills it through
    // updateDetailContainerWithTreasure.
    textLabel_ = std::make_shared<MZEmojiLabel>();
    textLabel_->setNumberOfLines(0);
    textLabel_->setFont(platform::Font::systemFont(16));
    textLabel_->setTextColor(platform::Color::rgb(51, 51, 51));
    textLabel_->setAccessibilityIdentifier("TreasureDetailViewController_text.text");
}

void TreasureDetailViewController_text::viewDidLoad()
{
    // Set here and not in the constructor, where no shared_ptr owns the object yet. It comes
    // before the base call, which sets the text.
    textLabel_->setDelegate(std::static_pointer_cast<MZEmojiLabelDelegate>(
        std::static_pointer_cast<TreasureDetailViewController_text>(sharedFromThis())));
    TreasureDetailViewController::viewDidLoad();
    detailContainerView()->addSubview(textLabel_);
    view()->setNeedsLayout();
}

void TreasureDetailViewController_text::mzEmojiLabelDidSelectLink(MZEmojiLabel&, const std::string& link, EmojiLabelLinkKind kind)
{
    // The label reports a mention as "@" and the name it found.
    if (kind == EmojiLabelLinkKind::custom && link.size() > 1 && link[0] == '@') {
        // For "@Ann" the name is "Ann". The first employee in the list with exactly that full
        // name, not deleted and with an id, is opened, so of two namesakes the earlier one wins.
        const std::string name = link.substr(1);
        for (const auto& user : QZContactDoc::instance().allEmployee())
            if (user && !user->isDeleted() && user->fullName() == name && !user->userID().empty()) {
                openProfileForId(user->userID());
                return;
            }
        // A mention that matches nobody ends here and isn't passed on as a link.
        return;
    }
    routeLink(link, kind);
}

void TreasureDetailViewController_text::updateDetailContainerWithTreasure(const std::shared_ptr<TreasureItem>& item)
{
    if (auto text = std::dynamic_pointer_cast<TreasureTextItem>(item))
        textLabel_->setText(text->text());
}

double TreasureDetailViewController_text::updateTextHeight(const platform::Label& label) const
{
    // Prefers the label's own width and takes the container's while the label has none; 100000
    // leaves the height practically unlimited.
    return label.sizeThatFits({ label.frame().size.width > 0 ? label.frame().size.width : detailContainerView()->bounds().size.width, 100000 })
        .height;
}

double TreasureDetailViewController_text::naturalContentHeight() const
{
    return textLabel_->sizeThatFits({ detailContainerView()->bounds().size.width, 100000 }).height;
}

TreasureDetailViewController_image::TreasureDetailViewController_image()
{
    imageView_ = std::make_shared<platform::ImageView>();
    imageView_->setUserInteractionEnabled(true);
}

void TreasureDetailViewController_image::viewDidLoad()
{
    // The image view holds the recognizer and this controller holds the image view; a strong
    // pointer in the handler would close a cycle and keep the page alive.
    std::weak_ptr<platform::Responder> weak = weak_from_this();
    imageView_->addGestureRecognizer(std::make_shared<platform::TapGestureRecognizer>([weak](platform::GestureRecognizer&) {
        if (auto self = std::static_pointer_cast<TreasureDetailViewController_image>(weak.lock()))
            self->imageViewTapped();
    }));
    imageView_->setAccessibilityIdentifier("TreasureDetailViewController_image.picture");
    TreasureDetailViewController::viewDidLoad();
    detailContainerView()->addSubview(imageView_);
    imageView_->setFrame(detailContainerView()->bounds());
}

void TreasureDetailViewController_image::viewDidAppear(bool animated)
{
    TreasureDetailViewController::viewDidAppear(animated);
    // Again each time: the picture comes back after the full-screen viewer.
    updateDetailContainerWithTreasure(treasure());
}

void TreasureDetailViewController_image::updateDetailContainerWithTreasure(const std::shared_ptr<TreasureItem>& item)
{
    auto image = std::dynamic_pointer_cast<TreasureImageItem>(item);
    if (!image || !isViewLoaded())
        return;
    std::weak_ptr<platform::Responder> weak = weak_from_this();
    qrb::setImageWithURL(imageView_, image->originalImageURL(), 0, nullptr, nullptr,
        [weak](const std::shared_ptr<platform::Image>&, bool, ImageCacheType, const std::string&) {
            auto self = std::static_pointer_cast<TreasureDetailViewController_image>(weak.lock());
            if (!self)
                return;
            auto frame = self->imageView_->frame();
            // The width comes first because updateImageViewHeight scales to it. The resulting
            // height fixes the container's, and the next layout stretches the image view to match.
            frame.size.width = self->detailContainerView()->bounds().size.width;
            self->imageView_->setFrame(frame);
            self->setDetailContainerContentHeight(updateImageViewHeight(*self->imageView_));
        });
}

double TreasureDetailViewController_image::updateImageViewHeight(const platform::ImageView& view)
{
    const auto image = view.image();
    // Without a picture, or with one of no width to divide by, NaN clears the fixed height and the
    // container falls back to the base's natural height of 0.
    if (!image || image->size().width <= 0)
        return std::numeric_limits<double>::quiet_NaN();
    // An 800 by 600 picture in a view 345 wide gives 600 * 345 / 800 = 258.75.
    return image->size().height * view.frame().size.width / image->size().width;
}

void TreasureDetailViewController_image::imageViewTapped()
{
    auto image = std::dynamic_pointer_cast<TreasureImageItem>(treasure());
    if (!image)
        return;
    auto manager = OAPreviewImagesManager::previewInViewController(sharedFromThis(), { image->originalImageUrl() }, 0);
    if (manager && manager->imageViewController())
        manager->imageViewController()->needTreasure = false;
}

// The player's controller is made here because the base viewDidLoad already hands it the address
// and the length.
TreasureDetailViewController_audio::TreasureDetailViewController_audio()
    : audioPlayerController_(std::make_shared<QZAudioPlayerController>())
{
}

void TreasureDetailViewController_audio::viewDidLoad()
{
    TreasureDetailViewController::viewDidLoad();
    // For an audio item the base call has set address and length by now, so both are in place when
    // the player's view is first asked for. The child joins before its view is added and hears of
    // its parent afterwards.
    addChildViewController(audioPlayerController_);
    auto playerView = audioPlayerController_->view();
    playerView->setFrame({ 0, 0, detailContainerView()->bounds().size.width, kDetailAudioHeight });
    detailContainerView()->addSubview(playerView);
    audioPlayerController_->didMoveToParentViewController(this);
    // Needed because this page has no naturalContentHeight of its own; the base's 0 would collapse
    // the player.
    setDetailContainerContentHeight(kDetailAudioHeight);
}

void TreasureDetailViewController_audio::updateDetailContainerWithTreasure(const std::shared_ptr<TreasureItem>& item)
{
    auto audio = std::dynamic_pointer_cast<TreasureAudioItem>(item);
    if (!audio)
        return;
    audioPlayerController_->setUrlString(audio->audioUrl());
    // The downloader's cache matches a file by its size in bytes: the
    // voice's length, not its seconds.
    audioPlayerController_->setLength(audio->audioLength());
}
