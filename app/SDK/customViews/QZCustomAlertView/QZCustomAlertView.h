#pragma once
#include "platform/ui/View.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {
class Button;
class Image;
class ImageView;
class Label;
class TextView;
class ViewController;
}

// The white card of new-feature introductions and version notices: it drops
// from above into the middle of the top-most screen over a dimmed background
// and slides out below when dismissed. The caller decides what each button
// does, and whether the right one closes the card (a required upgrade keeps
// it up so that the user cannot go on). Main thread only.
class QZCustomAlertView : public platform::View {
public:
    static constexpr double kAlertWidth = 275;
    static constexpr double kAlertHeight = 350;
    static constexpr double kDropSeconds = static_cast<float>(0.35);
    static constexpr double kSlideOutSeconds = static_cast<float>(0.4);

    static double alertWidth() { return kAlertWidth; }
    static double alertHeight() { return kAlertHeight; }

    // The picture-and-text card; no left button without a left title.
    static std::shared_ptr<QZCustomAlertView> initWithTitle(const std::string& title,
        const std::shared_ptr<platform::Image>& contentImage, const std::string& contentText,
        const std::optional<std::string>& leftButtonTitle, const std::string& rightButtonTitle);
    // The scrolling-text card of version notices; a long text scrolls inside it.
    static std::shared_ptr<QZCustomAlertView> initTextScrollWithTitle(const std::string& title,
        const std::shared_ptr<platform::Image>& contentImage, const std::string& contentText,
        const std::optional<std::string>& leftButtonTitle, const std::string& rightButtonTitle,
        bool showColseButton);

    QZCustomAlertView();
    ~QZCustomAlertView() override;

    // --- Showing and going away ---
    void show();
    // dismissBlock runs as the slide starts, not when it ends.
    void dismissAlert();
    void leftBtnClicked();
    void rightBtnClicked();
    // The root screen of the key window followed down its presented screens.
    static std::shared_ptr<platform::ViewController> appRootViewController();

    // --- What the caller decides ---
    bool isNeedDisplayWhenTapRightBtn() const { return needDisplayWhenTapRightBtn_; }
    void setNeedDisplayWhenTapRightBtn(bool on) { needDisplayWhenTapRightBtn_ = on; }
    void setLeftBlock(std::function<void()> block) { leftBlock_ = std::move(block); }
    void setRightBlock(std::function<void()> block) { rightBlock_ = std::move(block); }
    void setDismissBlock(std::function<void()> block) { dismissBlock_ = std::move(block); }

    // --- Parts ---
    int alertShowType() const { return alertShowType_; }
    std::shared_ptr<platform::Label> alertTitleLabel() const { return alertTitleLabel_; }
    std::shared_ptr<platform::Label> alertContentLabel() const { return alertContentLabel_; }
    std::shared_ptr<platform::TextView> alertContentTextView() const { return alertContentTextView_; }
    std::shared_ptr<platform::ImageView> alertImageView() const { return alertImageView_; }
    std::shared_ptr<platform::Button> leftBtn() const { return leftBtn_; }
    std::shared_ptr<platform::Button> rightBtn() const { return rightBtn_; }
    std::shared_ptr<platform::Button> closeBtn() const { return closeBtn_; }
    std::shared_ptr<platform::View> backImageView() const { return backImageView_; }

    void layoutSubviews() override;

protected:
    void willMoveToSuperview(platform::View* newSuperview) override;
    void didMoveToSuperview() override;

private:
    void addButtons(const std::optional<std::string>& leftTitle, const std::string& rightTitle);
    void addCloseButton();
    std::shared_ptr<QZCustomAlertView> self();

    bool needDisplayWhenTapRightBtn_ = false;
    std::function<void()> leftBlock_;
    std::function<void()> rightBlock_;
    std::function<void()> dismissBlock_;
    std::shared_ptr<platform::Label> alertTitleLabel_;
    std::shared_ptr<platform::Label> alertContentLabel_;
    std::shared_ptr<platform::ImageView> alertImageView_;
    std::shared_ptr<platform::Button> leftBtn_;
    std::shared_ptr<platform::Button> rightBtn_;
    std::shared_ptr<platform::Button> closeBtn_;
    std::shared_ptr<platform::View> backImageView_;
    std::shared_ptr<platform::TextView> alertContentTextView_;
    int alertShowType_ = 0;
};
