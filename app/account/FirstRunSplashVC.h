#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"

namespace platform {
class Button;
class PageControl;
}
class SignUpWebViewController;

// The window's root while nobody is signed in: five introduction pictures
// paged sideways, the login button that presents the login screen and the
// sign-up button that opens the organisation sign-up page. Laid out by the
// interface "FirstRunSplashVC" ("FirstRunSplashVCIP4" on the small phones).
// Main thread.
class FirstRunSplashVC : public platform::ViewController, public platform::ScrollViewDelegate {
public:
    static constexpr const char* kInterfaceName = "FirstRunSplashVC";
    static constexpr const char* kSmallInterfaceName = "FirstRunSplashVCIP4";
    static constexpr const char* kSignUpPath = "h5/organizations/new.html";
    static constexpr const char* kLeaveSignUpQuestion = "注册还未完成，确认是否退出？";
    static constexpr int kPictureTagBase = 1000;
    // The login screen opens this long after a finished sign-up.
    static constexpr double kLoginAfterSignUpDelay = 0.5;

    // The interface file by the device: the small one on a phone whose
    // longer side is under 568 points, else `nibName`.
    static std::string interfaceFor(const std::string& nibName = kInterfaceName);
    explicit FirstRunSplashVC(const std::string& nibName = kInterfaceName);
    ~FirstRunSplashVC() override;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

    // --- Actions ---
    void changePage(int page);
    void onLogin();
    void onRegister();
    void showWebViewCancel();
    void appWillEnterForeground();
    void initScrollView();
    void layoutScrollViewSubviews();

    // The sign-up page's address: the service's mobile site (the API base)
    // followed by kSignUpPath.
    static std::string signUpURL();
    // Whether the sign-up browser now shows the success page next to the
    // page it was opened on.
    static bool isSignUpFinished(const std::string& openedUrl, const std::string& currentUrl);

    const std::vector<std::string>& splashImages();
    double scrollViewBottomConstraint() const { return scrollViewBottom_; }
    double pageControlBottomConstraint() const { return pageControlBottom_; }

    // --- Outlets ---
    std::shared_ptr<platform::ScrollView> scrollView() const { return scrollView_.lock(); }
    std::shared_ptr<platform::PageControl> pageControl() const { return pageControl_.lock(); }
    std::shared_ptr<platform::Button> btnRegister() const { return btnRegister_.lock(); }
    std::shared_ptr<platform::Button> btnLogin() const { return btnLogin_.lock(); }
    void setOutlets(std::shared_ptr<platform::ScrollView> scroll, std::shared_ptr<platform::PageControl> pages,
                    std::shared_ptr<platform::Button> signUp, std::shared_ptr<platform::Button> login);

    void scrollViewDidEndDecelerating(platform::ScrollView& scrollView) override;
    void scrollViewDidEndScrollingAnimation(platform::ScrollView& scrollView) override;

private:
    void pageFromOffset(platform::ScrollView& scrollView);
    void layoutBottom();

    std::vector<std::string> splashImages_;
    double scrollViewBottom_ = 100;
    double pageControlBottom_ = 80;
    std::weak_ptr<platform::ScrollView> scrollView_;
    std::weak_ptr<platform::PageControl> pageControl_;
    std::weak_ptr<platform::Button> btnRegister_;
    std::weak_ptr<platform::Button> btnLogin_;
    std::weak_ptr<SignUpWebViewController> signUpBrowser_;
};
