#pragma once
#include <cstdint>
#include <string>

// A chart value through a printf-style format of one floating-point
// conversion ("%1.0f", "%.1f%%"). A format with any other conversion, or
// more than one, is not used: the value is written with `fallback` instead,
// so that no format can read an argument that was never passed.
std::string crmFormatChartNumber(const std::string& format, double value, const char* fallback = "%1.0f");

// The value with grouping separators and at most three decimals ("12,345.5").
std::string crmGroupedChartNumber(double value);

// The value as a finite number: NaN and infinities read as 0.
double crmFiniteChartValue(double value);

// The largest whole number a chart's scale takes; figures beyond it are
// held there rather than overflowing an integer.
constexpr double kCrmChartLargestWhole = 1e15;
// The value truncated to a whole number within ±kCrmChartLargestWhole
// (NaN and infinities read as 0).
std::int64_t crmChartWhole(double value);
