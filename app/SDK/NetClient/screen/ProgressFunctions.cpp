/*
 * Puts up and takes down progress indicators, message boxes and window-wide overlays, and offers
 * helpers that walk or re-lay the view tree. The indicator functions wrap their work in a block
 * handed to the main thread, where the counted ones share a single record of open shows and the
 * per-view ones look up or create the indicator on the view itself. The tap overlay is a private
 * view that owns its gestures and is put in the key window next to its content. The frame helpers
 * measure a view's growth against its old frame and move siblings first, then the view.
 */
#include "SDK/NetClient/screen/ProgressFunctions.h"

#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/NetClient/screen/DeviceUtility.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/NetClient/screen/ScreenShellHook.h"
#include "SDK/categories/PerformBlockAfterDelay.h"
#include "SDK/customViews/AlertBox.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <cmath>
#include <cstdlib>

using platform::View;

namespace {

// The open showGlobalLoading calls and the indicator they put up. Main
// thread only.
struct GlobalLoading {
    // Rises with each show and falls with each hide, but never below zero. Two shows and one hide
    // leave 1, so the indicator stays up.
    int count = 0;
    // Weak, because the view tree owns the indicator; one that has already gone is simply not
    // hidden again.
    std::weak_ptr<platform::ProgressHUD> hud;
};

GlobalLoading& progressGlobalLoading()
{
    static GlobalLoading loading;
    return loading;
}

// The window of the application.
std::shared_ptr<platform::Window> progressAppWindow()
{
    return ScreenShellHook::shared().window();
}

// A view without a controller, or a screen without a right bar button, leaves nothing to switch,
// so the call does nothing.
void progressSetRightButtonEnabled(const View* view, bool enabled)
{
    auto controller = view ? viewControllerOfView(*view) : nullptr;
    if (!controller)
        return;
    if (auto button = controller->navigationItem().rightBarButtonItem())
        button->setEnabled(enabled);
}

void progressShowHud(const std::shared_ptr<View>& view, const std::string& labelText)
{
    // Falls back to the app window when there is no view; with neither, no indicator is shown.
    std::shared_ptr<View> host = view;
    if (!host)
        host = progressAppWindow();
    if (!host)
        return;
    auto hud = platform::ProgressHUD::showHUDAddedTo(host, true);
    hud->setLabelText(labelText);
}

// The grey overlay of showTapOverlay: a tap confirms, a pan cancels.
class TapOverlayView : public View {
public:
    using TapBlock = std::function<void(const std::shared_ptr<View>&)>;

    explicit TapOverlayView(platform::Rect frame)
        : View(frame)
    {
    }

    // Separate from the constructor because sharedFromThis works only once a shared_ptr owns the
    // overlay. Call it right after make_shared, before the overlay is shown.
    void build(const std::shared_ptr<View>& content, bool showHint, TapBlock onTap)
    {
        // The overlay owns its recognizers and they own these blocks, so a strong pointer here
        // would form a cycle and the overlay would never be freed.
        std::weak_ptr<TapOverlayView> weakSelf = std::static_pointer_cast<TapOverlayView>(sharedFromThis());
        pan_ = std::make_shared<platform::PanGestureRecognizer>([weakSelf](platform::GestureRecognizer& g) {
            // A pan reports several states as the finger moves; acting on the first alone cancels
            // once per gesture.
            if (g.state() != platform::GestureState::Began)
                return;
            if (auto self = weakSelf.lock())
                self->onPan();
        });
        tap_ = std::make_shared<platform::TapGestureRecognizer>([weakSelf](platform::GestureRecognizer&) {
            if (auto self = weakSelf.lock())
                self->onTap();
        });
        // The tap waits until the pan has failed, so one touch cannot both confirm and cancel.
        tap_->requireGestureRecognizerToFail(pan_);
        addGestureRecognizer(pan_);
        addGestureRecognizer(tap_);

        hintLabel_ = std::make_shared<platform::Label>();
        hintLabel_->setFont(platform::Font::systemFont(14));
        hintLabel_->setTextColor(platform::Color::whiteColor());
        hintLabel_->setBackgroundColor(platform::Color::clear());
        hintLabel_->setNumberOfLines(10);
        hintLabel_->setText(kTapOverlayHint);
        hintLabel_->sizeToFit();
        addSubview(hintLabel_);

        setBackgroundColor(platform::Color::white(1.0 / 3));
        setAlpha(0.9);
        ontapBlock_ = std::move(onTap);
        contentView_ = content;

        auto hint = hintLabel_->frame();
        hint.origin.x = (frame().size.width - hint.size.width) / 2;
        // Places the hint 40 points above the content's height measured from the screen's bottom:
        // on a screen 568 high with content 200 high, y is 568 - 200 - 40 = 328. Without content
        // it is 528.
        hint.origin.y = platform::MainScreen::bounds().size.height - (content ? content->frame().size.height : 0) - 40;
        hintLabel_->setFrame(hint);
        // The label is built even when it is not wanted, since onPan reads its hidden flag to
        // decide whether to report the cancellation.
        hintLabel_->setHidden(!showHint);
    }

private:
    void onTap()
    {
        if (ontapBlock_)
            ontapBlock_(sharedFromThis());
    }

