#pragma once
#include "platform/ui/View.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {
class Button;
class Image;
class Label;
}

// The card the one-time prompts show: a 275-point white card over a dimmed
// window with a title, an optional picture, the text, an optional close
// button and one button at the bottom. It stands in for the app's card
// alert until that lands, with the same behaviour the prompts rely on.
class FeatureCardView : public platform::View {
public:
    static constexpr double kCardWidth = 275;
    static constexpr const char* kCloseTitle = "✕";

    static std::shared_ptr<FeatureCardView> create(const std::string& title,
        const std::shared_ptr<platform::Image>& picture, const std::string& text, const std::string& buttonTitle,
        bool closeButton);
    FeatureCardView();
    ~FeatureCardView() override;

    // When set, a tap on the button leaves the card on screen.
    bool isNeedDisplayWhenTapRightBtn() const { return stays_; }
    void setNeedDisplayWhenTapRightBtn(bool stays) { stays_ = stays; }
    // Runs after a tap on the button, once the card has closed (unless it stays).
    void setRightBlock(std::function<void()> block) { rightBlock_ = std::move(block); }
    // Runs at every dismissAlert.
    void setDismissBlock(std::function<void()> block) { dismissBlock_ = std::move(block); }

    // Over the key window.
    void show();
    void dismissAlert();
    bool isShowing() const { return superviewPtr() != nullptr; }

    std::shared_ptr<platform::View> card() const { return card_; }

private:
    void build(const std::string& title, const std::shared_ptr<platform::Image>& picture, const std::string& text,
        const std::string& buttonTitle, bool closeButton);
    void rightTapped();

    std::shared_ptr<platform::View> card_;
    std::function<void()> rightBlock_;
    std::function<void()> dismissBlock_;
    bool stays_ = false;
};
