/*
 * Builds and runs a text-message screen whose result goes to a delegate instead of to a network.
 * loadView reads the title, recipients and body into views, so they have to be set before the view
 * loads. After that the text view holds the live text: its change notification drives
 * updateSendButton, and send and finish copy the text back into body_. Both buttons end in finish,
 * where finished_ lets the first result through and drops later ones. Two process-wide atomic
 * flags, separate from the state of a composer, answer whether composing is possible.
 */
#include "platform/ui/MessageComposeViewController.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/PlaceholderTextView.h"
#include "platform/ui/View.h"

#include <atomic>

namespace platform {

namespace {
std::atomic<bool> gComposerAvailable { true };
std::atomic<bool> gComposerCanSend { true };

constexpr double kBarHeight = 64;
constexpr double kRecipientsHeight = 44;
const Color kSendBlue = Color::rgb(0, 122, 255);

// Empty text is blank too, as the search then finds nothing: "" and " \n" give true, " a" gives
// false. Just these four ASCII characters count as blank.
bool isBlank(const std::string& text)
{
    return text.find_first_not_of(" \t\r\n") == std::string::npos;
}
}

MessageComposeViewController::MessageComposeViewController()
{
    setTitle("新信息");
}

MessageComposeViewController::~MessageComposeViewController()
{
    NotificationCenter::defaultCenter().removeObserver(this);
}

bool MessageComposeViewController::isAvailable() { return gComposerAvailable; }
// Needs both flags: with the composer unavailable this is false even while gComposerCanSend is
// still true.
bool MessageComposeViewController::canSendText() { return gComposerAvailable && gComposerCanSend; }
void MessageComposeViewController::setAvailable(bool available) { gComposerAvailable = available; }
void MessageComposeViewController::setCanSendText(bool can) { gComposerCanSend = can; }

// Restores the two shared flags; a composer that has already finished stays finished.
void MessageComposeViewController::reset()
{
    gComposerAvailable = true;
    gComposerCanSend = true;
}

void MessageComposeViewController::loadView()
{
    const Rect screen = MainScreen::bounds();
    const double width = screen.width();
    auto root = std::make_shared<View>(Rect(0, 0, width, screen.height()));
    root->setBackgroundColor(Color::whiteColor());

    auto bar = std::make_shared<View>(Rect(0, 0, width, kBarHeight));
    bar->setBackgroundColor(Color::rgb(247, 247, 247));
    root->addSubview(bar);
    const double top = MainScreen::kStatusBarHeight;
    // The 80 points kept free on both sides clear the buttons: at width 375 the title spans 80 to
    // 295, "取消" ends at 72 and "发送" starts at 303.
    auto title = std::make_shared<Label>(Rect(80, top, width - 160, kBarHeight - top));
    title->setText(this->title());
    title->setFont(Font::boldSystemFont(17));
    title->setTextAlignment(TextAlignment::Center);
    bar->addSubview(title);
    // The handlers below hold the controller weakly, because it owns the views that own them; a
    // strong capture would be a cycle that keeps both alive.
    std::weak_ptr<MessageComposeViewController> weak = std::static_pointer_cast<MessageComposeViewController>(sharedFromThis());
    auto cancel = std::make_shared<Button>(Rect(8, top, 64, kBarHeight - top));
    cancel->setTitle("取消");
    cancel->setTitleColor(kSendBlue);
    cancel->addTarget(ControlEvent::TouchUpInside, [weak](Control&) {
        if (auto self = weak.lock())
            self->finish(MessageComposeResult::Cancelled);
    });
    bar->addSubview(cancel);
    sendButton_ = std::make_shared<Button>(Rect(width - 72, top, 64, kBarHeight - top));
    sendButton_->setTitle("发送");
    sendButton_->setTitleColor(kSendBlue);
    sendButton_->setTitleColor(Color::rgb(199, 199, 204), ControlState::Disabled);
    sendButton_->addTarget(ControlEvent::TouchUpInside, [weak](Control&) {
        if (auto self = weak.lock())
            self->send();
    });
    bar->addSubview(sendButton_);
    auto barLine = std::make_shared<View>(Rect(0, kBarHeight - 0.5, width, 0.5));
    barLine->setBackgroundColor(Color::rgb(200, 199, 204));
    bar->addSubview(barLine);

    std::string to;
    for (const auto& recipient : recipients_)
        to += (to.empty() ? "" : ", ") + recipient;
    auto toLabel = std::make_shared<Label>(Rect(15, kBarHeight, width - 30, kRecipientsHeight));
    toLabel->setText("收件人：" + to);
    toLabel->setTextColor(Color::rgb(142, 142, 147));
    root->addSubview(toLabel);
    auto toLine = std::make_shared<View>(Rect(15, kBarHeight + kRecipientsHeight - 0.5, width - 15, 0.5));
    toLine->setBackgroundColor(Color::rgb(200, 199, 204));
    root->addSubview(toLine);

    const double bodyTop = kBarHeight + kRecipientsHeight;
    // Leaves 5 points above and below: at screen height 667 bodyTop is 108, so the text view
    // starts at 113 and, 549 high, ends at 662.
    bodyView_ = std::make_shared<PlaceholderTextView>(Rect(10, bodyTop + 5, width - 20, screen.height() - bodyTop - 10));
    bodyView_->setAccessibilityIdentifier("MessageComposeViewController.body");
    bodyView_->setFont(Font::systemFont(17));
    bodyView_->setPlaceholder(kBodyPlaceholder);
    bodyView_->setText(body_);
    root->addSubview(bodyView_);
    NotificationCenter::defaultCenter().addObserver(this, kTextViewTextDidChangeNotification, [weak](const Notification&) {
        if (auto self = weak.lock())
            self->updateSendButton();
    }, bodyView_.get());
    setView(root);
    // No change notification has to come for a preset body, so the button's first state is worked
    // out here.
    updateSendButton();
}

void MessageComposeViewController::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    // The user came to write: the text has the keyboard at once.
    if (bodyView_ && !finished_)
        bodyView_->becomeFirstResponder();
}

void MessageComposeViewController::updateSendButton()
{
    if (!sendButton_)
        return;
    // Before the view exists body_ is the text; afterwards the text view is asked, since body_
    // lags behind what the user types.
    const std::string& text = bodyView_ ? bodyView_->text() : body_;
    const bool ready = !recipients_.empty() && !isBlank(text);
    sendButton_->setEnabled(ready);
}

void MessageComposeViewController::send()
{
    if (finished_)
        return;
    if (bodyView_)
        body_ = bodyView_->text();
    // The same test that enables the button, repeated on the text just copied, so a send with
    // nothing to say leaves the composer open.
    if (recipients_.empty() || isBlank(body_))
        return;
    finish(MessageComposeResult::Sent);
}

// Takes the result as given: the check for blank text is in send, so a direct call with Sent skips
// it. The final text is copied to body_ for a cancelled message as well, and the delegate can read
// it there.
void MessageComposeViewController::finish(MessageComposeResult result)
{
    if (finished_)
        return;
    // Set before the delegate is called, so a delegate that calls finish again from its callback
    // returns at the test above.
    finished_ = true;
    if (bodyView_)
        body_ = bodyView_->text();
    if (result == MessageComposeResult::Sent) {
        std::string to;
        for (const auto& recipient : recipients_)
            to += (to.empty() ? "" : ", ") + recipient;
        Log::info("Messages", "text message sent to {}: {}", to, body_);
    }
    if (auto delegate = delegate_.lock())
        delegate->messageComposeDidFinish(*this, result);
}

} // namespace platform
