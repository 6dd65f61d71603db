/*
 * Builds a dialog from a body view, button titles and an optional checkbox, and runs it from the
 * opening zoom to its removal. show() has createContainerView lay everything out, adds a backdrop
 * and the dialog view, then attaches the whole to the parent view or the key window. Button taps
 * go first to the two blocks and then to the delegate, which by default is the dialog itself and
 * calls close(). countScreenSize must run before countDialogSize and the footer code, because it
 * sets the file-wide footer height and separator thickness they read.
 */
#include "SDK/customViews/VorlixAlertView/VorlixAlertView.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Screen.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cmath>

namespace {

// Shared by every dialog, as the sizes of the last one computed.
double gVorlixFooterHeight = 0;
double gVorlixSeparatorThickness = 0;

constexpr platform::Color kVorlixLineColor { 198 / 255.0, 198 / 255.0, 198 / 255.0, 1 };
constexpr platform::Color kVorlixDimTitleColor { 0.2, 0.2, 0.2, 0.5 };

} // namespace

VorlixAlertView::VorlixAlertView()
    : View(platform::Rect(0, 0, platform::Screen::main().width(), platform::Screen::main().height()))
{
    // Both callbacks hold a bare this, so they must not outlive the dialog; the destructor takes
    // them off.
    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(this, platform::kKeyboardWillShowNotification, [this](const platform::Notification& n) {
        keyboardWillShow(n);
    });
    center.addObserver(this, platform::kKeyboardWillHideNotification, [this](const platform::Notification&) {
        keyboardWillHide();
    });
}

VorlixAlertView::~VorlixAlertView()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

std::shared_ptr<VorlixAlertView> VorlixAlertView::create()
{
    return std::make_shared<VorlixAlertView>();
}

std::shared_ptr<VorlixAlertView> VorlixAlertView::initWithParentView(const std::shared_ptr<platform::View>& parentView)
{
    auto dialog = create();
    // With no parent, or when the weakly held parent is gone by then, show() falls back to the key
    // window.
    if (parentView) {
        dialog->setFrame(parentView->frame());
        dialog->setParentView(parentView);
    }
    return dialog;
}

std::shared_ptr<VorlixAlertView> VorlixAlertView::self()
{
    return std::static_pointer_cast<VorlixAlertView>(sharedFromThis());
}

std::shared_ptr<VorlixAlertViewDelegate> VorlixAlertView::delegate() const
{
    // The self case is a flag rather than a stored pointer, since no shared pointer to the object
    // exists yet while its constructor runs.
    if (delegateIsSelf_)
        return std::const_pointer_cast<VorlixAlertView>(
            std::static_pointer_cast<const VorlixAlertView>(shared_from_this()));
    return delegate_.lock();
}

void VorlixAlertView::setDelegate(std::weak_ptr<VorlixAlertViewDelegate> delegate)
{
    // Cleared even for an empty pointer, after which taps no longer close the dialog by themselves
    // and the owner has to call close().
    delegateIsSelf_ = false;
    delegate_ = std::move(delegate);
}

double VorlixAlertView::footerHeight() { return gVorlixFooterHeight; }
double VorlixAlertView::separatorThickness() { return gVorlixSeparatorThickness; }

platform::Size VorlixAlertView::countScreenSize() const
{
    // Despite the const, this writes the file-wide sizes: one title of either kind gives 50 and 1,
    // none gives 0 and 0. Each dialog's call overwrites the values left by the one before.
    const bool hasFoot = !buttonTitles_.empty() || !checkboxTitles_.empty();
    gVorlixFooterHeight = hasFoot ? kFooterHeight : 0;
    gVorlixSeparatorThickness = hasFoot ? 1 : 0;
    // The platform turns only to portrait.
    return { platform::Screen::main().width(), platform::Screen::main().height() };
}

platform::Size VorlixAlertView::countDialogSize() const
{
    const platform::Size container = containerView_->frame().size;
    // With the default 300 by 150 body and a button, the dialog is 300 by 201.
    return { container.width, container.height + gVorlixFooterHeight + gVorlixSeparatorThickness };
}

void VorlixAlertView::createContainerView()
{
    if (!containerView_)
        containerView_ = std::make_shared<platform::View>(platform::Rect(0, 0, 300, 150));
    const platform::Size screen = countScreenSize();
    const platform::Size dialog = countDialogSize();
    setFrame(platform::Rect(0, 0, screen.width, screen.height));

    // Centred: a 300 by 201 dialog on a 375 by 667 screen starts at x 37.5, y 233.
    dialogView_ = std::make_shared<platform::View>(platform::Rect((screen.width - dialog.width) / 2,
        (screen.height - dialog.height) / 2, dialog.width, dialog.height));
    dialogView_->setBackgroundColor(platform::Color::whiteColor());
    dialogView_->setCornerRadius(kCornerRadius);
    dialogView_->setShadowRadius(12);
    dialogView_->setShadowOpacity(0.1);
    dialogView_->setShadowOffset({ -6, -6 });
    dialogView_->setShadowColor(platform::Color::black());

    // Placed at the top edge of the footer, at y 201 - 50 - 1 = 150 for a dialog 201 high; without
    // a footer its thickness is 0 and nothing shows.
    auto line = std::make_shared<platform::View>(platform::Rect(0,
        dialog.height - gVorlixFooterHeight - gVorlixSeparatorThickness, dialog.width, gVorlixSeparatorThickness));
    line->setBackgroundColor(kVorlixLineColor);
    dialogView_->addSubview(line);
    dialogView_->addSubview(containerView_);
    addButtonsToView(dialogView_);
    addCheckBoxToView(dialogView_);
}

