#pragma once
#include <memory>

#include "platform/ui/View.h"

namespace platform {

class Image;

// Fills its bounds with a picture repeated at its own size from the top-left
// corner, clipped at the edges: a patterned background. Without a picture
// (or one of no size) it draws nothing. Takes no touches.
class PatternView : public View {
public:
    explicit PatternView(Rect frame = {});

    const std::shared_ptr<Image>& pattern() const { return pattern_; }
    void setPattern(std::shared_ptr<Image> pattern);

protected:
    void drawContent(Canvas& canvas) const override;

private:
    std::shared_ptr<Image> pattern_;
};

} // namespace platform
