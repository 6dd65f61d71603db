/*
 * Builds the customer row and keeps its look in step with its state. The constructor creates the
 * subviews once, without frames, and layoutSubviews places them from the content view's size. The
 * label texts come from outside through the getters, while setCustomer touches only the kept
 * customer and the swipe icon. allowSelected_ decides whether the check picture shows and how far
 * the texts are indented.
 */
#include "crm/customers/CrmCustomerCell.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/FilesOnDisk.h"
#include "crm/customers/CrmCustomer.h"
#include "crm/foundation/views/CrmColors.h"
#include "crm/foundation/views/CrmSmallViews.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

CrmCustomerCell::CrmCustomerCell(std::string reuseIdentifier)
    : CrmBaseTableViewCell(platform::TableViewCellStyle::Default, std::move(reuseIdentifier))
{
    setBackgroundColor(kCrmBackgroundColor);
    // The pressed look comes from the card's fill colour in setHighlighted instead.
    setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    card_ = std::make_shared<CrmRoundCornerView>();
    card_->setShowShadow(true);
    contentView()->addSubview(card_);
    // Adds each label to card_, so the card must be created before the first call.
    const auto label = [this](double size, platform::Color color, const char* id) {
        auto l = std::make_shared<platform::Label>();
        l->setFont(platform::Font::systemFont(size));
        l->setTextColor(color);
        l->setAccessibilityIdentifier(id);
        card_->addSubview(l);
        return l;
    };
    companyName_ = label(16, platform::Color::rgb(51, 51, 51), "companyName");
    statusName_ = label(12, kCrmBlueColor, "statusName");
    ownerName_ = label(12, platform::Color::rgb(139, 144, 151), "ownerName");
    timeName_ = label(12, platform::Color::rgb(139, 144, 151), "timeName");
    timeName_->setTextAlignment(platform::TextAlignment::Right);
    telButton_ = std::make_shared<platform::Button>();
    telButton_->setImage(bundleImage("crm_customer_call"));
    telButton_->setImage(bundleImage("select_contacts_icon_call"), platform::ControlState::Highlighted);
    telButton_->setAccessibilityIdentifier("telButton");
    card_->addSubview(telButton_);
    checkImage_ = std::make_shared<platform::ImageView>();
    checkImage_->setImage(bundleImage("uncheckBox"));
    // Matches allowSelected_, which starts as false.
    checkImage_->setHidden(true);
    card_->addSubview(checkImage_);
}

void CrmCustomerCell::setCustomer(std::shared_ptr<CrmCustomer> customer)
{
    // The two icons are shared by every row.
    static const auto allowed = bundleImage("crm_swipe_move2sea_icon");
    static const auto refused = bundleImage("crm_swipe_move2sea_icon_gray");
    customer_ = std::move(customer);
    // A null customer is accepted and gets the grey icon, like one without the right.
    const bool mayMove = customer_ && customer_->hasAuthorization("CUSTOMER_PUT_OPENSEA");
    setSwipeIcon(mayMove ? allowed : refused);
}

// Reads the current selection, so a row selected while this was off shows its tick when it is
// turned on. The text indent follows at the next layout.
void CrmCustomerCell::setAllowSelected(bool on)
{
    allowSelected_ = on;
    checkImage_->setHidden(!on);
    checkImage_->setImage(bundleImage(on && isSelected() ? "checkBox" : "uncheckBox"));
}

void CrmCustomerCell::setSelected(bool selected, bool animated)
{
    CrmBaseTableViewCell::setSelected(selected, animated);
    if (allowSelected_)
        checkImage_->setImage(bundleImage(selected ? "checkBox" : "uncheckBox"));
}

void CrmCustomerCell::setHighlighted(bool highlighted, bool animated)
{
    CrmBaseTableViewCell::setHighlighted(highlighted, animated);
    // Only an animated release fades. Pressing, and releasing without animation, set the colour at
    // once.
    if (highlighted || !animated) {
        card_->setFillColor(highlighted ? platform::Color::rgb(229, 231, 234) : platform::Color::whiteColor());
        return;
    }
    // Held weakly so the animation doesn't keep the card alive.
    std::weak_ptr<CrmRoundCornerView> card = card_;
    platform::View::animate(0.4, [card] {
        if (auto c = card.lock())
            c->setFillColor(platform::Color::whiteColor());
    });
}

void CrmCustomerCell::layoutSubviews()
{
    // The placeholder is written into the label itself, so it stays, and the getter returns it,
    // until another text is set.
    if (statusName_->text().empty())
        statusName_->setText(kUnknownStatus);
    CrmBaseTableViewCell::layoutSubviews();
    const double w = contentView()->bounds().width();
    const double h = contentView()->bounds().height();
    card_->setFrame(platform::Rect(10, 5, w - 20, h - 10));
    const double cw = w - 20;
    // With selection on, 44 clears the check picture, which ends at 12 + 24 = 36.
    const double left = allowSelected_ ? 44 : 15;
    // Centred on the card, which is h - 10 high: at h = 86 the card is 76 high and the picture
    // runs from 26 to 50.
    checkImage_->setFrame(platform::Rect(12, (h - 10) / 2 - 12, 24, 24));
    // Ends at cw - 60, 8 short of the call button.
    companyName_->setFrame(platform::Rect(left, 12, cw - left - 60, 22));
    statusName_->setFrame(platform::Rect(left, 44, 80, 18));
    // Takes the width left over: with w = 320, cw is 300 and the owner gets 51, or 22 when the
    // texts are indented for selection.
    ownerName_->setFrame(platform::Rect(left + 84, 44, cw - left - 84 - 150, 18));
    timeName_->setFrame(platform::Rect(cw - 160, 44, 145, 18));
    telButton_->setFrame(platform::Rect(cw - 52, 4, 44, 40));
}
