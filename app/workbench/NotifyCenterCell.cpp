/*
 * Fills and lays out one row of the notification list. The constructor makes every subview once;
 * setData then copies a NotifyCenterItem into them and asks for layout, and layoutSubviews
 * measures the resulting texts to share the top line between name, operation, @ mark and date.
 * Layout reads what setData left in the labels, including whether the @ mark is hidden, so texts
 * must be set before widths mean anything. The name and avatar come from the directory user who
 * wrote the last message.
 */
#include "workbench/NotifyCenterCell.h"

#include <algorithm>

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/customViews/BadgeView.h"
#include "contacts/QPAddressBookUser.h"
#include "media/MLSCircleRemoteImageButton.h"
#include "platform/ui/Label.h"
#include "workbench/NotifyCenterItem.h"

namespace {

std::shared_ptr<platform::Label> makeRowLabel(double size, platform::Color color)
{
    auto label = std::make_shared<platform::Label>();
    label->setFont(platform::Font::systemFont(size));
    label->setTextColor(color);
    return label;
}

} // namespace

// The avatar gets its final frame here: 14 above, 40 high and 14 below fill the 68-point row. The
// other subviews get theirs in layoutSubviews.
NotifyCenterCell::NotifyCenterCell()
    : platform::TableViewCell(platform::TableViewCellStyle::Default, kReuseIdentifier)
{
    setBackgroundColor(platform::Color::whiteColor());
    auto content = contentView();
    headBtn_ = std::make_shared<MLSCircleRemoteImageButton>(platform::Rect(14, 14, 40, 40));
    content->addSubview(headBtn_);
    titleLabel_ = makeRowLabel(15, platform::Color::rgb(51, 51, 51));
    operationLabel_ = makeRowLabel(13, platform::Color::rgb(153, 153, 153));
    dateLabel_ = makeRowLabel(12, platform::Color::rgb(153, 153, 153));
    contentLabel_ = makeRowLabel(14, platform::Color::rgb(51, 51, 51));
    atWarningLabel_ = makeRowLabel(12, platform::Color::rgb(231, 76, 60));
    atWarningLabel_->setText("[有人@我]");
    for (const auto& label : { titleLabel_, operationLabel_, dateLabel_, contentLabel_, atWarningLabel_ })
        content->addSubview(label);
    unreadView_ = std::make_shared<BadgeView>();
    content->addSubview(unreadView_);
    separator_ = std::make_shared<platform::View>();
    separator_->setBackgroundColor(platform::Color::rgb(0, 0, 0, 25.0 / 255));
    content->addSubview(separator_);
}

std::string NotifyCenterCell::badgeText(unsigned unread)
{
    return unread >= 100 ? std::string("99+") : std::to_string(unread);
}

// A null item only clears item_; the views keep what they last showed.
void NotifyCenterCell::setData(const std::shared_ptr<NotifyCenterItem>& item)
{
    item_ = item;
    if (!item)
        return;
    headBtn_->setDefaultImage(bundleImage("man100.png"));
    const std::string head = item->getHeadUrl();
    // An author without a thumbnail yields just "/small", 6 characters, so short texts count as no
    // address and the default image stands in.
    headBtn_->setImageURL(head.size() > 10 ? head : std::string());
    auto user = QPAddressBookUser::getUserWithId(item->lastCreateBy());
    titleLabel_->setText(QPAddressBookUser::qrb_isValid(user) ? user->fullName() : std::string());
    operationLabel_->setText(item->lastOperation());
    dateLabel_->setText(item->getFormatedUpdateTm());
    contentLabel_->setText(item->title());
    // The unread count drives the @ mark, the text colours and the badge together: a mention in a
    // subject already read shows no mark.
    const bool unread = item->unread() > 0;
    atWarningLabel_->setHidden(!(item->atFlag() && unread));
    const auto color = unread ? platform::Color::rgb(0x33, 0x33, 0x33) : platform::Color::rgb(0x66, 0x66, 0x66);
    titleLabel_->setTextColor(color);
    contentLabel_->setTextColor(color);
    badge_ = unread ? badgeText(item->unread()) : std::string();
    unreadView_->setText(badge_);
    unreadView_->setHidden(!unread);
    // The widths on the top line depend on the texts and on the @ mark, so a new item needs a new
    // layout even at the same size.
    setNeedsLayout();
}

void NotifyCenterCell::prepareForReuse()
{
    platform::TableViewCell::prepareForReuse();
    // Drops the old avatar address so that a reused row does not keep the previous author's
    // picture; the texts stay until the next setData.
    headBtn_->setImageURL({});
    item_.reset();
}

void NotifyCenterCell::layoutSubviews()
{
    platform::TableViewCell::layoutSubviews();
    const double width = bounds().width();
    const double height = bounds().height();
    const double top = 14;
    const double nameWidth = std::min(60.0, titleLabel_->sizeThatFits({ 200, 20 }).width);
    const double dateWidth = dateLabel_->sizeThatFits({ 200, 20 }).width;
    const double dateX = width - 14 - dateWidth;
    titleLabel_->setFrame({ 64, top, nameWidth, 20 });
    dateLabel_->setFrame({ dateX, top, dateWidth, 20 });
    const bool at = !atWarningLabel_->isHidden();
    const double atWidth = at ? atWarningLabel_->sizeThatFits({ 200, 20 }).width : 0;
    const double opWidth = operationLabel_->sizeThatFits({ 400, 20 }).width;
    const double gap = dateX - (64 + nameWidth);
    // One space on each side of the operation, plus one more when the @ mark stands before the
    // date.
    const int gaps = at ? 3 : 2;
    double spacing = 14;
    double opShown = opWidth;
    // Spaces shrink from 14 to 5 before the operation text is cut. With a gap of 147 and no @
    // mark, an operation 100 wide keeps 14; one 130 wide gets (147 - 130) / 2 = 8.5; one 140 wide
    // would get 3.5, so the spaces become 5 and the text is cut to 137.
    if (opWidth + atWidth + spacing * gaps > gap) {
        const double free = gap - opWidth - atWidth;
        spacing = free / gaps;
        if (spacing < 5) {
            spacing = 5;
            opShown = std::max(0.0, gap - atWidth - spacing * gaps);
        }
    }
    operationLabel_->setFrame({ 64 + nameWidth + spacing, top, opShown, 20 });
    atWarningLabel_->setFrame({ dateX - spacing - atWidth, top, atWidth, 20 });
    contentLabel_->setFrame({ 64, top + 24, width - 64 - 40, 20 });
    const double badgeWidth = std::max(18.0, unreadView_->sizeThatFits({ 60, 18 }).width);
    // In a 68-point row this top is 68 - 12 - 18 = 38, level with the title line, whose right end
    // leaves 40 points for the badge.
    unreadView_->setFrame({ width - 9 - badgeWidth, height - 12 - 18, badgeWidth, 18 });
    separator_->setFrame({ 64, height - 0.5, width - 64, 0.5 });
}
