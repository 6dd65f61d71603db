/*
 * Draws a dark box with a still spinner or a custom view in it, and fades it in and out over a
 * parent view. Layout works out the box from the indicator and the label, and drawing and child
 * frames both use that stored result. The hiding flag ties the rest together: it keeps a fading
 * indicator out of lookups, makes a repeated hide harmless, and lets a new show cancel the removal
 * at the end of a fade.
 */
#include "platform/ui/ProgressHUD.h"

#include "platform/graphics/Canvas.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Label.h"

#include <cmath>
#include <numbers>

namespace platform {

namespace {

constexpr double kHudLabelFontSize = 16;
constexpr double kHudLabelGap = 4;
constexpr int kHudSpokes = 12;

} // namespace

ProgressHUD::ProgressHUD(Rect frame)
    : View(frame)
{
    // Only the box is painted, and the parent has to show through around it.
    setOpaque(false);
    setBackgroundColor(Color::clear());
    setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    label_ = std::make_shared<Label>();
    label_->setFont(Font::boldSystemFont(kHudLabelFontSize));
    label_->setTextColor(Color::whiteColor());
    label_->setTextAlignment(TextAlignment::Center);
    // Layout leaves the label's row out while it is hidden, so the box starts without room for
    // text.
    label_->setHidden(true);
    addSubview(label_);
}

ProgressHUD::~ProgressHUD() = default;

std::shared_ptr<ProgressHUD> ProgressHUD::showHUDAddedTo(const std::shared_ptr<View>& view, bool animated)
{
    // Without a view the indicator is still made and returned, but has an empty frame and no
    // superview.
    auto hud = std::make_shared<ProgressHUD>(view ? view->bounds() : Rect());
    if (view)
        view->addSubview(hud);
    hud->show(animated);
    return hud;
}

std::vector<std::shared_ptr<ProgressHUD>> ProgressHUD::allHUDsForView(const View* view)
{
    std::vector<std::shared_ptr<ProgressHUD>> huds;
    if (!view)
        return huds;
    for (const auto& sub : view->subviews()) {
        // Other kinds of subview give null here. Skipping those that are fading out lets a second
        // hide reach the next indicator instead of the same one.
        auto hud = std::dynamic_pointer_cast<ProgressHUD>(sub);
        if (hud && !hud->hiding_)
            huds.push_back(hud);
    }
    return huds;
}

std::shared_ptr<ProgressHUD> ProgressHUD::HUDForView(const View* view)
{
    auto huds = allHUDsForView(view);
    return huds.empty() ? nullptr : huds.back();
}

bool ProgressHUD::hideHUDForView(const View* view, bool animated)
{
    auto hud = HUDForView(view);
    if (!hud)
        return false;
    hud->hide(animated);
    return true;
}

std::size_t ProgressHUD::hideAllHUDsForView(const View* view, bool animated)
{
    // Works on its own list, because an unanimated hide takes the indicator out of the view's
    // subviews during the loop.
    auto huds = allHUDsForView(view);
    for (auto& hud : huds)
        hud->hide(animated);
    return huds.size();
}

void ProgressHUD::show(bool animated)
{
    // Has to be cleared even if the indicator is still on screen: the end of an earlier fade
    // checks it and then leaves the indicator in place.
    hiding_ = false;
    if (auto parent = superview())
        setFrame(parent->bounds());
    setNeedsLayout();
    // Lays out now, so that the box is in its place before the fade begins.
    layoutIfNeeded();
    if (!animated) {
        setAlpha(1);
        return;
    }
    setAlpha(0);
    // The indicator must be owned by a shared_ptr for an animated show or hide. The capture keeps
    // it alive for as long as the animation holds the block.
    auto self = std::static_pointer_cast<ProgressHUD>(sharedFromThis());
    View::animate(kAnimationDuration, [self] { self->setAlpha(1); });
}

void ProgressHUD::hide(bool animated)
{
    // Once a fade has begun, another hide changes nothing, even one that asks to go at once.
    if (hiding_)
        return;
    hiding_ = true;
    if (!animated) {
        setAlpha(0);
        // The superview may hold the last reference, so no member is touched after this.
        removeFromSuperview();
        return;
    }
    auto self = std::static_pointer_cast<ProgressHUD>(sharedFromThis());
    View::animate(kAnimationDuration, [self] { self->setAlpha(0); }, [self](bool) {
        // Shown again while it faded: it stays.
        if (self->hiding_)
            self->removeFromSuperview();
    });
}

const std::string& ProgressHUD::labelText() const { return label_->text(); }

void ProgressHUD::setLabelText(std::string text)
{
    // The emptiness has to be read before the text is moved into the label.
    label_->setHidden(text.empty());
    label_->setText(std::move(text));
    setNeedsLayout();
}

void ProgressHUD::setCustomView(std::shared_ptr<View> view)
{
    // The old view goes first, so passing the same view again takes it out and adds it back.
    if (customView_)
        customView_->removeFromSuperview();
    customView_ = std::move(view);
    if (customView_)
        addSubview(customView_);
    setNeedsLayout();
}

void ProgressHUD::layoutSubviews()
{
    const Rect area = bounds();
    // A custom view's size is taken from its frame and written back unchanged below, so repeated
    // passes move it but never resize it.
    const Size indicator = customView_ ? customView_->frame().size : Size { kSpinnerSide, kSpinnerSide };
    Size content = indicator;
    Size labelSize;
    if (!label_->isHidden()) {
        // Leaves a margin on either side of the label inside the box and another outside it: 320
        // wide gives the label at most 240.
        const double maxLabelWidth = std::max(0.0, area.size.width - 4 * kMargin);
        labelSize = label_->sizeThatFits({ maxLabelWidth, 0 });
        labelSize.width = std::min(labelSize.width, maxLabelWidth);
        content.width = std::max(content.width, labelSize.width);
        content.height += kHudLabelGap + labelSize.height;
    }
    const Size boxSize { content.width + 2 * kMargin, content.height + 2 * kMargin };
    // Rounded to whole points. With the spinner alone the box is 37 + 2 * 20 = 77 a side, so in an
    // area of 320 by 480 it starts at 121.5 and 201.5, rounded to 122 and 202.
    box_ = Rect(std::round((area.size.width - boxSize.width) / 2), std::round((area.size.height - boxSize.height) / 2),
        boxSize.width, boxSize.height);
    if (customView_)
        customView_->setFrame(Rect(box_.x() + (boxSize.width - indicator.width) / 2, box_.y() + kMargin,
            indicator.width, indicator.height));
    if (!label_->isHidden())
        label_->setFrame(Rect(box_.x() + (boxSize.width - labelSize.width) / 2,
            box_.y() + kMargin + indicator.height + kHudLabelGap, labelSize.width, labelSize.height));
    View::layoutSubviews();
}

void ProgressHUD::drawContent(Canvas& canvas) const
{
    canvas.fillRoundedRect(box_, kCornerRadius, Color::black().withAlpha(kBoxOpacity));
    if (customView_)
        return;
    // Twelve spokes fading round the circle, as the platform's large white
    // activity indicator draws a still frame.
    const Point centre { box_.x() + box_.size.width / 2, box_.y() + kMargin + kSpinnerSide / 2 };
    const double outer = kSpinnerSide / 2;
    const double inner = outer * 0.45;
    for (int i = 0; i < kHudSpokes; ++i) {
        // Begins at the top, and as y grows downwards the spokes go clockwise: i = 3 points right.
        // Opacity falls in even steps from 1 at the first spoke to 0.25 at the last.
        const double angle = -std::numbers::pi / 2 + i * 2 * std::numbers::pi / kHudSpokes;
        const double alpha = 1.0 - 0.75 * i / (kHudSpokes - 1);
        const Point from { centre.x + inner * std::cos(angle), centre.y + inner * std::sin(angle) };
        const Point to { centre.x + outer * std::cos(angle), centre.y + outer * std::sin(angle) };
        Path spoke;
        spoke.moveTo(from);
        spoke.lineTo(to);
        canvas.strokePath(spoke, Color::whiteColor().withAlpha(alpha), 3.5);
    }
}

void ProgressHUD::describe(std::string& line) const
{
    line += customView_ ? " hud custom" : " hud";
    if (hiding_)
        line += " hiding";
    View::describe(line);
}

} // namespace platform
