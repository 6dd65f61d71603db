#pragma once
#include "platform/ui/View.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {

class Label;

// A progress indicator: a white spinner, with an optional label under it, on
// a dark rounded box in the middle of the view it is added to. It covers that
// view's whole bounds, so the view takes no touches while it shows. Shown and
// hidden with a fade; a hidden one leaves its view. Main thread only.
class ProgressHUD : public View {
public:
    static constexpr double kAnimationDuration = 0.3;
    static constexpr double kMargin = 20;
    static constexpr double kSpinnerSide = 37;
    static constexpr double kCornerRadius = 10;
    static constexpr double kBoxOpacity = 0.8;

    // Adds a new indicator to the view, fills it and shows it.
    static std::shared_ptr<ProgressHUD> showHUDAddedTo(const std::shared_ptr<View>& view, bool animated);
    // Hides the newest indicator of the view that is not already hiding;
    // false when there is none.
    static bool hideHUDForView(const View* view, bool animated);
    // Hides every indicator of the view; how many were hidden.
    static std::size_t hideAllHUDsForView(const View* view, bool animated);
    // The view's indicators that are not hiding, oldest first.
    static std::vector<std::shared_ptr<ProgressHUD>> allHUDsForView(const View* view);
    static std::shared_ptr<ProgressHUD> HUDForView(const View* view);

    explicit ProgressHUD(Rect frame = {});
    ~ProgressHUD() override;

    void show(bool animated);
    // Fades out (or goes at once) and leaves its superview.
    void hide(bool animated);
    bool isHiding() const { return hiding_; }

    // Empty: no label, the box holds the spinner alone.
    const std::string& labelText() const;
    void setLabelText(std::string text);
    std::shared_ptr<Label> label() const { return label_; }
    // A view (an icon) shown in the box in place of the spinner, at its own
    // size; nullptr brings the spinner back.
    std::shared_ptr<View> customView() const { return customView_; }
    void setCustomView(std::shared_ptr<View> view);
    // The dark box, in the indicator's own coordinates.
    Rect boxFrame() const { return box_; }

    void layoutSubviews() override;
    void drawContent(Canvas& canvas) const override;

protected:
    void describe(std::string& line) const override;

private:
    std::shared_ptr<Label> label_;
    std::shared_ptr<View> customView_;
    Rect box_;
    bool hiding_ = false;
};

} // namespace platform
