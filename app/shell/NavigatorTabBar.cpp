/*
 * Builds the four-item bar, spreads the items evenly over its width and keeps highlight, badges
 * and new-feature dots per item. A press travels from an item view through
 * navigatorTabBarItemViewPressed and setSelectedTabIndex to the delegate, and the highlight stays
 * where it is until updateSelectedTabIndex is called. Badge and dot share one rule: an item with a
 * counting badge carries no dot. Bars have to come from create, since build needs an object
 * already owned by a shared pointer.
 */
#include "shell/NavigatorTabBar.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/MainScreen.h"
#include "shell/NavigatorTabBarDelegate.h"
#include "shell/NavigatorTabBarItemView.h"

#include <algorithm>

namespace {

constexpr const char* kBackgroundPicture = "nav_bg";

// The pressed picture comes first because the struct holds the selected name before the unselected
// one. The contacts tab is the default case, so index 3 and every index without a case of its own
// get it.
NavigatorTabBarItem navigatorTabItem(int index)
{
    switch (index) {
    case 0:
        return { "工作台", "footer_icon_user_pressed.png", "footer_icon_user.png" };
    case 1:
        return { "企信", "footer_icon_message_pressed.png", "footer_icon_message.png" };
    case 2:
        return { "分享", "footer_icon_share_pressed.png", "footer_icon_share.png" };
    default:
        return { "通讯录", "footer_icon_contacts_pressed.png", "footer_icon_contacts.png" };
    }
}

} // namespace

std::shared_ptr<NavigatorTabBar> NavigatorTabBar::create()
{
    auto bar = std::make_shared<NavigatorTabBar>();
    bar->build();
    return bar;
}

std::vector<std::string> NavigatorTabBar::firstFramePictures()
{
    // Has to agree with build, which selects item 0: the list is the background, the pressed
    // picture of item 0 and the plain pictures of items 1 to 3, five names in all.
    std::vector<std::string> names { kBackgroundPicture };
    for (int index = 0; index < kItemCount; ++index) {
        const auto item = navigatorTabItem(index);
        names.push_back(index == 0 ? item.selectedImageName : item.unselectedImageName);
    }
    return names;
}

NavigatorTabBar::NavigatorTabBar()
    : platform::View(platform::Rect(0, 0, platform::MainScreen::bounds().size.width, kHeight))
{
}

void NavigatorTabBar::build()
{
    backgroundView_ = std::make_shared<platform::ImageView>(bounds());
    backgroundView_->setImage(bundleImage(kBackgroundPicture));
    backgroundView_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    addSubview(backgroundView_);

    // sharedFromThis works only once a shared pointer owns the bar, which is why this is not done
    // in the constructor. The items get a weak pointer, as the bar owns them and a strong one
    // would form a cycle.
    std::weak_ptr<NavigatorTabBarItemViewDelegate> self
        = std::static_pointer_cast<NavigatorTabBar>(sharedFromThis());
    for (int index = 0; index < kItemCount; ++index) {
        auto itemView = NavigatorTabBarItemView::create(navigatorTabItem(index));
        itemView->setItemIndex(static_cast<unsigned>(index));
        itemView->setDelegate(self);
        itemViews_.push_back(itemView);
        addSubview(itemView);
    }
    // itemView(index) looks up by position, so position and item index must stay equal.
    std::sort(itemViews_.begin(), itemViews_.end(),
        [](const auto& a, const auto& b) { return a->itemIndexCompare(*b); });
    // The first selection goes straight to the item, without animation and without telling a
    // delegate.
    selectedTabIndex_ = 0;
    itemViews_.front()->setSelected(true, false);
    setNeedsLayout();
    layoutIfNeeded();
}

std::shared_ptr<NavigatorTabBarItemView> NavigatorTabBar::itemView(int index) const
{
    if (index < 0 || index >= static_cast<int>(itemViews_.size()))
        return nullptr;
    return itemViews_[static_cast<std::size_t>(index)];
}

