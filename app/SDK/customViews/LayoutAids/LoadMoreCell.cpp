/*
 * A table cell that centres a spinner, hidden while stopped, over an optional label supplied from
 * outside.
 */
#include "LoadMoreCell.h"

#include "platform/ui/Label.h"
#include "platform/ui/ValueControls.h"

using platform::Rect;

LoadMoreCell::LoadMoreCell(platform::TableViewCellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier))
    , spinner_(std::make_shared<platform::ActivityIndicatorView>(platform::ActivityIndicatorStyle::Gray))
{
    spinner_->setHidesWhenStopped(true);
    contentView()->addSubview(spinner_);
}

void LoadMoreCell::setLabel(std::shared_ptr<platform::Label> label)
{
    // The old label has to leave the content view, or it would stay visible beside the new one.
    // Passing null just empties the slot.
    if (label_)
        label_->removeFromSuperview();
    label_ = std::move(label);
    if (label_)
        contentView()->addSubview(label_);
    setNeedsLayout();
}

void LoadMoreCell::layoutSubviews()
{
    TableViewCell::layoutSubviews();
    const Rect box = bounds();
    if (label_)
        label_->setFrame(Rect(0, 0, box.width(), box.height() - 1));
    // Half of 16 is taken off the centre on both axes: a 320 by 44 cell puts the spinner at (152,
    // 14).
    spinner_->setFrame(Rect(box.midX() - 8, box.midY() - 8, 16, 16));
}
