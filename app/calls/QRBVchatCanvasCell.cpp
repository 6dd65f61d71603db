/*
 * Builds a participant's tile once and then restyles it from the layout attributes it is given.
 * The avatar, canvas and indicator views all stay in the tile; a mode is shown by raising its view
 * and making it opaque, not by adding or removing views. applyLayoutAttributes compares the new
 * look with the remembered user and mode before overwriting them, and prepareForReuse blanks the
 * visible parts so that the next attributes start afresh.
 */
#include "calls/QRBVchatCanvasCell.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/categories/views/QRBUserThumbnailUserId.h"
#include "calls/QRBVchatCanvasView.h"
#include "contacts/UILabelContactBook.h"
#include "media/MLSCircleRemoteImageButton.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ValueControls.h"

namespace {
constexpr unsigned kMiniAvatar = 4;
// Also the strip kept free at the bottom when the avatar and the spinner are centred, so changing
// it moves all three.
constexpr double kNameHeight = 20;
}

QRBVchatCanvasCell::QRBVchatCanvasCell(platform::Rect frame)
    : CollectionViewCell(frame)
{
    setBackgroundColor(platform::Color::rgb(38, 42, 50));
    setClipsToBounds(true);
    placeHolderImageView = std::make_shared<platform::View>();
    canvasContainerView = std::make_shared<QRBVchatCanvasView>();
    userIconImageView = std::make_shared<platform::ImageView>();
    userIconImageView->setContentMode(platform::ContentMode::ScaleAspectFill);
    userIconImageView->setClipsToBounds(true);
    videoIndicatorImageView = std::make_shared<platform::ImageView>();
    videoIndicatorImageView->setImage(bundleImage("vchat_video_indicator.png"));
    videoIndicatorImageView->setContentMode(platform::ContentMode::Center);
    nameLabel = std::make_shared<platform::Label>();
    nameLabel->setTextAlignment(platform::TextAlignment::Center);
    nameLabel->setTextColor(platform::Color::whiteColor());
    nameLabel->setFont(platform::Font::systemFont(12));
    smallIcon = std::make_shared<MLSCircleRemoteImageButton>(platform::Rect(4, 4, 20, 20));
    smallIcon->setHidden(true);
    speakerIcon = std::make_shared<platform::ImageView>();
    speakerIcon->setImage(bundleImage("vchat_speaker_mark.png"));
    speakerIcon->setHidden(true);
    offlineIndicator = std::make_shared<platform::ActivityIndicatorView>(platform::ActivityIndicatorStyle::White);
    offlineIndicator->setHidesWhenStopped(true);
    // The order here is the initial stacking from back to front; layoutCanvasForOldMode later
    // raises views out of it.
    for (auto& v : std::initializer_list<std::shared_ptr<platform::View>> { placeHolderImageView, videoIndicatorImageView, canvasContainerView,
             userIconImageView, nameLabel, smallIcon, speakerIcon, offlineIndicator })
        contentView()->addSubview(v);
    // The views are made in code, so this set-up step is called by hand, after they have all been
    // added: raising a view needs its superview.
    awakeFromNib();
}

void QRBVchatCanvasCell::awakeFromNib()
{
    // A new tile starts on the avatar, which matches the initial value of mode_.
    layoutCanvasForOldMode(VchatCanvasCellModeVideoIndicator, VchatCanvasCellModeAvatar, false);
}