void VorlixAlertView::addButtonsToView(const std::shared_ptr<platform::View>& view)
{
    if (buttonTitles_.empty())
        return;
    const platform::Size dialog = view->bounds().size;
    // The buttons share the width evenly: two in a dialog 300 wide get 150 each, at x 0 and 150.
    const double width = dialog.width / double(buttonTitles_.size());
    std::weak_ptr<VorlixAlertView> weakDialog = self();
    for (std::size_t i = 0; i < buttonTitles_.size(); ++i) {
        auto button = std::make_shared<platform::Button>(platform::Rect(double(i) * width,
            dialog.height - gVorlixFooterHeight, width, gVorlixFooterHeight));
        // The tag is the index later reported to onButtonTouchUpInside and the delegate.
        button->setTag(int(i));
        button->setTitle(buttonTitles_[i]);
        button->setTitleColor(platform::Color { 0, 0.5, 1, 1 });
        button->setTitleColor(kVorlixDimTitleColor, platform::ControlState::Highlighted);
        button->titleLabel()->setFont(platform::Font::boldSystemFont(14));
        button->setCornerRadius(kCornerRadius);
        // A weak pointer, because the dialog owns the button through dialogView_ and a strong one
        // would close a ring that keeps both alive.
        button->addTarget(platform::ControlEvent::TouchUpInside, [weakDialog](platform::Control& control) {
            if (auto dialog = weakDialog.lock())
                dialog->vorlixdialogButtonTouchUpInside(control);
        });
        view->addSubview(button);
        if (i + 1 < buttonTitles_.size()) {
            auto separator = std::make_shared<platform::View>(platform::Rect(double(i + 1) * width + 1,
                dialog.height - gVorlixFooterHeight, 1, gVorlixFooterHeight));
            separator->setBackgroundColor(kVorlixLineColor);
            view->addSubview(separator);
        }
    }
}

void VorlixAlertView::addCheckBoxToView(const std::shared_ptr<platform::View>& view)
{
    if (checkboxTitles_.empty())
        return;
    const platform::Size dialog = view->bounds().size;
    auto box = std::make_shared<platform::Button>(platform::Rect(20, dialog.height - gVorlixFooterHeight + 8,
        dialog.width / double(checkboxTitles_.size()), 36));
    box->setTitle(checkboxTitles_.front());
    box->setImage(bundleImage("checkbox_off.png"));
    box->setImage(bundleImage("checkbox_on.png"), platform::ControlState::Selected);
    // Shifted, not squeezed: the title keeps its width beside the box.
    box->setTitleEdgeInsets({ 0, 10, 0, -10 });
    box->setTitleColor(kVorlixDimTitleColor);
    box->setTitleColor(kVorlixDimTitleColor, platform::ControlState::Highlighted);
    box->titleLabel()->setFont(platform::Font::boldSystemFont(14));
    // The box and its title sit at the left: the space they do not take is
    // given to the right inset.
    const auto image = box->image();
    // Example with an image 20 wide and a title measuring 100.4: 20 + 10 + 100.4 is 130.4, rounded
    // up to 131, so a box 300 wide gets a right inset of 169. Content wider than the box gets 0,
    // not a negative inset.
    const double used = (image ? image->size().width : 0) + 10
        + platform::measureText(box->title(), box->titleLabel()->font(), 0, 1).width;
    box->setContentEdgeInsets({ 0, 0, 0, std::max(0.0, box->frame().size.width - std::ceil(used)) });
    box->setCornerRadius(kCornerRadius);
    // Tag -1 can't clash with a button index, and it is what keeps checkbox taps from the
    // delegate.
    box->setTag(kCheckboxTag);
    box->setSelected(checkSelected_);
    std::weak_ptr<VorlixAlertView> weakDialog = self();
    box->addTarget(platform::ControlEvent::TouchUpInside, [weakDialog](platform::Control& control) {
        if (auto dialog = weakDialog.lock())
            dialog->vorlixdialogButtonTouchUpInside(control);
    });
    view->addSubview(box);
    checkbox_ = box;
}

