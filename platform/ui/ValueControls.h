#pragma once
#include "platform/ui/Control.h"

namespace platform {

// A value between minimum and maximum; dragging the thumb (or a tap on the
// track) moves it and sends ValueChanged.
class Slider : public Control {
public:
    explicit Slider(Rect frame = {});
    float value() const { return value_; }
    void setValue(float value, bool animated = false);
    float minimumValue() const { return min_; }
    void setMinimumValue(float v);
    float maximumValue() const { return max_; }
    void setMaximumValue(float v);
    bool isContinuous() const { return continuous_; }
    void setContinuous(bool on) { continuous_ = on; }

    void touchesBegan(const std::vector<Touch>& touches) override;
    void touchesMoved(const std::vector<Touch>& touches) override;
    void touchesEnded(const std::vector<Touch>& touches) override;
    void drawContent(Canvas& canvas) const override;
    Size sizeThatFits(Size size) const override { return { size.width > 0 ? size.width : 118, 31 }; }

protected:
    void describe(std::string& line) const override;

private:
    void track(const Touch& touch, bool finished);

    float value_ = 0;
    float startValue_ = 0;  // when the finger came down
    float min_ = 0;
    float max_ = 1;
    bool continuous_ = true;
};

// Two buttons, − and +, that step a value between minimum and maximum;
// each tap that moves the value sends ValueChanged. With wraps on, a step
// past one end lands on the other.
class Stepper : public Control {
public:
    explicit Stepper(Rect frame = {});
    double value() const { return value_; }
    // Clamped to the limits; a value that is not a number gives the minimum.
    void setValue(double value);
    double minimumValue() const { return min_; }
    void setMinimumValue(double v);
    double maximumValue() const { return max_; }
    void setMaximumValue(double v);
    double stepValue() const { return step_; }
    // A step of 0 or less (or not a number) is refused.
    void setStepValue(double v);
    bool wraps() const { return wraps_; }
    void setWraps(bool on) { wraps_ = on; }
    // As a tap on − (false) or + (true).
    void step(bool up);

    Size sizeThatFits(Size) const override { return { 94, 29 }; }
    Size intrinsicContentSize() const override { return { 94, 29 }; }
    void drawContent(Canvas& canvas) const override;

protected:
    void tapped(const Touch& touch) override;
    void describe(std::string& line) const override;

private:
    double value_ = 0;
    double min_ = 0;
    double max_ = 100;
    double step_ = 1;
    bool wraps_ = false;
};

// Dots for the pages of a paged scroll view; a tap on either side moves one
// page and sends ValueChanged.
class PageControl : public Control {
public:
    explicit PageControl(Rect frame = {});
    int numberOfPages() const { return pages_; }
    void setNumberOfPages(int pages);
    int currentPage() const { return current_; }
    void setCurrentPage(int page);
    bool hidesForSinglePage() const { return hidesForSinglePage_; }
    void setHidesForSinglePage(bool on) { hidesForSinglePage_ = on; }
    Color pageIndicatorTintColor() const { return dot_; }
    void setPageIndicatorTintColor(Color c) { dot_ = c; }
    Color currentPageIndicatorTintColor() const { return currentDot_; }
    void setCurrentPageIndicatorTintColor(Color c) { currentDot_ = c; }

    Size sizeThatFits(Size) const override { return { 16.0 * pages_, 37 }; }
    void drawContent(Canvas& canvas) const override;

protected:
    void tapped(const Touch& touch) override;
    void describe(std::string& line) const override;

private:
    int pages_ = 0;
    int current_ = 0;
    bool hidesForSinglePage_ = false;
    Color dot_ = Color::white(1, 0.35);
    Color currentDot_ = Color::whiteColor();
};

class ProgressView : public View {
public:
    explicit ProgressView(Rect frame = {});
    float progress() const { return progress_; }
    void setProgress(float progress, bool animated = false);
    Color progressTintColor() const { return tint_; }
    void setProgressTintColor(Color c) { tint_ = c; }
    Color trackTintColor() const { return track_; }
    void setTrackTintColor(Color c) { track_ = c; }
    Size sizeThatFits(Size size) const override { return { size.width > 0 ? size.width : 150, 2 }; }
    void drawContent(Canvas& canvas) const override;

protected:
    void describe(std::string& line) const override;

private:
    float progress_ = 0;
    Color tint_ = Color::rgb(0, 122, 255);
    Color track_ = Color::white(0.72);
};

enum class ActivityIndicatorStyle { WhiteLarge, White, Gray };

class ActivityIndicatorView : public View {
public:
    explicit ActivityIndicatorView(ActivityIndicatorStyle style = ActivityIndicatorStyle::White);
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animating_; }
    bool hidesWhenStopped() const { return hidesWhenStopped_; }
    void setHidesWhenStopped(bool on);
    Color color() const { return color_; }
    void setColor(Color c) { color_ = c; }
    Size sizeThatFits(Size) const override;
    Size intrinsicContentSize() const override { return sizeThatFits({}); }
    void drawContent(Canvas& canvas) const override;

protected:
    void describe(std::string& line) const override;

private:
    ActivityIndicatorStyle style_;
    Color color_;
    bool animating_ = false;
    bool hidesWhenStopped_ = true;
};

} // namespace platform
