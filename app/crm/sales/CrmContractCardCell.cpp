/*
 * Builds the rounded card that list rows draw on and changes its fill while the row is
 * highlighted. Subclasses create their labels through addLabel and give them frames at layout
 * time, in the card's coordinates because the labels are its subviews.
 */
#include "crm/sales/CrmContractCardCell.h"

#include "crm/foundation/views/CrmColors.h"
#include "crm/foundation/views/CrmSmallViews.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Label.h"

CrmContractCardCell::CrmContractCardCell(std::string reuseIdentifier)
    : CrmBaseTableViewCell(platform::TableViewCellStyle::Default, std::move(reuseIdentifier))
{
    setBackgroundColor(kCrmBackgroundColor);
    // The system's own selection look is turned off because setHighlighted paints the highlight on
    // the card.
    setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    backView_ = std::make_shared<CrmRoundCornerView>();
    backView_->setFillColor(platform::Color::whiteColor());
    contentView()->addSubview(backView_);
}

std::shared_ptr<platform::Label> CrmContractCardCell::addLabel(double fontSize, platform::Color color,
    const char* identifier, bool bold)
{
    auto l = std::make_shared<platform::Label>();
    l->setFont(bold ? platform::Font::boldSystemFont(fontSize) : platform::Font::systemFont(fontSize));
    l->setTextColor(color);
    l->setAccessibilityIdentifier(identifier);
    backView_->addSubview(l);
    return l;
}

void CrmContractCardCell::setHighlighted(bool highlighted, bool animated)
{
    CrmBaseTableViewCell::setHighlighted(highlighted, animated);
    // Turning grey is immediate even when animation is asked for; only an animated release fades
    // back.
    if (highlighted || !animated) {
        backView_->setFillColor(highlighted ? platform::Color::rgb(229, 231, 234) : platform::Color::whiteColor());
        return;
    }
    std::weak_ptr<CrmRoundCornerView> card = backView_;
    platform::View::animate(0.4, [card] {
        if (auto c = card.lock())
            c->setFillColor(platform::Color::whiteColor());
    });
}

// In a row 320 wide the card is 300 wide and the date gets 150. The width is returned so that
// callers can place further labels from the card's right edge.
double CrmContractCardCell::layoutStageAndDate(platform::Label& stage, platform::Label& date)
{
    const double w = contentView()->bounds().width();
    const double h = contentView()->bounds().height();
    backView_->setFrame(platform::Rect(10, 6, w - 20, h - 12));
    const double cw = w - 20;
    stage.setFrame(platform::Rect(0, 12, 40, 26));
    date.setFrame(platform::Rect(42, 16, cw - 150, 20));
    return cw;
}
