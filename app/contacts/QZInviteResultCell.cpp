/*
 * Lays out a review row once in the constructor and then adapts it to each request. setData fills
 * the labels, moves the name according to whether there is a job title, and shows either the two
 * buttons or the review date. Button taps run through onRefuse and onPass to the blocks the owner
 * has set.
 */
#include "contacts/QZInviteResultCell.h"

#include "SDK/categories/StringDateDisplay.h"
#include "contacts/QZInviteItem.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/InterfaceRegistry.h"
#include "platform/ui/Label.h"

void QZInviteResultCell::registerInterface()
{
    platform::InterfaceRegistry::registerBuilder(kInterfaceName, [](platform::Responder*) {
        return std::make_shared<QZInviteResultCell>();
    });
}

QZInviteResultCell::QZInviteResultCell()
    : platform::TableViewCell(platform::TableViewCellStyle::Default, kInterfaceName)
{
    // The height of 57 is used again in setData to centre the name; change both together.
    setFrame(platform::Rect(0, 0, 320, 57));
    nameLabel_ = std::make_shared<platform::Label>(platform::Rect(15, 8, 150, 20));
    nameLabel_->setFont(platform::Font::systemFont(16));
    // Remembers the upper position, 8, because setData moves the label and must be able to put it
    // back.
    originalYPos_ = nameLabel_->frame().y();
    jobTitleLabel_ = std::make_shared<platform::Label>(platform::Rect(15, 30, 150, 18));
    jobTitleLabel_->setFont(platform::Font::systemFont(13));
    jobTitleLabel_->setTextColor(platform::Color::rgb(140, 140, 140));
    passDateLabel_ = std::make_shared<platform::Label>(platform::Rect(150, 18, 160, 20));
    passDateLabel_->setFont(platform::Font::systemFont(13));
    passDateLabel_->setTextColor(platform::Color::rgb(140, 140, 140));
    passDateLabel_->setTextAlignment(platform::TextAlignment::Right);
    // The buttons cover x 190 to 246 and 254 to 310, inside the date label's 150 to 310, so the
    // two must not be visible together.
    refuseBtn_ = std::make_shared<platform::Button>(platform::Rect(190, 14, 56, 29));
    refuseBtn_->setTitle("拒绝");
    passBtn_ = std::make_shared<platform::Button>(platform::Rect(254, 14, 56, 29));
    passBtn_->setTitle("通过");
    for (auto* button : { &refuseBtn_, &passBtn_ }) {
        (*button)->setTitleColor(platform::Color::rgb(60, 60, 60));
        (*button)->setBorderColor(platform::Color::rgb(216, 216, 216));
        (*button)->setBorderWidth(1);
        (*button)->setCornerRadius(2);
    }
    // The buttons go with the cell; the raw captures never outlive it.
    refuseBtn_->addTarget(platform::ControlEvent::TouchUpInside, [this](platform::Control&) { onRefuse(); });
    passBtn_->addTarget(platform::ControlEvent::TouchUpInside, [this](platform::Control&) { onPass(); });
    for (const std::shared_ptr<platform::View>& view : { std::static_pointer_cast<platform::View>(nameLabel_),
             std::static_pointer_cast<platform::View>(jobTitleLabel_), std::static_pointer_cast<platform::View>(passDateLabel_),
             std::static_pointer_cast<platform::View>(refuseBtn_), std::static_pointer_cast<platform::View>(passBtn_) })
        contentView()->addSubview(view);
}

// Can be called repeatedly on one cell. A null item is stored, and the views keep their state.
void QZInviteResultCell::setData(const std::shared_ptr<QZInviteItem>& item)
{
    data_ = item;
    if (!item)
        return;
    nameLabel_->setText(item->fullname);
    jobTitleLabel_->setText(item->jobTitle);
    auto frame = nameLabel_->frame();
    // With a job title the name sits at y 8 above it; without one it is centred alone, at (57 -
    // 20) / 2 = 18.5. Both branches set position and visibility, so nothing lingers from the
    // previous item.
    if (!item->jobTitle.empty()) {
        nameLabel_->setFrame(platform::Rect(frame.x(), originalYPos_, frame.width(), frame.height()));
        jobTitleLabel_->setHidden(false);
    } else {
        jobTitleLabel_->setHidden(true);
        nameLabel_->setFrame(platform::Rect(frame.x(), (57 - frame.height()) / 2, frame.width(), frame.height()));
    }
    // Any status other than kPending counts as reviewed, whether approved or rejected, and shows
    // the date.
    const bool pending = item->result == QZInviteItem::kPending;
    passBtn_->setHidden(!pending);
    refuseBtn_->setHidden(!pending);
    passDateLabel_->setHidden(pending);
    if (!pending)
        passDateLabel_->setText("审核日期: " + formatedDateStringStyle02(item->passedAt));
}

// Only reports the tap: the item and the buttons stay as they are until setData is called again.
// An unset block makes the tap do nothing.
void QZInviteResultCell::onPass()
{
    if (passBlock)
        passBlock();
}

void QZInviteResultCell::onRefuse()
{
    if (refuseBlock)
        refuseBlock();
}
