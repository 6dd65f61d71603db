/*
 * Turns a member's number into a phone call or a system text-message composer. Calls go through
 * telephoneURL, which filters the number before the URL opener sees it. For texts, composeText
 * presents the composer and a listener waits for its result, reports a failure and closes it.
 */
#include "contacts/ContactMessaging.h"

#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "platform/foundation/UrlOpener.h"
#include "platform/ui/MessageComposeViewController.h"

#include <cctype>

namespace ContactMessaging {

namespace {

class TextComposerListener;

// The listener of the composer on screen (one at a time, as the phone
// shows them): the composer holds its delegate weakly, so this keeps it
// until the composer finishes, and a newer composer's listener replaces it.
std::shared_ptr<TextComposerListener>& openComposerListener()
{
    static std::shared_ptr<TextComposerListener> listener;
    return listener;
}

class TextComposerListener : public platform::MessageComposeViewControllerDelegate,
                             public std::enable_shared_from_this<TextComposerListener> {
public:
    void messageComposeDidFinish(platform::MessageComposeViewController& controller, platform::MessageComposeResult result) override
    {
        // Resetting the slot below may drop the last other reference, so this one keeps the
        // listener alive until the method returns.
        auto keep = shared_from_this();
        // A newer composer may have put its own listener in the slot already; that one must stay.
        if (openComposerListener() == keep)
            openComposerListener().reset();
        if (result == platform::MessageComposeResult::Failed)
            AlertBox::showMessage(kTextFailedText, 2);
        if (auto presenter = controller.presentingViewController())
            presenter->dismissViewController(false);
        else
            popOrDismissTop(false);
    }
};

} // namespace

std::string telephoneURL(const std::string& number)
{
    std::string kept;
    for (unsigned char c : number)
        if (std::isdigit(c) || c == '+' || c == '*' || c == '#' || c == ',')
            kept.push_back(static_cast<char>(c));
    return kept.empty() ? std::string() : "tel://" + kept;
}

bool dial(const std::string& number)
{
    const auto url = telephoneURL(number);
    if (url.empty())
        return false;
    return platform::UrlOpener::shared().openURL(url);
}

bool composeText(const std::vector<std::string>& recipients, const std::string& body,
    const std::shared_ptr<platform::ViewController>& presenter)
{
    // Tested before canSendText, so a missing composer stays silent instead of raising the alert.
    if (!platform::MessageComposeViewController::isAvailable())
        return false;
    if (!platform::MessageComposeViewController::canSendText()) {
        AlertBox::showMessage(kNoTextMessagingText, 2);
        return false;
    }
    auto host = presenter ? presenter : topMostViewController();
    if (!host)
        return false;
    auto composer = std::make_shared<platform::MessageComposeViewController>();
    composer->setRecipients(recipients);
    composer->setBody(body);
    auto listener = std::make_shared<TextComposerListener>();
    // The slot holds the strong reference; without it the listener would be destroyed on return
    // and the result lost.
    openComposerListener() = listener;
    composer->setMessageComposeDelegate(listener);
    host->presentViewController(composer, true);
    // True says the composer was presented, not that a message was sent.
    return true;
}

} // namespace ContactMessaging
