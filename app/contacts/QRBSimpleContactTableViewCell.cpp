/*
 * Lays out a fixed 320 by 55 row with a round avatar, a name and a right-aligned status, and fills
 * it from a contact. A list registers the builder once, creates or reuses a row, then calls
 * setUser followed by setIsNeedShowStatus. The status text reaches its label only in that last
 * call, so a custom status has to be set before it.
 */
#include "contacts/QRBSimpleContactTableViewCell.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/customViews/Avatars/QRBUserThumbnail.h"
#include "contacts/Contact.h"
#include "contacts/QZContactTableViewCell.h"

#include "platform/graphics/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/InterfaceRegistry.h"
#include "platform/ui/Label.h"

#include <algorithm>

void QRBSimpleContactTableViewCell::registerInterface()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    // The builder ignores its owner argument; the row needs nothing from whoever asks for it.
    platform::InterfaceRegistry::registerBuilder(kInterfaceName, [](platform::Responder*) -> std::shared_ptr<platform::Responder> {
        return std::make_shared<QRBSimpleContactTableViewCell>();
    });
}

QRBSimpleContactTableViewCell::QRBSimpleContactTableViewCell()
    : TableViewCell(platform::TableViewCellStyle::Default, kInterfaceName)
    , thumbNail_(std::make_shared<platform::ImageView>(platform::Rect(16, 10, 35, 35)))
    , nameLabel_(std::make_shared<platform::Label>(platform::Rect(71, 17, 170, 21)))
    , statusLabel_(std::make_shared<platform::Label>(platform::Rect(244, 17, 60, 21)))
{
    // The avatar is centred, since 10 + 35 + 10 is 55. The name ends at 241 and the status runs
    // from 244 to 304, which leaves 16 points on the right, the same as on the left.
    setFrame({ 0, 0, 320, 55 });
    contentView()->setFrame(bounds());
    // Half of the 35 point side, 17.5, turns the square into a circle; setUser turns on the
    // clipping that cuts the picture to it.
    thumbNail_->setCornerRadius(35.0 / 2);
    thumbNail_->setImage(bundleImage("man100"));
    nameLabel_->setFont(platform::Font::systemFont(16));
    statusLabel_->setFont(platform::Font::systemFont(14));
    statusLabel_->setTextColor(platform::Color::rgb(240, 90, 70));
    statusLabel_->setTextAlignment(platform::TextAlignment::Right);
    statusLabel_->setText("");
    contentView()->addSubview(thumbNail_);
    contentView()->addSubview(nameLabel_);
    contentView()->addSubview(statusLabel_);
}

void QRBSimpleContactTableViewCell::setUser(const std::shared_ptr<Contact>& contact)
{
    if (!contact)
        return;
    const auto& name = contact->fullname();
    // An empty name counts as blank too, because all_of is true for an empty range, so both "" and
    // "  " show kNoNameText.
    const bool blank = std::all_of(name.begin(), name.end(), [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
    nameLabel_->setText(blank ? std::string(QZContactTableViewCell::kNoNameText) : name);
    thumbNail_->setHidden(false);
    if (contact->contactType() == Contact::kTypeUser)
        qrb::setImageWithURL(thumbNail_, contact->imageUrl(), ImageScaleMini,
            QZContactTableViewCell::defaultIconImage(contact->defaultIcon()));
    thumbNail_->setContentMode(platform::ContentMode::ScaleAspectFill);
    thumbNail_->setClipsToBounds(true);
    user_ = contact;
}

const std::string& QRBSimpleContactTableViewCell::status()
{
    // The default is stored on first read, which is why this getter cannot be const.
    if (status_.empty())
        status_ = kDefaultStatus;
    return status_;
}

void QRBSimpleContactTableViewCell::setIsNeedShowStatus(bool show)
{
    isNeedShowStatus_ = show;
    statusLabel_->setText(show ? status() : std::string());
}
