/*
 * Builds and lays out a contact row: three labels, a call button and a tick picture, all placed on
 * a rounded card inside the content view. The setters store state and update the pictures or texts
 * at once, while layoutSubviews() turns that state into frames, so a change that moves things asks
 * for a new layout. The tick follows the row's selection only while picking is allowed.
 */
#include "crm/customers/CrmContactCell.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/FilesOnDisk.h"
#include "crm/customers/CrmContact.h"
#include "crm/foundation/views/CrmColors.h"
#include "crm/foundation/views/CrmSmallViews.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace {

// The tick box's two pictures, looked up once for the process: a chooser
// ticks and reuses rows at every scroll, and each look-up goes to the disk.
const std::shared_ptr<platform::Image>& contactTickPicture(bool ticked)
{
    // A function-local static is set up once, at the first call, even if threads race for it; the
    // returned reference stays valid until the process ends.
    static const std::shared_ptr<platform::Image> on = bundleImage("checkBox");
    static const std::shared_ptr<platform::Image> off = bundleImage("uncheckBox");
    return ticked ? on : off;
}

const std::shared_ptr<platform::Image>& contactCallPicture()
{
    static const std::shared_ptr<platform::Image> picture = bundleImage("select_contacts_icon_call");
    return picture;
}

} // namespace

CrmContactCell::CrmContactCell()
    : CrmBaseTableViewCell(platform::TableViewCellStyle::Default, kReuseIdentifier)
{
    setBackgroundColor(kCrmBackgroundColor);
    setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    setClipsToBounds(false);
    contentView()->setClipsToBounds(false);
    card_ = std::make_shared<CrmRoundCornerView>();
    card_->setShowShadow(true);
    contentView()->addSubview(card_);
    // Makes a label and puts it on the card, so label frames are measured from the card's corner
    // and not the row's.
    const auto label = [this](double size, platform::Color color, const char* id) {
        auto l = std::make_shared<platform::Label>();
        l->setFont(platform::Font::systemFont(size));
        l->setTextColor(color);
        l->setAccessibilityIdentifier(id);
        card_->addSubview(l);
        return l;
    };
    nameLabel_ = label(16, platform::Color::rgb(51, 51, 51), "contactName");
    dutyLabel_ = label(12, platform::Color::rgb(139, 144, 151), "contactDuty");
    customerLabel_ = label(12, platform::Color::rgb(139, 144, 151), "contactCustomer");
    phoneButton_ = std::make_shared<platform::Button>();
    phoneButton_->setImage(contactCallPicture());
    phoneButton_->setImage(contactCallPicture(), platform::ControlState::Highlighted);
    phoneButton_->setAccessibilityIdentifier("phoneButton");
    card_->addSubview(phoneButton_);
    checkImage_ = std::make_shared<platform::ImageView>();
    checkImage_->setImage(contactTickPicture(false));
    checkImage_->setHidden(true);
    card_->addSubview(checkImage_);
}

// Writes each label on each call, so a reused row keeps nothing of its former contact; a null
// contact leaves all three empty.
void CrmContactCell::setContact(std::shared_ptr<CrmContact> contact)
{
    contact_ = std::move(contact);
    nameLabel_->setText(contact_ ? contact_->contactName() : std::string());
    dutyLabel_->setText(contact_ ? contact_->duty() : std::string());
    const std::string customer = contact_ ? contact_->customerName() : std::string();
    customerLabel_->setText(customer);
    // layoutSubviews() reads this hidden flag to choose between one line and two.
    customerLabel_->setHidden(customer.empty());
    setNeedsLayout();
}

void CrmContactCell::setHidePhoneButton(bool hidden)
{
    hidePhoneButton_ = hidden;
    phoneButton_->setHidden(hidden);
}

void CrmContactCell::setAllowSelected(bool on)
{
    allowSelected_ = on;
    checkImage_->setHidden(!on);
    // Reads the selection as it stands now, because setSelected() leaves the picture alone while
    // picking is off.
    checkImage_->setImage(contactTickPicture(on && isSelected()));
    setNeedsLayout();
}

void CrmContactCell::setSelected(bool selected, bool animated)
{
    CrmBaseTableViewCell::setSelected(selected, animated);
    if (allowSelected_)
        checkImage_->setImage(contactTickPicture(selected));
}

void CrmContactCell::setHighlighted(bool highlighted, bool animated)
{
    CrmBaseTableViewCell::setHighlighted(highlighted, animated);
    // A touch colours the card at once; only an animated release goes on to the fade.
    if (highlighted || !animated) {
        card_->setFillColor(highlighted ? platform::Color::rgb(229, 231, 234) : platform::Color::whiteColor());
        return;
    }
    // Letting go fades the card back to white.
    std::weak_ptr<CrmRoundCornerView> card = card_;
    platform::View::animate(kUnhighlightSeconds, [card] {
        if (auto c = card.lock())
            c->setFillColor(platform::Color::whiteColor());
    });
}

void CrmContactCell::layoutSubviews()
{
    CrmBaseTableViewCell::layoutSubviews();
    const double w = contentView()->bounds().width();
    const double h = contentView()->bounds().height();
    card_->setFrame(platform::Rect(10, 4, w - 20, h - 8));
    // Card-relative sizes from here on: the card is 10 in from each side and 4 from top and
    // bottom.
    const double cw = w - 20;
    const double ch = h - 8;
    const double left = allowSelected_ ? 44 : 15;
    const double right = hidePhoneButton_ ? 15 : 60;
    checkImage_->setFrame(platform::Rect(12, ch / 2 - 12, 24, 24));
    const bool twoLines = !customerLabel_->isHidden();
    // The name gets 55% of the free width. In a row 375 wide with the call button and no tick, the
    // card is 355, so the name takes (355 - 15 - 60) * 0.55 = 154 from x 15, and the position
    // takes 120 from x 175, ending at 295, clear of the button at 303.
    const double nameWidth = (cw - left - right) * 0.55;
    nameLabel_->setFrame(platform::Rect(left, twoLines ? 8 : ch / 2 - 11, nameWidth, 22));
    dutyLabel_->setFrame(platform::Rect(left + nameWidth + 6, twoLines ? 10 : ch / 2 - 9, cw - left - right - nameWidth - 6, 18));
    customerLabel_->setFrame(platform::Rect(left, 32, cw - left - right, 16));
    phoneButton_->setFrame(platform::Rect(cw - 52, ch / 2 - 20, 44, 40));
}
