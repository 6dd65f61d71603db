#pragma once
#include <memory>

#include "files/OAMyFileCenterTimeLine.h"
#include "platform/ui/View.h"

namespace platform {
class Label;
}

// The heading of one time line of the document centre.
class OAFileCenterTimeLineCell : public platform::View {
public:
    static constexpr double kHeight = 30;

    explicit OAFileCenterTimeLineCell(platform::Rect frame);
    void setTimeLine(const OAMyFileCenterTimeLine& timeLine);

    std::shared_ptr<platform::Label> titleLabel;
};
