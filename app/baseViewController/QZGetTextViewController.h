#pragma once
#include "baseViewController/NavigationAddition.h"
#include "baseViewController/QZViewController.h"
#include "platform/foundation/Json.h"
#include "platform/ui/TextView.h"

#include <functional>
#include <memory>
#include <string>

namespace platform {
class BarButtonItem;
class Label;
struct Notification;
}
class QZGetTextViewController;

// Callers that take the edited text through a delegate.
class QZGetTextViewControllerDelegate {
public:
    virtual ~QZGetTextViewControllerDelegate() = default;
    // The text is in editor.myText(); the caller's own data in targetDict().
    virtual void getTextViewControllerDidEnterText(QZGetTextViewController& editor) = 0;
    // Never sent by the editor: a cancellation reaches callers through cancelBlock.
    virtual void didCanceled() { }
};

// Posted by a caller when the work it started on a send has finished: the
// editor's send button becomes usable again.
constexpr const char* kSetQZGetTextViewControllerEnabledNotification = "kSetQZGetTextViewControllerEnabledNotification";

// A screen with one multi-line field and a send button. A send tap checks
// the text and hands it to the caller (delegate first, then successBlock);
// the editor neither closes itself nor talks to a server, and its send
// button stays disabled until the caller posts the enable notice. Configure
// it before showing it. Main thread.
class QZGetTextViewController : public QZViewController,
                                public platform::TextViewDelegate,
                                public QZBackHandler {
public:
    static constexpr const char* kDefaultHint = "请输入内容";
    static constexpr const char* kDefaultSendTitle = "确认";
    static constexpr const char* kBlankMessage = "没有填写内容";
    // Sends closer together than this are taken as one.
    static constexpr double kSendInterval = 0.5;
    // Longest text the field keeps whatever the maximum.
    static constexpr std::size_t kHardMaxLength = 2147483647;

    explicit QZGetTextViewController(std::string nibName = "QZGetTextViewController");
    // Tests only: forgets the last send of every editor, as in a fresh
    // process (each test's clock starts at the same moment).
    static void resetForTesting();
    ~QZGetTextViewController() override;

    float currentkeyboardHeight() const { return keyboardHeight_; }
    void setCurrentkeyboardHeight(float height) { keyboardHeight_ = height; }
    bool canBeBlank() const { return canBeBlank_; }
    void setCanBeBlank(bool on) { canBeBlank_ = on; }
    const std::string& myText() const { return myText_; }
    // Also puts the text into a loaded field.
    void setMyText(std::string text);
    const std::string& backTitle() const { return backTitle_; }
    void setBackTitle(std::string title) { backTitle_ = std::move(title); }
    const std::string& navTitle() const { return navTitle_; }
    void setNavTitle(std::string title) { navTitle_ = std::move(title); }
    const std::string& sendTitle() const { return sendTitle_; }
    void setSendTitle(std::string title) { sendTitle_ = std::move(title); }
    // In UTF-16 units; 0 or less is no maximum.
    long maxLength() const { return maxLength_; }
    void setMaxLength(long length) { maxLength_ = length; }
    platform::KeyboardType keyboardType() const { return keyboardType_; }
    // Takes effect only when set before the view loads.
    void setKeyboardType(platform::KeyboardType type) { keyboardType_ = type; }
    std::shared_ptr<platform::TextView> myTextView() const { return myTextView_.lock(); }
    std::shared_ptr<QZGetTextViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<QZGetTextViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }
    const Json& targetDict() const;
    void setTargetDict(Json dict);
    void setSuccessBlock(std::function<void()> block) { successBlock_ = std::move(block); }
    // Runs whenever the screen is about to go away, after a send too.
    void setCancelBlock(std::function<void()> block) { cancelBlock_ = std::move(block); }
    const std::string& hintText() const { return hintText_; }
    void setHintText(std::string hint) { hintText_ = std::move(hint); }

    // The send button's action (composers with attachments check and upload
    // them first).
    virtual void save();
    // Whether the field's text may be sent; shows why not.
    virtual bool checkContent();
    void setRightBarButtonItemEnabled();
    std::shared_ptr<platform::BarButtonItem> sendButton() const { return sendButton_; }

    void qz_back() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    bool textViewShouldChangeText(platform::TextView& textView, platform::TextRange range,
        const std::string& replacement) override;
    void textViewDidChange(platform::TextView& textView) override;
    void textViewDidChangeSelection(platform::TextView& textView) override;
    bool textViewShouldBeginEditing(platform::TextView& textView) override;
    void textViewDidBeginEditing(platform::TextView& textView) override;

protected:
    // The keyboard's notices: the base records the keyboard's height and fits
    // the text view above it. Editors laid out otherwise replace these and
    // call the base's to keep the height.
    virtual void keyboardWillShow(const platform::Notification& notice);
    virtual void keyboardWillHide(const platform::Notification& notice);
    // Fits the text view between its top and the keyboard (up) or the bottom.
    virtual void moveTextView(bool up);

private:
    void getKeyboardHeight(const platform::Notification& notice);
    void limitTextView();
    void updateHint();

    float keyboardHeight_ = 0;
    bool canBeBlank_ = false;
    std::string myText_;
    std::string backTitle_;
    std::string navTitle_;
    std::string sendTitle_;
    long maxLength_ = 0;
    platform::KeyboardType keyboardType_ = platform::KeyboardType::Default;
    std::weak_ptr<platform::TextView> myTextView_;
    std::weak_ptr<QZGetTextViewControllerDelegate> delegate_;
    std::unique_ptr<Json> targetDict_;
    std::function<void()> successBlock_;
    std::function<void()> cancelBlock_;
    std::string hintText_;
    std::shared_ptr<platform::Label> hintLabel_;
    std::shared_ptr<platform::BarButtonItem> sendButton_;
    bool watchingTextChanges_ = false;
};
