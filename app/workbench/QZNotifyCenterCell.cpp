/*
 * Shows one notification group as a row: icon, summary, unread badge, newest message and time. The
 * constructor builds the subviews once, setItem fills them and asks for a layout, and
 * layoutSubviews places them from the texts they then hold. A change to a text therefore needs a
 * new layout pass, because the summary's height and the badge's position depend on it.
 */
#include "workbench/QZNotifyCenterCell.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/categories/StringDateDisplay.h"
#include "SDK/customViews/BadgeView.h"
#include "contacts/QPAddressBookUser.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "workbench/NotifyCenterItem.h"

QZNotifyCenterCell::QZNotifyCenterCell()
    : platform::TableViewCell(platform::TableViewCellStyle::Default, kReuseIdentifier)
{
    setBackgroundColor(platform::Color::whiteColor());
    auto content = contentView();
    icon_ = std::make_shared<platform::ImageView>();
    content->addSubview(icon_);
    summaryLabel_ = std::make_shared<platform::Label>();
    summaryLabel_->setFont(platform::Font::systemFont(15));
    summaryLabel_->setTextColor(platform::Color::rgb(51, 51, 51));
    content->addSubview(summaryLabel_);
    messageLabel_ = std::make_shared<platform::Label>();
    messageLabel_->setFont(platform::Font::systemFont(13));
    messageLabel_->setTextColor(platform::Color::rgb(153, 153, 153));
    content->addSubview(messageLabel_);
    timeLabel_ = std::make_shared<platform::Label>();
    timeLabel_->setFont(platform::Font::systemFont(12));
    timeLabel_->setTextColor(platform::Color::rgb(153, 153, 153));
    timeLabel_->setTextAlignment(platform::TextAlignment::Right);
    content->addSubview(timeLabel_);
    badgeView_ = std::make_shared<BadgeView>();
    content->addSubview(badgeView_);
    bottomSeparator_ = std::make_shared<platform::View>();
    bottomSeparator_->setBackgroundColor(platform::Color::rgb(0, 0, 0, 25.0 / 255));
    content->addSubview(bottomSeparator_);
}

// Writes each content view on every call, with an empty text or no image where the item has none,
// so a reused row keeps nothing of the group it showed before.
void QZNotifyCenterCell::setItem(const QZNotifyCenterCellItem& item)
{
    item_ = item;
    const auto& last = item.lastItem();
    std::string message;
    if (last) {
        auto user = QPAddressBookUser::getUserWithId(last->lastCreateBy());
        // Without a valid user for the newest subject the message stays empty and the summary is
        // centred, while the time is still shown.
        if (QPAddressBookUser::qrb_isValid(user))
            message = user->fullName() + last->lastOperation() + ": " + last->title();
    }
    messageLabel_->setText(message);
    timeLabel_->setText(last ? formatedDateStringStyleForWorkConsole(std::to_string(last->tmUpdated())) : std::string());
    const auto icon = item.typeIcon();
    icon_->setImage(icon ? bundleImage(*icon) : nullptr);
    summaryLabel_->setText(item.summaryText());
    badgeView_->setText(std::to_string(item.count()));
    // The summary of likes already contains the count, so the badge would repeat it.
    badgeView_->setHidden(item.isPraise());
    setNeedsLayout();
}

void QZNotifyCenterCell::setShouldHideBottomSeparator(bool hide)
{
    bottomSeparator_->setHidden(hide);
}

void QZNotifyCenterCell::layoutSubviews()
{
    platform::TableViewCell::layoutSubviews();
    const double width = bounds().width();
    const double height = bounds().height();
    icon_->setFrame({ 14, (height - 36) / 2, 36, 36 });
    // A row without a message centres its summary.
    const bool hasMessage = !messageLabel_->text().empty();
    // At the row height of 66 a summary with a message starts at 33 - 21 = 12 and the message at
    // 36; without a message it starts at (66 - 20) / 2 = 23.
    const double summaryY = hasMessage ? height / 2 - 21 : (height - 20) / 2;
    summaryLabel_->setFrame({ 62, summaryY, 160, 20 });
    // The badge follows the text, not the label's full width: a text 40 wide puts it at 62 + 40 +
    // 6 = 108, and a text of 160 or more at 228. Its own width is at least its height of 18.
    const double badgeX = 62 + std::min(160.0, summaryLabel_->sizeThatFits({ 160, 20 }).width) + 6;
    badgeView_->setFrame({ badgeX, summaryY + 1, std::max(18.0, badgeView_->sizeThatFits({ 60, 18 }).width), 18 });
    messageLabel_->setFrame({ 62, height / 2 + 3, width - 62 - 14, 18 });
    timeLabel_->setFrame({ width - 14 - 120, summaryY, 120, 20 });
    bottomSeparator_->setFrame({ 62, height - 0.5, width - 62, 0.5 });
}
