/*
 * Settles access to the photos and hands the resulting status to the caller's handler through the
 * main loop. A status already decided, or the lack of a screen to ask on, is answered straight
 * away; otherwise an alert goes up and the tapped button stores the status and answers.
 */
#include "platform/devices/PhotoLibrary.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Window.h"

namespace platform {

namespace {

constexpr const char* kPhotoPromptTitle = "“Quorbel”想访问您的照片";
constexpr const char* kPhotoPromptDeny = "不允许";
constexpr const char* kPhotoPromptAllow = "好";

std::shared_ptr<ViewController> promptHost()
{
    auto window = Window::keyWindow();
    auto host = window ? window->rootViewController() : nullptr;
    // Follows the chain of presented screens to its end, so the alert goes over whatever is on
    // top; null without a key window or root screen.
    while (host && host->presentedViewController())
        host = host->presentedViewController();
    return host;
}

} // namespace

void PhotoLibrary::requestAuthorization(std::function<void(AuthorizationStatus)> handler)
{
    auto answer = [handler = std::move(handler)](AuthorizationStatus status) {
        RunLoop::main().post([handler, status] {
            if (handler)
                handler(status);
        });
    };
    const auto status = authorizationStatus();
    auto host = status == AuthorizationStatus::NotDetermined ? promptHost() : nullptr;
    // With no screen to ask on, the handler gets NotDetermined and nothing is stored, so a later
    // request can still ask.
    if (!host) {
        answer(status);
        return;
    }
    auto alert = AlertController::create(kPhotoPromptTitle, {}, AlertControllerStyle::Alert);
    auto decide = [answer](AuthorizationStatus decided) {
        // Stored before the handler is posted, so the new status is in place when the handler
        // runs.
        setAuthorizationStatus(decided);
        answer(decided);
    };
    alert->addAction(AlertAction::create(kPhotoPromptDeny, AlertActionStyle::Cancel,
        [decide](AlertAction&) { decide(AuthorizationStatus::Denied); }));
    alert->addAction(AlertAction::create(kPhotoPromptAllow, AlertActionStyle::Default,
        [decide](AlertAction&) { decide(AuthorizationStatus::Authorized); }));
    host->presentViewController(alert, true);
}

} // namespace platform
