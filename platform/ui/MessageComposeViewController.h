#pragma once
#include "platform/ui/ViewController.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {

class Button;
class MessageComposeViewController;
class PlaceholderTextView;

enum class MessageComposeResult { Cancelled, Sent, Failed };

class MessageComposeViewControllerDelegate {
public:
    virtual ~MessageComposeViewControllerDelegate() = default;
    // The composer does not close itself: the delegate dismisses it.
    virtual void messageComposeDidFinish(MessageComposeViewController& controller, MessageComposeResult result) = 0;
};

// The system's text-message composer: a bar with "取消", the title and
// "发送", the recipients, and the message's text, which the user may edit.
// "发送" takes the text as it stands (it is off while the text or the
// recipients are empty) and "取消" leaves; either tells the delegate once.
// The empty text shows its hint, and the text takes the keyboard as the
// composer appears.
// There is no messaging on the machine: a sent message goes to the log (the
// terminal of the demo), and whether the composer exists at all and whether
// the device can send texts are what a test says. Main thread.
class MessageComposeViewController : public ViewController {
public:
    MessageComposeViewController();

    // Whether the platform offers the composer at all (the class exists).
    static bool isAvailable();
    static bool canSendText();
    static constexpr const char* kBodyPlaceholder = "短信/彩信";

    const std::vector<std::string>& recipients() const { return recipients_; }
    void setRecipients(std::vector<std::string> recipients) { recipients_ = std::move(recipients); }
    const std::string& body() const { return body_; }
    void setBody(std::string body) { body_ = std::move(body); }
    std::shared_ptr<MessageComposeViewControllerDelegate> messageComposeDelegate() const { return delegate_.lock(); }
    void setMessageComposeDelegate(std::weak_ptr<MessageComposeViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }

    void loadView() override;
    void viewDidAppear(bool animated) override;
    ~MessageComposeViewController() override;

    // --- Test hooks ---
    static void setAvailable(bool available);
    static void setCanSendText(bool can);
    // What the user did; the delegate hears of it once. A message sent this
    // way is the body as it stands.
    void finish(MessageComposeResult result);
    bool isFinished() const { return finished_; }
    // Back to a composer that exists and can send.
    static void reset();

private:
    void send();
    void updateSendButton();

    std::shared_ptr<PlaceholderTextView> bodyView_;
    std::shared_ptr<Button> sendButton_;
    std::vector<std::string> recipients_;
    std::string body_;
    std::weak_ptr<MessageComposeViewControllerDelegate> delegate_;
    bool finished_ = false;
};

} // namespace platform
