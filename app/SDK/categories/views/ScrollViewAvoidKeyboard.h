#pragma once

namespace platform {
class ScrollView;
struct Notification;
}

// Form screens whose fields the keyboard would cover: while registered, the
// scroll view's content and indicator insets make room at the bottom for the
// keyboard as it comes, and drop back to zero as it goes. Screens register
// when they are about to appear and unregister when about to disappear.
// Both handlers replace the whole inset. Main thread.

void kvd_registerAutoAvoidKeyboard(platform::ScrollView& scrollView);
void kvd_unregisterAutoAvoidKeyboard(platform::ScrollView& scrollView);

// Over the notification's duration: both insets become 0, 0, the keyboard's
// end-frame height, 0.
void kvdak_keyboardWillShow(platform::ScrollView& scrollView, const platform::Notification& notification);
// Both insets zero at once.
void kvdak_keyboardWillHide(platform::ScrollView& scrollView, const platform::Notification& notification);
