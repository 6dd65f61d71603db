/*
 * Gives a plain Label the look of an axis text at construction; setters called later replace these
 * starting values.
 */
#include "platform/ui/charts/ChartLabel.h"

namespace platform {

ChartLabel::ChartLabel(Rect frame)
    : Label(frame)
{
    setFont(Font::boldSystemFont(11));
    setBackgroundColor(Color::clear());
    setTextAlignment(TextAlignment::Center);
    setUserInteractionEnabled(true);
    setAdjustsFontSizeToFitWidth(true);
    setNumberOfLines(0);
}

} // namespace platform
