/*
 * Shows one hour of a day as a label and four coloured boxes. The constructor builds the subviews
 * once, showQuartersInHour refills them whenever the cell is given another hour, and
 * layoutSubviews places them by the content view's size. Box k stands for quarter hour_ * 4 + k of
 * the day.
 */
#include "work/calendar/OASETTimeListTableViewCell.h"

#include "platform/ui/Label.h"
#include "work/calendar/OASuggestedTime.h"

const platform::Color OASETTimeListTableViewCell::kBusyColor = platform::Color::rgb(255, 110, 64);
const platform::Color OASETTimeListTableViewCell::kFreeColor = platform::Color::rgb(165, 214, 167);

std::shared_ptr<OASETTimeListTableViewCell> OASETTimeListTableViewCell::create()
{
    // The constructor is private, out of make_shared's reach, so the object is made with a plain
    // new.
    return std::shared_ptr<OASETTimeListTableViewCell>(new OASETTimeListTableViewCell());
}

OASETTimeListTableViewCell::OASETTimeListTableViewCell()
    : TableViewCell(platform::TableViewCellStyle::Default, kReuseIdentifier)
{
    setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    currentHourLabel_ = std::make_shared<platform::Label>();
    currentHourLabel_->setFont(platform::Font::systemFont(13));
    currentHourLabel_->setTextColor(platform::Color::rgb(102, 102, 102));
    contentView()->addSubview(currentHourLabel_);
    for (auto& quarter : quartersView_) {
        quarter = std::make_shared<platform::View>();
        quarter->setBackgroundColor(kFreeColor);
        contentView()->addSubview(quarter);
    }
}

void OASETTimeListTableViewCell::showQuartersInHour(const std::shared_ptr<OASuggestedTime>& time, long long hour)
{
    t_ = time;
    // Folds the hour into 0 to 23, negatives included: -1 % 24 is -1, and adding 24 gives 23.
    hour_ = ((hour % 24) + 24) % 24;
    for (std::size_t k = 0; k < quartersView_.size(); ++k) {
        // Hour 9 reads quarters 36 to 39.
        const bool busy = time && time->isBusyInQuarter(hour_ * 4 + static_cast<long long>(k));
        quartersView_[k]->setBackgroundColor(busy ? kBusyColor : kFreeColor);
    }
    currentHourLabel_->setText(std::to_string(hour_) + ":00");
}

void OASETTimeListTableViewCell::layoutSubviews()
{
    TableViewCell::layoutSubviews();
    const double width = contentView()->bounds().width();
    const double height = contentView()->bounds().height();
    currentHourLabel_->setFrame({ 15, 0, 50, height });
    // Four boxes side by side, a point apart, under the hour's line.
    const double left = 70, gap = 1;
    // A width of 375 gives (375 - 70 - 15 - 3) / 4 = 71.75 points; below 88 the boxes shrink to
    // nothing instead of going negative.
    const double box = std::max(0.0, (width - left - 15 - 3 * gap) / 4);
    for (std::size_t k = 0; k < quartersView_.size(); ++k)
        quartersView_[k]->setFrame({ left + static_cast<double>(k) * (box + gap), 4, box, height - 8 });
}
