/*
 * Extends the plain row with a count on the left, a thin progress bar and a right-aligned figure.
 * The three parts start hidden, so the inherited title is what shows until the row is filled with
 * sub-tasks. Layout works from the right edge inwards, and the left label takes what remains.
 */
#include "tasks/QRBTaskPropertySublistButton.h"

#include "platform/foundation/Screen.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/ValueControls.h"

namespace {

constexpr double kRightLabelWidth = 60;
constexpr double kProgressWidth = 80;

} // namespace

std::shared_ptr<QRBTaskPropertySublistButton> QRBTaskPropertySublistButton::viewFromNib()
{
    auto row = std::make_shared<QRBTaskPropertySublistButton>(
        platform::Rect(0, 0, platform::Screen::main().width(), kHeight));
    row->build();
    return row;
}

QRBTaskPropertySublistButton::QRBTaskPropertySublistButton(platform::Rect frame)
    : QRBTaskPropertyButton(frame)
{
}

void QRBTaskPropertySublistButton::build()
{
    // Must come first: it makes the icon and title that the base layout and the row's users rely
    // on.
    QRBTaskPropertyButton::build();
    taskTitleLeftLabel_ = std::make_shared<platform::Label>();
    taskTitleLeftLabel_->setFont(platform::Font::systemFont(15));
    taskTitleLeftLabel_->setUserInteractionEnabled(false);
    taskTitleLeftLabel_->setHidden(true);
    addSubview(taskTitleLeftLabel_);
    taskTitleRightLabel_ = std::make_shared<platform::Label>();
    taskTitleRightLabel_->setFont(platform::Font::systemFont(13));
    taskTitleRightLabel_->setTextAlignment(platform::TextAlignment::Right);
    taskTitleRightLabel_->setUserInteractionEnabled(false);
    taskTitleRightLabel_->setHidden(true);
    addSubview(taskTitleRightLabel_);
    completeProgressView_ = std::make_shared<platform::ProgressView>();
    completeProgressView_->setProgressTintColor(platform::Color::rgb(26, 179, 148));
    completeProgressView_->setTrackTintColor(platform::Color::rgb(230, 230, 230));
    completeProgressView_->setUserInteractionEnabled(false);
    completeProgressView_->setHidden(true);
    addSubview(completeProgressView_);
}

void QRBTaskPropertySublistButton::layoutSubviews()
{
    QRBTaskPropertyButton::layoutSubviews();
    // build() makes the three parts together, so the left label answers for all of them.
    if (!taskTitleLeftLabel_)
        return;
    const auto size = bounds().size;
    const double right = size.width - 14;
    // At a width of 375, right is 361: the figure spans 301 to 361, the bar 213 to 293, and the
    // left label 44 to 205.
    taskTitleRightLabel_->setFrame({ right - kRightLabelWidth, 0, kRightLabelWidth, size.height });
    completeProgressView_->setFrame({ right - kRightLabelWidth - 8 - kProgressWidth, (size.height - 2) / 2, kProgressWidth, 2 });
    // Reads the bar's new frame, so the bar has to be placed before this line.
    taskTitleLeftLabel_->setFrame({ kTitleLeft, 0, std::max(0.0, completeProgressView_->frame().minX() - 8 - kTitleLeft), size.height });
}
