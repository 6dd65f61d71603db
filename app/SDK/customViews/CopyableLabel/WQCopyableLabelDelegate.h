#pragma once
#include "platform/graphics/Geometry.h"

#include <optional>
#include <string>

class WQCopyableLabel;

// Lets an owner point the copy menu at part of the label and copy another
// text than the one shown. Both answers are optional.
class WQCopyableLabelDelegate {
public:
    virtual ~WQCopyableLabelDelegate() = default;
    virtual std::optional<platform::Rect> copyMenuTargetRectInCopyableLabelCoordinates(WQCopyableLabel&) { return std::nullopt; }
    virtual std::optional<std::string> stringToCopyForCopyableLabel(WQCopyableLabel&) { return std::nullopt; }
};
