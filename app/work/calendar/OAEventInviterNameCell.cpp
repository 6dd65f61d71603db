/*
 * Shows a fixed title and the creator's name side by side in one row. The constructor builds both
 * labels once, setEvent fills or empties the name, and layoutSubviews places them for the current
 * width.
 */
#include "work/calendar/OAEventInviterNameCell.h"

#include "contacts/Contact.h"
#include "contacts/UILabelContactBook.h"
#include "platform/ui/Label.h"
#include "work/calendar/OAEvent.h"

namespace {

// Where the place's text starts in its row above.
constexpr double kInviterNameLeft = 95;

} // namespace

std::shared_ptr<OAEventInviterNameCell> OAEventInviterNameCell::create()
{
    return std::make_shared<OAEventInviterNameCell>();
}

OAEventInviterNameCell::OAEventInviterNameCell()
    : TableViewCell(platform::TableViewCellStyle::Default, "OAEventInviterNameCell")
{
    setFrame({ 0, 0, 375, kHeight });
    setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    titleLabel_ = std::make_shared<platform::Label>();
    titleLabel_->setText("创建人");
    titleLabel_->setFont(platform::Font::systemFont(15));
    titleLabel_->setTextColor(platform::Color::rgb(102, 102, 102));
    inviterNameLabel_ = std::make_shared<platform::Label>();
    inviterNameLabel_->setFont(platform::Font::systemFont(16));
    inviterNameLabel_->setTextColor(platform::Color::rgb(51, 51, 51));
    contentView()->addSubview(titleLabel_);
    contentView()->addSubview(inviterNameLabel_);
}

void OAEventInviterNameCell::setEvent(std::shared_ptr<OAEvent> event)
{
    event_ = std::move(event);
    // An event without an id or without a creator counts as no event, and the name is blanked so
    // that a reused row doesn't keep the last one.
    if (event_ && !event_->eventIdentifier().empty() && event_->creatorIdInfo())
        qrb::qrb_setContact(*inviterNameLabel_, *event_->creatorIdInfo());
    else
        inviterNameLabel_->setText("");
}

void OAEventInviterNameCell::layoutSubviews()
{
    TableViewCell::layoutSubviews();
    const double width = bounds().width();
    // In line with the place's row above.
    titleLabel_->setFrame({ 15, 0, 80, kHeight });
    // The name takes what is left after its start and a 15 margin on the right: 375 - 95 - 15 =
    // 265. A row narrower than 110 gives 0, not a negative width.
    inviterNameLabel_->setFrame({ kInviterNameLeft, 0,
        std::max(0.0, width - kInviterNameLeft - 15), kHeight });
}
