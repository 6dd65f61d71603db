#pragma once
#include "platform/ui/View.h"

// A separator one device pixel across: whatever frame it is given, the
// shorter side becomes 1 / screen scale (height when wider than high, else
// width); origin and length stay.
class QZThinLine : public platform::View {
public:
    explicit QZThinLine(platform::Rect frame = {});

protected:
    void boundsSizeChanged(platform::Size old) override;

private:
    void thin();
};