    void onPan()
    {
        // Holds the overlay until the method ends, because hintLabel_ is still read after the
        // window has let go of it.
        auto keep = sharedFromThis();
        if (auto content = contentView_.lock())
            content->removeFromSuperview();
        removeFromSuperview();
        if (!hintLabel_->isHidden())
            AlertBox::showMessage(kTapOverlayCancelled, 1);
    }

    std::shared_ptr<platform::TapGestureRecognizer> tap_;
    std::shared_ptr<platform::PanGestureRecognizer> pan_;
    TapBlock ontapBlock_;
    // Weak, since the content is a sibling in the window and not a child of the overlay; it may be
    // gone before a pan arrives.
    std::weak_ptr<View> contentView_;
    std::shared_ptr<platform::Label> hintLabel_;
};

} // namespace

// --- Progress indicators ---

void showGlobalLoading()
{
    performBlockOnMainThreadWaitUntilDone([] {
        auto& loading = progressGlobalLoading();
        // Only the first open show creates an indicator. The count rises even when there is no
        // window, so that every later hide still has a show to match.
        if (loading.count == 0) {
            if (auto window = progressAppWindow())
                loading.hud = platform::ProgressHUD::showHUDAddedTo(window, true);
        }
        ++loading.count;
    }, false);
}

void hideGlobalLoading()
{
    performBlockOnMainThreadWaitUntilDone([] {
        auto& loading = progressGlobalLoading();
        if (loading.count == 0)
            return;
        // With two shows open the first hide goes from 2 to 1 and stops here; the second reaches 0
        // and takes the indicator down.
        if (--loading.count > 0)
            return;
        if (auto hud = loading.hud.lock())
            hud->hide(true);
        loading.hud.reset();
    }, false);
}

void hideAllGlobalLoading()
{
    performBlockOnMainThreadWaitUntilDone([] {
        auto& loading = progressGlobalLoading();
        // With the count at zero, a hide that arrives late returns early and cannot push it
        // negative.
        loading.count = 0;
        if (auto hud = loading.hud.lock())
            hud->hide(true);
        loading.hud.reset();
    }, false);
}

void showHudInView(const std::shared_ptr<View>& view, const std::string& labelText)
{
    // The block runs after this call has returned, so it holds its own copies of the view pointer
    // and the text.
    performBlockOnMainThreadWaitUntilDone([view, labelText] { progressShowHud(view, labelText); }, false);
}

void hideHudInView(const std::shared_ptr<View>& view)
{
    performBlockOnMainThreadWaitUntilDone([view] { platform::ProgressHUD::hideAllHUDsForView(view.get(), true); },
        false);
}

void showHudBlockingRightButton(const std::shared_ptr<View>& view, const std::string& labelText)
{
    // Both steps sit in one block, so no other main-thread work can run between disabling the
    // button and showing the indicator.
    performBlockOnMainThreadWaitUntilDone([view, labelText] {
        progressSetRightButtonEnabled(view.get(), false);
        progressShowHud(view, labelText);
    }, false);
}

void hideHudUnblockingRightButton(const std::shared_ptr<View>& view)
{
    performBlockOnMainThreadWaitUntilDone([view] {
        progressSetRightButtonEnabled(view.get(), true);
        platform::ProgressHUD::hideAllHUDsForView(view.get(), true);
    }, false);
}

// --- Messages ---

