#pragma once
#include "platform/ui/Label.h"

// A label of the project module's interface files whose text takes the tint
// colour, so that it turns green or blue with the screen it is on.
class KVDTintLabel : public platform::Label {
public:
    using platform::Label::Label;

    void tintColorDidChange() override;
};