void VorlixAlertView::show()
{
    createContainerView();

    // createContainerView has just set the frame to the whole screen, so these bounds cover it.
    // Added before dialogView_, the backdrop lies beneath it.
    auto backdrop = std::make_shared<platform::View>(bounds());
    backdrop->setBackgroundColor(platform::Color::clear());
    std::weak_ptr<VorlixAlertView> weakDialog = self();
    backdrop->addGestureRecognizer(std::make_shared<platform::TapGestureRecognizer>(
        [weakDialog](platform::GestureRecognizer& recognizer) {
            if (auto dialog = weakDialog.lock())
                dialog->viewDialogButtonTouchUpInside(recognizer);
        }));
    addSubview(backdrop);

    // Starting state of the zoom, set before the dialog is attached; the animation at the end
    // takes it to full size and opacity.
    dialogView_->setAlpha(0.5);
    dialogView_->setTransform(platform::AffineTransform::makeScale(static_cast<float>(1.3), static_cast<float>(1.3)));
    setBackgroundColor(platform::Color { 0, 0, 0, 0 });
    addSubview(dialogView_);

    if (auto parent = parentView()) {
        parent->addSubview(sharedFromThis());
    } else {
        auto frame = this->frame();
        frame.origin = { 0, 0 };
        setFrame(frame);
        if (auto window = platform::Window::keyWindow())
            window->addSubview(sharedFromThis());
    }

    auto dialog = self();
    View::animate(kZoomSeconds, [dialog] {
        dialog->setBackgroundColor(platform::Color { 0, 0, 0, static_cast<float>(0.3) });
        dialog->dialogView_->setAlpha(1);
        dialog->dialogView_->setTransform(platform::AffineTransform::identity());
    });
}

void VorlixAlertView::close()
{
    if (!dialogView_)
        return;
    // The strong pointer in both blocks keeps the dialog alive until the fade has ended and it has
    // left its superview.
    auto dialog = self();
    // The shrink is relative to the scale at this moment: from 1 it goes to 0.6.
    const auto current = dialogView_->transform();
    dialogView_->setAlpha(1);
    View::animate(kZoomSeconds, [dialog, current] {
        dialog->setBackgroundColor(platform::Color { 0, 0, 0, 0 });
        const double shrink = static_cast<float>(0.6);
        dialog->dialogView_->setTransform(platform::AffineTransform::makeScale(current.sx * shrink, current.sy * shrink));
        dialog->dialogView_->setAlpha(0);
    }, [dialog](bool) {
        // A copy of the list, since removing a view changes the dialog's own list during the loop.
        const auto subviews = dialog->subviews();
        for (const auto& view : subviews)
            view->removeFromSuperview();
        dialog->removeFromSuperview();
    });
}

void VorlixAlertView::vorlixdialogButtonTouchUpInside(platform::Control& control)
{
    // The blocks may let go of the dialog; it lives to the end of the tap.
    auto keep = self();
    if (onButtonTouchUpInside)
        onButtonTouchUpInside(*this, control.tag());
    if (onCheckBoxTouchUpInside)
        onCheckBoxTouchUpInside(*this, control);
    // Looked up after the blocks, so a delegate they set or clear counts for this same tap.
    auto listener = delegate();
    if (listener && control.tag() != kCheckboxTag && dynamic_cast<platform::Button*>(&control))
        listener->vorlixdialogButtonTouchUpInside(*this, control.tag());
}

void VorlixAlertView::viewDialogButtonTouchUpInside(platform::GestureRecognizer&)
{
    auto keep = self();
    // The backdrop reports index 0, the same as the first button, and runs neither of the blocks.
    if (auto listener = delegate())
        listener->vorlixdialogButtonTouchUpInside(*this, 0);
}

void VorlixAlertView::vorlixdialogButtonTouchUpInside(VorlixAlertView&, int)
{
    close();
}

void VorlixAlertView::keyboardWillShow(const platform::Notification& notification)
{
    if (!dialogView_)
        return;
    const platform::Size screen = countScreenSize();
    const platform::Size dialog = dialogView_->bounds().size;
    const double keyboardHeight = platform::Keyboard::beginFrame(notification).size.height;
    auto view = dialogView_;
    // Centres the dialog in the space above the keyboard: with a screen 667, a keyboard 258 and a
    // dialog 201 high, y becomes 104 instead of 233.
    View::animate(kZoomSeconds, [view, screen, dialog, keyboardHeight] {
        view->setFrame(platform::Rect((screen.width - dialog.width) / 2,
            (screen.height - keyboardHeight - dialog.height) / 2, dialog.width, dialog.height));
    });
}

void VorlixAlertView::keyboardWillHide()
{
    if (!dialogView_)
        return;
    const platform::Size screen = countScreenSize();
    const platform::Size dialog = dialogView_->bounds().size;
    auto view = dialogView_;
    // Same centring as in createContainerView, so the dialog goes back to where it opened.
    View::animate(kZoomSeconds, [view, screen, dialog] {
        view->setFrame(platform::Rect((screen.width - dialog.width) / 2, (screen.height - dialog.height) / 2,
            dialog.width, dialog.height));
    });
}
