#pragma once
#include <memory>

#include "work/calendar/OAEventTableViewCell.h"

class MLSCircleRemoteImageButton;
class OAEvent;
namespace platform {
class Label;
}

// Who invited the user, shown above an unanswered invitation: the creator's
// avatar (a tap opens the profile), name and when the event was made. Main
// thread.
class OAEventInviterInfoCell : public OAEventTableViewCell {
public:
    static constexpr double kHeight = 65;
    static constexpr const char* kDefaultAvatar = "man100";

    static std::shared_ptr<OAEventInviterInfoCell> create();

    const std::shared_ptr<OAEvent>& event() const { return event_; }
    void setEvent(std::shared_ptr<OAEvent> event);
    void resetInviterCellContent();
    void iconClick();

    double eventCellHeight() const override { return kHeight; }
    void layoutSubviews() override;
    const std::shared_ptr<MLSCircleRemoteImageButton>& inviterImageButton() const { return inviterImageButton_; }
    const std::shared_ptr<platform::Label>& inviterNameLabel() const { return inviterNameLabel_; }
    const std::shared_ptr<platform::Label>& eventCreationTimeLabel() const { return eventCreationTimeLabel_; }

private:
    OAEventInviterInfoCell();

    std::shared_ptr<OAEvent> event_;
    std::shared_ptr<MLSCircleRemoteImageButton> inviterImageButton_;
    std::shared_ptr<platform::Label> inviterNameLabel_;
    std::shared_ptr<platform::Label> eventCreationTimeLabel_;
};
