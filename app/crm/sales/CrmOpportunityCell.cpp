/*
 * Draws one opportunity as a rounded card with labels, a progress line and an optional check box.
 * The constructor builds the views once, and layoutSubviews computes their frames from the content
 * view's size. Whether the check box is hidden is the one state that drives both its picture and
 * the left margin. The texts and the progress are set from outside, through the accessors.
 */
#include "crm/sales/CrmOpportunityCell.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "crm/foundation/views/CrmColors.h"
#include "crm/foundation/views/CrmSmallViews.h"
#include "platform/graphics/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ValueControls.h"

CrmOpportunityCell::CrmOpportunityCell()
    : CrmBaseTableViewCell(platform::TableViewCellStyle::Default, kReuseIdentifier)
{
    setBackgroundColor(kCrmBackgroundColor);
    setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    // Lets the card's shadow be drawn past the cell's edge.
    setClipsToBounds(false);
    mainContentView_ = std::make_shared<CrmRoundCornerView>();
    mainContentView_->setRoundCornerRadius(3);
    mainContentView_->setShowShadow(true);
    contentView()->addSubview(mainContentView_);
    // Adds each label to the card, so mainContentView_ has to exist before the first call.
    const auto label = [this](double size, platform::Color color, const char* id) {
        auto l = std::make_shared<platform::Label>();
        l->setFont(platform::Font::systemFont(size));
        l->setTextColor(color);
        l->setAccessibilityIdentifier(id);
        mainContentView_->addSubview(l);
        return l;
    };
    oppName_ = label(16, platform::Color::rgb(51, 51, 51), "oppName");
    oppStatus_ = label(12, kCrmBlueColor, "oppStatus");
    customerName_ = label(12, platform::Color::rgb(139, 144, 151), "customerName");
    ownerName_ = label(12, platform::Color::rgb(139, 144, 151), "ownerName");
    ownerName_->setTextAlignment(platform::TextAlignment::Right);
    progressLine_ = std::make_shared<platform::ProgressView>();
    progressLine_->setProgressTintColor(kCrmBlueColor);
    progressLine_->setTrackTintColor(platform::Color::rgb(229, 231, 234));
    progressLine_->setAccessibilityIdentifier("progressLine");
    mainContentView_->addSubview(progressLine_);
    checkBox_ = std::make_shared<platform::ImageView>();
    checkBox_->setImage(bundleImage("uncheckBox"));
    // Hidden means the row is not in checking mode; setSelected and layoutSubviews read the mode
    // from here.
    checkBox_->setHidden(true);
    checkBox_->setAccessibilityIdentifier("checkBox");
    mainContentView_->addSubview(checkBox_);
}

void CrmOpportunityCell::setShowsCheckBox(bool on)
{
    checkBox_->setHidden(!on);
    // Takes up a selection made while the box was hidden, when setSelected leaves the picture
    // alone. The layout is then redone because the texts move sideways.
    checkBox_->setImage(bundleImage(on && isSelected() ? "checkBox" : "uncheckBox"));
    setNeedsLayout();
}

void CrmOpportunityCell::setSelected(bool selected, bool animated)
{
    CrmBaseTableViewCell::setSelected(selected, animated);
    if (!checkBox_->isHidden())
        checkBox_->setImage(bundleImage(selected ? "checkBox" : "uncheckBox"));
}

void CrmOpportunityCell::setHighlighted(bool highlighted, bool animated)
{
    CrmBaseTableViewCell::setHighlighted(highlighted, animated);
    // Pressing colours the card at once, as does a release without animation; only an animated
    // release fades back to white.
    if (highlighted || !animated) {
        mainContentView_->setFillColor(highlighted ? platform::Color::rgb(229, 231, 234) : platform::Color::whiteColor());
        return;
    }
    // Held weakly, so the animation does not keep the card of a discarded cell alive.
    std::weak_ptr<CrmRoundCornerView> card = mainContentView_;
    platform::View::animate(0.4, [card] {
        if (auto c = card.lock())
            c->setFillColor(platform::Color::whiteColor());
    });
}

void CrmOpportunityCell::layoutSubviews()
{
    CrmBaseTableViewCell::layoutSubviews();
    const double w = contentView()->bounds().width();
    const double h = contentView()->bounds().height();
    mainContentView_->setFrame(platform::Rect(10, 5, w - 20, h - 10));
    const double cw = w - 20;
    const bool checking = !checkBox_->isHidden();
    // For a cell 320 wide and 74 high the card is 300 by 64. The texts start at 15 and are 270
    // wide, or with the check box start at 44 and are 241 wide.
    const double left = checking ? 44 : 15;
    // Centred on the card: with a height of 74 the top is 64 / 2 - 11 = 21, leaving 21 above and
    // below the 22 high box.
    checkBox_->setFrame(platform::Rect(12, (h - 10) / 2 - 11, 22, 22));
    oppName_->setFrame(platform::Rect(left, 10, cw - left - 15, 22));
    oppStatus_->setFrame(platform::Rect(left, 36, cw - left - 15, 16));
    progressLine_->setFrame(platform::Rect(left, 56, cw - left - 15, 2));
    // The list's taller rows show the customer and the owner below.
    const bool people = h >= 90;
    // At the base screen's row height of 74 both labels are hidden.
    customerName_->setHidden(!people);
    ownerName_->setHidden(!people);
    // The customer takes 60% of the text width and the owner the rest: 162 and 108 out of 270.
    customerName_->setFrame(platform::Rect(left, 66, (cw - left - 15) * 0.6, 18));
    ownerName_->setFrame(platform::Rect(left + (cw - left - 15) * 0.6, 66, (cw - left - 15) * 0.4, 18));
}
