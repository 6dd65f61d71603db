/*
 * Runs a frame that shows one of two child pages above a bar with two tabs. viewDidLoad builds the
 * container, the bar and the buttons and puts in the first child; from then on a tap goes through
 * tapTabBarItemButton, which takes the old child out with removeChildView and puts the new one in
 * with swithViewTo. Both rely on selectedIndex_, so the removal has to come first. The way back to
 * the frame is a notification, so a screen deep in the module can ask for it without holding a
 * pointer to the frame.
 */
#include "projects/KVDNavigatorController.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "projects/KVDMeViewController.h"
#include "projects/KVDProjectListViewController.h"

namespace {

const platform::Color kFrameTabOn = platform::Color::rgb(26, 179, 148);
const platform::Color kFrameTabOff = platform::Color::rgb(153, 153, 153);

// Both states get the same picture and colour, so a tab does not change its look while it is
// pressed.
void lookOfTab(platform::Button& button, const char* image, const platform::Color& colour)
{
    for (unsigned state : { platform::ControlState::Normal, platform::ControlState::Highlighted }) {
        button.setImage(bundleImage(image), state);
        button.setTitleColor(colour, state);
    }
}

} // namespace

void KVDNavigatorController::popToProjectRootImmediately(bool immediately)
{
    // Both cases go through the main run loop, so the observers run there whichever thread asked.
    platform::RunLoop::main().schedule(immediately ? 0 : kPopDelay, [] {
        platform::NotificationCenter::defaultCenter().post(kShouldPopToProjectRootNotification);
    });
}

KVDNavigatorController::KVDNavigatorController() = default;

KVDNavigatorController::~KVDNavigatorController()
{
    // The observer was registered under the raw this pointer, so it has to be taken out before the
    // object goes away.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

std::shared_ptr<platform::ViewController> KVDNavigatorController::projectViewController()
{
    // Made on first request, so the me page, built the same way below, costs nothing until its tab
    // is opened.
    if (!projectViewController_)
        projectViewController_ = std::make_shared<KVDProjectListViewController>();
    return projectViewController_;
}

std::shared_ptr<platform::ViewController> KVDNavigatorController::aboutMeViewController()
{
    if (!aboutMeViewController_)
        aboutMeViewController_ = std::make_shared<KVDMeViewController>();
    return aboutMeViewController_;
}

void KVDNavigatorController::viewDidLoad()
{
    KVDViewController::viewDidLoad();
    setEdgesForExtendedLayout(platform::RectEdge::None);
    const platform::Rect bounds = view()->bounds();
    view()->setBackgroundColor(platform::Color::whiteColor());
    // The container takes what the bar leaves: in a view 667 points high it spans 0 to 618 and the
    // bar 618 to 667. The masks keep this split when the view is resized, as only the container's
    // height is flexible.
    container_ = std::make_shared<platform::View>(platform::Rect(0, 0, bounds.width(), bounds.height() - kTabBarHeight));
    container_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    view()->addSubview(container_);
    auto bar = std::make_shared<platform::View>(platform::Rect(0, bounds.height() - kTabBarHeight, bounds.width(), kTabBarHeight));
    bar->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleTopMargin);
    bar->setBackgroundColor(platform::Color::rgb(250, 250, 250));
    auto line = std::make_shared<platform::View>(platform::Rect(0, 0, bounds.width(), 0.5));
    line->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
    line->setBackgroundColor(platform::Color::rgb(0xDB, 0xDB, 0xDB));
    bar->addSubview(line);
    view()->addSubview(bar);
    // The buttons and the notification centre keep their handlers, so the handlers hold the frame
    // weakly; a strong pointer in a button's handler would form a cycle through the view.
    // weak_from_this yields the Responder base, hence the casts back.
    std::weak_ptr<platform::Responder> weak = weak_from_this();
    // Captures locals by reference, which is fine only because it is called within viewDidLoad.
    // The tap handler inside outlives this call and therefore copies the weak pointer.
    auto makeTab = [&](const char* title, double x, const char* image) {
        auto button = std::make_shared<platform::Button>(platform::Rect(x, 0, bounds.width() / 2, kTabBarHeight));
        button->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleLeftMargin |
                                    platform::Autoresizing::FlexibleRightMargin);
        button->setTitle(title);
        button->titleLabel()->setFont(platform::Font::systemFont(12));
        lookOfTab(*button, image, kFrameTabOff);
        button->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control& sender) {
            if (auto frame = std::static_pointer_cast<KVDNavigatorController>(weak.lock()))
                frame->tapTabBarItemButton(std::static_pointer_cast<platform::Button>(sender.shared_from_this()));
        });
        bar->addSubview(button);
        return button;
    };
    tabBarProjectListButton_ = makeTab(kProjectsTab, 0, "project_tab_projectList_normal");
    tabBarProjectListButton_->setAccessibilityIdentifier("KVDNavigatorController.projects");
    tabBarMeButton_ = makeTab(kMeTab, bounds.width() / 2, "project_tab_me_normal");
    tabBarMeButton_->setAccessibilityIdentifier("KVDNavigatorController.me");
    // A button's position here is the index that swithViewTo and removeChildView understand, so
    // the order must match their branches.
    tabBarButtonsArray_ = { tabBarProjectListButton_, tabBarMeButton_ };
    // Needs the container and both buttons to exist. No removal comes first, because
    // selectedIndex_ is still -1.
    swithViewTo(0);
    platform::NotificationCenter::defaultCenter().addObserver(this, kShouldPopToProjectRootNotification,
        [weak](const platform::Notification&) {
            auto frame = std::static_pointer_cast<KVDNavigatorController>(weak.lock());
            // Pops the screens above the frame and leaves the selected tab as it is. Nothing
            // happens when the frame is gone or not in a navigation controller.
            if (auto navigation = frame ? frame->navigationController() : nullptr)
                navigation->popToViewController(frame.get(), true);
        });
}

