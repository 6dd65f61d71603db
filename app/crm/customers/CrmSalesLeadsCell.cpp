/*
 * Draws one lead as a card that grows with the company name, the one label allowed to wrap.
 * setSalesLead fills the texts and asks for a layout; layoutCard places everything from a width
 * alone. Both height() and layoutSubviews() go through layoutCard, so the measured height and the
 * drawn row agree as long as the widths do.
 */
#include "crm/customers/CrmSalesLeadsCell.h"

#include <algorithm>

#include "SDK/NetClient/JsonAccess.h"
#include "crm/customers/CrmSalesLead.h"
#include "crm/foundation/views/CrmColors.h"
#include "crm/foundation/views/CrmSmallViews.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/MainScreen.h"

namespace {

// In points: kSide lies between the cell's edge and the card, kInner between the card's edge and
// its texts.
constexpr double kSide = 10;
constexpr double kInner = 15;

std::shared_ptr<platform::Label> rowLabel(double size, platform::Color color, bool bold = false)
{
    auto label = std::make_shared<platform::Label>();
    label->setFont(bold ? platform::Font::boldSystemFont(size) : platform::Font::systemFont(size));
    label->setTextColor(color);
    return label;
}

} // namespace

CrmSalesLeadsCell::CrmSalesLeadsCell()
    : platform::TableViewCell(platform::TableViewCellStyle::Default, kReuseIdentifier)
{
    setBackgroundColor(kCrmBackgroundColor);
    setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    card_ = std::make_shared<CrmRoundCornerView>();
    card_->setRoundCornerRadius(4);
    companyName_ = rowLabel(16, platform::Color::rgb(51, 51, 51), true);
    companyName_->setNumberOfLines(0);
    industry_ = rowLabel(13, platform::Color::rgb(136, 136, 136));
    contactName_ = rowLabel(14, platform::Color::rgb(85, 85, 85));
    contactPhone_ = rowLabel(14, platform::Color::rgb(85, 85, 85));
    contactPhone_->setTextAlignment(platform::TextAlignment::Right);
    for (const auto& label : { companyName_, industry_, contactName_, contactPhone_ })
        card_->addSubview(label);
    contentView()->addSubview(card_);
}

void CrmSalesLeadsCell::setSalesLead(const std::shared_ptr<CrmSalesLead>& lead)
{
    lead_ = lead;
    companyName_->setText("公司名称不详");
    industry_->setText("行业不详");
    contactName_->setText("姓名不详");
    contactPhone_->setText("联系方式不详");
    if (!lead)
        return;
    if (!isBlankString(lead->name()))
        companyName_->setText(lead->name());
    if (!isBlankString(lead->industry()))
        industry_->setText(lead->industry());
    if (!isBlankString(lead->contact()))
        contactName_->setText(lead->contact());
    const bool mobile = !isBlankString(lead->mobile());
    const bool phone = !isBlankString(lead->phone());
    if (mobile && phone)
        contactPhone_->setText(lead->mobile() + "/" + lead->phone());
    else if (mobile)
        contactPhone_->setText(lead->mobile());
    else if (phone)
        contactPhone_->setText(lead->phone());
    setNeedsLayout();
}

void CrmSalesLeadsCell::layoutCard(double width)
{
    // A width of 320 leaves 320 - 20 - 30 = 270 for the texts; below 50 the result is held at 0
    // instead of turning negative.
    const double inner = std::max(0.0, width - 2 * kSide - 2 * kInner);
    const double nameHeight = std::max(20.0, companyName_->sizeThatFits({ inner, 1000 }).height);
    companyName_->setFrame(platform::Rect(kInner, 12, inner, nameHeight));
    double y = 12 + nameHeight + 6;
    industry_->setFrame(platform::Rect(kInner, y, inner, 18));
    y += 18 + 10;
    // Two numbers joined take more room than a name.
    const double name = inner * 0.35;
    contactName_->setFrame(platform::Rect(kInner, y, name, 20));
    contactPhone_->setFrame(platform::Rect(kInner + name, y, inner - name, 20));
    y += 20 + 12;
    // By now y is the card's full height, the name's height plus 78: a one-line name of 20 gives
    // 98, and height() then returns 10 + 98 + 10 = 118.
    card_->setFrame(platform::Rect(kSide, kSide, width - 2 * kSide, y));
}

double CrmSalesLeadsCell::height()
{
    // A cell without a frame yet is measured at the screen's width.
    const double width = bounds().width() > 0 ? bounds().width() : platform::MainScreen::bounds().width();
    layoutCard(width);
    return card_->frame().origin.y + card_->frame().height() + kSide;
}

void CrmSalesLeadsCell::layoutSubviews()
{
    platform::TableViewCell::layoutSubviews();
    layoutCard(bounds().width());
}
