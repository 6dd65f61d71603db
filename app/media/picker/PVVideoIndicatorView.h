#pragma once
#include <memory>

#include "platform/ui/View.h"

namespace platform {
class Label;
}
class PVSlomoIconView;
class PVVideoIconView;

// The strip at the foot of a video's thumbnail: icon and duration over a
// shade that darkens to black at the bottom.
class PVVideoIndicatorView : public platform::View {
public:
    explicit PVVideoIndicatorView(platform::Rect frame = {});

    std::shared_ptr<platform::Label> timeLabel() const { return timeLabel_.lock(); }
    std::shared_ptr<PVVideoIconView> videoIcon() const { return videoIcon_.lock(); }
    std::shared_ptr<PVSlomoIconView> slomoIcon() const { return slomoIcon_.lock(); }

    // "mm:ss" of a duration rounded up to whole seconds as a whole.
    static std::string durationText(double seconds);

    void layoutSubviews() override;
    void drawContent(platform::Canvas& canvas) const override;

private:
    std::weak_ptr<platform::Label> timeLabel_;
    std::weak_ptr<PVVideoIconView> videoIcon_;
    std::weak_ptr<PVSlomoIconView> slomoIcon_;
};
