/*
 * Lays out a modal card in code and reports how the user answers it. create makes the view and
 * then runs build, which stacks the parts from top to bottom with a running y that ends as the
 * card's height. show sizes the backdrop to the key window and centres the card in it. The close
 * button leads to dismissAlert and the bottom button to rightTapped, which goes through
 * dismissAlert first unless the card is set to stay.
 */
#include "SDK/NetClient/screen/FeatureCardView.h"

#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kFeatureCardPadding = 20;
constexpr double kFeatureCardButtonHeight = 44;
constexpr double kFeatureCardMaxTextHeight = 300;
}

FeatureCardView::FeatureCardView() = default;
FeatureCardView::~FeatureCardView() = default;

std::shared_ptr<FeatureCardView> FeatureCardView::create(const std::string& title,
    const std::shared_ptr<platform::Image>& picture, const std::string& text, const std::string& buttonTitle,
    bool closeButton)
{
    auto view = std::make_shared<FeatureCardView>();
    // build calls sharedFromThis, which needs an owning shared_ptr, so it cannot run from the
    // constructor.
    view->build(title, picture, text, buttonTitle, closeButton);
    return view;
}

void FeatureCardView::build(const std::string& title, const std::shared_ptr<platform::Image>& picture,
    const std::string& text, const std::string& buttonTitle, bool closeButton)
{
    setBackgroundColor(platform::Color::black().withAlpha(0.4));
    card_ = std::make_shared<platform::View>();
    card_->setBackgroundColor(platform::Color::whiteColor());
    card_->setCornerRadius(8);
    card_->setClipsToBounds(true);
    addSubview(card_);

    // 275 - 2 * 20 = 235 points for the title, the text and the widest picture.
    const double inner = kCardWidth - 2 * kFeatureCardPadding;
    double y = kFeatureCardPadding;
    auto titleLabel = std::make_shared<platform::Label>();
    titleLabel->setFont(platform::Font::boldSystemFont(17));
    titleLabel->setTextAlignment(platform::TextAlignment::Center);
    titleLabel->setNumberOfLines(0);
    titleLabel->setText(title);
    // The huge height leaves only the width as a limit. Rounding up keeps the last line whole: a
    // height of 20.3 becomes 21, and the next part starts at 20 + 21 + 12 = 53.
    const double titleHeight = std::ceil(titleLabel->sizeThatFits({ inner, 1e6 }).height);
    titleLabel->setFrame({ kFeatureCardPadding, y, inner, titleHeight });
    card_->addSubview(titleLabel);
    y += titleHeight + 12;

    if (picture) {
        const platform::Size size = picture->size();
        // A picture is shrunk to fit but never enlarged: 470 by 200 becomes 235 by 100, while one
        // 100 wide keeps its size and is centred at x = 87.5.
        const double width = std::min(inner, size.width);
        // A picture of zero width gets zero height instead of a division by zero.
        const double height = size.width > 0 ? size.height * width / size.width : 0;
        auto imageView = std::make_shared<platform::ImageView>(picture);
        imageView->setFrame({ (kCardWidth - width) / 2, y, width, height });
        card_->addSubview(imageView);
        y += height + 12;
    }

    auto textLabel = std::make_shared<platform::Label>();
    textLabel->setFont(platform::Font::systemFont(14));
    textLabel->setTextColor(platform::Color::rgb(102, 102, 102));
    textLabel->setNumberOfLines(0);
    textLabel->setText(text);
    // Long release notes are cut to a bounded card rather than leaving the screen.
    const double textHeight = std::min(kFeatureCardMaxTextHeight,
        std::ceil(textLabel->sizeThatFits({ inner, 1e6 }).height));
    textLabel->setFrame({ kFeatureCardPadding, y, inner, textHeight });
    textLabel->setClipsToBounds(true);
    card_->addSubview(textLabel);
    y += textHeight + kFeatureCardPadding;

    auto line = std::make_shared<platform::View>(platform::Rect { 0, y, kCardWidth, 0.5 });
    line->setBackgroundColor(platform::Color::rgb(229, 229, 229));
    card_->addSubview(line);
    auto button = std::make_shared<platform::Button>();
    button->setTitle(buttonTitle);
    button->setTitleColor(platform::Color::rgb(46, 134, 222));
    button->setFrame({ 0, y + 0.5, kCardWidth, kFeatureCardButtonHeight });
    // The card owns the button and the button owns its handler, so a strong reference here would
    // be a cycle that keeps the view alive.
    std::weak_ptr<FeatureCardView> weak = std::static_pointer_cast<FeatureCardView>(sharedFromThis());
    button->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto self = weak.lock())
            self->rightTapped();
    });
    card_->addSubview(button);
    y += 0.5 + kFeatureCardButtonHeight;

    if (closeButton) {
        auto close = std::make_shared<platform::Button>();
        close->setTitle(kCloseTitle);
        close->setTitleColor(platform::Color::rgb(153, 153, 153));
        // Spans x from 235 to 271, 4 points in from the top and right edges. It is added last, so
        // it lies above the title where the two overlap.
        close->setFrame({ kCardWidth - 40, 4, 36, 36 });
        close->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
            if (auto self = weak.lock())
                self->dismissAlert();
        });
        card_->addSubview(close);
    }
    // The height is known only now; show sets the position.
    card_->setFrame({ 0, 0, kCardWidth, y });
}

void FeatureCardView::show()
{
    auto window = platform::Window::keyWindow();
    if (!window)
        return;
    const platform::Rect area = window->bounds();
    setFrame(area);
    platform::Rect frame = card_->frame();
    frame.origin.x = (area.size.width - frame.size.width) / 2;
    // A card taller than the window keeps its top in view: 500 points in a 480-point window would
    // start at -10, and starts at 20 instead.
    frame.origin.y = std::max(20.0, (area.size.height - frame.size.height) / 2);
    card_->setFrame(frame);
    window->addSubview(sharedFromThis());
}

void FeatureCardView::dismissAlert()
{
    // The superview may hold the last reference, so without this one the view could be destroyed
    // in the middle of the method.
    auto keep = sharedFromThis();
    removeFromSuperview();
    if (dismissBlock_) {
        // Running a copy lets the block replace or clear dismissBlock_ while it runs.
        auto block = dismissBlock_;
        block();
    }
}

void FeatureCardView::rightTapped()
{
    auto keep = sharedFromThis();
    // When the card closes, the dismiss block runs before the right block; when it stays, only the
    // right block runs.
    if (!stays_)
        dismissAlert();
    if (rightBlock_) {
        auto block = rightBlock_;
        block();
    }
}