void QRBVchatCanvasCell::layoutSubviews()
{
    CollectionViewCell::layoutSubviews();
    const double w = bounds().width(), h = bounds().height();
    placeHolderImageView->setFrame(platform::Rect(0, 0, w, h));
    canvasContainerView->setFrame(platform::Rect(0, 0, w, h));
    videoIndicatorImageView->setFrame(platform::Rect(0, 0, w, h));
    // The avatar is a square in the middle, leaving room for the name.
    const double side = std::max(0.0, std::min(w, h - kNameHeight) * 0.6);
    // In a 100 by 120 tile the side is min(100, 120 - 20) * 0.6 = 60, which puts the avatar at x =
    // 20, y = 20. A tile lower than the name strip gets a side of 0 instead of a negative one.
    userIconImageView->setFrame(platform::Rect((w - side) / 2, (h - kNameHeight - side) / 2, side, side));
    // The name ends 4 points above the bottom edge: at height 120 it runs from 96 to 116.
    nameLabel->setFrame(platform::Rect(0, h - kNameHeight - 4, w, kNameHeight));
    speakerIcon->setFrame(platform::Rect(w - 24, 4, 20, 20));
    // Sized before it is centred, so that the centre is set on the final size.
    offlineIndicator->sizeToFit();
    offlineIndicator->setCenter({ w / 2, (h - kNameHeight) / 2 });
}

void QRBVchatCanvasCell::applyLayoutAttributes(const platform::CollectionViewLayoutAttributes& attributes)
{
    // The cast yields null both for missing extensions and for ones of another type; the tile then
    // keeps its present look.
    auto* look = dynamic_cast<const QRBVchatCollectionViewLayoutAttributes*>(attributes.extension.get());
    if (!look)
        return;
    userIconImageView->setCornerRadius(look->cornerRadius);
    nameLabel->setAlpha(look->nameLabelAlpha);
    // Binding the canvas moves the user's only engine view into this tile, so it is done just for
    // tiles that show video. Doing it in other modes could take the picture away from the view now
    // showing it. Repeating it on each layout pass is cheap, as the canvas view returns early when
    // nothing changed.
    if (look->displayMode == VchatCanvasCellModeCanvas)
        canvasContainerView->setUserId(look->userId);
    layoutCanvasForOldMode(mode_, look->displayMode, true);
    if (look->online)
        offlineIndicator->stopAnimating();
    else
        offlineIndicator->startAnimating();
    // userId_ still holds the previous user here, so the avatar is fetched only for a new user or
    // when there is no image. The second test matters after reuse, which clears the image but not
    // userId_: the same user may come back.
    if (look->userId != userId_ || !userIconImageView->image())
        qrb::sd_setUserId(userIconImageView, look->userId, kMiniAvatar);
    qrb::sd_setUserId(*nameLabel, look->userId);
    // Updated last, because the steps above need the old values.
    userId_ = look->userId;
    mode_ = look->displayMode;
}

void QRBVchatCanvasCell::prepareForReuse()
{
    qrb::sd_setUserId(userIconImageView, "", kMiniAvatar);
    // The missing image is what makes applyLayoutAttributes load the avatar again, even for the
    // same user.
    userIconImageView->setImage(nullptr);
    userIconImageView->setAlpha(0);
    videoIndicatorImageView->setAlpha(0);
    // With all three mode views transparent, a reused tile shows only the one that its next mode
    // makes opaque.
    canvasContainerView->setAlpha(0);
    nameLabel->setText("");
    smallIcon->setHidden(true);
    speakerIcon->setHidden(true);
}

// Takes a plain number, so values outside the enum are possible; they give null, and the caller
// then raises no mode view.
std::shared_ptr<platform::View> QRBVchatCanvasCell::viewForMode(unsigned mode) const
{
    switch (mode) {
    case VchatCanvasCellModeAvatar: return userIconImageView;
    case VchatCanvasCellModeCanvas: return canvasContainerView;
    case VchatCanvasCellModeVideoIndicator: return videoIndicatorImageView;
    default: return nullptr;
    }
}

// Only the new mode counts: the old mode and the animation flag are ignored, and the change is
// immediate.
void QRBVchatCanvasCell::layoutCanvasForOldMode(unsigned, unsigned newMode, bool)
{
    if (auto view = viewForMode(newMode)) {
        if (auto parent = view->superview())
            parent->bringSubviewToFront(view.get());
        view->setAlpha(1);
    }
    // The name stays readable over every mode.
    contentView()->bringSubviewToFront(nameLabel.get());
    // Raised after the name, so the spinner ends up in front of everything else in the tile.
    if (auto parent = offlineIndicator->superview())
        parent->bringSubviewToFront(offlineIndicator.get());
}
