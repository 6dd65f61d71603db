#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/ui/View.h"

namespace platform {
class Button;
}

// A row of text buttons of which one is selected, underlined by an
// indicator, over a hairline: the filters under a list's search field. The
// titles come from the data source each time the list reloads, so a title
// may change with the screen's state while the selection stays. Main thread.
class HLHorizontalSelectionList : public platform::View {
public:
    explicit HLHorizontalSelectionList(platform::Rect frame = {});
    ~HLHorizontalSelectionList() override;

    // --- Data source and delegate ---
    std::function<std::size_t()> numberOfItems;
    std::function<std::string(std::size_t index)> titleForItem;
    // A tap on another item than the selected one, after it became selected.
    std::function<void(std::size_t index)> didSelectButtonWithIndex;

    // Rebuilds the buttons from the data source, keeping the selection.
    void reloadData();
    std::size_t selectedButtonIndex() const { return selected_; }
    void setSelectedButtonIndex(std::size_t index);
    const std::vector<std::shared_ptr<platform::Button>>& buttons() const { return buttons_; }

    // --- Look ---
    double titleFontSize = 14;
    platform::Color titleColor = platform::Color::hex(0x666666);
    platform::Color selectionIndicatorColor = platform::Color::hex(0x289BF0);
    platform::Color bottomLineColor { 0.894, 0.902, 0.910, 1 };
    double buttonInset = 8;

    void layoutSubviews() override;

private:
    void tapped(std::size_t index);

    std::vector<std::shared_ptr<platform::Button>> buttons_;
    std::shared_ptr<platform::View> indicator_;
    std::shared_ptr<platform::View> bottomLine_;
    std::size_t selected_ = 0;
};
