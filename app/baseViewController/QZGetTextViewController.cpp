/*
 * Runs a text editing screen from loading to sending. viewDidLoad builds the field, its
 * placeholder and the send button from values set beforehand; edits then pass through the text
 * view delegate methods, which hold the text to maxLength_ and switch the placeholder. A send tap
 * goes to save, which drops taps that come too close together, lets checkContent copy the field
 * into myText_ and judge it, and then calls the delegate and successBlock_. Keyboard notices
 * resize the field. The observers hold the screen weakly and are removed as it disappears, with
 * the destructor taking whatever is left.
 */
#include "baseViewController/QZGetTextViewController.h"

#include "SDK/categories/StringAdditions.h"
#include "SDK/NetClient/screen/DeviceUtility.h"
#include "SDK/customViews/AlertBox.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Utf16.h"
#include "platform/graphics/Font.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace {

// One value for every editor: a double tap that lands on a new editor
// still sends once.
double& getTextLastSendTime()
{
    // -1 stands for no send yet; save tests for it before comparing times.
    static double last = -1;
    return last;
}

constexpr double kGetTextFieldTop = 14;
constexpr double kGetTextFieldSide = 10;
constexpr double kGetTextBottomGap = 10;

} // namespace

QZGetTextViewController::QZGetTextViewController(std::string nibName)
    : QZViewController(std::move(nibName))
    , targetDict_(std::make_unique<Json>(Json::object()))
{
}

void QZGetTextViewController::resetForTesting()
{
    getTextLastSendTime() = -1;
}

