#pragma once
#include "platform/graphics/Font.h"
#include "platform/ui/View.h"

#include <functional>
#include <memory>
#include <string>

namespace platform {
class Label;
}

// A coloured bubble with a short hint whose arrow points at a rectangle: it
// lies above the rectangle ("up") or below it ("down"), inside the view it is
// shown in, over a transparent cover of that view. A tap outside the bubble
// only closes it (what lies under the cover does not get it); a tap on the
// bubble does nothing. Main thread only.
class QRBPopTipView : public platform::View {
public:
    enum class Direction { Up, Down };
    static constexpr double kArrowHeight = 8;
    static constexpr double kArrowHalfWidth = 8;
    static constexpr const char* kCoverId = "QRBPopTipView.cover";

    static std::shared_ptr<QRBPopTipView> create(const std::string& text);
    QRBPopTipView();
    ~QRBPopTipView() override;

    // --- Look (set before showing) ---
    platform::Font font = platform::Font::named("Avenir-Medium", 15);
    platform::Color bubbleColor = platform::Color::rgb(245, 166, 35, 0.9);
    platform::Color textColor = platform::Color::whiteColor();
    double edgeMargin = 10;           // kept from the container's edges
    double offset = 0;                // added to the distance from the rectangle
    platform::EdgeInsets edgeInsets { 5, 0, 5, 40 };
    double bubbleCornerRadius = 2;
    double bubbleBorderWidth = 0;
    double textPadding = 10;          // between the text and the bubble's edge
    double maxWidth = 260;
    std::function<void()> dismissHandler;

    const std::string& text() const { return text_; }

    // Shows the bubble in the view, pointing at the rectangle (in the view's
    // coordinates). A bubble that would lie wholly outside what the view
    // shows on screen is not shown (false): nobody could see or close it, and
    // its cover would take touches meant for the screen.
    bool showInView(const std::shared_ptr<platform::View>& container, platform::Rect target, Direction direction);
    // Takes bubble and cover away and runs the dismiss handler once.
    void dismiss();
    bool isShowing() const { return cover_ != nullptr; }
    std::shared_ptr<platform::View> cover() const { return cover_; }
    // The bubble's body (without the arrow) in its own coordinates.
    platform::Rect bubbleRect() const;
    Direction direction() const { return direction_; }
    double arrowX() const { return arrowX_; }

    void drawContent(platform::Canvas& canvas) const override;

private:
    std::string text_;
    std::shared_ptr<platform::Label> label_;
    std::shared_ptr<platform::View> cover_;
    Direction direction_ = Direction::Down;
    double arrowX_ = 0;
};
