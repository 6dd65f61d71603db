#pragma once
#include "platform/ui/View.h"

#include <memory>
#include <optional>
#include <string>

namespace platform {
class Button;
class Image;
class ImageView;
class Label;
class Window;
}

// The app-wide message box: a dark rounded panel with white centred text, an
// optional title and 50-point icon, that fades in a little above the middle of
// the main window and goes away by itself or when tapped. There is only ever
// one: a new box removes the one showing. Main thread only.
class AlertBox : public platform::View {
public:
    // The request functions hand this text to every completion when there is
    // no network; the plain form never shows it, so screens can pass any
    // failure message on unfiltered.
    static constexpr const char* kOfflineText = "您当前的网络状况不佳或者不可用";
    static constexpr int kDefaultFontSize = 16;
    static constexpr double kFadeSeconds = 0.3;

    // --- Showing a message ---
    // Seconds of 0 or less keep the box until it is tapped, replaced or
    // hidden by its holder. Nothing (and no box) for the offline text.
    static std::shared_ptr<AlertBox> showMessage(const std::string& text, double hideAfterSeconds);
    // These show the offline text like any other.
    static std::shared_ptr<AlertBox> showMessageWithTitle(const std::string& text,
        const std::optional<std::string>& title, double hideAfterSeconds);
    static std::shared_ptr<AlertBox> showMessageWithIcon(const std::string& text,
        const std::shared_ptr<platform::Image>& icon, double hideAfterSeconds);
    static std::shared_ptr<AlertBox> showMessageWithTitleIcon(const std::string& text,
        const std::optional<std::string>& title, const std::shared_ptr<platform::Image>& icon,
        double hideAfterSeconds);
    // Takes every box off the main window at once, without fading.
    static void removeBoxes();

    // --- Building one by hand ---
    static std::shared_ptr<AlertBox> create(const std::string& text, int fontSize = kDefaultFontSize);
    // The title is set in fontSize + 2; the mask is made hidden in the main
    // window.
    static std::shared_ptr<AlertBox> create(const std::optional<std::string>& title, const std::string& text,
        int fontSize, const std::shared_ptr<platform::Image>& icon);

    AlertBox();
    ~AlertBox() override;

    // Sizes the panel around the texts and centres the box 44 points above
    // the middle of the screen.
    void layout();
    // Lays out and adds the box to the main window: no fade, no timer.
    void show();
    void setText(const std::string& text);
    void hide() { hideAfterTimeInterval(kFadeSeconds); }
    // Fades the box and its mask out over the seconds, then removes both.
    void hideAfterTimeInterval(double seconds);

    bool hasMask() const;
    void setHasMask(bool hasMask);

    std::shared_ptr<platform::Label> textView() const { return textView_; }
    void setTextView(std::shared_ptr<platform::Label> label) { textView_ = std::move(label); }
    std::shared_ptr<platform::Button> button() const { return button_; }
    void setButton(std::shared_ptr<platform::Button> button) { button_ = std::move(button); }
    std::shared_ptr<platform::View> background() const { return background_; }
    void setBackground(std::shared_ptr<platform::View> view) { background_ = std::move(view); }
    std::shared_ptr<platform::ImageView> iconView() const { return iconView_; }
    void setIconView(std::shared_ptr<platform::ImageView> view) { iconView_ = std::move(view); }
    std::shared_ptr<platform::Label> title() const { return title_; }
    void setTitle(std::shared_ptr<platform::Label> label) { title_ = std::move(label); }
    std::shared_ptr<platform::View> mask() const { return mask_; }
    void setMask(std::shared_ptr<platform::View> view) { mask_ = std::move(view); }

    void touchesBegan(const std::vector<platform::Touch>& touches) override;

private:
    void build(const std::optional<std::string>& title, const std::string& text, int fontSize,
        const std::shared_ptr<platform::Image>& icon);
    // The window of the application: boxes and masks live in it.
    static std::shared_ptr<platform::Window> mainWindow();

    std::shared_ptr<platform::Label> textView_;
    std::shared_ptr<platform::Button> button_;
    std::shared_ptr<platform::View> background_;
    std::shared_ptr<platform::ImageView> iconView_;
    std::shared_ptr<platform::Label> title_;
    std::shared_ptr<platform::View> mask_;
};
