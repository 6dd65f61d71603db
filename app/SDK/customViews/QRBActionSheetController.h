#pragma once
#include "platform/ui/Responder.h"

#include <memory>
#include <vector>

namespace platform {
class ImageView;
class LayoutConstraint;
class View;
}
class SimpleStackView;

// A small drop-down panel of custom views just below a tapped control: the
// rows are stacked with separator lines between them inside a shadowed
// background, over a transparent cover of the whole window that closes the
// panel when tapped outside it. The target view keeps the controller while
// it shows and afterwards, so callers need not hold one. Main thread only.
class QRBActionSheetController : public std::enable_shared_from_this<QRBActionSheetController> {
public:
    static constexpr double kFadeSeconds = 0.25;
    // Between the panel's edge and the rows, and between the control and the panel.
    static constexpr double kPanelInset = 5;

    static std::shared_ptr<QRBActionSheetController> create();
    QRBActionSheetController(const QRBActionSheetController&) = delete;
    QRBActionSheetController& operator=(const QRBActionSheetController&) = delete;

    // --- Building ---
    // The rows' width; without it the rows decide.
    void setWidth(double points);
    // Rows after the first get a separator line in front.
    void addCustomView(const std::shared_ptr<platform::View>& view);

    // --- Showing ---
    // Below the view one of the touches began in.
    void showForEvent(const std::vector<platform::Touch>& touches);
    // Below the view, fading in; a panel still showing goes at once.
    void showForView(const std::shared_ptr<platform::View>& view);
    // Fades out, then takes the panel and the cover away.
    void hide();
    void windowCovererTapped() { hide(); }

    // Makes the view keep this controller, in place of any it kept before.
    void storeInto(const std::shared_ptr<platform::View>& view);
    // The controller a view keeps (the last one shown below it).
    static std::shared_ptr<QRBActionSheetController> storedIn(const platform::View& view);

    void installViews();
    void installConstraints();
    void cleanupConstraintsAndStuff();

    // --- Parts, made on first use ---
    std::shared_ptr<SimpleStackView> stackView();
    void setStackView(std::shared_ptr<SimpleStackView> view) { stackView_ = std::move(view); }
    std::shared_ptr<platform::View> windowCoverer();
    void setWindowCoverer(std::shared_ptr<platform::View> view) { windowCoverer_ = std::move(view); }
    std::shared_ptr<platform::LayoutConstraint> widthConst();
    void setWidthConst(std::shared_ptr<platform::LayoutConstraint> c) { widthConst_ = std::move(c); }
    std::shared_ptr<platform::ImageView> shadowedContainerView();
    void setShadowedContainerView(std::shared_ptr<platform::ImageView> view) { shadowedContainerView_ = std::move(view); }
    std::shared_ptr<platform::View> targetView() const { return targetView_.lock(); }
    void setTargetView(const std::shared_ptr<platform::View>& view) { targetView_ = view; }

private:
    QRBActionSheetController() = default;

    std::shared_ptr<SimpleStackView> stackView_;
    std::shared_ptr<platform::View> windowCoverer_;
    std::shared_ptr<platform::LayoutConstraint> widthConst_;
    std::shared_ptr<platform::ImageView> shadowedContainerView_;
    // Weak: the target keeps the controller, and a strong reference back
    // would keep both alive for good.
    std::weak_ptr<platform::View> targetView_;
    // Bumped by every showing, so the fade-out of an earlier hide does not
    // take away a panel shown since.
    unsigned showing_ = 0;
};
