/*
 * Measures a hint, places its bubble beside a target rectangle and paints the body and the arrow.
 * showInView works out the frame and the arrow's position, then adds a transparent cover and the
 * bubble to the container; drawContent later paints from the direction and arrow position stored
 * there. The cover also marks the bubble as showing: while it is set, another showInView is
 * refused, and dismiss clears it, after which the same bubble can be shown again.
 */
#include "SDK/customViews/QRBPopTipView.h"

#include "platform/graphics/Canvas.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cmath>

std::shared_ptr<QRBPopTipView> QRBPopTipView::create(const std::string& text)
{
    auto tip = std::make_shared<QRBPopTipView>();
    tip->text_ = text;
    // Taps on the bubble stop here: they neither close it nor reach the cover.
    tip->addGestureRecognizer(std::make_shared<platform::TapGestureRecognizer>());
    return tip;
}

QRBPopTipView::QRBPopTipView()
{
    // The arrow's strip and the corners outside the rounding are not painted, so the screen
    // beneath has to show through them.
    setBackgroundColor(platform::Color::clear());
    setOpaque(false);
}

QRBPopTipView::~QRBPopTipView() = default;

// The view's height includes a strip of 8 for the arrow. For a view 100 high the body runs from 8
// to 100 when the bubble lies below its target, and from 0 to 92 when it lies above.
platform::Rect QRBPopTipView::bubbleRect() const
{
    const platform::Rect b = bounds();
    if (direction_ == Direction::Down)
        return { 0, kArrowHeight, b.size.width, std::max(0.0, b.size.height - kArrowHeight) };
    return { 0, 0, b.size.width, std::max(0.0, b.size.height - kArrowHeight) };
}

bool QRBPopTipView::showInView(const std::shared_ptr<platform::View>& container, platform::Rect target,
    Direction direction)
{
    if (!container || cover_)
        return false;
    direction_ = direction;
    const platform::Rect area = container->bounds();
    const double horizontal = textPadding * 2 + edgeInsets.left + edgeInsets.right;
    const double vertical = textPadding * 2 + edgeInsets.top + edgeInsets.bottom;
    // maxWidth limits the whole bubble, so padding and insets come off before the text is
    // measured. The floor of 1 keeps the limit positive in a very narrow container.
    const double widthLimit = std::max(1.0, std::min(maxWidth, area.size.width - edgeMargin * 2) - horizontal);
    const platform::Size textSize = platform::measureText(text_, font, widthLimit);
    // Rounded up so that the label is never smaller than the measured text, which could make it
    // wrap again or be cut.
    const double width = std::ceil(textSize.width) + horizontal;
    const double height = std::ceil(textSize.height) + vertical + kArrowHeight;

    // Centres the bubble on the target, then pushes it inside the margins. In a container 320
    // wide, a bubble of 160 for a target centred at 280 would start at 200 but is moved to 320 -
    // 10 - 160 = 150. The left margin is applied last, so it wins when the bubble is too wide for
    // both.
    const double targetMid = target.origin.x + target.size.width / 2;
    double x = targetMid - width / 2;
    x = std::min(x, area.size.width - edgeMargin - width);
    x = std::max(x, edgeMargin);
    const double y = direction == Direction::Down ? target.maxY() + offset : target.origin.y - offset - height;
    const platform::Rect frame { x, y, width, height };
    // Only the part of the container that lies within the window counts as visible; without a
    // window its whole area does.
    platform::Rect visible = area;
    if (auto* window = container->window())
        visible = visible.intersection(window->convertRect(window->bounds(), container.get()));
    // Leaves before the cover is made, so isShowing stays false and a later call may try again.
    if (!frame.intersects(visible))
        return false;
    setFrame(frame);
    // The arrow aims at the target's middle even when the bubble was pushed aside: in the example
    // above at 280 - 150 = 130. The limits keep its base clear of the rounded corners. std::clamp
    // needs the lower limit not to exceed the upper, so the width must be at least twice the half
    // width plus radius, 20 by default.
    arrowX_ = std::clamp(targetMid - x, kArrowHalfWidth + bubbleCornerRadius,
        width - kArrowHalfWidth - bubbleCornerRadius);

    // The label is made once and kept for later showings; font, colour and text are set each time
    // because the look may have changed in between.
    if (!label_) {
        label_ = std::make_shared<platform::Label>();
        label_->setNumberOfLines(0);
        addSubview(label_);
    }
    label_->setFont(font);
    label_->setTextColor(textColor);
    label_->setText(text_);
    const platform::Rect body = bubbleRect();
    label_->setFrame({ body.origin.x + textPadding + edgeInsets.left, body.origin.y + textPadding + edgeInsets.top,
        std::ceil(textSize.width), std::ceil(textSize.height) });

    cover_ = std::make_shared<platform::View>(area);
    cover_->setBackgroundColor(platform::Color::clear());
    cover_->setAccessibilityIdentifier(kCoverId);
    // The bubble owns the cover, which owns this recognizer, so a strong pointer would keep all of
    // them alive.
    std::weak_ptr<QRBPopTipView> weak = std::static_pointer_cast<QRBPopTipView>(sharedFromThis());
    // The tap beside the hint only closes it: the screen under the cover
    // never gets it, so a user who meant to close the hint does not also
    // open whatever lay under their finger.
    cover_->addGestureRecognizer(std::make_shared<platform::TapGestureRecognizer>([weak](platform::GestureRecognizer&) {
        if (auto self = weak.lock())
            self->dismiss();
    }));
    // The order matters: the bubble goes above the cover, or the cover would take the taps meant
    // for it.
    container->addSubview(cover_);
    container->addSubview(sharedFromThis());
    return true;
}

