/*
 * Builds, places and removes message panels in the key window. Apart from the offline text, the
 * static show functions end in showMessageWithTitleIcon, which creates a box, hides its button,
 * lays it out, takes older boxes off the window, adds the new one and fades it in, then schedules
 * a hide if the time is above zero. build makes the views and layout gives them frames, so layout
 * has to run again once a text or the button's visibility changes. The mask is a sibling of the
 * box in the window, not its subview, so hiding and destruction each remove it separately.
 */
#include "SDK/customViews/AlertBox.h"

#include "SDK/NetClient/screen/DeviceUtility.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cmath>

namespace {

// Texts wrap by words inside this much height; taller ones are cut there.
constexpr double kAlertBoxMaxTextHeight = 2000;
constexpr double kAlertBoxIconSide = 50;

platform::Size alertBoxTextSize(const std::string& text, const platform::Font& font, double maxWidth)
{
    auto size = platform::measureText(text, font, maxWidth, 0, platform::LineBreakMode::WordWrap);
    return { std::ceil(size.width), std::min(std::ceil(size.height), kAlertBoxMaxTextHeight) };
}

std::shared_ptr<platform::Label> alertBoxLabel(const std::string& text, double fontSize)
{
    auto label = std::make_shared<platform::Label>();
    label->setFont(platform::Font::systemFont(fontSize));
    label->setNumberOfLines(0);
    label->setTextColor(platform::Color::whiteColor());
    label->setBackgroundColor(platform::Color::clear());
    label->setTextAlignment(platform::TextAlignment::Center);
    label->setText(text);
    return label;
}

} // namespace

AlertBox::AlertBox() = default;

AlertBox::~AlertBox()
{
    // The mask lives in the main window, not in the box: it goes with the box.
    if (mask_ && mask_->superview())
        mask_->removeFromSuperview();
}

// May be null while no window is key; callers check before adding or removing views.
std::shared_ptr<platform::Window> AlertBox::mainWindow()
{
    return platform::Window::keyWindow();
}

std::shared_ptr<AlertBox> AlertBox::create(const std::string& text, int fontSize)
{
    return create(std::nullopt, text, fontSize, nullptr);
}

std::shared_ptr<AlertBox> AlertBox::create(const std::optional<std::string>& title, const std::string& text,
    int fontSize, const std::shared_ptr<platform::Image>& icon)
{
    // build calls sharedFromThis, which needs a shared pointer that already owns the box, so this
    // work cannot move into the constructor.
    auto box = std::make_shared<AlertBox>();
    box->build(title, text, fontSize, icon);
    return box;
}

void AlertBox::build(const std::optional<std::string>& title, const std::string& text, int fontSize,
    const std::shared_ptr<platform::Image>& icon)
{
    setIsToast(true);
    setBackgroundColor(platform::Color::clear());

    background_ = std::make_shared<platform::View>();
    background_->setBackgroundColor(platform::Color::black());
    background_->setAlpha(0.65);
    background_->setCornerRadius(10);
    background_->setClipsToBounds(true);
    addSubview(background_);

    if (title) {
        title_ = alertBoxLabel(*title, fontSize + 2);
        addSubview(title_);
    }
    if (icon) {
        iconView_ = std::make_shared<platform::ImageView>(platform::Rect(0, 0, kAlertBoxIconSide, kAlertBoxIconSide));
        iconView_->setContentMode(platform::ContentMode::ScaleAspectFit);
        iconView_->setImage(icon);
        addSubview(iconView_);
    }
    textView_ = alertBoxLabel(text, fontSize);
    addSubview(textView_);

    // No caller shows the button; when one does, it gets a size of its own.
    button_ = std::make_shared<platform::Button>(platform::Rect(0, 0, 80, 30));
    button_->setTitle("知道了");
    button_->setTitleColor(platform::Color::whiteColor());
    button_->titleLabel()->setFont(platform::Font::systemFont(14));
    // Held weakly because the box owns the button and the window owns the mask: a strong pointer
    // in their handlers would keep the box alive through its own views.
    std::weak_ptr<AlertBox> weakBox = std::static_pointer_cast<AlertBox>(sharedFromThis());
    // The button takes the box away at once, without the fade of hide; the mask then goes with the
    // destructor, once the last holder lets go.
    button_->addTarget(platform::ControlEvent::TouchDown, [weakBox](platform::Control&) {
        if (auto box = weakBox.lock())
            box->removeFromSuperview();
    });
    addSubview(button_);

    // The mask joins the window here, before the box does, so the box ends up in front of it.
    // Without a window the mask gets an empty frame and is not attached.
    auto window = mainWindow();
    mask_ = std::make_shared<platform::View>(window ? window->bounds() : platform::Rect());
    mask_->setBackgroundColor(platform::Color::black());
    mask_->setAlpha(static_cast<float>(0.3));
    mask_->setHidden(true);
    mask_->addGestureRecognizer(std::make_shared<platform::TapGestureRecognizer>([weakBox](platform::GestureRecognizer&) {
        if (auto box = weakBox.lock())
            box->hide();
    }));
    if (window)
        window->addSubview(mask_);

    layout();
}

