#pragma once
#include <memory>

#include "work/calendar/OAEventTableViewCell.h"

class OAEvent;

namespace platform {
class Label;
}

// When the event takes place, in view mode: one line for an event within a
// day ("2016-3-2 星期三 09:00 - 10:00"), else its start and its end on two
// lines. Main thread.
class OAEventTimeSummaryCell : public OAEventTableViewCell {
public:
    static std::shared_ptr<OAEventTimeSummaryCell> create();

    void setEvent(std::shared_ptr<const OAEvent> event);
    const std::shared_ptr<const OAEvent>& event() const { return event_; }

    double eventCellHeight() const override { return oneDay_ ? 37 : 60; }
    void layoutSubviews() override;
    const std::shared_ptr<platform::Label>& firstLineLabel() const { return firstLineLabel_; }
    const std::shared_ptr<platform::Label>& secondLineLabel() const { return secondLineLabel_; }

private:
    OAEventTimeSummaryCell();

    std::shared_ptr<const OAEvent> event_;
    bool oneDay_ = true;
    std::shared_ptr<platform::Label> firstLineLabel_;
    std::shared_ptr<platform::Label> secondLineLabel_;
};
