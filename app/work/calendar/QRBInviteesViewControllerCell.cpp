/*
 * Lays out an avatar above a centred name and turns taps on the avatar into opening a profile.
 * setUser stores the id that a later tap uses, so it has to run each time the cell is given to
 * another person. The time of the last accepted tap is shared by all cells, not kept in each.
 */
#include "work/calendar/QRBInviteesViewControllerCell.h"

#include <cmath>
#include <optional>

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "media/MLSCircleRemoteImageButton.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Label.h"

namespace {

// One mark for every invitee cell of the process.
std::optional<double>& inviteeCellLastTap()
{
    // Empty until the first accepted tap, so that tap passes whatever the clock reads.
    static std::optional<double> mark;
    return mark;
}

} // namespace

std::shared_ptr<QRBInviteesViewControllerCell> QRBInviteesViewControllerCell::create()
{
    return std::make_shared<QRBInviteesViewControllerCell>();
}

QRBInviteesViewControllerCell::QRBInviteesViewControllerCell(platform::Rect frame)
    : CollectionViewCell(frame)
{
    userIcon_ = std::make_shared<MLSCircleRemoteImageButton>(platform::Rect(7, 6, 50, 50));
    userIcon_->setDefaultImage(bundleImage("man100"));
    userIcon_->setAccessibilityIdentifier("QRBInvitees.avatar");
    nameLabel_ = std::make_shared<platform::Label>();
    nameLabel_->setFont(platform::Font::systemFont(12));
    nameLabel_->setTextColor(platform::Color::rgb(51, 51, 51));
    nameLabel_->setTextAlignment(platform::TextAlignment::Center);
    contentView()->addSubview(userIcon_);
    contentView()->addSubview(nameLabel_);
    // The block holds the cell weakly: the cell owns the button.
    userIcon_->tapBlock = [this] { avatarTapped(); };
}

void QRBInviteesViewControllerCell::setUser(const std::string& userId, const std::string& name, const std::string& thumbnail)
{
    userId_ = userId;
    // An empty thumbnail stays empty; otherwise the suffix alone would be passed as an address.
    userIcon_->setImageURL(thumbnail.empty() ? std::string() : thumbnail + "/small");
    nameLabel_->setText(name);
}

void QRBInviteesViewControllerCell::avatarTapped()
{
    const double now = platform::RunLoop::main().now();
    auto& last = inviteeCellLastTap();
    // An ignored tap does not move the mark. With taps at 10.0, 10.3 and 10.6, the second is
    // dropped and the third, 0.6 after the first, opens a profile. The absolute difference keeps a
    // clock set far back from blocking taps.
    if (last && std::fabs(now - *last) < kTapInterval)
        return;
    last = now;
    openProfileForId(userId_);
}

void QRBInviteesViewControllerCell::resetTapForTesting() { inviteeCellLastTap().reset(); }

void QRBInviteesViewControllerCell::layoutSubviews()
{
    CollectionViewCell::layoutSubviews();
    const double width = bounds().width();
    // At the standard width of 64 the avatar starts at (64 - 50) / 2 = 7. The radius is half its
    // side, which makes it round, and the name starts 4 below its lower edge.
    userIcon_->setFrame({ (width - 50) / 2, 6, 50, 50 });
    userIcon_->setRadius(25);
    nameLabel_->setFrame({ 0, 60, width, 18 });
}