// Stacks title, icon, text and button downwards, with top carrying the next free y. For a 100 by
// 20 text alone on a 375 by 667 screen, the text lies at 15, 15, the box measures 130 by 50 and
// its origin is 122.5, 264.5.
void AlertBox::layout()
{
    textView_->sizeToFit();
    const double maxWidth = static_cast<float>(0.6 * DeviceUtility::screenWidth());

    double top = 15;
    double contentWidth = 0;
    if (title_) {
        const double height = alertBoxTextSize(title_->text(), title_->font(), maxWidth).height;
        title_->setFrame({ 15, 15, maxWidth, height });
        // A title claims the full text width however short it is, so on a 375-point screen a
        // titled box is 225 + 30 = 255 points wide.
        contentWidth = maxWidth;
        top = title_->frame().maxY() + 15;
    }
    double iconWidth = 0;
    if (iconView_) {
        auto frame = iconView_->frame();
        frame.origin.y = top;
        iconView_->setFrame(frame);
        iconWidth = frame.size.width;
        contentWidth = std::max(contentWidth, iconWidth);
        top = frame.maxY() + 12;
    }
    const auto textSize = alertBoxTextSize(textView_->text(), textView_->font(), maxWidth);
    // At least as wide as the icon, so that a shorter text is centred beneath it: a 30-point text
    // under the 50-point icon gets a 50-point label.
    textView_->setFrame({ 15, top, std::max(textSize.width, iconWidth), textSize.height });

    const double boxWidth = std::max(contentWidth, textView_->frame().size.width) + 30;
    // The icon's x has to wait until here, because the box width depends on the measured text.
    if (iconView_) {
        auto frame = iconView_->frame();
        frame.origin.x = (boxWidth - frame.size.width) / 2;
        iconView_->setFrame(frame);
    }
    double bottom = textView_->frame().maxY() + 15;
    // Only a visible button adds to the height: with its 30 points and the 15 below it, a bottom
    // of 50 becomes 95.
    if (!button_->isHidden()) {
        auto frame = button_->frame();
        frame.origin = { (boxWidth - frame.size.width) / 2, bottom };
        button_->setFrame(frame);
        bottom += frame.size.height + 15;
    }
    background_->setFrame({ 0, 0, boxWidth, bottom });
    setFrame({ (DeviceUtility::screenWidth() - boxWidth) / 2, (DeviceUtility::screenHeight() - bottom) / 2 - 44,
        boxWidth, bottom });
}

void AlertBox::show()
{
    layout();
    if (auto window = mainWindow()) {
        window->addSubview(sharedFromThis());
        window->bringSubviewToFront(this);
    }
}

// Goes through show, so the panel is sized for the new text, and a box that was not in the window
// is put there.
void AlertBox::setText(const std::string& text)
{
    textView_->setText(text);
    show();
}

void AlertBox::hideAfterTimeInterval(double seconds)
{
    // Both blocks hold the box strongly, so it outlives the fade even if its holder drops it
    // meanwhile.
    auto self = std::static_pointer_cast<AlertBox>(sharedFromThis());
    View::animate(seconds, [self] {
        self->setAlpha(0);
        if (self->mask_)
            self->mask_->setAlpha(0);
    }, [self](bool) {
        // Removal waits for the end of the animation; done earlier, the fade would not be seen.
        self->removeFromSuperview();
        if (self->mask_)
            self->mask_->removeFromSuperview();
    });
}

// The hidden flag of the mask is the only record of this setting; the null checks cover a mask
// replaced through setMask.
bool AlertBox::hasMask() const { return mask_ && !mask_->isHidden(); }

void AlertBox::setHasMask(bool hasMask)
{
    if (mask_)
        mask_->setHidden(!hasMask);
}

void AlertBox::touchesBegan(const std::vector<platform::Touch>& touches)
{
    // Without a button a touch anywhere on the box dismisses it; with one, the touch gets the
    // normal handling and the button does the closing.
    if (button_->isHidden()) {
        hide();
        return;
    }
    View::touchesBegan(touches);
}

std::shared_ptr<AlertBox> AlertBox::showMessage(const std::string& text, double hideAfterSeconds)
{
    // Callers that keep the box must be ready for null here. The comparison is by content, so only
    // the exact text is held back.
    if (text == kOfflineText)
        return nullptr;
    return showMessageWithTitle(text, std::nullopt, hideAfterSeconds);
}

std::shared_ptr<AlertBox> AlertBox::showMessageWithTitle(const std::string& text,
    const std::optional<std::string>& title, double hideAfterSeconds)
{
    return showMessageWithTitleIcon(text, title, nullptr, hideAfterSeconds);
}

std::shared_ptr<AlertBox> AlertBox::showMessageWithIcon(const std::string& text,
    const std::shared_ptr<platform::Image>& icon, double hideAfterSeconds)
{
    return showMessageWithTitleIcon(text, std::nullopt, icon, hideAfterSeconds);
}

std::shared_ptr<AlertBox> AlertBox::showMessageWithTitleIcon(const std::string& text,
    const std::optional<std::string>& title, const std::shared_ptr<platform::Image>& icon, double hideAfterSeconds)
{
    auto box = create(title, text, kDefaultFontSize, icon);
    box->button_->setHidden(true);
    // create laid the box out while the button still counted, so a second pass is needed to give
    // back its 45 points.
    box->layout();
    box->setAlpha(0);

    auto window = platform::Window::keyWindow();
    // Has to come before the new box is added, or it would be removed along with the old ones.
    removeBoxes();
    if (window) {
        window->addSubview(box);
        window->bringSubviewToFront(box.get());
    }
    View::animate(kFadeSeconds, [box] { box->setAlpha(1); });
    if (hideAfterSeconds > 0) {
        // The pending hide keeps the box: a replaced box still fades out its
        // own mask when its time comes.
        platform::RunLoop::main().schedule(hideAfterSeconds, [box] { box->hide(); });
    }
    // Without a key window the box is still returned, though it was not added anywhere.
    return box;
}

void AlertBox::removeBoxes()
{
    auto window = mainWindow();
    if (!window)
        return;
    // A copy, since each removal changes the window's own list during the loop. Only direct
    // children of the window are looked at.
    const auto subviews = window->subviews();
    for (const auto& view : subviews) {
        if (std::dynamic_pointer_cast<AlertBox>(view))
            view->removeFromSuperview();
    }
}
