/*
 * Keeps the legend choices shared by chart views. The setters only store a value, without checking
 * it or asking for a redraw, so a change has its effect when code reads the getters.
 */
#pragma once
#include <optional>

#include "platform/graphics/Font.h"
#include "platform/ui/View.h"

namespace platform {

// The base of the chart views: a view with legend settings.
class ChartView : public View {
public:
    enum LegendStyle : unsigned { kLegendStyleStacked = 0, kLegendStyleSerial = 1 };

    explicit ChartView(Rect frame = {});

    // Legend on, position 1, stacked, one row in serial mode.
    void setupDefaultValues();

    bool hasLegend() const { return hasLegend_; }
    void setHasLegend(bool on) { hasLegend_ = on; }
    unsigned legendPosition() const { return legendPosition_; }
    void setLegendPosition(unsigned position) { legendPosition_ = position; }
    unsigned legendStyle() const { return legendStyle_; }
    // Takes a plain unsigned rather than LegendStyle, so a number outside the enum is kept as
    // given.
    void setLegendStyle(unsigned style) { legendStyle_ = style; }
    const std::optional<Font>& legendFont() const { return legendFont_; }
    // Passing nullopt clears the font, and the getter then shows that none is chosen.
    void setLegendFont(std::optional<Font> font) { legendFont_ = std::move(font); }
    const std::optional<Color>& legendFontColor() const { return legendFontColor_; }
    void setLegendFontColor(std::optional<Color> color) { legendFontColor_ = color; }
    unsigned labelRowsInSerialMode() const { return labelRowsInSerialMode_; }
    void setLabelRowsInSerialMode(unsigned rows) { labelRowsInSerialMode_ = rows; }

private:
    // These starting values repeat those in setupDefaultValues, so change both together.
    bool hasLegend_ = true;
    unsigned legendPosition_ = 1;
    unsigned legendStyle_ = kLegendStyleStacked;
    std::optional<Font> legendFont_;
    std::optional<Color> legendFontColor_;
    unsigned labelRowsInSerialMode_ = 1;
};

} // namespace platform