void KVDNavigatorController::tapTabBarItemButton(const std::shared_ptr<platform::Button>& sender)
{
    for (std::size_t i = 0; i < tabBarButtonsArray_.size(); ++i) {
        if (tabBarButtonsArray_[i] != sender)
            continue;
        // A tap on the tab already shown does nothing, so its page is not taken out and put back.
        if (int(i) != selectedIndex_) {
            removeChildView();
            swithViewTo(int(i));
        }
        return;
    }
}

void KVDNavigatorController::addViewControllerAsSubviewController(const std::shared_ptr<platform::ViewController>& child)
{
    if (!child)
        return;
    // The parent is set before the child's view enters the container, and the child is told of the
    // move last, the order UIKit uses for containers.
    addChildViewController(child);
    child->view()->setFrame(container_->bounds());
    child->view()->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    container_->addSubview(child->view());
    child->didMoveToParentViewController(this);
    updateNaviBar(child);
}

void KVDNavigatorController::updateNaviBar(const std::shared_ptr<platform::ViewController>& child)
{
    if (!child)
        return;
    // The navigation bar reads the frame's item, not the child's, so the child's buttons and title
    // are copied over. This runs after the child's view was asked for, so what the child sets up
    // while making it is included. Later changes to the child's own item are not carried over
    // here.
    auto& from = child->navigationItem();
    auto& to = navigationItem();
    to.setLeftBarButtonItem(from.leftBarButtonItem());
    to.setRightBarButtonItems(from.rightBarButtonItems());
    to.setTitleView(from.titleView());
    to.setBackBarButtonItem(from.backBarButtonItem());
    setTitle(child->title());
}

void KVDNavigatorController::swithViewTo(int index)
{
    std::shared_ptr<platform::ViewController> child;
    if (index == 0) {
        child = projectViewController();
        lookOfTab(*tabBarProjectListButton_, "project_listView_selected", kFrameTabOn);
    } else if (index == 1) {
        if (auto navigation = navigationController())
            navigation->navigationBar()->setBarTintColor(platform::Color::clear());
        child = aboutMeViewController();
        lookOfTab(*tabBarMeButton_, "project_tab_me_selected", kFrameTabOn);
    } else {
        // An unknown index leaves the shown child, the tab looks and selectedIndex_ untouched.
        return;
    }
    addViewControllerAsSubviewController(child);
    // Recorded last, as the next removeChildView finds the child to take out by this value.
    selectedIndex_ = index;
}

void KVDNavigatorController::removeChildView()
{
    std::shared_ptr<platform::ViewController> child;
    if (selectedIndex_ == 0) {
        // Reads the member and not the getter, so that a removal can never create a page.
        child = projectViewController_;
        lookOfTab(*tabBarProjectListButton_, "project_tab_projectList_normal", kFrameTabOff);
    } else if (selectedIndex_ == 1) {
        child = aboutMeViewController_;
        lookOfTab(*tabBarMeButton_, "project_tab_me_normal", kFrameTabOff);
    } else {
        return;
    }
    if (!child)
        return;
    // Only the view tree and the parent link are undone; the member pointer keeps the page, and
    // its state, for the next visit.
    child->view()->removeFromSuperview();
    child->removeFromParentViewController();
}
