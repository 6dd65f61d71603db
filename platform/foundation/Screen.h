#pragma once
#include <mutex>

namespace platform {

// The main screen: its size in points and how many pixels make a point. The
// default is a 4.7-inch phone (375 x 667 points at scale 2); tests set others
// (480 or 568 points high for the older phones).
class Screen {
public:
    static Screen& main();

    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    double width() const;
    double height() const;
    double scale() const;

    // Sizes that are not positive are ignored, as is a scale below 1.
    void setSize(double width, double height);
    void setScale(double scale);

private:
    Screen() = default;

    mutable std::mutex m_;
    double width_ = 375;
    double height_ = 667;
    double scale_ = 2;
};

} // namespace platform
