/*
 * Shows the help page in a web view and lets the user write feedback. The registered builder
 * creates the web view and stores it in the screen, so viewDidLoad can start the page request. The
 * back button walks through the page history before it leaves the screen. Feedback is typed in a
 * separate editor screen, whose success block posts the text and closes that editor once the
 * answer is in.
 */
#include "account/QZFaqViewController.h"

#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/NetClient/ServerEnvironment.h"
#include "SDK/NetClient/screen/DeviceUtility.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "baseViewController/QZGetTextViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/InterfaceRegistry.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/WebView.h"

#include <nlohmann/json.hpp>

namespace {

// The view is returned for whatever owner asks; just a help screen also receives the web view,
// which it needs for loading and going back.
std::shared_ptr<platform::Responder> buildFaqView(platform::Responder* owner)
{
    auto view = std::make_shared<platform::View>(platform::MainScreen::bounds());
    auto web = std::make_shared<platform::WebView>(view->bounds());
    // The web view starts at the size of its parent and follows it from then on, for instance when
    // the bar takes its share of the height.
    web->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    view->addSubview(web);
    if (auto* screen = dynamic_cast<QZFaqViewController*>(owner))
        screen->webView = web;
    return view;
}

} // namespace

QZFaqViewController::QZFaqViewController()
    : platform::ViewController(kNibName)
{
    registerInterface();
}

QZFaqViewController::~QZFaqViewController()
{
    // The page may still be loading; nothing of it may outlive the screen.
    if (webView) {
        // Loading stops and the delegate goes first, so that the steps after them cannot call back
        // into a screen that is being destroyed.
        webView->stopLoading();
        webView->setDelegate({});
        webView->loadHTMLString("");
        webView->removeFromSuperview();
    }
}

void QZFaqViewController::registerInterface()
{
    if (!platform::InterfaceRegistry::hasBuilder(kNibName))
        platform::InterfaceRegistry::registerBuilder(kNibName, buildFaqView);
}

void QZFaqViewController::viewDidLoad()
{
    platform::ViewController::viewDidLoad();
    setTitle(kTitle);
    // The table starts below the bar, not under it.
    if (isIOS7OrLater())
        setEdgesForExtendedLayout(platform::RectEdge::None);
    // The bar buttons belong to this screen's navigation item, so their handlers hold the screen
    // weakly and do nothing once it is gone.
    std::weak_ptr<QZFaqViewController> weak = std::static_pointer_cast<QZFaqViewController>(sharedFromThis());
    navigationItem().setRightBarButtonItem(std::make_shared<platform::BarButtonItem>(kFeedbackTitle,
        platform::BarButtonItemStyle::Plain, [weak](platform::BarButtonItem&) {
            if (auto self = weak.lock())
                self->sendRecommand();
        }));
    navigationItem().setLeftBarButtonItem(std::make_shared<platform::BarButtonItem>(kBackTitle,
        platform::BarButtonItemStyle::Plain, [weak](platform::BarButtonItem&) {
            if (auto self = weak.lock())
                self->viewBack();
        }));
    platform::HttpRequest request;
    // The help path has no leading slash, so the base address has to end with one.
    request.url = ServerEnvironment::instance().API_BASE_URL() + kHelpPath;
    webView->loadRequest(std::move(request));
}

void QZFaqViewController::viewBack()
{
    // After following two links the user taps back three times: twice within the page history, the
    // third time to leave the screen.
    if (webView->canGoBack()) {
        webView->goBack();
        return;
    }
    if (auto navigation = navigationController())
        navigation->popViewController(true);
}

void QZFaqViewController::sendRecommand()
{
    auto editor = std::make_shared<QZGetTextViewController>();
    editor->setMyText("");
    editor->setTitle(kFeedbackTitle);
    editor->setNavTitle(kFeedbackTitle);
    // The block is stored in the editor itself; a strong pointer in it would keep the editor alive
    // forever.
    std::weak_ptr<QZGetTextViewController> weakEditor = editor;
    editor->setSuccessBlock([weakEditor] {
        auto sending = weakEditor.lock();
        if (!sending)
            return;
        showGlobalLoading();
        // The text is read at the moment of sending, so it is what the editor holds then.
        apiRequest("feedback", ApiRequestMethod::POST, Json { { "content", sending->myText() }, { "type", "1" } },
            [weakEditor](const Json&, const std::optional<std::string>& message, const std::optional<std::string>&) {
                // The editor is told before it is closed, while it can still react to the
                // notification.
                platform::NotificationCenter::defaultCenter().post(kSetQZGetTextViewControllerEnabledNotification);
                hideGlobalLoading();
                AlertBox::showMessage(message && !message->empty() ? *message : std::string(kSentMessage), kMessageSeconds);
                // The editor closes whatever the answer; the text goes with it.
                if (auto editing = weakEditor.lock())
                    if (auto navigation = editing->navigationController())
                        navigation->popViewController(true);
            });
    });
    if (auto navigation = navigationController())
        navigation->pushViewController(editor, true);
}
