#include "platform/ui/SlideSwitchView.h"

#include <cmath>
#include <cstdlib>

#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

namespace platform {

SlideSwitchView::SlideSwitchView(Rect frame)
    : View(frame)
{
}

Color SlideSwitchView::colorFromHexRGB(const std::string& hex)
{
    std::string digits = hex;
    if (!digits.empty() && digits.front() == '#')
        digits.erase(0, 1);
    if (digits.size() != 6 || digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return Color::black();
    return Color::hex(static_cast<std::uint32_t>(std::strtoul(digits.c_str(), nullptr, 16)));
}

void SlideSwitchView::buildUI()
{
    const double width = bounds().width();
    topScrollView_ = std::make_shared<ScrollView>(Rect(0, 0, width, kTabHeight));
    topScrollView_->setShowsHorizontalScrollIndicator(false);
    topScrollView_->setAccessibilityIdentifier("slideSwitchTabs");
    addSubview(topScrollView_);
    rootScrollView_ = std::make_shared<ScrollView>(Rect(0, kTabHeight, width, bounds().height() - kTabHeight));
    rootScrollView_->setPagingEnabled(true);
    rootScrollView_->setShowsHorizontalScrollIndicator(false);
    rootScrollView_->setDelegate(std::dynamic_pointer_cast<ScrollViewDelegate>(sharedFromThis()));
    rootScrollView_->setAccessibilityIdentifier("slideSwitchPages");
    addSubview(rootScrollView_);
    for (const auto& page : viewArray_)
        rootScrollView_->addSubview(page->view());
    createNameButtons();
    layoutSubviews();
}

void SlideSwitchView::wireTab(Button& button)
{
    std::weak_ptr<View> weak = sharedFromThis();
    button.addTarget(ControlEvent::TouchUpInside, [weak](Control& sender) {
        if (auto self = std::static_pointer_cast<SlideSwitchView>(weak.lock()))
            self->selectNameButton(static_cast<Button&>(sender));
    });
}

void SlideSwitchView::createNameButtons()
{
    shadowImageView_ = std::make_shared<ImageView>(shadowImage_);
    topScrollView_->addSubview(shadowImageView_);
    const auto n = viewArray_.size();
    if (n == 0)
        return;
    const double width = std::floor(bounds().width() / static_cast<double>(n));
    for (std::size_t i = 0; i < n; ++i) {
        auto button = std::make_shared<Button>(Rect(static_cast<double>(i) * width, 0, width, kTabHeight));
        button->setTag(kButtonTagBase + static_cast<int>(i));
        button->setTitle(viewArray_[i]->title());
        button->setTitleColor(tabItemNormalColor_);
        button->setTitleColor(tabItemSelectedColor_, ControlState::Selected);
        button->titleLabel()->setFont(Font::systemFont(14));
        button->setBackgroundImage(tabNormalBackground_);
        button->setBackgroundImage(tabSelectedBackground_, ControlState::Selected);
        wireTab(*button);
        topScrollView_->addSubview(button);
        if (i == 0) {
            button->setSelected(true);
            shadowImageView_->setFrame(Rect(0, kTabHeight - 2, width, 2));
        }
    }
    topScrollView_->setContentSize({ width * static_cast<double>(n), kTabHeight });
}

std::vector<std::shared_ptr<Button>> SlideSwitchView::tabButtons() const
{
    std::vector<std::shared_ptr<Button>> buttons(viewArray_.size());
    if (!topScrollView_)
        return {};
    for (const auto& sub : topScrollView_->subviews())
        if (auto button = std::dynamic_pointer_cast<Button>(sub)) {
            const int index = button->tag() - kButtonTagBase;
            if (index >= 0 && index < static_cast<int>(buttons.size()))
                buttons[static_cast<std::size_t>(index)] = button;
        }
    return buttons;
}

void SlideSwitchView::selectTab(int index)
{
    const auto buttons = tabButtons();
    if (index >= 0 && index < static_cast<int>(buttons.size()) && buttons[static_cast<std::size_t>(index)])
        selectNameButton(*buttons[static_cast<std::size_t>(index)]);
}

void SlideSwitchView::selectNameButton(Button& button)
{
    adjustScrollViewContentX(button);
    if (button.tag() != userSelectedChannelID_) {
        if (auto old = std::dynamic_pointer_cast<Button>(topScrollView_->viewWithTag(userSelectedChannelID_)))
            old->setSelected(false);
        userSelectedChannelID_ = button.tag();
    }
    if (button.isSelected())
        return;
    button.setSelected(true);
    const int index = button.tag() - kButtonTagBase;
    if (auto d = delegate())
        d->slideSwitchViewWillSelectTab(*this, index);
    auto frame = button.frame();
    shadowImageView_->setFrame(Rect(frame.x(), kTabHeight - 2, frame.width(), 2));
    if (!isRootScroll_)
        rootScrollView_->setContentOffset({ static_cast<double>(index) * bounds().width(), 0 }, true);
    isRootScroll_ = false;
    if (auto d = delegate())
        d->slideSwitchViewDidSelectTab(*this, userSelectedChannelID_ - kButtonTagBase);
}

void SlideSwitchView::adjustScrollViewContentX(Button& button)
{
    const auto frame = button.frame();
    const double offset = topScrollView_->contentOffset().x;
    if (frame.x() - offset > bounds().width() - frame.width())
        topScrollView_->setContentOffset({ frame.x() - (topScrollView_->bounds().width() - frame.width()), 0 }, true);
    if (frame.x() - topScrollView_->contentOffset().x < 0)
        topScrollView_->setContentOffset({ frame.x(), 0 }, true);
}

void SlideSwitchView::layoutSubviews()
{
    View::layoutSubviews();
    if (!rootScrollView_)
        return;
    const double width = bounds().width();
    const double height = bounds().height() - kTabHeight;
    rootScrollView_->setFrame(Rect(0, kTabHeight, width, height));
    for (std::size_t i = 0; i < viewArray_.size(); ++i)
        viewArray_[i]->view()->setFrame(Rect(static_cast<double>(i) * width, 0, width, height));
    rootScrollView_->setContentSize({ width * static_cast<double>(viewArray_.size()), height });
}

void SlideSwitchView::scrollViewDidEndDecelerating(ScrollView& scroll)
{
    if (&scroll != rootScrollView_.get() || bounds().width() <= 0)
        return;
    const int page = static_cast<int>(std::lround(scroll.contentOffset().x / bounds().width()));
    isRootScroll_ = true;
    selectTab(page);
    isRootScroll_ = false;
}

} // namespace platform