void showToast(const std::string& text)
{
    if (text.empty())
        return;
    // Capturing the text by reference holds only because this call waits for the block. If it
    // stopped waiting, the block would need its own copy.
    performBlockOnMainThreadWaitUntilDone([&text] { AlertBox::showMessage(text, 2); }, true);
}

void toastIfNetworkUnavailable()
{
    if (!isNetworkReachable())
        AlertBox::showMessage(kNetworkPoorRetryLater, 1.5);
}

// --- Overlays ---

std::shared_ptr<View> showTapOverlay(const std::shared_ptr<View>& contentView, bool showHint,
    std::function<void(const std::shared_ptr<View>& overlay)> onTap)
{
    auto bounds = platform::MainScreen::bounds();
    bounds.origin.y = 0;
    auto overlay = std::make_shared<TapOverlayView>(bounds);
    overlay->build(contentView, showHint, std::move(onTap));
    if (auto window = platform::Window::keyWindow()) {
        // The order sets the stacking: content added second lies above the overlay. As a sibling
        // it also escapes the overlay's 0.9 alpha.
        window->addSubview(overlay);
        if (contentView)
            window->addSubview(contentView);
    }
    return overlay;
}

void showCenteredOnDimmer(const std::shared_ptr<View>& view)
{
    const auto screen = platform::MainScreen::bounds();
    auto dimmer = std::make_shared<View>(platform::Rect(0, 0, screen.size.width, screen.size.height));
    dimmer->setBackgroundColor(platform::Color::rgb(50, 50, 50, 120 / 255.0));
    if (view) {
        // The view must have its parent before it is centred, because centerInSuperview returns at
        // once for a view without a superview.
        dimmer->addSubview(view);
        centerInSuperview(*view, true, true);
    }
    if (auto window = platform::Window::keyWindow())
        window->addSubview(dimmer);
}

void removeWithContainer(const std::shared_ptr<View>& view)
{
    if (!view)
        return;
    // The container is whatever the direct superview is, so use this for a view whose parent
    // exists just to hold it, such as the layer made by showCenteredOnDimmer.
    if (auto container = view->superview())
        container->removeFromSuperview();
    view->removeFromSuperview();
}

// --- View functions ---

void centerInSuperview(View& view, bool horizontally, bool vertically)
{
    auto parent = view.superview();
    if (!parent)
        return;
    auto centre = view.center();
    const auto area = parent->bounds();
    if (horizontally)
        centre.x = area.size.width / 2;
    if (vertically)
        centre.y = area.size.height / 2;
    view.setCenter(centre);
}

std::shared_ptr<View> findFirstResponder(const std::shared_ptr<View>& view)
{
    if (!view)
        return nullptr;
    // Subviews are searched before the view itself, so the deepest focused input on the first
    // matching branch wins.
    for (const auto& sub : view->subviews()) {
        if (auto found = findFirstResponder(sub))
            return found;
    }
    // Focus held by another kind of view does not count and gives null.
    const bool isTextInput = dynamic_cast<platform::TextField*>(view.get()) || dynamic_cast<platform::TextView*>(view.get());
    return isTextInput && view->isFirstResponder() ? view : nullptr;
}

std::shared_ptr<platform::TableView> enclosingTableView(const std::shared_ptr<View>& view)
{
    for (auto v = view; v; v = v->superview()) {
        if (auto table = std::dynamic_pointer_cast<platform::TableView>(v))
            return table;
    }
    return nullptr;
}

bool isScrolledToBottom(const platform::ScrollView& scrollView)
{
    const double frameHeight = scrollView.frame().size.height;
    const double contentHeight = scrollView.contentSize().height;
    // With content 1000 high in a frame of 400, the bottom starts at offset 600. Content no taller
    // than the frame counts as at the bottom at any offset; content insets are not considered.
    return scrollView.contentOffset().y >= contentHeight - frameHeight || frameHeight >= contentHeight;
}

bool isScrolledToTop(const platform::ScrollView& scrollView)
{
    // An offset below zero, as when the list is pulled down past its start, still counts as the
    // top.
    return scrollView.contentOffset().y <= 0 || scrollView.frame().size.height >= scrollView.contentSize().height;
}

