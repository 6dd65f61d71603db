#pragma once
#include "platform/ui/View.h"

// A vertical gradient between two colours: `startPoint` and `endPoint` are
// fractions of the height (0 top, 1 bottom) where the two colours stand; the
// start colour holds before the start, the end colour past the end. The
// column's scroll shadow is one.
class KVDGradientView : public platform::View {
public:
    explicit KVDGradientView(platform::Rect frame = {}) : platform::View(frame) { }

    void setColors(platform::Color start, platform::Color end)
    {
        start_ = start;
        end_ = end;
    }
    void setStartPoint(double y) { startY_ = y; }
    void setEndPoint(double y) { endY_ = y; }
    double opacity() const { return alpha(); }
    void setOpacity(double opacity) { setAlpha(opacity); }
    // The colour at a fraction of the height.
    platform::Color colorAt(double y) const;

    void drawContent(platform::Canvas& canvas) const override;

private:
    platform::Color start_ = platform::Color::clear();
    platform::Color end_ = platform::Color::clear();
    double startY_ = 0;
    double endY_ = 1;
};
