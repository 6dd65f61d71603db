#pragma once
#include "platform/ui/Label.h"

namespace platform {

// An axis text of the charts: bold system font of 11, clear background,
// centred, any number of lines, shrunk to fit its width, touchable.
class ChartLabel : public Label {
public:
    explicit ChartLabel(Rect frame = {});
    // A turn of the text about its centre, in radians (kept for the charts
    // that slant their axis texts; the headless renderer draws it level).
    double rotation() const { return rotation_; }
    void setRotation(double radians) { rotation_ = radians; }

private:
    double rotation_ = 0;
};

} // namespace platform