// Does nothing when the bubble is not showing, so a second call cannot run the handler again.
void QRBPopTipView::dismiss()
{
    if (!cover_)
        return;
    // Keep ourselves alive while the container lets go of us.
    auto keep = sharedFromThis();
    cover_->removeFromSuperview();
    cover_ = nullptr;
    removeFromSuperview();
    // The handler is moved out and the field cleared before it runs, so it may set a new handler
    // or show the bubble again without that being undone here.
    if (auto handler = std::move(dismissHandler)) {
        dismissHandler = nullptr;
        handler();
    }
}

void QRBPopTipView::drawContent(platform::Canvas& canvas) const
{
    const platform::Rect body = bubbleRect();
    // A soft shadow one point down and right, black at a tenth.
    platform::Rect shade = body;
    shade.origin.x += 1;
    shade.origin.y += 1;
    canvas.fillRoundedRect(shade, bubbleCornerRadius + 1, platform::Color::black().withAlpha(0.1));
    canvas.fillRoundedRect(body, bubbleCornerRadius, bubbleColor);
    // The triangle's base lies on the body's edge and its tip on the view's edge: at y 0 when the
    // bubble is below the target, at the bottom when it is above.
    platform::Path arrow;
    if (direction_ == Direction::Down) {
        arrow.moveTo({ arrowX_ - kArrowHalfWidth, kArrowHeight });
        arrow.lineTo({ arrowX_, 0 });
        arrow.lineTo({ arrowX_ + kArrowHalfWidth, kArrowHeight });
    } else {
        arrow.moveTo({ arrowX_ - kArrowHalfWidth, body.maxY() });
        arrow.lineTo({ arrowX_, body.maxY() + kArrowHeight });
        arrow.lineTo({ arrowX_ + kArrowHalfWidth, body.maxY() });
    }
    arrow.close();
    canvas.fillPath(arrow, bubbleColor);
    // The border follows the body only and is drawn last, so it also crosses the arrow's base.
    if (bubbleBorderWidth > 0)
        canvas.strokeRoundedRect(body, bubbleCornerRadius, platform::Color::black(), bubbleBorderWidth);
}
