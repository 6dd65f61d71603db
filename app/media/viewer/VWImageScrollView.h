#pragma once
#include "platform/ui/ScrollView.h"

// The zoom scroll view of one viewer page: zooms the page's picture between
// 1 and 3 times; a single tap asks the viewer to toggle its bars 0.2 s
// later, a double tap zooms in around the tap or back out.
class VWImageScrollView : public platform::ScrollView {
public:
    explicit VWImageScrollView(platform::Rect frame = {});

    // In: 2.5 times around the point (the scale stays within 3); out: back
    // to 1 through the page view.
    void zoomRectWithCenter(platform::Point point);
    // Posts the toggle notice on behalf of the page it belongs to.
    void toggleBars();
    bool touchesBeganReceived() const { return touchesBeganReceived_; }

    void touchesBegan(const std::vector<platform::Touch>& touches) override;
    void touchesEnded(const std::vector<platform::Touch>& touches) override;

private:
    std::string toggleKey() const;

    bool touchesBeganReceived_ = false;
};
