#pragma once
#include "platform/ui/View.h"

#include <functional>

// Reports where a touch began, in the coordinates of the view it began in,
// and keeps the touch to itself.
class AssistantView : public platform::View {
public:
    explicit AssistantView(platform::Rect frame = {}) : View(frame) { }

    void setTouchEvent(std::function<void(double x, double y)> block) { touchEvent_ = std::move(block); }

    void touchesBegan(const std::vector<platform::Touch>& touches) override;

private:
    std::function<void(double x, double y)> touchEvent_;
};
