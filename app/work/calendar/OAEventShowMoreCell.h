#pragma once
#include <memory>

#include "work/calendar/OAEventTableViewCell.h"

class OAEventShowMoreCell;
namespace platform {
class Button;
}

// Whoever lets a "more" row unfold what it hides.
class OAEventShowMoreCellDelegate {
public:
    virtual ~OAEventShowMoreCellDelegate() = default;
    virtual void eventShowMoreCellDidPressButton(OAEventShowMoreCell& cell, bool clicked) = 0;
};

// A row with one button that asks its owner to show more. A press without
// an owner changes nothing. Main thread.
class OAEventShowMoreCell : public OAEventTableViewCell {
public:
    static std::shared_ptr<OAEventShowMoreCell> create();

    bool buttonClicked() const { return buttonClicked_; }
    std::shared_ptr<OAEventShowMoreCellDelegate> showMoreDelegate() const { return showMoreDelegate_.lock(); }
    void setShowMoreDelegate(std::weak_ptr<OAEventShowMoreCellDelegate> delegate) { showMoreDelegate_ = std::move(delegate); }
    void showMore();

    void layoutSubviews() override;
    const std::shared_ptr<platform::Button>& button() const { return button_; }

private:
    OAEventShowMoreCell();

    bool buttonClicked_ = false;
    std::weak_ptr<OAEventShowMoreCellDelegate> showMoreDelegate_;
    std::shared_ptr<platform::Button> button_;
};
