#include "platform/ui/TabBarController.h"

#include "platform/ui/MainScreen.h"
#include "platform/ui/View.h"

namespace platform {

TabBarController::TabBarController() = default;
TabBarController::~TabBarController() = default;

void TabBarController::loadView()
{
    setView(std::make_shared<View>(MainScreen::bounds()));
    if (!tabs_.empty())
        show(selected_);
}

Rect TabBarController::childFrame() const
{
    Rect b = isViewLoaded() ? const_cast<TabBarController*>(this)->view()->bounds() : MainScreen::bounds();
    return Rect(0, 0, b.width(), std::max(0.0, b.height() - tabBarHeight_));
}

void TabBarController::setTabBarHeight(double height)
{
    tabBarHeight_ = std::max(0.0, height);
    if (auto vc = selectedViewController(); vc && vc->isViewLoaded())
        vc->view()->setFrame(childFrame());
}

void TabBarController::setViewControllers(std::vector<std::shared_ptr<ViewController>> list)
{
    std::erase(list, nullptr);
    bool onScreen = appearance() == Appearance::Appeared;
    auto old = selectedViewController();
    if (old && old->isViewLoaded()) {
        if (onScreen) old->beginAppearanceTransition(false, false);
        old->view()->removeFromSuperview();
        if (onScreen) old->endAppearanceTransition();
    }
    for (auto& vc : tabs_)
        if (std::find(list.begin(), list.end(), vc) == list.end())
            vc->removeFromParentViewController();
    tabs_ = std::move(list);
    for (auto& vc : tabs_) {
        addChildViewController(vc);
        vc->setAppearanceManagedByParent(true);
    }
    selected_ = 0;
    if (isViewLoaded() && !tabs_.empty()) {
        if (onScreen) tabs_[0]->beginAppearanceTransition(true, false);
        show(0);
        if (onScreen) tabs_[0]->endAppearanceTransition();
    }
}

std::shared_ptr<ViewController> TabBarController::selectedViewController() const
{
    return selected_ < tabs_.size() ? tabs_[selected_] : nullptr;
}

void TabBarController::show(std::size_t index)
{
    auto vc = tabs_[index];
    auto v = vc->view();
    v->setFrame(childFrame());
    v->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    view()->insertSubview(v, 0);
}

bool TabBarController::setSelectedIndex(std::size_t index)
{
    if (index >= tabs_.size())
        return false;
    auto next = tabs_[index];
    if (auto d = delegate_.lock(); d && !d->tabBarControllerShouldSelect(*this, *next))
        return false;
    if (index != selected_) {
        auto old = selectedViewController();
        bool onScreen = appearance() == Appearance::Appeared;
        if (onScreen) {
            if (old) old->beginAppearanceTransition(false, false);
            next->beginAppearanceTransition(true, false);
        }
        selected_ = index;
        if (isViewLoaded()) {
            if (old && old->isViewLoaded())
                old->view()->removeFromSuperview();
            show(index);
        }
        if (onScreen) {
            if (old) old->endAppearanceTransition();
            next->endAppearanceTransition();
        }
    }
    if (auto d = delegate_.lock())
        d->tabBarControllerDidSelect(*this, *next);
    return true;
}

bool TabBarController::setSelectedViewController(const std::shared_ptr<ViewController>& vc)
{
    auto it = std::find(tabs_.begin(), tabs_.end(), vc);
    return it != tabs_.end() && setSelectedIndex(std::size_t(it - tabs_.begin()));
}

std::vector<std::shared_ptr<ViewController>> TabBarController::appearanceChildren() const
{
    if (auto vc = selectedViewController())
        return { vc };
    return {};
}

} // namespace platform
