/*
 * Turns chart figures into text and bounded whole numbers. The formatting and truncating functions
 * first pass their value through crmFiniteChartValue, so NaN and infinities reach neither the
 * printing nor the integer cast. Text is made in printOne, and a caller's format gets there only
 * after isOneDoubleFormat has accepted it. The functions share no state and can be called in any
 * order.
 */
#include "crm/statistics/charts/CrmChartFormat.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Whether the format holds exactly one conversion of a double (flags, width
// and precision allowed, "%%" aside).
bool isOneDoubleFormat(const std::string& format)
{
    int conversions = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%')
            continue;
        if (i + 1 < format.size() && format[i + 1] == '%') {
            ++i;
            continue;
        }
        ++i;
        while (i < format.size() && std::strchr("-+ #0'", format[i]))
            ++i;
        while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i])))
            ++i;
        if (i < format.size() && format[i] == '.') {
            ++i;
            while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i])))
                ++i;
        }
        // A '%' at the very end, a '*' width or a length modifier is refused here: "%d" and "%*f"
        // fail, while "%.1f%%" counts as one conversion.
        if (i >= format.size() || !std::strchr("fFeEgG", format[i]))
            return false;
        ++conversions;
    }
    return conversions == 1 && format.size() < 64;
}

std::string printOne(const char* format, double value)
{
    char buf[512];
    const int n = std::snprintf(buf, sizeof buf, format, value);
    // snprintf returns the length it wanted to write, which can exceed the buffer, so the count is
    // held to the 511 characters stored.
    std::string text = n < 0 ? std::string() : std::string(buf, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof buf - 1));
    // A small negative value rounded to nothing reads "0", not "-0".
    const auto minus = text.find('-');
    if (minus != std::string::npos && text.find_first_of("123456789", minus) == std::string::npos)
        text.erase(minus, 1);
    return text;
}

} // namespace

double crmFiniteChartValue(double value)
{
    return std::isfinite(value) ? value : 0;
}

std::int64_t crmChartWhole(double value)
{
    // Casting a double outside the integer's range is undefined, so the clamp comes before the
    // cast: 2e15 gives 1e15, and -2.7 gives -2.
    return static_cast<std::int64_t>(
        std::trunc(std::clamp(crmFiniteChartValue(value), -kCrmChartLargestWhole, kCrmChartLargestWhole)));
}

std::string crmFormatChartNumber(const std::string& format, double value, const char* fallback)
{
    value = crmFiniteChartValue(value);
    if (isOneDoubleFormat(format))
        return printOne(format.c_str(), value);
    return printOne(fallback, value);
}

std::string crmGroupedChartNumber(double value)
{
    value = crmFiniteChartValue(value);
    // Three decimals are printed every time, so stripping zeros stops at the point at the latest:
    // "1200.000" becomes "1200", not "12".
    std::string text = printOne("%.3f", std::fabs(value));
    // Trailing zeros of the fraction go, as a decimal formatter shows them.
    while (!text.empty() && text.back() == '0')
        text.pop_back();
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    const auto point = text.find('.');
    const std::string whole = text.substr(0, point);
    std::string grouped;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        // A comma precedes a digit when the digits left are a multiple of three: in "12345" that
        // is at i = 2, giving "12,345".
        if (i && (whole.size() - i) % 3 == 0)
            grouped += ',';
        grouped += whole[i];
    }
    // The digits came from the absolute value, so the sign is put back here, except where rounding
    // left nothing: -0.0002 reads "0".
    const bool negative = value < 0 && text != "0";
    return (negative ? "-" : "") + grouped + (point == std::string::npos ? "" : text.substr(point));
}
