/*
 * Puts the legend switches back to their starting values; a chosen legend font and colour stay.
 */
#include "platform/ui/charts/ChartView.h"

namespace platform {

ChartView::ChartView(Rect frame)
    : View(frame)
{
}

void ChartView::setupDefaultValues()
{
    hasLegend_ = true;
    legendPosition_ = 1;
    legendStyle_ = kLegendStyleStacked;
    labelRowsInSerialMode_ = 1;
}

} // namespace platform
