/*
 * Builds one avatar tile, wires its two taps to stored blocks and places its parts at each layout
 * pass. registerInterface has to run before a tile can be instantiated by its interface name. A
 * tap on the avatar button goes through clickbtn, while the badge has a recogniser of its own for
 * the delete block. The owner marker is only held weakly and belongs to whoever supplied it.
 */
#include "SDK/customViews/Avatars/OAProfileIconRectView.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/customViews/Avatars/QRBCircleImageView.h"

#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/InterfaceRegistry.h"
#include "platform/ui/Label.h"

namespace {
constexpr double kTileBadgeSide = 18;
constexpr double kTileNameHeight = 15;
}

// The grid calls this at every fill, so the flag keeps the builder from being registered again.
void OAProfileIconRectView::registerInterface()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    platform::InterfaceRegistry::registerBuilder(kInterfaceName, [](platform::Responder*) -> std::shared_ptr<platform::Responder> {
        return std::make_shared<OAProfileIconRectView>(platform::Rect(0, 0, kSide, kSide));
    });
}

OAProfileIconRectView::OAProfileIconRectView(platform::Rect frame)
    : View(frame)
    , imageButton_(std::make_shared<platform::Button>())
    , avatarView_(std::make_shared<QRBCircleImageView>(platform::Rect(0, 0, kAvatarSide, kAvatarSide)))
    , nameLabel_(std::make_shared<platform::Label>())
    , deleteBadge_(std::make_shared<platform::ImageView>())
{
    // The picture is the round view inside the button; the button takes
    // the touches.
    avatarView_->setContentMode(platform::ContentMode::ScaleAspectFit);
    avatarView_->setUserInteractionEnabled(false);
    imageButton_->addSubview(avatarView_);
    // The handlers capture a plain this because no shared pointer to the tile exists during
    // construction; they must not run once the tile is gone.
    imageButton_->addTarget(platform::ControlEvent::TouchUpInside, [this](platform::Control&) { clickbtn(); });
    nameLabel_->setFont(platform::Font::systemFont(12));
    nameLabel_->setTextColor(platform::Color::rgb(51, 51, 51));
    nameLabel_->setTextAlignment(platform::TextAlignment::Center);
    deleteBadge_->setImage(bundleImage("profile_icon_delete_badge"));
    deleteBadge_->setHidden(true);
    deleteBadge_->setUserInteractionEnabled(false);
    deleteBadge_->addGestureRecognizer(std::make_shared<platform::TapGestureRecognizer>([this](platform::GestureRecognizer&) {
        if (auto block = onDeleteClick_)
            block();
    }));
    addSubview(imageButton_);
    addSubview(nameLabel_);
    addSubview(deleteBadge_);
}

void OAProfileIconRectView::clickbtn()
{
    // A copy: the block may replace itself or drop the tile.
    if (auto block = onClick_)
        block();
}

void OAProfileIconRectView::setOnDeleteClick(std::function<void()> block)
{
    // Read before the move below, which leaves block in an unspecified state. An empty block turns
    // the badge's touches off again.
    deleteBadge_->setUserInteractionEnabled(bool(block));
    onDeleteClick_ = std::move(block);
}

// The type is stored even without a marker view, but setOwnerImageView does not apply it later, so
// the view has to be set before the type.
void OAProfileIconRectView::setOwnerType(int type)
{
    ownerType_ = type;
    auto marker = ownerImageView();
    if (!marker)
        return;
    if (type == 1) {
        marker->setImage(bundleImage("im_chat_manager_word_bg.png"));
        // Fixed points in the marker's parent view; they do not follow kSide or the tile's bounds.
        marker->setFrame({ 55, 50, 17, 17 });
        marker->setHidden(false);
    } else if (type == 2) {
        marker->setImage(bundleImage("call_department_leader_word_bg.png"));
        marker->setFrame({ 38, 55, 32, 11 });
        marker->setHidden(false);
    } else {
        marker->setHidden(true);
    }
}

void OAProfileIconRectView::setShowDeleteBadge(bool show)
{
    showDeleteBadge_ = show;
    deleteBadge_->setHidden(!show);
}

// In a tile 60 points wide the avatar starts at x 10 and covers y 2 to 42, and the name runs from
// y 43 to 58 over the full width.
void OAProfileIconRectView::layoutSubviews()
{
    View::layoutSubviews();
    const auto box = bounds();
    const double avatarX = (box.width() - kAvatarSide) / 2;
    imageButton_->setFrame({ avatarX, 2, kAvatarSide, kAvatarSide });
    avatarView_->setFrame({ 0, 0, kAvatarSide, kAvatarSide });
    nameLabel_->setFrame({ 0, 2 + kAvatarSide + 1, box.width(), kTileNameHeight });
    // Puts the badge's centre 2 points inside the avatar's right edge: at 60 points wide it spans
    // x 39 to 57, around 48.
    deleteBadge_->setFrame({ avatarX + kAvatarSide - kTileBadgeSide / 2 - 2, 0, kTileBadgeSide, kTileBadgeSide });
}
