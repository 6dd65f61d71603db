#pragma once
#include "platform/graphics/Font.h"
#include "platform/ui/View.h"

#include <memory>
#include <string>

namespace platform {
class Label;
}

// A pill-shaped progress bar with a centred text. The done part covers the
// track from the left and carries a copy of the text clipped to it, so the
// text shows in the track's colour over the done part and in the progress
// colour over the rest.
class RQProgressView : public platform::View {
public:
    explicit RQProgressView(platform::Rect frame = {});

    // p from 0 to 1. Not kept: a new size shows the done part at full width
    // until the progress is set again.
    void setProgress(double p);
    // The border, the done part and the text over the track.
    void setPrsColor(platform::Color color);
    // The track and the text over the done part.
    void setNoColor(platform::Color color);
    void setText(const std::string& text);
    void setTextFont(const platform::Font& font);
    void setBorderWidth(int width);

    std::shared_ptr<platform::View> oneView() const { return oneView_; }
    std::shared_ptr<platform::Label> oneLabel() const { return oneLabel_; }
    std::shared_ptr<platform::View> twoView() const { return twoView_; }
    std::shared_ptr<platform::Label> twoLabel() const { return twoLabel_; }

protected:
    void boundsSizeChanged(platform::Size old) override;

private:
    void fitToSize();

    std::shared_ptr<platform::View> oneView_;
    std::shared_ptr<platform::Label> oneLabel_;
    std::shared_ptr<platform::View> twoView_;
    std::shared_ptr<platform::Label> twoLabel_;
};