QZGetTextViewController::~QZGetTextViewController()
{
    // The centre knows this observer by its raw address, so no registration may outlive the
    // object.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

const Json& QZGetTextViewController::targetDict() const { return *targetDict_; }

void QZGetTextViewController::setTargetDict(Json dict) { *targetDict_ = std::move(dict); }

void QZGetTextViewController::setMyText(std::string text)
{
    // myText_ trails the field while the user types, until checkContent copies the field back. A
    // text equal to the stored one therefore leaves newer typing alone.
    if (text == myText_)
        return;
    myText_ = std::move(text);
    if (auto field = myTextView()) {
        field->setText(myText_);
        updateHint();
    }
}

void QZGetTextViewController::viewDidLoad()
{
    QZViewController::viewDidLoad();
    auto root = view();
    root->setBackgroundColor(platform::Color::rgb(242, 242, 242));
    const platform::Rect bounds = root->bounds();

    auto field = std::make_shared<platform::TextView>(platform::Rect(kGetTextFieldSide, kGetTextFieldTop,
        bounds.size.width - 2 * kGetTextFieldSide, bounds.size.height - kGetTextBottomGap));
    field->setFont(platform::Font::systemFont(16));
    field->setBackgroundColor(platform::Color::whiteColor());
    field->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    root->addSubview(field);
    // Held weakly because the view hierarchy owns the field: myTextView() is null before loading,
    // which is why its users test it.
    myTextView_ = field;

    // The placeholder: shown while the field is empty.
    hintLabel_ = std::make_shared<platform::Label>(platform::Rect(8, 8, field->bounds().size.width - 16, 20));
    hintLabel_->setFont(platform::Font::systemFont(16));
    hintLabel_->setTextColor(platform::Color::rgb(199, 199, 205));
    hintLabel_->setUserInteractionEnabled(false);
    field->addSubview(hintLabel_);

    // Set before the observer and the delegate are attached, so the starting text passes through
    // neither limitTextView nor textViewDidChange; updateHint has to be called by hand below.
    field->setText(myText_);
    if (hintText_.empty())
        hintText_ = kDefaultHint;
    hintLabel_->setText(hintText_);
    updateHint();

    if (!backTitle_.empty())
        attachBackButtonTitle(*this, backTitle_);
    else
        attachBackButton(*this);

    setTitle(navTitle_);
    // The screen owns the button and the button owns its action, so a strong capture would form a
    // cycle and the screen would never be freed.
    std::weak_ptr<QZGetTextViewController> weak = std::static_pointer_cast<QZGetTextViewController>(sharedFromThis());
    sendButton_ = normalBarButtonItem([weak](platform::BarButtonItem&) {
        if (auto self = weak.lock())
            self->save();
    }, sendTitle_.empty() ? std::string(kDefaultSendTitle) : sendTitle_);
    navigationItem().setRightBarButtonItem(sendButton_);

    // Passing the field as the sender keeps out text changes made in other text views.
    platform::NotificationCenter::defaultCenter().addObserver(this, platform::kTextViewTextDidChangeNotification,
        [weak](const platform::Notification&) {
            if (auto self = weak.lock())
                self->limitTextView();
        },
        field.get());
    watchingTextChanges_ = true;
    field->setKeyboardType(keyboardType_);
    field->setDelegate(std::static_pointer_cast<platform::TextViewDelegate>(
        std::static_pointer_cast<QZGetTextViewController>(sharedFromThis())));
}

void QZGetTextViewController::viewWillAppear(bool animated)
{
    QZViewController::viewWillAppear(animated);
    std::weak_ptr<QZGetTextViewController> weak = std::static_pointer_cast<QZGetTextViewController>(sharedFromThis());
    auto& center = platform::NotificationCenter::defaultCenter();
    // Removing first keeps one registration per notice. A screen can appear again without having
    // fully disappeared, as when a swipe back is abandoned, and each handler would then run twice.
    center.removeObserver(this, platform::kKeyboardWillShowNotification);
    center.removeObserver(this, platform::kKeyboardWillHideNotification);
    center.removeObserver(this, kSetQZGetTextViewControllerEnabledNotification);
    center.addObserver(this, platform::kKeyboardWillShowNotification, [weak](const platform::Notification& notice) {
        if (auto self = weak.lock())
            self->keyboardWillShow(notice);
    });
    center.addObserver(this, platform::kKeyboardWillHideNotification, [weak](const platform::Notification& notice) {
        if (auto self = weak.lock())
            self->keyboardWillHide(notice);
    });
    center.addObserver(this, kSetQZGetTextViewControllerEnabledNotification, [weak](const platform::Notification&) {
        if (auto self = weak.lock())
            self->setRightBarButtonItemEnabled();
    });
    // The back and send buttons sit in the bar, so a bar left hidden by an earlier screen must
    // come back.
    if (auto nav = navigationController(); nav && nav->isNavigationBarHidden())
        nav->setNavigationBarHidden(false, false);
}

void QZGetTextViewController::viewDidAppear(bool animated)
{
    QZViewController::viewDidAppear(animated);
    // Only a field in the window can take the keyboard.
    if (auto field = myTextView(); field && !field->isFirstResponder())
        field->becomeFirstResponder();
}

void QZGetTextViewController::viewWillDisappear(bool animated)
{
    QZViewController::viewWillDisappear(animated);
    if (cancelBlock_) {
        // Runs from a copy, because the block may replace or clear cancelBlock_ while it is still
        // executing.
        auto block = cancelBlock_;
        block();
    }
    platform::NotificationCenter::defaultCenter().removeObserver(this, kSetQZGetTextViewControllerEnabledNotification);
}

void QZGetTextViewController::viewDidDisappear(bool animated)
{
    QZViewController::viewDidDisappear(animated);
    // The keyboard is dismissed before the observers go, so a hide notice sent during the call
    // still reaches moveTextView(false) and gives the field its height back.
    if (auto field = myTextView(); field && field->isFirstResponder())
        field->resignFirstResponder();
    auto& center = platform::NotificationCenter::defaultCenter();
    center.removeObserver(this, platform::kTextViewTextDidChangeNotification);
    center.removeObserver(this, platform::kKeyboardWillShowNotification);
    center.removeObserver(this, platform::kKeyboardWillHideNotification);
    watchingTextChanges_ = false;
}

void QZGetTextViewController::save()
{
    const double now = platform::RunLoop::main().now();
    double& last = getTextLastSendTime();
    // With a last send at 10.0, a tap at 10.3 is dropped and one at 10.6 goes on. A clock reading
    // earlier than the stored time also goes on, so a stale value cannot block sending.
    if (last >= 0 && now - last < kSendInterval && now >= last)
        return;
    // Stored before the check, so a tap that checkContent rejects starts the interval too.
    last = now;
    if (!checkContent())
        return;
    // Must come before the callbacks: a caller that finishes at once enables the button again from
    // inside them, and disabling it afterwards would undo that.
    if (sendButton_)
        sendButton_->setEnabled(false);
    // A callback may close the screen and drop its last outside reference; this one keeps the
    // members valid until successBlock_ has returned.
    auto keep = sharedFromThis();
    if (auto target = delegate()) {
        if (auto field = myTextView(); field && field->isFirstResponder())
            field->resignFirstResponder();
        target->getTextViewControllerDidEnterText(*this);
    }
    if (successBlock_) {
        auto block = successBlock_;
        block();
    }
}

bool QZGetTextViewController::checkContent()
{
    // Comes first so that myText_ matches the field even when the check fails, and is current when
    // the callbacks read it.
    if (auto field = myTextView())
        myText_ = field->text();
    // A blank text that canBeBlank_ lets through stays in myText_ untrimmed.
    if (isWhitespaceAndNewlines(myText_)) {
        if (!canBeBlank_) {
            AlertBox::showMessage(kBlankMessage, 1);
            return false;
        }
        return true;
    }
    // Only the hard limit is tested here; maxLength_ is applied by the delegate methods during
    // editing.
    if (platform::utf16Length(myText_) > kHardMaxLength) {
        AlertBox::showMessage("内容不能超过" + std::to_string(kHardMaxLength) + "字", 2);
        return false;
    }
    return true;
}

void QZGetTextViewController::setRightBarButtonItemEnabled()
{
    if (sendButton_)
        sendButton_->setEnabled(true);
}

// Only lowers the keyboard; closing the screen is left to backButtonPressed, which calls this
// first.
void QZGetTextViewController::qz_back()
{
    if (auto field = myTextView(); field && field->isFirstResponder())
        field->resignFirstResponder();
}

void QZGetTextViewController::keyboardWillShow(const platform::Notification& notice)
{
    getKeyboardHeight(notice);
    moveTextView(true);
}

void QZGetTextViewController::keyboardWillHide(const platform::Notification& notice)
{
    getKeyboardHeight(notice);
    moveTextView(false);
}

void QZGetTextViewController::getKeyboardHeight(const platform::Notification& notice)
{
    // On a tablet, a frame 352 wide and 1024 high gives 352, and one 768 wide and 264 high gives
    // 264.
    const platform::Rect end = platform::Keyboard::endFrame(notice);
    // A tablet turned on its side reports its keyboard across the frame's
    // other side; a frame of neither full height nor full width keeps the
    // height found before.
    if (!isPadDevice())
        keyboardHeight_ = static_cast<float>(end.size.height);
    else if (end.size.height == 1024)
        keyboardHeight_ = static_cast<float>(end.size.width);
    else if (end.size.width == 768)
        keyboardHeight_ = static_cast<float>(end.size.height);
}

void QZGetTextViewController::moveTextView(bool up)
{
    auto field = myTextView();
    // A field with scrolling turned off keeps its frame whatever the keyboard does.
    if (!field || !field->isScrollEnabled())
        return;
    platform::Rect frame = field->frame();
    frame.origin.y = kGetTextFieldTop;
    // Worked out from the view's height, not the field's current one, so repeated show notices do
    // not shrink the field further. A view 568 high with a keyboard of 216 gives 342.
    frame.size.height = view()->bounds().size.height - kGetTextBottomGap - (up ? keyboardHeight_ : 0);
    field->setFrame(frame);
}

void QZGetTextViewController::limitTextView()
{
    auto field = myTextView();
    if (!field || !watchingTextChanges_)
        return;
    if (platform::utf16Length(field->text()) > kHardMaxLength)
        field->setText(platform::utf16Substr(field->text(), 0, kHardMaxLength));
}

void QZGetTextViewController::updateHint()
{
    if (auto field = myTextView(); field && hintLabel_)
        hintLabel_->setHidden(!field->text().empty());
}

// Below the maximum any change passes, even one that overshoots; at the maximum only a replacement
// no longer than the selected range does. With a maximum of 5 and "hello" in the field, one more
// letter is refused (1 > 0), while deleting, or typing over one selected letter, is allowed.
bool QZGetTextViewController::textViewShouldChangeText(platform::TextView& textView, platform::TextRange range,
    const std::string& replacement)
{
    if (maxLength_ <= 0)
        return true;
    const auto max = static_cast<std::size_t>(maxLength_);
    return platform::utf16Length(textView.text()) < max
        || platform::utf16Length(replacement) <= range.length;
}

void QZGetTextViewController::textViewDidChange(platform::TextView& textView)
{
    // A paste may overshoot the maximum; what fits of it is kept.
    if (maxLength_ > 0) {
        // With a maximum of 5, "hell" accepts a paste of "o there" because 4 < 5, and the result
        // is cut here to "hello".
        const auto max = static_cast<std::size_t>(maxLength_);
        if (platform::utf16Length(textView.text()) > max)
            textView.setText(platform::utf16Substr(textView.text(), 0, max));
    }
    updateHint();
}

void QZGetTextViewController::textViewDidChangeSelection(platform::TextView& textView)
{
    // The caret's line comes into view; the field has no finer measure.
    if (textView.selectedRange().location >= platform::utf16Length(textView.text())) {
        // Reached only with the caret at the end of the text. A one-point rectangle at the bottom
        // of the content is scrolled into view: a content height of 300 gives y 299, and an empty
        // content is held at 0.
        const platform::Size content = textView.contentSize();
        textView.scrollRectToVisible(platform::Rect(0, std::max(0.0, content.height - 1), 1, 1), false);
    }
}

bool QZGetTextViewController::textViewShouldBeginEditing(platform::TextView&) { return true; }

void QZGetTextViewController::textViewDidBeginEditing(platform::TextView& textView)
{
    setFocus(std::static_pointer_cast<platform::View>(textView.shared_from_this()));
}
