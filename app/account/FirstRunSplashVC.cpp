/*
 * Builds the introduction screen, keeps its pictures and page indicator in step, and leads on to
 * login or sign-up. The constructor registers one builder for both interface names. That builder
 * makes the views and hands them over through setOutlets, after which viewDidLoad wires them up,
 * sets the frames and adds the pictures. Page turns from the indicator, from a finished scroll and
 * from the app's return to the foreground all meet in changePage. The two buttons present further
 * screens on top, and a finished sign-up goes on to login.
 */
#include "account/FirstRunSplashVC.h"

#include <algorithm>
#include <cmath>

#include "SDK/NetClient/AppGlue.h"
#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/QRBSkinManager.h"
#include "SDK/NetClient/ServerEnvironment.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "account/AccountLook.h"
#include "account/QZLoginViewController.h"
#include "account/SignUpWebViewController.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/AppLifecycle.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/InterfaceRegistry.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/ValueControls.h"

namespace firstrunsplash {

// The bundle's picture of a splash name, each asked for by its literal name
// so that the list of bundle pictures can be checked against the code.
std::shared_ptr<platform::Image> splashPicture(const std::string& name)
{
    if (name == "splash_1")
        return bundleImage("splash_1");
    if (name == "splash_2")
        return bundleImage("splash_2");
    if (name == "splash_3")
        return bundleImage("splash_3");
    if (name == "splash_4")
        return bundleImage("splash_4");
    if (name == "splash_5")
        return bundleImage("splash_5");
    // A name without a branch above gives null and its page shows no picture, so a name added to
    // splashImages() needs a branch here too.
    return nullptr;
}

// Serves both interface names, so both get the same views. The owner must be a FirstRunSplashVC
// already held by a shared_ptr, since sharedFromThis() is called on it; a null or other owner gets
// null back. The buttons get no frame here, as layoutBottom places them later.
std::shared_ptr<platform::Responder> buildInterface(platform::Responder* owner)
{
    auto* screen = dynamic_cast<FirstRunSplashVC*>(owner);
    if (!screen)
        return nullptr;
    const auto bounds = platform::MainScreen::bounds();
    auto root = std::make_shared<platform::View>(bounds);
    root->setBackgroundColor(platform::Color::whiteColor());
    auto scroll = std::make_shared<platform::ScrollView>(bounds);
    scroll->setPagingEnabled(true);
    scroll->setShowsHorizontalScrollIndicator(false);
    scroll->setAccessibilityIdentifier("FirstRunSplashVC.pictures");
    auto pages = std::make_shared<platform::PageControl>(platform::Rect(0, 0, bounds.width(), 20));
    pages->setPageIndicatorTintColor(accountColor(kAccountDisabledBackground));
    pages->setCurrentPageIndicatorTintColor(accountColor(kAccountBlue));
    pages->setAccessibilityIdentifier("FirstRunSplashVC.pages");
    auto signUp = std::make_shared<platform::Button>();
    signUp->setTitle("免费试用");
    signUp->setTitleColor(accountColor(kAccountBlue));
    signUp->setBorderWidth(1);
    signUp->setBorderColor(accountColor(kAccountBlue));
    signUp->setAccessibilityIdentifier("FirstRunSplashVC.register");
    auto login = accountButton({}, "登录", "FirstRunSplashVC.login");
    // The handlers live in buttons inside the screen's own view tree. A strong pointer in them
    // would form a cycle and keep the screen alive.
    std::weak_ptr<FirstRunSplashVC> weak = std::static_pointer_cast<FirstRunSplashVC>(screen->sharedFromThis());
    signUp->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto strong = weak.lock())
            strong->onRegister();
    });
    login->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto strong = weak.lock())
            strong->onLogin();
    });
    root->addSubview(scroll);
    root->addSubview(pages);
    root->addSubview(signUp);
    root->addSubview(login);
    // The screen keeps these as weak pointers. The views outlive this function because they were
    // added to root first.
    screen->setOutlets(scroll, pages, signUp, login);
    return root;
}

} // namespace firstrunsplash

