/*
 * Shows an event's place in one of two layouts, fixed when the cell is created: an editable field
 * or a label that wraps. Only one of the two views exists, and the other pointer stays null, which
 * is how the methods tell the layouts apart. Edits in the field are cut to the limit and then
 * passed on through tellValueChanged, while in view mode the row's height follows the measured
 * text.
 */
#include "work/calendar/OAEventLocationCell.h"

#include <algorithm>
#include <limits>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Utf16.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"

namespace {

constexpr double kLocationTextTop = 12;
constexpr double kLocationTextLeft = 95;

} // namespace

std::shared_ptr<OAEventLocationCell> OAEventLocationCell::create(bool formLayout)
{
    return std::shared_ptr<OAEventLocationCell>(new OAEventLocationCell(formLayout));
}

OAEventLocationCell::OAEventLocationCell(bool formLayout)
    : OAEventTableViewCell("OAEventLocationCell")
{
    titleLabel_ = std::make_shared<platform::Label>();
    titleLabel_->setFont(platform::Font::systemFont(15));
    titleLabel_->setTextColor(platform::Color::rgb(102, 102, 102));
    titleLabel_->setText("地点");
    contentView()->addSubview(titleLabel_);
    if (formLayout) {
        locationTextField_ = std::make_shared<platform::TextField>();
        locationTextField_->setFont(platform::Font::systemFont(15));
        locationTextField_->setTextAlignment(platform::TextAlignment::Right);
        locationTextField_->setPlaceholder("添加地点");
        contentView()->addSubview(locationTextField_);
        // Passing the field as the sender limits the observer to this cell's own field; edits in
        // other text fields don't reach it.
        platform::NotificationCenter::defaultCenter().addObserver(
            this, platform::kTextFieldTextDidChangeNotification,
            [this](const platform::Notification&) { textDidChange(); }, locationTextField_.get());
    } else {
        locationTextView_ = std::make_shared<platform::Label>();
        locationTextView_->setFont(platform::Font::systemFont(15));
        locationTextView_->setNumberOfLines(0);
        contentView()->addSubview(locationTextView_);
    }
}

// The observer's block holds a bare this, so it must be gone before the cell is. In the view
// layout nothing was registered under this cell.
OAEventLocationCell::~OAEventLocationCell() { platform::NotificationCenter::defaultCenter().removeObserver(this); }

void OAEventLocationCell::setLocation(const std::string& location)
{
    if (locationTextField_) {
        locationTextField_->setText(location);
        return;
    }
    locationTextView_->setText(location);
    // The label's height depends on its text, so new text needs a new layout pass; the field's
    // frame does not.
    setNeedsLayout();
}

std::string OAEventLocationCell::location() const
{
    return locationTextField_ ? locationTextField_->text() : locationTextView_->text();
}

void OAEventLocationCell::setTitle(const std::string& title) { titleLabel_->setText(title); }

void OAEventLocationCell::textDidChange()
{
    // Typed or pasted past the limit: the first 100 stay (whole characters).
    const std::string& text = locationTextField_->text();
    // The length is counted in UTF-16 units, not bytes, so a Chinese character that takes three
    // bytes in UTF-8 counts as one.
    if (platform::utf16Length(text) > kMaxLocationLength)
        locationTextField_->setText(platform::utf16Substr(text, 0, kMaxLocationLength));
    tellValueChanged();
}

double OAEventLocationCell::textHeightAt(double width) const
{
    const double textWidth = std::max(1.0, width - kLocationTextLeft - 15);
    // The width is bounded and the height is not, so the label reports the height of all its
    // wrapped lines. 20 is the least, which covers empty text.
    return std::max(20.0, locationTextView_->sizeThatFits({ textWidth, std::numeric_limits<double>::max() }).height);
}

double OAEventLocationCell::eventCellHeight() const
{
    const auto listener = delegate();
    // Only the label in display mode 0 grows; the field, any other mode and a cell without a
    // delegate stay at 44. Text 60 high gives 12 + 60 + 3 + 12 = 87, and the 20 minimum gives 47.
    if (locationTextView_ && listener && listener->eventDisplayMode() == 0)
        return std::max(44.0, kLocationTextTop + textHeightAt(bounds().width()) + 3 + kLocationTextTop);
    return 44;
}

void OAEventLocationCell::layoutSubviews()
{
    OAEventTableViewCell::layoutSubviews();
    const double width = bounds().width();
    titleLabel_->setFrame({ 15, 0, 80, 44 });
    if (locationTextField_) {
        locationTextField_->setFrame({ kLocationTextLeft, 0, width - kLocationTextLeft - 15, 44 });
        return;
    }
    // Uses the same textHeightAt as eventCellHeight, so the label fits the height that the row
    // reported for this width.
    locationTextView_->setFrame(
        { kLocationTextLeft, kLocationTextTop, std::max(0.0, width - kLocationTextLeft - 15), textHeightAt(width) });
}
