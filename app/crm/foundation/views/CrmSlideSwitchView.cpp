/*
 * Lays out a scrolling strip of tab buttons and moves an indicator to the chosen one.
 * createNameButtons builds the buttons from viewArray_ and selects the first; selectNameButton
 * then changes the selection, animates the indicator and, once that is done, scrolls the pages. A
 * button's tag is kButtonTagBase plus its index, and userSelectedChannelID_ holds the tag of the
 * selected one, so both methods must keep to that numbering.
 */
#include "crm/foundation/views/CrmSlideSwitchView.h"

#include <algorithm>
#include <cmath>

#include "crm/foundation/views/CrmColors.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/ViewController.h"

double CrmSlideSwitchView::titleWidth(const std::string& title) const
{
    // Measured with a throwaway label in the same 14-point font as the buttons, so the two must
    // change together. The result is capped at the strip's width, or at the view's own while there
    // is no strip.
    platform::Label measure;
    measure.setFont(platform::Font::systemFont(14));
    measure.setNumberOfLines(1);
    measure.setText(title);
    const double stripWidth = topScrollView_ ? topScrollView_->bounds().width() : bounds().width();
    return std::min(stripWidth, measure.sizeThatFits({ stripWidth, kTabHeight }).width);
}

void CrmSlideSwitchView::createNameButtons()
{
    shadowImageView_ = std::make_shared<platform::ImageView>(shadowImage_);
    topScrollView_->addSubview(shadowImageView_);
    topScrollView_->setBackgroundColor(kCrmBackgroundColor);
    const auto n = viewArray_.size();
    // One to four tabs share the screen: four on a width of 375 get floor(93.75) = 93 each. For
    // five or more the share is 0 and the title alone decides; the lower bound also keeps zero
    // tabs from dividing by zero.
    defaultTopButtonWidth_ = n >= 1 && n <= 4
        ? static_cast<int>(std::floor(platform::MainScreen::bounds().width() / static_cast<double>(n)))
        : 0;
    double x = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const auto& title = viewArray_[i]->title();
        const double textWidth = titleWidth(title);
        // The 16 points are room around the title: with a share of 93, a title 40 wide gets 93 and
        // one 100 wide gets 116.
        const double width = std::max(textWidth + 16, static_cast<double>(defaultTopButtonWidth_));
        auto button = std::make_shared<platform::Button>(platform::Rect(x, 0, width, kTabHeight));
        button->setTag(kButtonTagBase + static_cast<int>(i));
        button->setTitle(title);
        button->titleLabel()->setFont(platform::Font::systemFont(14));
        button->titleLabel()->setLineBreakMode(platform::LineBreakMode::TruncatingTail);
        button->setTitleColor(platform::Color::rgb(139, 144, 151));
        button->setTitleColor(tabItemSelectedColor_, platform::ControlState::Selected);
        button->setBackgroundImage(tabNormalBackground_);
        button->setBackgroundImage(tabSelectedBackground_, platform::ControlState::Selected);
        wireTab(*button);
        topScrollView_->addSubview(button);
        // The first tab is marked directly rather than through selectNameButton, so its delegate
        // calls and page scroll do not happen while the strip is built.
        if (i == 0) {
            button->setSelected(true);
            userSelectedChannelID_ = button->tag();
            shadowImageView_->setFrame(platform::Rect((defaultTopButtonWidth_ - textWidth) / 2, 0, textWidth, kTabHeight - 8));
        }
        x += width;
    }
    topScrollView_->setContentSize({ x, kTabHeight });
    // When all tabs fit there is nothing to scroll to.
    if (topScrollView_->bounds().width() >= x)
        topScrollView_->setScrollEnabled(false);
}

void CrmSlideSwitchView::selectNameButton(platform::Button& button)
{
    // Done before the early return, so tapping the selected tab still brings it fully into view.
    adjustScrollViewContentX(button);
    if (button.tag() != userSelectedChannelID_) {
        if (auto old = std::dynamic_pointer_cast<platform::Button>(topScrollView_->viewWithTag(userSelectedChannelID_)))
            old->setSelected(false);
        userSelectedChannelID_ = button.tag();
    }
    // A tab that is already selected causes no delegate call and no animation.
    if (button.isSelected())
        return;
    button.setSelected(true);
    const int index = button.tag() - kButtonTagBase;
    if (auto d = delegate())
        d->slideSwitchViewWillSelectTab(*this, index);
    const double textWidth = titleWidth(button.title());
    // Centres the indicator under the title: for index 2, a share of 93 and a title 40 wide, x is
    // 186 + 26.5 = 212.5.
    const double x = index * defaultTopButtonWidth_ + (defaultTopButtonWidth_ - textWidth) / 2;
    auto indicator = shadowImageView_;
    // The completion runs after the animation, when the view may be gone, hence the weak
    // reference.
    std::weak_ptr<platform::View> weak = sharedFromThis();
    platform::View::animate(kIndicatorAnimation,
        [indicator, x, textWidth] {
            auto frame = indicator->frame();
            indicator->setFrame(platform::Rect(x, frame.y(), textWidth, frame.height()));
        },
        [weak, index](bool) {
            auto self = std::static_pointer_cast<CrmSlideSwitchView>(weak.lock());
            if (!self)
                return;
            // With isRootScroll_ set the pages are left where they are; the flag holds for one
            // selection and is cleared below.
            if (!self->isRootScroll_)
                self->rootScrollView_->setContentOffset({ index * self->bounds().width(), 0 }, true);
            self->isRootScroll_ = false;
            // Reports the tab selected by now, which differs from index if another was chosen
            // during the animation.
            if (auto d = self->delegate())
                d->slideSwitchViewDidSelectTab(*self, self->userSelectedChannelID_ - kButtonTagBase);
        });
}

void CrmSlideSwitchView::adjustScrollViewContentX(platform::Button& button)
{
    const auto frame = button.frame();
    // A tab past the right edge is aligned to it: with view and strip 375 wide, a tab at 372 and
    // 93 wide moves the offset from 0 to 372 - 282 = 90.
    if (frame.x() - topScrollView_->contentOffset().x > bounds().width() - frame.width())
        topScrollView_->setContentOffset({ frame.x() - (topScrollView_->bounds().width() - frame.width()), 0 }, true);
    // A tab starting left of the visible part is aligned to the left edge.
    if (frame.x() - topScrollView_->contentOffset().x < 0)
        topScrollView_->setContentOffset({ frame.x(), 0 }, true);
}

void CrmSlideSwitchView::addMiddleLine(double x)
{
    // Added to the strip, so x is in its content coordinates and the line scrolls with the tabs.
    auto line = std::make_shared<platform::View>(platform::Rect(x, 15, 1, 14));
    line->setBackgroundColor(colorFromHexRGB("E4E4E4"));
    topScrollView_->addSubview(line);
}

void CrmSlideSwitchView::addBottomLine()
{
    // Takes the strip's width at the time of the call, so the strip must have its size by then.
    auto line = std::make_shared<platform::View>(platform::Rect(0, 43.5, topScrollView_->bounds().width(), 0.5));
    line->setBackgroundColor(colorFromHexRGB("CCCCCC"));
    topScrollView_->addSubview(line);
}
