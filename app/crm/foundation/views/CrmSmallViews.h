#pragma once
#include <memory>

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

namespace platform {
class Button;
}

// The base of the CRM home and the customer detail: the CRM's background and
// a back arrow without text for the screens it opens.
class CrmBaseViewController : public platform::ViewController {
public:
    using platform::ViewController::ViewController;
    void viewDidLoad() override;
    void base_initUI();
    void base_initNavigation();
};

// A hand-made navigation bar under the status bar: a back arrow and one
// button at the right.
class CrmCustomNavigationView : public platform::View {
public:
    static std::shared_ptr<CrmCustomNavigationView> initWIthRightButton(const std::shared_ptr<platform::Button>& button);
    CrmCustomNavigationView();

    std::shared_ptr<platform::Button> backButton();
    void setBackButton(std::shared_ptr<platform::Button> button) { backButton_ = std::move(button); }
    std::shared_ptr<platform::Button> rightButton() const { return rightButton_; }
    void setRightButton(const std::shared_ptr<platform::Button>& button);
    void didBack();

private:
    std::shared_ptr<platform::Button> backButton_;
    std::shared_ptr<platform::Button> rightButton_;
};

// A white card with rounded corners and, when asked, a soft shadow.
class CrmRoundCornerView : public platform::View {
public:
    explicit CrmRoundCornerView(platform::Rect frame = {});

    bool showShadow() const { return showShadow_; }
    void setShowShadow(bool on) { showShadow_ = on; }
    double roundCornerRadius() const { return radius_; }
    void setRoundCornerRadius(double radius) { radius_ = radius; }
    platform::Color fillColor() const { return fillColor_; }
    void setFillColor(platform::Color color) { fillColor_ = color; }
    platform::Size cardShadowOffset() const { return shadowOffset_; }
    void setCardShadowOffset(platform::Size offset) { shadowOffset_ = offset; }
    // Where the shadow falls: the bounds moved by the offset, 3 points lower.
    platform::Rect shadowRect() const;

    void drawContent(platform::Canvas& canvas) const override;

private:
    bool showShadow_ = false;
    double radius_ = 2.5;
    platform::Color fillColor_ = platform::Color::whiteColor();
    platform::Size shadowOffset_ { 0, 2 };
};

// A round picture: the corners are half the view's width.
class CrmUserIcon : public platform::ImageView {
public:
    using platform::ImageView::ImageView;
    void layoutSubviews() override;
};