void NavigatorTabBar::layoutSubviews()
{
    platform::View::layoutSubviews();
    // Null until build has run, so an earlier layout pass stops here.
    if (!backgroundView_)
        return;
    backgroundView_->setFrame(bounds());
    // A bar 320 wide gives items of 80 at x 0, 80, 160 and 240. Each keeps its own top and height.
    const double width = bounds().size.width / kItemCount;
    for (std::size_t position = 0; position < itemViews_.size(); ++position) {
        auto& itemView = itemViews_[position];
        const platform::Rect frame = itemView->frame();
        itemView->setFrame(platform::Rect(position * width, frame.origin.y, width, frame.size.height));
        // The dot is found by its tag, as no field holds it. In an item 80 wide it starts at 80 *
        // 0.5 + 10 = 50.
        if (auto dot = itemView->viewWithTag(kNewFeatureTag))
            dot->setFrame(platform::Rect(width * 0.5 + kNewFeatureOffsetX, kNewFeatureTop, kNewFeatureSize, kNewFeatureSize));
    }
}

void NavigatorTabBar::setSelectedTabIndex(int index)
{
    if (auto delegate = delegate_.lock())
        delegate->tabBarDidSelectTab(*this, index);
}

void NavigatorTabBar::updateSelectedTabIndex(int index)
{
    // Choosing the shown tab again skips the fade-out here, and the second argument below is then
    // false, so nothing animates.
    if (index != selectedTabIndex_) {
        if (auto old = itemView(selectedTabIndex_); old && old->isSelected())
            old->setSelected(false, true);
    }
    if (auto chosen = itemView(index))
        chosen->setSelected(true, !chosen->isSelected());
    selectedTabIndex_ = index;
}

std::optional<std::string> NavigatorTabBar::badgeTextForTabIndex(int index) const
{
    auto view = itemView(index);
    if (!view)
        return std::nullopt;
    return view->badgeText();
}

void NavigatorTabBar::setBadgeTextForTabIndex(const std::string& text, int index)
{
    auto view = itemView(index);
    if (!view)
        return;
    view->setBadgeText(text);
    // Done after the item has stored the text. Clearing the badge later does not bring the removed
    // dot back.
    if (!text.empty() && text != "0")
        setNewFeatureForTabIndex(false, index);
}

void NavigatorTabBar::setNewFeatureForTabIndex(bool feature, int index)
{
    auto view = itemView(index);
    if (!view)
        return;
    auto dot = view->viewWithTag(kNewFeatureTag);
    if (!feature) {
        if (dot)
            dot->removeFromSuperview();
        return;
    }
    // With badge "3" the request is dropped, not remembered; with "" or "0" the dot is added. An
    // existing dot also ends the call, so the tag stays unique within the item.
    const std::string& badge = view->badgeText();
    if ((!badge.empty() && badge != "0") || dot)
        return;
    // Same formula as in layoutSubviews, so the next layout pass leaves the dot in place; change
    // both together.
    const double width = view->bounds().size.width;
    auto image = std::make_shared<platform::ImageView>(
        platform::Rect(width * 0.5 + kNewFeatureOffsetX, kNewFeatureTop, kNewFeatureSize, kNewFeatureSize));
    image->setImage(bundleImage("tabbar_badge_ios7"));
    image->setTag(kNewFeatureTag);
    // The badge's pill drawn into a square would be squashed: a round dot.
    image->setCornerRadius(kNewFeatureSize / 2);
    image->setClipsToBounds(true);
    image->setUserInteractionEnabled(false);
    view->addSubview(image);
}

bool NavigatorTabBar::hasNewFeature(int index) const
{
    auto view = itemView(index);
    return view && view->viewWithTag(kNewFeatureTag) != nullptr;
}

void NavigatorTabBar::navigatorTabBarItemViewPressed(NavigatorTabBarItemView& itemView)
{
    setSelectedTabIndex(static_cast<int>(itemView.itemIndex()));
}
