#pragma once
#include "platform/ui/SlideSwitchView.h"

// The CRM's tab strip over paged screens: tabs at least a quarter of the
// screen (up to four tabs) or as wide as their titles, the indicator under
// the title, the strip scrolled to keep the chosen tab in view.
class CrmSlideSwitchView : public platform::SlideSwitchView {
public:
    static constexpr double kIndicatorAnimation = 0.25;

    explicit CrmSlideSwitchView(platform::Rect frame = {}) : platform::SlideSwitchView(frame) { }
    int defaultTopButtonWidth() const { return defaultTopButtonWidth_; }
    void addMiddleLine(double x);
    void addBottomLine();
    // The width of a tab title in the tabs' font.
    double titleWidth(const std::string& title) const;

protected:
    void createNameButtons() override;
    void selectNameButton(platform::Button& button) override;
    void adjustScrollViewContentX(platform::Button& button) override;

private:
    int defaultTopButtonWidth_ = 0;
};