std::string FirstRunSplashVC::interfaceFor(const std::string& nibName)
{
    const auto bounds = platform::MainScreen::bounds();
    const bool phone = platform::Device::current().model() != "iPad";
    // Taking the longer side makes the answer the same in portrait and landscape. A 320 x 480
    // phone gets the small interface; a 320 x 568 one does not, as 568 is not under the limit.
    if (phone && std::max(bounds.width(), bounds.height()) < 568)
        return kSmallInterfaceName;
    return nibName;
}

FirstRunSplashVC::FirstRunSplashVC(const std::string& nibName)
    : ViewController(interfaceFor(nibName))
{
    // Runs for every new screen, but hasBuilder makes it register each name once. The base class
    // has already received the name by now, so the builder must be looked up after construction.
    for (const char* name : { kInterfaceName, kSmallInterfaceName })
        if (!platform::InterfaceRegistry::hasBuilder(name))
            platform::InterfaceRegistry::registerBuilder(name, firstrunsplash::buildInterface);
}

FirstRunSplashVC::~FirstRunSplashVC()
{
    // The observer's closure holds a bare `this`, so it must be gone before the object is.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    // Reads the member and not splashImages(), so a screen whose pictures were never made does not
    // fill the list now and the loop runs zero times.
    if (auto scroll = scrollView())
        for (int i = 0; i < static_cast<int>(splashImages_.size()); ++i)
            if (auto picture = scroll->viewWithTag(kPictureTagBase + i))
                picture->removeFromSuperview();
}

void FirstRunSplashVC::setOutlets(std::shared_ptr<platform::ScrollView> scroll,
    std::shared_ptr<platform::PageControl> pages, std::shared_ptr<platform::Button> signUp,
    std::shared_ptr<platform::Button> login)
{
    scrollView_ = scroll;
    pageControl_ = pages;
    btnRegister_ = signUp;
    btnLogin_ = login;
}

// Filled on first use. The order is the page order, and an index here plus kPictureTagBase is the
// tag of that page's image view.
const std::vector<std::string>& FirstRunSplashVC::splashImages()
{
    if (splashImages_.empty())
        splashImages_ = { "splash_1", "splash_2", "splash_3", "splash_4", "splash_5" };
    return splashImages_;
}

void FirstRunSplashVC::viewDidLoad()
{
    // The order below matters: the bottom distances are corrected before layoutBottom uses them,
    // and layoutBottom gives the scroll view its frame before initScrollView places pictures by
    // it.
    std::weak_ptr<FirstRunSplashVC> weak = std::static_pointer_cast<FirstRunSplashVC>(sharedFromThis());
    if (auto pages = pageControl())
        pages->addTarget(platform::ControlEvent::ValueChanged, [weak](platform::Control& control) {
            if (auto self = weak.lock())
                self->changePage(static_cast<platform::PageControl&>(control).currentPage());
        });
    for (const auto& button : { btnRegister(), btnLogin() })
        if (button)
            button->setCornerRadius(4);
    // On a screen 480 points high the distances become 108 and 95 instead of 100 and 80. They are
    // added to and not set, so this must run once per screen.
    if (platform::MainScreen::bounds().height() == 480) {
        scrollViewBottom_ += 8;
        pageControlBottom_ += 15;
    }
    if (auto scroll = scrollView())
        scroll->setDelegate(std::weak_ptr<platform::ScrollViewDelegate>(weak));
    layoutBottom();
    initScrollView();
}

// The interface's constraints as frames: the pictures above the page
// indicator, the two buttons side by side at the bottom (the login button
// alone across the screen in the customer edition).
void FirstRunSplashVC::layoutBottom()
{
    const auto bounds = view()->bounds();
    const double width = bounds.width();
    const double height = bounds.height();
    if (auto scroll = scrollView())
        scroll->setFrame(platform::Rect(0, 0, width, height - scrollViewBottom_));
    // In a view 568 high the pictures end at 568 - 100 = 468, and the indicator starts at 568 - 80
    // - 20 = 468, right below them.
    if (auto pages = pageControl())
        pages->setFrame(platform::Rect(0, height - pageControlBottom_ - 20, width, 20));
    const bool customer = QRBSkinManager::shareInstance().shouldSupportPellor();
    if (auto signUp = btnRegister()) {
        signUp->setHidden(customer);
        // The 45 is three gaps of 15: left, middle and right. At a width of 320 each button is
        // 137.5 wide, sign-up from 15 to 152.5 and login from 167.5 to 305. Both login layouts end
        // 20 points above the bottom edge.
        signUp->setFrame(platform::Rect(15, height - 64, (width - 45) / 2, 44));
    }
    if (auto login = btnLogin())
        login->setFrame(customer ? platform::Rect(15, height - 60, width - 30, 40)
                                 : platform::Rect(30 + (width - 45) / 2, height - 64, (width - 45) / 2, 44));
}

