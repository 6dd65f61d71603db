#pragma once
#include "platform/graphics/Geometry.h"

#include <functional>
#include <memory>
#include <string>

namespace platform {
class Button;
class ScrollView;
class TableView;
class View;
}

// Every screen's progress indicator while a request runs, its short messages,
// the grey tap-to-confirm overlay, the dimmed layer for centred pop-ups and a
// few frame and view-tree functions.

// --- Progress indicators ---
// These may be called on any thread: each only schedules its work on the main
// thread, without waiting, so the work runs after the call and in call order.

// A counted indicator on the app window: the first open show puts it up, the
// hide that closes the last one takes it down. A hide without an open show
// does nothing (it leaves no debt that would swallow the next show).
void showGlobalLoading();
void hideGlobalLoading();
// Takes the indicator down and forgets every open show: when a session
// ends, the completions that would have hidden them may never come.
void hideAllGlobalLoading();
// An indicator on the view (the app window when there is none) labelled with
// the text (no label when empty).
void showHudInView(const std::shared_ptr<platform::View>& view, const std::string& labelText = {});
// Hides every indicator of the view, animated; nothing without a view.
void hideHudInView(const std::shared_ptr<platform::View>& view);
// The same, disabling the right bar button of the view's screen while the
// indicator shows, and enabling it again.
void showHudBlockingRightButton(const std::shared_ptr<platform::View>& view, const std::string& labelText = {});
void hideHudUnblockingRightButton(const std::shared_ptr<platform::View>& view);

// --- Messages ---
// The message box with the text for 2 s; nothing for an empty text. Off the
// main thread it waits until the main thread has shown the box.
void showToast(const std::string& text);
// "网络状况不佳，请稍后重试" for 1.5 s when the network is unreachable.
void toastIfNetworkUnavailable();

// --- Overlays (main thread) ---
// A grey full-screen overlay in the key window with the content view above it.
// A tap runs onTap with the overlay; taking both away is the callback's
// business. A pan cancels: both go, with "操作已取消" when the hint shows.
std::shared_ptr<platform::View> showTapOverlay(const std::shared_ptr<platform::View>& contentView, bool showHint,
    std::function<void(const std::shared_ptr<platform::View>& overlay)> onTap);
// The view centred on a dimmed full-screen layer in the key window.
void showCenteredOnDimmer(const std::shared_ptr<platform::View>& view);
// Takes the view's container off the screen, then the view itself.
void removeWithContainer(const std::shared_ptr<platform::View>& view);

// --- View functions (main thread) ---
// Moves the view to the middle of its superview along the chosen axes.
void centerInSuperview(platform::View& view, bool horizontally, bool vertically);
// The focused text field or text view at or under the view, depth first.
std::shared_ptr<platform::View> findFirstResponder(const std::shared_ptr<platform::View>& view);
// The view itself when it is a table, else its nearest table ancestor.
std::shared_ptr<platform::TableView> enclosingTableView(const std::shared_ptr<platform::View>& view);
bool isScrolledToBottom(const platform::ScrollView& scrollView);
bool isScrolledToTop(const platform::ScrollView& scrollView);
// Sets the frame and moves the siblings right of or below the view's old
// frame by its growth.
void setFrameShiftingSiblings(platform::View& view, platform::Rect frame);
// Resizes the view around its bottom-right corner and moves the siblings left
// of or above it by its growth.
void setSizeKeepingBottomRight(platform::View& view, double width, double height);
// Insets that put the button's picture above its title.
void layoutImageAboveTitle(platform::Button& button);
// Enables every button under the view, without looking inside buttons.
void enableAllButtons(platform::View& view);

constexpr const char* kTapOverlayHint = "在灰色区域点击完成操作，滑动取消操作";
constexpr const char* kTapOverlayCancelled = "操作已取消";
constexpr const char* kNetworkPoorRetryLater = "网络状况不佳，请稍后重试";
