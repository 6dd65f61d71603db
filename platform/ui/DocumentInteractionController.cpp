/*
 * Finds the installed apps that take a file's extension, offers them in an action sheet and hands
 * the file to the chosen one. The apps and the recorded deliveries sit in one process-wide store,
 * read and changed under its mutex. A tap in the sheet leads to sendTo(), which reads the file,
 * records the delivery and tells the delegate before and after.
 */
#include "platform/ui/DocumentInteractionController.h"

#include "platform/ui/AlertController.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <mutex>

namespace platform {

namespace {

struct Phone {
    std::mutex mutex;
    std::vector<DocumentInteractionController::App> apps;
    std::vector<DocumentInteractionController::Delivery> deliveries;
};

// Created on first use and never deleted, so it stays usable while other statics are destroyed at
// exit.
Phone& phone()
{
    static Phone* shared = new Phone();
    return *shared;
}

std::string pathOfURL(const std::string& url)
{
    constexpr std::string_view scheme = "file://";
    return url.compare(0, scheme.size(), scheme) == 0 ? url.substr(scheme.size()) : url;
}

std::string lowerExtension(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    const auto dot = path.find_last_of('.');
    // A dot before the last slash belongs to a folder: "/a.b/readme" has no extension, while
    // "/x/Photo.JPG" gives "jpg".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string ext = path.substr(dot + 1);
    // The unsigned char parameter matters, as std::tolower is undefined for negative values other
    // than EOF.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext;
}

std::shared_ptr<ViewController> screenShowing(View& view)
{
    // Climbs from the view itself through its superviews, so the nearest controller wins.
    for (std::shared_ptr<View> v = view.sharedFromThis(); v; v = v->superview())
        if (auto controller = v->viewController())
            return controller;
    return nullptr;
}

} // namespace

std::shared_ptr<DocumentInteractionController> DocumentInteractionController::interactionControllerWithURL(
    std::string fileURL)
{
    return std::make_shared<DocumentInteractionController>(std::move(fileURL));
}

DocumentInteractionController::DocumentInteractionController(std::string fileURL)
    : url_(std::move(fileURL))
{
}

std::vector<std::string> DocumentInteractionController::applicationsForFile() const
{
    const std::string ext = lowerExtension(pathOfURL(url_));
    std::lock_guard lock(phone().mutex);
    std::vector<std::string> names;
    for (const auto& app : phone().apps)
        if (app.extensions.empty() || std::find(app.extensions.begin(), app.extensions.end(), ext) != app.extensions.end())
            names.push_back(app.name);
    return names;
}

bool DocumentInteractionController::presentOpenInMenuFromRect(Rect, View& inView, bool animated)
{
    const auto apps = applicationsForFile();
    auto screen = apps.empty() ? nullptr : screenShowing(inView);
    if (!screen)
        return false;
    auto sheet = AlertController::create("", "", AlertControllerStyle::ActionSheet);
    // The sheet's actions hold this object weakly, so an open menu does not keep it alive. Once it
    // is released, a tap does nothing.
    std::weak_ptr<DocumentInteractionController> weak = weak_from_this();
    for (const auto& app : apps)
        sheet->addAction(AlertAction::create(app, AlertActionStyle::Default, [weak, app](AlertAction&) {
            if (auto self = weak.lock())
                self->sendTo(app);
        }));
    // Only this action reports a dismissal; choosing an app reports the sending instead.
    sheet->addAction(AlertAction::create(kCancelTitle, AlertActionStyle::Cancel, [weak](AlertAction&) {
        auto self = weak.lock();
        if (auto delegate = self ? self->delegate_.lock() : nullptr)
            delegate->didDismissOpenInMenu(*self);
    }));
    screen->presentViewController(sheet, animated);
    return true;
}

void DocumentInteractionController::sendTo(const std::string& app)
{
    // Locked once and held to the end, so both calls reach the same delegate even if it is
    // replaced in between.
    auto delegate = delegate_.lock();
    if (delegate)
        delegate->willBeginSendingToApplication(*this, app);
    const std::string path = pathOfURL(url_);
    std::ifstream in(path, std::ios::binary);
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is the
    // name. A file that cannot be opened is recorded with empty bytes.
    Delivery delivery { app, path.substr(path.find_last_of('/') + 1),
        std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()) };
    {
        // The mutex is not recursive. It is held for the push alone, so a delegate may call
        // deliveries() or installApp() without a deadlock.
        std::lock_guard lock(phone().mutex);
        phone().deliveries.push_back(std::move(delivery));
    }
    if (delegate)
        delegate->didEndSendingToApplication(*this, app);
}

void DocumentInteractionController::installApp(App app)
{
    std::lock_guard lock(phone().mutex);
    phone().apps.push_back(std::move(app));
}

void DocumentInteractionController::removeAllApps()
{
    std::lock_guard lock(phone().mutex);
    phone().apps.clear();
}

std::vector<DocumentInteractionController::Delivery> DocumentInteractionController::deliveries()
{
    // The copy is made under the lock, so the caller can walk it while new deliveries arrive.
    std::lock_guard lock(phone().mutex);
    return phone().deliveries;
}

void DocumentInteractionController::clearDeliveries()
{
    std::lock_guard lock(phone().mutex);
    phone().deliveries.clear();
}

} // namespace platform
