/*
 * Shows one full-width button and passes its press to a weakly held delegate. The button is wired
 * in create(), since the handler needs a weak pointer that exists only once a shared_ptr owns the
 * cell.
 */
#include "work/calendar/OAEventShowMoreCell.h"

#include "platform/ui/Button.h"

std::shared_ptr<OAEventShowMoreCell> OAEventShowMoreCell::create()
{
    auto cell = std::shared_ptr<OAEventShowMoreCell>(new OAEventShowMoreCell());
    std::weak_ptr<OAEventShowMoreCell> weak = cell;
    cell->button_->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto self = weak.lock())
            self->showMore();
    });
    return cell;
}

OAEventShowMoreCell::OAEventShowMoreCell()
    : OAEventTableViewCell("OAEventShowMoreCell")
{
    setFrame({ 0, 0, 375, 44 });
    button_ = std::make_shared<platform::Button>();
    button_->setTitle("查看更多", platform::ControlState::Normal);
    button_->setTitleColor(platform::Color::rgb(40, 136, 245), platform::ControlState::Normal);
    contentView()->addSubview(button_);
}

void OAEventShowMoreCell::showMore()
{
    auto listener = showMoreDelegate();
    if (!listener)
        return;
    // The flag is raised before the call, so a delegate that reads buttonClicked() already sees
    // true. Nothing in the class lowers it again.
    buttonClicked_ = true;
    listener->eventShowMoreCellDidPressButton(*this, buttonClicked_);
}

void OAEventShowMoreCell::layoutSubviews()
{
    OAEventTableViewCell::layoutSubviews();
    button_->setFrame(bounds());
}
