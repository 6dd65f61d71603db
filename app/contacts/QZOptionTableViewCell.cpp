#include "contacts/QZOptionTableViewCell.h"

#include "platform/ui/Switch.h"

QZOptionTableViewCell::QZOptionTableViewCell(platform::TableViewCellStyle style, std::string reuseIdentifier)
    : platform::TableViewCell(style, std::move(reuseIdentifier))
{
    setMySwitch(std::make_shared<platform::Switch>());
    setSelectionStyle(platform::TableViewCellSelectionStyle::None);
}

QZOptionTableViewCell::~QZOptionTableViewCell()
{
    detachSwitch();
}

void QZOptionTableViewCell::setMySwitch(std::shared_ptr<platform::Switch> mySwitch)
{
    detachSwitch();
    mySwitch_ = std::move(mySwitch);
    if (mySwitch_) {
        // The cell owns its switch and takes the action off it when either
        // goes, so the raw capture never outlives the cell.
        switchAction_ = mySwitch_->addTarget(platform::ControlEvent::ValueChanged,
            [this](platform::Control&) { switchValueChanged(); });
    }
    setAccessoryView(mySwitch_);
}

void QZOptionTableViewCell::detachSwitch()
{
    if (mySwitch_ && switchAction_)
        mySwitch_->removeTarget(switchAction_);
    switchAction_ = 0;
}

void QZOptionTableViewCell::switchValueChanged()
{
    if (auto delegate = delegate_.lock())
        delegate->didTapSwitch(*this);
}
