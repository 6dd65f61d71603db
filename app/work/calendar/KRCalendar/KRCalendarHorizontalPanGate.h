#pragma once
#include <cmath>
#include <memory>

#include "platform/ui/GestureRecognizer.h"

// Lets a horizontal pager's pan start only for a sideways drag, so that an
// up or down drag over the pages reaches the calendar screen's own pan (the
// collapse between month and week).
class KRCalendarHorizontalPanGate : public platform::GestureRecognizerDelegate {
public:
    bool gestureRecognizerShouldBegin(platform::GestureRecognizer& recognizer) override
    {
        auto* pan = dynamic_cast<platform::PanGestureRecognizer*>(&recognizer);
        if (!pan)
            return true;
        const auto moved = pan->translationInView(nullptr);
        return std::fabs(moved.x) >= std::fabs(moved.y);
    }
};