// Each call adds a new set of image views under the same tags, so it is meant to run once. Later
// size changes go through layoutScrollViewSubviews, which finds the pictures by tag.
void FirstRunSplashVC::initScrollView()
{
    auto scroll = scrollView();
    if (!scroll)
        return;
    const auto& names = splashImages();
    for (int i = 0; i < static_cast<int>(names.size()); ++i) {
        auto picture = std::make_shared<platform::ImageView>();
        picture->setImage(firstrunsplash::splashPicture(names[static_cast<std::size_t>(i)]));
        picture->setContentMode(platform::ContentMode::ScaleAspectFit);
        picture->setTag(kPictureTagBase + i);
        scroll->addSubview(picture);
    }
    if (auto pages = pageControl())
        pages->setNumberOfPages(static_cast<int>(names.size()));
    layoutScrollViewSubviews();
}

void FirstRunSplashVC::layoutScrollViewSubviews()
{
    auto scroll = scrollView();
    if (!scroll)
        return;
    // The margin is 25 points on a screen 320 wide and grows with the screen. With pages 320 wide,
    // picture 2 starts at 2 * 320 + 25 = 665 and is 270 wide, and five pages make a content width
    // of 1600.
    const double margin = platform::MainScreen::bounds().width() * 0.078125;
    const double w = scroll->frame().width();
    const double h = scroll->frame().height();
    const int count = static_cast<int>(splashImages().size());
    for (int i = 0; i < count; ++i)
        if (auto picture = scroll->viewWithTag(kPictureTagBase + i))
            picture->setFrame(platform::Rect(i * w + margin, margin, w - 2 * margin, h - margin));
    // The content is as high as the scroll view itself, so the pages move sideways only.
    scroll->setContentSize(platform::Size { count * scroll->bounds().width(), scroll->bounds().height() });
}

void FirstRunSplashVC::viewDidLayoutSubviews()
{
    // The scroll view may have a new size after a layout pass, and page positions depend on its
    // width. Repeating the placement is harmless, since it only sets frames and the content size.
    layoutScrollViewSubviews();
}

void FirstRunSplashVC::changePage(int page)
{
    // Counted before the outlets are checked and on every call. A tap on the indicator therefore
    // counts twice, once for the tap and once when the scroll it starts has ended.
    trackEvent("M10001");
    auto pages = pageControl();
    auto scroll = scrollView();
    if (!pages || !scroll)
        return;
    pages->setCurrentPage(page);
    const double w = scroll->frame().width();
    // Uses the page the control now reports, not the argument, so indicator and pictures agree.
    // With w = 320, page 2 gives x = 640; when that scroll ends, changePage(2) finds the offset
    // already at 640 and stops.
    const platform::Point target { w * pages->currentPage(), 0 };
    // A page already shown is not scrolled to again: the end of that
    // scroll would turn the page once more.
    if (!(scroll->contentOffset() == target))
        scroll->scrollRectToVisible(platform::Rect(target.x, 0, w, scroll->frame().height()), true);
}

void FirstRunSplashVC::pageFromOffset(platform::ScrollView& scroll)
{
    // A scroll view not yet laid out has no width, and dividing by it would give no usable page
    // number.
    const double w = scroll.frame().width();
    if (w <= 0)
        return;
    // Rounds to the nearest page, with half a page counting as the next. For w = 320, an offset of
    // 159 gives floor(-0.003) + 1 = 0, and 160 gives floor(0) + 1 = 1.
    changePage(static_cast<int>(std::floor((scroll.contentOffset().x - w / 2) / w)) + 1);
}

void FirstRunSplashVC::scrollViewDidEndDecelerating(platform::ScrollView& scroll)
{
    pageFromOffset(scroll);
}

