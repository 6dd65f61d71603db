#pragma once
#include "SDK/customViews/CopyableLabel/WQCopyableLabelDelegate.h"
#include "SDK/customViews/MZEmojiLabel/MZEmojiLabel.h"

#include <functional>
#include <memory>

namespace platform {
class GestureRecognizer;
class LongPressGestureRecognizer;
class MenuController;
enum class EditAction;
enum class MenuArrowDirection;
}

// The rich label of posts, comments and chat lines that a long press offers
// to copy: the edit menu points at the label, which is tinted light blue
// while the menu is up. Main thread only.
class WQCopyableLabel : public MZEmojiLabel {
public:
    static constexpr platform::Color kLongPressTint = platform::Color::rgb(40, 132, 229, 0.1);

    explicit WQCopyableLabel(platform::Rect frame = {});
    ~WQCopyableLabel() override;

    void commonInit() override;

    // --- Copying ---
    bool copyingEnabled() const { return copyingEnabled_; }
    // A change also switches touches and the long press on or off.
    void setCopyingEnabled(bool enabled);
    // Told of every change of copyingEnabled, with the new value.
    std::function<void(bool)> copyingEnabledDidChange;
    // The delegate's text, else the text as written, goes to the pasteboard.
    void copy();
    void dismissBackground();
    void setBackgroundColorWhenLongPress(platform::Color color);

    std::shared_ptr<WQCopyableLabelDelegate> copyableLabelDelegate() const { return copyableLabelDelegate_.lock(); }
    void setCopyableLabelDelegate(std::weak_ptr<WQCopyableLabelDelegate> delegate) { copyableLabelDelegate_ = std::move(delegate); }
    platform::MenuArrowDirection copyMenuArrowDirection() const { return copyMenuArrowDirection_; }
    void setCopyMenuArrowDirection(platform::MenuArrowDirection direction) { copyMenuArrowDirection_ = direction; }
    std::shared_ptr<platform::LongPressGestureRecognizer> longPressGestureRecognizerWQ() const { return longPress_; }
    platform::MenuController* CopyMenu() const { return copyMenu_; }

    // --- Responder ---
    bool canBecomeFirstResponder() const override { return copyingEnabled_; }
    bool canPerformAction(platform::EditAction action) const;
    void longPressGestureRecognized(platform::GestureRecognizer& recognizer);
    void touchesBegan(const std::vector<platform::Touch>& touches) override;

protected:
    void willMoveToSuperview(platform::View* newSuperview) override;

private:
    void setUpCopying();

    bool copyingEnabled_ = true;
    std::weak_ptr<WQCopyableLabelDelegate> copyableLabelDelegate_;
    platform::MenuArrowDirection copyMenuArrowDirection_ {};
    std::shared_ptr<platform::LongPressGestureRecognizer> longPress_;
    platform::MenuController* copyMenu_ = nullptr;
};
