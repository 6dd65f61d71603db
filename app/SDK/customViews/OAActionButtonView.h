#pragma once
#include "platform/ui/View.h"

#include <functional>
#include <memory>
#include <string>

namespace platform {
class Button;
}

// The bottom bar of event and approval detail screens with one or two
// action buttons, built by the interface file "OAActionButtonView": its
// first view is the two-button bar, its second the one-button bar.
class OAActionButtonView : public platform::View {
public:
    static constexpr const char* kInterfaceName = "OAActionButtonView";
    // The interface file's second view, registered under a name of its own.
    static constexpr const char* kOneButtonInterfaceName = "OAActionButtonView#2";
    static constexpr double kBarHeight = 50;

    explicit OAActionButtonView(platform::Rect frame = {});

    static std::shared_ptr<OAActionButtonView> viewWithAction1Block(std::function<void()> block1,
        const std::string& action1Title, std::function<void()> block2, const std::string& action2Title);
    static std::shared_ptr<OAActionButtonView> viewWithAction1Block(std::function<void()> block1,
        const std::string& action1Title);
    // Registers both bars with the interface registry (once).
    static void registerInterface();

    void setBlock1(std::function<void()> block) { block1_ = std::move(block); }
    void setBlock2(std::function<void()> block) { block2_ = std::move(block); }
    std::shared_ptr<platform::Button> button1() const { return button1_.lock(); }
    std::shared_ptr<platform::Button> button2() const { return button2_.lock(); }
    void setButton1(const std::shared_ptr<platform::Button>& button) { button1_ = button; }
    void setButton2(const std::shared_ptr<platform::Button>& button) { button2_ = button; }

    void didPressButton1();
    void didPressButton2();

    // Recasts the faint top shadow along the new bounds.
    void layoutSubviews() override;

private:
    std::function<void()> block1_;
    std::function<void()> block2_;
    std::weak_ptr<platform::Button> button1_;
    std::weak_ptr<platform::Button> button2_;
};
