#pragma once
#include <functional>
#include <memory>

#include "platform/ui/SlideSwitchView.h"

// The contract detail's tab strip: equal tabs from the left edge (a share of
// the bar for one to four tabs, never narrower than the title plus 16),
// titles in 14 points, each tab's icon tinted in the selected colour while
// chosen and grey otherwise, separators between tabs and a hairline along
// the bottom. The strip scrolls a tab flush into view without margins.
class CrmSlideSwitchContractView : public platform::SlideSwitchView {
public:

    explicit CrmSlideSwitchContractView(platform::Rect frame = {}) : platform::SlideSwitchView(frame) { }

    // The icon of a tab (none: no icon).
    std::function<std::shared_ptr<platform::Image>(int index)> iconForTab;

    void addBottomLine();
    void addMiddleLine(double x);
    void setIconForButton(platform::Button& button, int index);
    static platform::Color unselectedTint() { return platform::Color::rgb(185, 193, 205); }

protected:
    void createNameButtons() override;
    void selectNameButton(platform::Button& button) override;
    void adjustScrollViewContentX(platform::Button& button) override;
};
