#pragma once
#include <memory>
#include <vector>

namespace platform {
class View;
}

// Places already-sized views one after another along an axis by moving
// their frame origins. Hidden views and views of no size along the axis take
// no place; the first shown view stays where it is.
class QZLinearLayoutHelper {
public:
    // 0 horizontal, any other value vertical.
    static constexpr int kHorizontal = 0;
    static constexpr int kVertical = 1;
    static constexpr double kDefaultSpacing = 14;

    QZLinearLayoutHelper(int axis, double spacing) : axis_(axis), spacing_(spacing) { }

    static void layoutViews(const std::vector<std::shared_ptr<platform::View>>& views, int axis,
        double spacing = kDefaultSpacing);
    // All views must share one superview; otherwise nothing moves.
    void layoutViews(const std::vector<std::shared_ptr<platform::View>>& views) const;

    double viewGetOrigin(const platform::View& view) const;
    double viewGetSize(const platform::View& view) const;
    void viewSetOrigin(platform::View& view, double origin) const;
    void viewSetSize(platform::View& view, double size) const;

    int axis() const { return axis_; }
    void setAxis(int axis) { axis_ = axis; }
    double spacing() const { return spacing_; }
    void setSpacing(double spacing) { spacing_ = spacing; }

private:
    bool isHorizontal() const { return axis_ == kHorizontal; }

    int axis_ = kVertical;
    double spacing_ = kDefaultSpacing;
};
