/*
 * Keeps a scroll view's bottom inset in step with the keyboard. Registering observes the show and
 * hide notifications with the scroll view as owner, and each notification is passed to the
 * matching handler, which sets the content and indicator insets together.
 */
#include "SDK/categories/views/ScrollViewAvoidKeyboard.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/ScrollView.h"

#include <memory>

namespace {

// The notifications are observed with the scroll view as owner, so that
// unregistering takes exactly what registering added for these names.
template<class Handler>
void observeKeyboard(platform::ScrollView& scrollView, const char* name, Handler handler)
{
    // A weak reference keeps the notification centre from prolonging the scroll view's life. It
    // needs a scroll view owned by a shared pointer: for one on the stack the lock gives null and
    // the handler does not run.
    std::weak_ptr<platform::Responder> weak = scrollView.weak_from_this();
    platform::NotificationCenter::defaultCenter().addObserver(&scrollView, name,
        [weak, handler](const platform::Notification& notification) {
            // The downcast holds because the weak pointer was taken from a scroll view, though its
            // type is the base class.
            if (auto view = std::static_pointer_cast<platform::ScrollView>(weak.lock()))
                handler(*view, notification);
        });
}

} // namespace

void kvd_registerAutoAvoidKeyboard(platform::ScrollView& scrollView)
{
    observeKeyboard(scrollView, platform::kKeyboardWillShowNotification, kvdak_keyboardWillShow);
    observeKeyboard(scrollView, platform::kKeyboardWillHideNotification, kvdak_keyboardWillHide);
}

void kvd_unregisterAutoAvoidKeyboard(platform::ScrollView& scrollView)
{
    auto& center = platform::NotificationCenter::defaultCenter();
    // Removal goes name by name, so observers of other notifications with the same owner stay
    // registered.
    center.removeObserver(&scrollView, platform::kKeyboardWillShowNotification);
    center.removeObserver(&scrollView, platform::kKeyboardWillHideNotification);
}

void kvdak_keyboardWillShow(platform::ScrollView& scrollView, const platform::Notification& notification)
{
    const double duration = platform::Keyboard::animationDuration(notification);
    const platform::Rect end = platform::Keyboard::endFrame(notification);
    // The order is top, left, bottom, right: an end frame 300 high gives 0, 0, 300, 0.
    const platform::EdgeInsets insets { 0, 0, end.height(), 0 };
    // The end state applies within the call; the duration paces what shows.
    platform::View::animate(duration, [&scrollView, insets] {
        scrollView.setContentInset(insets);
        scrollView.setScrollIndicatorInsets(insets);
    });
}

void kvdak_keyboardWillHide(platform::ScrollView& scrollView, const platform::Notification&)
{
    scrollView.setContentInset({});
    scrollView.setScrollIndicatorInsets({});
}
