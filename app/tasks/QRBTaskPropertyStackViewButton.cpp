/*
 * Adds a horizontal chip stack to the plain row, at the place where the title starts. The stack
 * begins hidden and without width; whoever fills it with chips also sets its width and swaps it
 * with the title.
 */
#include "tasks/QRBTaskPropertyStackViewButton.h"

#include "platform/foundation/Screen.h"
#include "platform/ui/LayoutConstraint.h"
#include "work/detailPage/views/SimpleStackView/SimpleStackView.h"

namespace {

constexpr double kChipRowHeight = 28;

} // namespace

std::shared_ptr<QRBTaskPropertyStackViewButton> QRBTaskPropertyStackViewButton::viewFromNib()
{
    auto row = std::make_shared<QRBTaskPropertyStackViewButton>(
        platform::Rect(0, 0, platform::Screen::main().width(), kHeight));
    row->build();
    return row;
}

QRBTaskPropertyStackViewButton::QRBTaskPropertyStackViewButton(platform::Rect frame)
    : QRBTaskPropertyButton(frame)
{
}

void QRBTaskPropertyStackViewButton::build()
{
    QRBTaskPropertyButton::build();
    // Centred for the fixed row height: (44 - 28) / 2 = 8 from the top.
    stackView_ = std::make_shared<SimpleStackView>(platform::Rect(kTitleLeft, (kHeight - kChipRowHeight) / 2, 0, kChipRowHeight));
    stackView_->setBackgroundColor(platform::Color::clear());
    stackView_->setLayoutConstraintAxis(platform::LayoutConstraintAxis::Horizontal);
    // Chips only show: a tap anywhere on the row opens the row's screen.
    stackView_->setUserInteractionEnabled(false);
    stackView_->setHidden(true);
    addSubview(stackView_);
}

void QRBTaskPropertyStackViewButton::layoutSubviews()
{
    QRBTaskPropertyButton::layoutSubviews();
    if (!stackView_)
        return;
    // The chips decide the stack's width; it keeps its place beside the icon.
    auto frame = stackView_->frame();
    // Replaces only the origin, so the width set along with the chips survives each layout pass.
    frame.origin = { kTitleLeft, (bounds().height() - frame.size.height) / 2 };
    stackView_->setFrame(frame);
}
