/*
 * Lays out a contact row in one of two looks, chosen by whether the person has a job title. The
 * constructor sets the two-line heights and the hidden manager marker; setUser fills the row and
 * picks the vertical positions, and layoutSubviews then places everything from left to right. The
 * y values in the label frames are the state the two share: setUser writes them and layoutSubviews
 * carries them across the base class's layout pass. Changes to the user or to the marker therefore
 * end with a layout request.
 */
#include "contacts/QZContactTwoLineCell.h"

#include "contacts/Contact.h"
#include "contacts/ContactContactBook.h"
#include "contacts/QPAddressBookUser.h"

#include "platform/graphics/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <cmath>

namespace two_line_rows {
constexpr double kNameTop = 9;
constexpr double kStatusTop = 11;
constexpr double kJobTop = 30;
constexpr double kStatusGap = 5;
constexpr double kManagerGap = 6;
}

QZContactTwoLineCell::QZContactTwoLineCell()
    : QZContactTableViewCell(kInterfaceName)
    , managerLabel_(std::make_shared<platform::Label>())
{
    using namespace two_line_rows;
    auto name = nameLabel_->frame();
    name.origin.y = kNameTop;
    nameLabel_->setFrame(name);
    auto status = statusView_->frame();
    status.origin.y = kStatusTop;
    statusView_->setFrame(status);
    auto job = jobTitleLabel_->frame();
    job.origin.y = kJobTop;
    jobTitleLabel_->setFrame(job);
    // Kept as the layout has them, for rows that have a job title.
    originNameYPos_ = float(kNameTop);
    originStatusYPos_ = float(kStatusTop);
    managerLabel_->setText(kManagerText);
    managerLabel_->setFont(platform::Font::systemFont(11));
    managerLabel_->setTextColor(platform::Color::rgb(255, 255, 255));
    managerLabel_->setBackgroundColor(platform::Color::rgb(40, 136, 229));
    managerLabel_->setTextAlignment(platform::TextAlignment::Center);
    managerLabel_->setCornerRadius(2);
    managerLabel_->setClipsToBounds(true);
    managerLabel_->setFrame({ 0, kNameTop + 2, 30, 16 });
    managerLabel_->setHidden(true);
    majorView_->addSubview(managerLabel_);
}

void QZContactTwoLineCell::setUser(const std::shared_ptr<Contact>& contact)
{
    // Without a contact nothing changes: the row keeps its texts and no layout is requested.
    if (!contact)
        return;
    fillOneLine(contact);
    std::string jobTitle;
    // Only a contact that resolves to a non-null user can supply a job title; all others leave it
    // empty and get the one-line look.
    if (auto object = ContactBook::toObject(*contact)) {
        if (auto* user = std::get_if<QZContactDoc::UserPtr>(&*object); user && *user)
            jobTitle = (*user)->jobTitle();
    }
    jobTitleLabel_->setText(jobTitle);
    auto name = nameLabel_->frame();
    auto status = statusView_->frame();
    if (!jobTitle.empty()) {
        name.origin.y = originNameYPos_;
        status.origin.y = originStatusYPos_;
        jobTitleLabel_->setHidden(false);
    } else {
        jobTitleLabel_->setHidden(true);
        // Centred in the row's main view and rounded down to whole points: a height of 50 and a
        // name 21 high give 14.5, so y is 14.
        const double height = majorView_->bounds().height();
        name.origin.y = std::floor((height - name.height()) / 2);
        status.origin.y = std::floor((height - status.height()) / 2);
    }
    nameLabel_->setFrame(name);
    statusView_->setFrame(status);
    setNeedsLayout();
}

void QZContactTwoLineCell::enableManagerMode(bool on)
{
    // Only the visibility changes here; the marker's place is worked out in the layout pass,
    // because it depends on the widths of the name and badge.
    managerLabel_->setHidden(!on);
    setNeedsLayout();
}

void QZContactTwoLineCell::layoutSubviews()
{
    // Read before the base pass, so that the heights chosen in setUser hold whatever that pass
    // does to the frames.
    const double nameY = nameLabel_->frame().y();
    const double statusY = statusView_->frame().y();
    QZContactTableViewCell::layoutSubviews();
    using namespace two_line_rows;
    auto avatar = thumbNail_->frame();
    auto name = nameLabel_->frame();
    const auto fits = nameLabel_->sizeThatFits({ 1000, name.height() });
    const double left = avatar.x() + avatar.width() + kNameGap;
    // Keeps 60 points to the right of the name for the badge and marker. With a width of 320 and a
    // left edge of 60 the name gets at most 200; a very narrow row gives 0, not a negative width.
    const double maxWidth = std::max(0.0, majorView_->bounds().width() - left - 60);
    name = { left, nameY, std::min(fits.width, maxWidth), name.height() };
    nameLabel_->setFrame(name);
    auto status = statusView_->frame();
    status.origin = { name.x() + name.width() + kStatusGap, statusY };
    statusView_->setFrame(status);
    auto job = jobTitleLabel_->frame();
    job.origin.x = name.x();
    jobTitleLabel_->setFrame(job);
    auto manager = managerLabel_->frame();
    // A hidden badge takes no room. If the name ends at 120, a badge 30 wide spans 125 to 155 and
    // the marker starts at 161; without the badge it starts at 126.
    const double afterName = statusView_->isHidden() ? name.x() + name.width() : status.x() + status.width();
    manager.origin = { afterName + kManagerGap, name.y() + (name.height() - manager.height()) / 2 };
    managerLabel_->setFrame(manager);
}
