#include "SDK/customViews/CopyableLabel/WQCopyableLabel.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Pasteboard.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/MenuController.h"
#include "platform/ui/TextField.h"

WQCopyableLabel::WQCopyableLabel(platform::Rect frame)
    : MZEmojiLabel(frame)
{
    // The base's set-up ran before this class was built; ours runs now.
    setUpCopying();
    platform::NotificationCenter::defaultCenter().addObserver(this, platform::kMenuControllerDidHideMenuNotification,
        [this](const platform::Notification&) { dismissBackground(); });
}

WQCopyableLabel::~WQCopyableLabel()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void WQCopyableLabel::commonInit()
{
    MZEmojiLabel::commonInit();
    // A restyle of the links: the copy set-up stays, and so does whether
    // copying (and with it touching) is on.
    if (longPress_)
        setUserInteractionEnabled(copyingEnabled_);
}

void WQCopyableLabel::setUpCopying()
{
    // The rich label takes links by taps only, so it has no long press of
    // its own to switch off here.
    longPress_ = std::make_shared<platform::LongPressGestureRecognizer>([this](platform::GestureRecognizer& recognizer) {
        longPressGestureRecognized(recognizer);
    });
    // Link taps still reach the label while the press is being watched.
    longPress_->setCancelsTouchesInView(false);
    copyMenuArrowDirection_ = platform::MenuArrowDirection::Default;
    copyingEnabled_ = true;
    setUserInteractionEnabled(true);
}

void WQCopyableLabel::willMoveToSuperview(platform::View* newSuperview)
{
    MZEmojiLabel::willMoveToSuperview(newSuperview);
    // A view takes recognisers only once it is shared, which it is not yet
    // while being built.
    if (newSuperview && !longPress_->view())
        addGestureRecognizer(longPress_);
}

void WQCopyableLabel::setCopyingEnabled(bool enabled)
{
    if (copyingEnabled_ == enabled)
        return;
    copyingEnabled_ = enabled;
    setUserInteractionEnabled(enabled);
    longPress_->setEnabled(enabled);
    if (copyingEnabledDidChange)
        copyingEnabledDidChange(enabled);
}

bool WQCopyableLabel::canPerformAction(platform::EditAction action) const
{
    // A label offers nothing else of the edit menu.
    return action == platform::EditAction::Copy && copyingEnabled_;
}

void WQCopyableLabel::longPressGestureRecognized(platform::GestureRecognizer& recognizer)
{
    if (&recognizer != longPress_.get() || recognizer.state() != platform::GestureState::Began)
        return;
    becomeFirstResponder();
    if (!copyMenu_)
        copyMenu_ = &platform::MenuController::shared();
    std::optional<platform::Rect> target;
    if (auto delegate = copyableLabelDelegate())
        target = delegate->copyMenuTargetRectInCopyableLabelCoordinates(*this);
    copyMenu_->setTargetRect(target.value_or(bounds()), sharedFromThis());
    copyMenu_->setArrowDirection(copyMenuArrowDirection_);
    copyMenu_->setMenuVisible(true, true);
    setBackgroundColorWhenLongPress(kLongPressTint);
}

void WQCopyableLabel::touchesBegan(const std::vector<platform::Touch>& touches)
{
    MZEmojiLabel::touchesBegan(touches);
    auto& menu = platform::MenuController::shared();
    if (menu.isMenuVisible()) {
        setBackgroundColor(platform::Color::clear());
        menu.setMenuVisible(false, true);
    }
}

void WQCopyableLabel::copy()
{
    if (!copyingEnabled_)
        return;
    std::optional<std::string> text;
    if (auto delegate = copyableLabelDelegate())
        text = delegate->stringToCopyForCopyableLabel(*this);
    if (!text) {
        if (auto* plain = std::get_if<std::string>(&emojiText()))
            text = *plain;
        else if (auto* attributed = std::get_if<platform::AttributedString>(&emojiText()))
            text = attributed->text();
        else
            text = std::string();
    }
    dismissBackground();
    platform::Pasteboard::general().setString(std::move(*text));
}

void WQCopyableLabel::dismissBackground()
{
    setBackgroundColor(platform::Color::clear());
}

void WQCopyableLabel::setBackgroundColorWhenLongPress(platform::Color color)
{
    setBackgroundColor(color);
    setOpaque(true);
}
