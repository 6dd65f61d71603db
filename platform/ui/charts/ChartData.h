#pragma once
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "platform/graphics/Color.h"

namespace platform {

// One value of a line series.
struct LineChartDataItem {
    double y = 0;
};

// A series of a line chart: its values through getData, its colour and
// legend text, and the look of its line and marker.
struct LineChartData {
    std::optional<Color> color;
    double alpha = 1;
    std::size_t itemCount = 0;
    std::function<LineChartDataItem(std::size_t index)> getData;
    std::string dataTitle;
    // 1: a circle marker at the highlighted point; 0: none.
    unsigned inflexionPointStyle = 0;
    double inflexionPointWidth = 6;
    double lineWidth = 2;

    // The value at the index, 0 past the end or without getData.
    double valueAt(std::size_t index) const
    {
        return getData && index < itemCount ? getData(index).y : 0;
    }
};

// A sector of a pie chart.
struct PieChartDataItem {
    double value = 0;
    Color color;
    std::optional<std::string> textDescription;
};

} // namespace platform
