#pragma once
#include <memory>
#include <vector>

#include "platform/ui/View.h"

// Stacks views top to bottom by their frames: each added view keeps its x,
// width and height and goes below what was stacked before; the stack view
// takes the stacked height as its own.
class QZStackView : public platform::View {
public:
    explicit QZStackView(platform::Rect frame = {});

    void addView(const std::shared_ptr<platform::View>& view);
    // A gap; the stack view's own height follows at the next addView.
    void addEmpty(float height);
    // Every subview goes; the stack view's frame stays as it is.
    void removeAllSubView();

    const std::vector<std::shared_ptr<platform::View>>& views() const { return views_; }
    float contentHeight() const { return contentHeight_; }
    void setContentHeight(float height) { contentHeight_ = height; }

private:
    std::vector<std::shared_ptr<platform::View>> views_;
    float contentHeight_ = 0;
};