// Scrolls started by code, such as the one in changePage, end here; a swipe that glides to rest
// ends in scrollViewDidEndDecelerating. Both are needed to keep the indicator right.
void FirstRunSplashVC::scrollViewDidEndScrollingAnimation(platform::ScrollView& scroll)
{
    pageFromOffset(scroll);
}

void FirstRunSplashVC::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    platform::Application::shared().setStatusBarStyle(platform::StatusBarStyle::Default);
    auto& center = platform::NotificationCenter::defaultCenter();
    // Removing first keeps a second appearance without a disappearance between from registering
    // twice. The closure holds a bare `this`, which is why viewWillDisappear and the destructor
    // also remove it.
    center.removeObserver(this);
    center.addObserver(this, platform::kApplicationWillEnterForegroundNotification,
        [this](const platform::Notification&) { appWillEnterForeground(); });
}

void FirstRunSplashVC::viewWillDisappear(bool animated)
{
    ViewController::viewWillDisappear(animated);
    applyStatusBarStyle();
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void FirstRunSplashVC::appWillEnterForeground()
{
    // Starts the introduction again from the first picture. This happens only while the screen is
    // showing, because the observer is removed when it disappears.
    changePage(0);
}

void FirstRunSplashVC::onLogin()
{
    presentOnTop(std::make_shared<QZLoginViewController>());
}

std::string FirstRunSplashVC::signUpURL()
{
    // kSignUpPath has no leading slash, so the base address has to end with one.
    return ServerEnvironment::instance().API_BASE_URL() + kSignUpPath;
}

// Looks for "/success" in the current address at the position of the last slash in the opened one.
// Opened on "h5/organizations/new.html", that slash is at 16, so "h5/organizations/success.html"
// matches, while the opened page itself has "/new.htm" there and does not. Text after "/success"
// is ignored.
bool FirstRunSplashVC::isSignUpFinished(const std::string& openedUrl, const std::string& currentUrl)
{
    const auto slash = openedUrl.rfind('/');
    // The length check comes first because compare throws when the start position lies past the
    // end of the string.
    if (slash == std::string::npos || currentUrl.size() < slash + 8)
        return false;
    return currentUrl.compare(slash, 8, "/success") == 0;
}

void FirstRunSplashVC::onRegister()
{
    trackEvent("M10002");
    auto browser = std::make_shared<SignUpWebViewController>(signUpURL());
    browser->setTitle("免费试用");
    browser->setCancelButtonTitle("取消");
    std::weak_ptr<FirstRunSplashVC> weakSelf = std::static_pointer_cast<FirstRunSplashVC>(sharedFromThis());
    // The cancel block is stored in the browser itself, so a strong pointer to it would keep the
    // browser alive for good.
    std::weak_ptr<SignUpWebViewController> weakBrowser = browser;
    browser->setFinishRegister([weakSelf] {
        // The screen may go away during the delay, so it is locked only when the timer fires.
        platform::RunLoop::main().schedule(kLoginAfterSignUpDelay, [weakSelf] {
            if (auto self = weakSelf.lock())
                self->onLogin();
        });
    });
    browser->setCancelBlock([weakSelf, weakBrowser] {
        auto shown = weakBrowser.lock();
        // On the success page there is nothing left to lose, so cancelling closes it without a
        // question. On another page, or if the browser is gone, the user is asked first.
        if (shown && isSignUpFinished(shown->url(), shown->currentUrl())) {
            popOrDismissTop(true);
            return;
        }
        if (auto self = weakSelf.lock())
            self->showWebViewCancel();
    });
    signUpBrowser_ = browser;
    presentOnTop(browser);
}

void FirstRunSplashVC::showWebViewCancel()
{
    auto alert = platform::AlertController::create(kLeaveSignUpQuestion, "", platform::AlertControllerStyle::Alert);
    alert->addAction(platform::AlertAction::create("取消", platform::AlertActionStyle::Cancel));
    alert->addAction(platform::AlertAction::create("退出", platform::AlertActionStyle::Default,
        [](platform::AlertAction&) { popOrDismissTop(true); }));
    // The sign-up page covers this screen when the question is asked, so the alert is presented
    // from the topmost screen and not from this one.
    if (auto top = topMostViewController())
        top->presentViewController(alert, true);
}
