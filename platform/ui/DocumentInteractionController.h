#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/Geometry.h"

namespace platform {

class DocumentInteractionController;
class View;

class DocumentInteractionControllerDelegate {
public:
    virtual ~DocumentInteractionControllerDelegate() = default;
    virtual void willBeginSendingToApplication(DocumentInteractionController&, const std::string& /*app*/) { }
    virtual void didEndSendingToApplication(DocumentInteractionController&, const std::string& /*app*/) { }
    virtual void didDismissOpenInMenu(DocumentInteractionController&) { }
};

// "Open in another app": the menu of the installed apps that take a file,
// and the hand-over of the file to the chosen one. The stand-in's phone has
// no such app until a test or the run command installs one; every file an
// app received is recorded. Main thread.
class DocumentInteractionController : public std::enable_shared_from_this<DocumentInteractionController> {
public:
    // An app that opens files with these extensions (lower case, no dot;
    // empty: every file).
    struct App {
        std::string name;
        std::vector<std::string> extensions;
    };
    // A copy of the file as the app received it.
    struct Delivery {
        std::string app;
        std::string fileName;
        std::string bytes;
    };

    static std::shared_ptr<DocumentInteractionController> interactionControllerWithURL(std::string fileURL);

    explicit DocumentInteractionController(std::string fileURL);
    DocumentInteractionController(const DocumentInteractionController&) = delete;
    DocumentInteractionController& operator=(const DocumentInteractionController&) = delete;

    const std::string& URL() const { return url_; }
    std::weak_ptr<DocumentInteractionControllerDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<DocumentInteractionControllerDelegate> delegate) { delegate_ = std::move(delegate); }

    // Shows an action sheet of the apps that take the file over the screen
    // that shows the view; false (and no menu) when no app takes it or no
    // screen shows the view.
    bool presentOpenInMenuFromRect(Rect rect, View& inView, bool animated);
    // The apps that take this file, in installation order.
    std::vector<std::string> applicationsForFile() const;

    // --- The stand-in phone's apps ---
    static void installApp(App app);
    static void removeAllApps();
    static std::vector<Delivery> deliveries();
    static void clearDeliveries();

    static constexpr const char* kCancelTitle = "取消";

private:
    void sendTo(const std::string& app);

    std::string url_;
    std::weak_ptr<DocumentInteractionControllerDelegate> delegate_;
};

} // namespace platform
