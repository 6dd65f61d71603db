#pragma once
#include <memory>

#include "platform/ui/TableViewCell.h"

class OAEvent;
namespace platform {
class Label;
}

// The creator's name below the event, for anyone but an unanswered invitee.
// Not an event form cell: the screen takes its frame's height. Main thread.
class OAEventInviterNameCell : public platform::TableViewCell {
public:
    static constexpr double kHeight = 44;

    static std::shared_ptr<OAEventInviterNameCell> create();
    OAEventInviterNameCell();

    const std::shared_ptr<OAEvent>& event() const { return event_; }
    void setEvent(std::shared_ptr<OAEvent> event);
    // Accepted like the other rows; this row draws no separator of its own.
    void showBottomSeperator(bool) { }

    void layoutSubviews() override;
    const std::shared_ptr<platform::Label>& inviterNameLabel() const { return inviterNameLabel_; }

private:
    std::shared_ptr<OAEvent> event_;
    std::shared_ptr<platform::Label> titleLabel_;
    std::shared_ptr<platform::Label> inviterNameLabel_;
};
