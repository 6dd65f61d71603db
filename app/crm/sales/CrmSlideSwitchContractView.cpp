/*
 * Builds a strip of tab buttons and moves the selection between them. createNameButtons lays the
 * tabs out and marks the first as selected; after that, selectNameButton scrolls the tab into
 * view, swaps the selected state, slides the indicator and then the page below.
 * userSelectedChannelID_ holds the tag of the selected button, kButtonTagBase plus the index, and
 * both methods rely on that mapping. The delegate hears of a change before the animation starts
 * and again when it has ended.
 */
#include "crm/sales/CrmSlideSwitchContractView.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

void CrmSlideSwitchContractView::addBottomLine()
{
    auto line = std::make_shared<platform::View>(platform::Rect(0, 43.5, topScrollView_->bounds().width(), 0.5));
    line->setBackgroundColor(colorFromHexRGB("CCCCCC"));
    topScrollView_->addSubview(line);
}

void CrmSlideSwitchContractView::addMiddleLine(double x)
{
    auto line = std::make_shared<platform::View>(platform::Rect(x, 15, 1, 14));
    line->setBackgroundColor(colorFromHexRGB("E4E4E4"));
    topScrollView_->addSubview(line);
}

// Reads the button's selected state to pick the tint, so it must run after that state is set. A
// template image is used because the tint colour then replaces the image's own colours.
void CrmSlideSwitchContractView::setIconForButton(platform::Button& button, int index)
{
    auto icon = iconForTab ? iconForTab(index) : nullptr;
    if (!icon)
        return;
    button.setImage(icon->templateImage());
    button.setTintColor(button.isSelected() ? tabItemSelectedColor_ : unselectedTint());
    // The icon moves 6 points to the left of the title, at its own size
    // (insets that only shrink its frame would squash it).
    button.setImageEdgeInsets({ 0, -6, 0, 6 });
}

void CrmSlideSwitchContractView::createNameButtons()
{
    addBottomLine();
    shadowImageView_ = std::make_shared<platform::ImageView>(shadowImage_);
    topScrollView_->addSubview(shadowImageView_);
    const auto n = viewArray_.size();
    const double barWidth = topScrollView_->bounds().width();
    // One to four tabs share the bar, rounded down: 375 points and four tabs give 93 each, 372 in
    // total, so the strip does not scroll. With five or more the share is 0 and the title alone
    // sets the width.
    const double share = n >= 1 && n <= 4 ? std::floor(barWidth / static_cast<double>(n)) : 0;
    double x = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const auto& title = viewArray_[i]->title();
        platform::Label measure;
        measure.setFont(platform::Font::systemFont(14));
        measure.setNumberOfLines(1);
        measure.setText(title);
        const double textWidth = std::min(barWidth, measure.sizeThatFits({ barWidth, kTabHeight }).width);
        // A title wider than its share keeps its 16 points of room, which can push the total past
        // the bar and turn scrolling on below.
        const double width = std::max(textWidth + 16, share);
        auto button = std::make_shared<platform::Button>(platform::Rect(x, 0, width, kTabHeight));
        button->setTag(kButtonTagBase + static_cast<int>(i));
        button->setTitle(title);
        button->titleLabel()->setFont(platform::Font::systemFont(14));
        button->setTitleColor(tabItemNormalColor_);
        button->setTitleColor(tabItemSelectedColor_, platform::ControlState::Selected);
        button->setBackgroundImage(tabNormalBackground_);
        button->setBackgroundImage(tabSelectedBackground_, platform::ControlState::Selected);
        button->setAccessibilityIdentifier("crmContractTab" + std::to_string(i));
        wireTab(*button);
        topScrollView_->addSubview(button);
        // The first tab is selected directly, without the delegate calls or page scroll of
        // selectNameButton.
        if (i == 0) {
            button->setSelected(true);
            userSelectedChannelID_ = button->tag();
            shadowImageView_->setFrame(platform::Rect(0, 0, width, kTabHeight));
        }
        setIconForButton(*button, static_cast<int>(i));
        if (i + 1 < n)
            addMiddleLine(x + width);
        x += width;
    }
    topScrollView_->setContentSize({ x, kTabHeight });
    topScrollView_->setScrollEnabled(barWidth < x);
}

void CrmSlideSwitchContractView::selectNameButton(platform::Button& button)
{
    adjustScrollViewContentX(button);
    // The old button is found by its tag, so this must happen before userSelectedChannelID_ is
    // overwritten.
    if (button.tag() != userSelectedChannelID_) {
        if (auto old = std::dynamic_pointer_cast<platform::Button>(topScrollView_->viewWithTag(userSelectedChannelID_))) {
            old->setSelected(false);
            old->setTintColor(unselectedTint());
        }
        userSelectedChannelID_ = button.tag();
    }
    // Tapping the tab that is already selected ends here: it is scrolled into view, but the
    // delegate is not called.
    if (button.isSelected())
        return;
    button.setSelected(true);
    button.setTintColor(tabItemSelectedColor_);
    const int index = button.tag() - kButtonTagBase;
    if (auto d = delegate())
        d->slideSwitchViewWillSelectTab(*this, index);
    const auto frame = button.frame();
    auto indicator = shadowImageView_;
    // The completion holds the strip weakly, so a strip destroyed during the animation is left
    // alone.
    std::weak_ptr<platform::View> weak = sharedFromThis();
    platform::View::animate(0.25,
        [indicator, frame] { indicator->setFrame(platform::Rect(frame.x(), 0, frame.width(), kTabHeight)); },
        [weak, index](bool) {
            auto self = std::static_pointer_cast<CrmSlideSwitchContractView>(weak.lock());
            if (!self)
                return;
            // isRootScroll_ suppresses the page scroll for one selection and is then reset, so the
            // next selection moves the page again.
            if (!self->isRootScroll_)
                self->rootScrollView_->setContentOffset({ index * self->bounds().width(), 0 }, true);
            self->isRootScroll_ = false;
            if (auto d = self->delegate())
                d->slideSwitchViewDidSelectTab(*self, self->userSelectedChannelID_ - kButtonTagBase);
        });
}

// Scrolls as little as needed. With a bar of 320 and offset 0, a tab at 300 that is 80 wide gives
// 300 > 240, so the offset becomes 60 and its right edge meets the bar's. A tab cut off on the
// left moves to the left edge; a fully visible one causes no scroll.
void CrmSlideSwitchContractView::adjustScrollViewContentX(platform::Button& button)
{
    const auto frame = button.frame();
    const double barWidth = topScrollView_->bounds().width();
    const double offset = topScrollView_->contentOffset().x;
    if (frame.x() - offset > barWidth - frame.width())
        topScrollView_->setContentOffset({ frame.x() + frame.width() - barWidth, 0 }, true);
    else if (frame.x() - offset < 0)
        topScrollView_->setContentOffset({ frame.x(), 0 }, true);
}