namespace {

// Growth below this is rounding noise, not a change of size.
constexpr float kProgressShiftThreshold = 0.1f;

// Runs move on each other child of the view's superview, using a list taken before the loop; a
// view without a superview has no siblings to move.
template<class Move>
void progressForEachSibling(View& view, Move move)
{
    auto parent = view.superview();
    if (!parent)
        return;
    const auto siblings = parent->subviews();
    for (const auto& sibling : siblings) {
        if (sibling.get() != &view)
            move(*sibling);
    }
}

void progressMoveBy(View& view, double dx, double dy)
{
    auto frame = view.frame();
    frame.origin.x += dx;
    frame.origin.y += dy;
    view.setFrame(frame);
}

} // namespace

void setFrameShiftingSiblings(View& view, platform::Rect frame)
{
    // Siblings are judged against this old frame, so it must be read before anything moves. If the
    // height goes from 40 to 60 at y 0, a sibling at y 40 moves to 60 while one at y 30 stays.
    // Only the change in size is passed on, not a change of origin, and shrinking pulls siblings
    // back.
    const auto old = view.frame();
    const float dw = float(frame.size.width) - float(old.size.width);
    const float dh = float(frame.size.height) - float(old.size.height);
    if (std::fabs(dw) > kProgressShiftThreshold) {
        progressForEachSibling(view, [&](View& sibling) {
            // Only the horizontal edge is tested, so siblings on other rows move too if they start
            // right of the old frame.
            if (float(sibling.frame().minX()) >= float(old.maxX()))
                progressMoveBy(sibling, dw, 0);
        });
    }
    if (std::fabs(dh) > kProgressShiftThreshold) {
        progressForEachSibling(view, [&](View& sibling) {
            if (float(sibling.frame().minY()) >= float(old.maxY()))
                progressMoveBy(sibling, 0, dh);
        });
    }
    view.setFrame(frame);
}

void setSizeKeepingBottomRight(View& view, double width, double height)
{
    const auto old = view.frame();
    const float dw = float(width) - float(old.size.width);
    const float dh = float(height) - float(old.size.height);
    if (std::fabs(dw) > kProgressShiftThreshold) {
        progressForEachSibling(view, [&](View& sibling) {
            if (float(sibling.frame().maxX()) <= float(old.minX()))
                progressMoveBy(sibling, -dw, 0);
        });
    }
    if (std::fabs(dh) > kProgressShiftThreshold) {
        progressForEachSibling(view, [&](View& sibling) {
            if (float(sibling.frame().maxY()) <= float(old.minY()))
                progressMoveBy(sibling, 0, -dh);
        });
    }
    // The origin moves back by the growth, which keeps the far corner fixed: a frame at (50, 60)
    // of 100 x 40 resized to 120 x 50 lands at (30, 50), and its corner stays at (150, 100). This
    // happens even when the growth is too small to move siblings.
    view.setFrame({ old.x() - dw, old.y() - dh, width, height });
}

void layoutImageAboveTitle(platform::Button& button)
{
    auto titleLabel = button.titleLabel();
    if (isIOS7OrLater()) {
        // Sizes are measured from the picture and the title text here, not read from laid-out
        // subviews; a button without a picture counts as size zero.
        const auto image = button.image(button.state());
        const platform::Size picture = image ? image->size() : platform::Size();
        const auto title = platform::measureText(button.currentTitle(), titleLabel->font(), 0, 1);
        button.setTitleEdgeInsets({ -75, -picture.width, -(picture.height + 6), 0 });
        button.setImageEdgeInsets({ -75 - (title.height + 6), 0, 0, -title.width });
        return;
    }
    const auto picture = button.imageView()->frame().size;
    const auto title = titleLabel->frame().size;
    // Each part is shifted by the other's size plus 6. With a 24 x 24 picture and a 40 x 16 title,
    // the title gets left -24 and bottom -30, the picture top -22 and right -40.
    button.setTitleEdgeInsets({ 0, -picture.width, -(picture.height + 6), 0 });
    button.setImageEdgeInsets({ -(title.height + 6), 0, 0, -title.width });
}

// Only descendants are enabled: a button passed in as the view itself keeps its state.
void enableAllButtons(View& view)
{
    for (const auto& sub : view.subviews()) {
        if (auto* button = dynamic_cast<platform::Button*>(sub.get()))
            button->setEnabled(true);
        else
            enableAllButtons(*sub);
    }
}
