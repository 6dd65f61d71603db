#pragma once
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/ui/View.h"

namespace platform {

class BarButtonItem;
class Button;
class Label;
class NavigationItem;

// The bar at the top of a navigation stack: back button (when the screen
// below exists and the top screen has no left item), left items, title or
// title view, right items. Items are shown as real buttons so that taps and
// text searches reach them.
class NavigationBar : public View {
public:
    explicit NavigationBar(Rect frame = {});
    ~NavigationBar() override;

    // The top item and the one below it (nullptr at the root).
    void setItems(std::shared_ptr<NavigationItem> top, std::shared_ptr<NavigationItem> back);
    std::shared_ptr<NavigationItem> topItem() const { return top_; }
    std::shared_ptr<NavigationItem> backItem() const { return back_; }

    // Also the colour under the status bar; a bar that paints itself otherwise answers its own.
    virtual Color barTintColor() const { return barTint_; }
    void setBarTintColor(Color color);
    bool isTranslucent() const { return translucent_; }
    void setTranslucent(bool translucent);
    Font titleFont() const { return titleFont_; }
    void setTitleFont(Font font);
    Color titleColor() const { return titleColor_; }
    void setTitleColor(Color color);
    std::shared_ptr<Image> backgroundImage() const { return backgroundImage_; }
    void setBackgroundImage(std::shared_ptr<Image> image) { backgroundImage_ = std::move(image); }
    // The line under the bar and the mask the back indicator slides under.
    // This bar draws neither by itself; they are kept for the screens that
    // set them (an empty image says "none").
    std::shared_ptr<Image> shadowImage() const { return shadowImage_; }
    void setShadowImage(std::shared_ptr<Image> image) { shadowImage_ = std::move(image); }
    std::shared_ptr<Image> backIndicatorTransitionMaskImage() const { return backIndicatorMask_; }
    void setBackIndicatorTransitionMaskImage(std::shared_ptr<Image> image) { backIndicatorMask_ = std::move(image); }
    // The gradient bar of the product colours itself with these.
    const std::vector<Color>& gradientColors() const { return gradient_; }
    void setGradientColors(std::vector<Color> colors) { gradient_ = std::move(colors); }

    // Tapping the back button.
    std::function<void()> onBack;

    std::shared_ptr<Button> backButton() const { return backButton_; }
    std::shared_ptr<Label> titleLabel() const { return titleLabel_; }

    void layoutSubviews() override;
    void drawContent(Canvas& canvas) const override;

private:
    void rebuild();
    std::shared_ptr<View> viewFor(const std::shared_ptr<BarButtonItem>& item);
    void watch(const std::shared_ptr<NavigationItem>& item);

    std::shared_ptr<NavigationItem> top_;
    std::shared_ptr<NavigationItem> back_;
    std::shared_ptr<Button> backButton_;
    std::shared_ptr<Label> titleLabel_;
    std::vector<std::shared_ptr<View>> leftViews_;
    std::vector<std::shared_ptr<View>> rightViews_;
    std::shared_ptr<View> titleView_;
    std::shared_ptr<Image> backgroundImage_;
    std::shared_ptr<Image> shadowImage_;
    std::shared_ptr<Image> backIndicatorMask_;
    std::vector<Color> gradient_;
    Color barTint_ = Color::rgb(0x1E, 0x90, 0xFF);
    Color titleColor_ = Color::whiteColor();
    Font titleFont_ = Font::boldSystemFont(17);
    bool translucent_ = true;
    bool dirty_ = true;
};

} // namespace platform
