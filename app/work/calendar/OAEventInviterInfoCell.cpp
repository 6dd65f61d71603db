/*
 * Fills one row with an event's creator: round avatar, name and creation time. The constructor
 * builds the three views and hangs them on the content view; setEvent swaps the event and refills
 * them through resetInviterCellContent. The avatar's tap, wired in create, runs iconClick, which
 * opens the profile of the creator of whichever event the row holds at that moment.
 */
#include "work/calendar/OAEventInviterInfoCell.h"

#include <cstdio>

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/categories/StringDateDisplay.h"
#include "contacts/Contact.h"
#include "media/MLSCircleRemoteImageButton.h"
#include "platform/ui/Label.h"
#include "work/calendar/OAEvent.h"

std::shared_ptr<OAEventInviterInfoCell> OAEventInviterInfoCell::create()
{
    auto cell = std::shared_ptr<OAEventInviterInfoCell>(new OAEventInviterInfoCell());
    // The button belongs to the cell, so a strong pointer in its tap block would form a cycle and
    // neither would be freed. This needs the shared owner, hence create and not the constructor.
    std::weak_ptr<OAEventInviterInfoCell> weak = cell;
    cell->inviterImageButton_->tapBlock = [weak] {
        if (auto self = weak.lock())
            self->iconClick();
    };
    return cell;
}

OAEventInviterInfoCell::OAEventInviterInfoCell()
    : OAEventTableViewCell("OAEventInviterInfoCell")
{
    setFrame({ 0, 0, 375, kHeight });
    inviterImageButton_ = std::make_shared<MLSCircleRemoteImageButton>(platform::Rect(15, 12, 40, 40));
    inviterImageButton_->setBackgroundColor(platform::Color::clear());
    inviterImageButton_->setClipsToBounds(true);
    inviterNameLabel_ = std::make_shared<platform::Label>();
    inviterNameLabel_->setFont(platform::Font::systemFont(16));
    inviterNameLabel_->setTextColor(platform::Color::rgb(51, 51, 51));
    eventCreationTimeLabel_ = std::make_shared<platform::Label>();
    eventCreationTimeLabel_->setFont(platform::Font::systemFont(12));
    eventCreationTimeLabel_->setTextColor(platform::Color::rgb(153, 153, 153));
    contentView()->addSubview(inviterImageButton_);
    contentView()->addSubview(inviterNameLabel_);
    contentView()->addSubview(eventCreationTimeLabel_);
    resetInviterCellContent();
}

void OAEventInviterInfoCell::setEvent(std::shared_ptr<OAEvent> event)
{
    event_ = std::move(event);
    resetInviterCellContent();
}

void OAEventInviterInfoCell::resetInviterCellContent()
{
    // Every view goes back to its blank state first, so a reused row shows nothing of its previous
    // event when the new one has no id or no creator.
    inviterImageButton_->setDefaultImage(bundleImage(kDefaultAvatar));
    inviterImageButton_->setImageURL("");
    inviterNameLabel_->setText("");
    eventCreationTimeLabel_->setText("");
    if (!event_ || event_->eventIdentifier().empty() || !event_->creatorIdInfo())
        return;
    const auto& creator = *event_->creatorIdInfo();
    if (!creator.imageUrl().empty())
        inviterImageButton_->setImageURL(creator.imageUrl() + "/small");
    inviterNameLabel_->setText(creator.fullname());
    if (const auto created = event_->creationDate()) {
        char milliseconds[64];
        // The date formatter takes milliseconds as text, while the event keeps seconds: 1700000000
        // becomes "1700000000000.000000".
        std::snprintf(milliseconds, sizeof milliseconds, "%f", *created * 1000);
        eventCreationTimeLabel_->setText(formatedDateStringStyle9(milliseconds));
    }
}

void OAEventInviterInfoCell::iconClick()
{
    if (event_ && event_->creatorIdInfo())
        openProfileForId(event_->creatorIdInfo()->cid());
}

void OAEventInviterInfoCell::layoutSubviews()
{
    OAEventTableViewCell::layoutSubviews();
    const double width = bounds().width();
    // Half the width makes the square button a circle: 40 wide gives 20.
    inviterImageButton_->setRadius(inviterImageButton_->frame().width() / 2);
    // 80 is the 65 on the left plus a 15 margin on the right, so a 375 wide row leaves 295.
    inviterNameLabel_->setFrame({ 65, 13, std::max(0.0, width - 80), 20 });
    eventCreationTimeLabel_->setFrame({ 65, 35, std::max(0.0, width - 80), 16 });
}
