#pragma once
#include "platform/ui/IndexPath.h"
#include "platform/ui/TableViewCell.h"

#include <cstdint>
#include <memory>
#include <string>

namespace platform {
class Switch;
}

class QZOptionTableViewCell;

// Told when the user flips the switch of a settings row; the owner reads
// the cell's mySwitch()->isOn() and indexPath() to learn which setting
// changed and how.
class QZOptionTableViewCellDelegate {
public:
    virtual ~QZOptionTableViewCellDelegate() = default;
    virtual void didTapSwitch(QZOptionTableViewCell& cell) = 0;
};

// A settings row with a switch as its accessory; the row itself is not
// selectable. Shared by the member settings and the chat settings screens.
class QZOptionTableViewCell : public platform::TableViewCell {
public:
    explicit QZOptionTableViewCell(platform::TableViewCellStyle style = platform::TableViewCellStyle::Default,
        std::string reuseIdentifier = {});
    ~QZOptionTableViewCell() override;

    const platform::IndexPath& indexPath() const { return indexPath_; }
    void setIndexPath(platform::IndexPath indexPath) { indexPath_ = indexPath; }
    const std::shared_ptr<platform::Switch>& mySwitch() const { return mySwitch_; }
    // The new switch becomes the accessory and reports to this cell.
    void setMySwitch(std::shared_ptr<platform::Switch> mySwitch);
    std::shared_ptr<QZOptionTableViewCellDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<QZOptionTableViewCellDelegate> delegate) { delegate_ = std::move(delegate); }

    // The switch's value-changed action.
    void switchValueChanged();

private:
    void detachSwitch();

    platform::IndexPath indexPath_;
    std::shared_ptr<platform::Switch> mySwitch_;
    std::uint64_t switchAction_ = 0;
    std::weak_ptr<QZOptionTableViewCellDelegate> delegate_;
};
