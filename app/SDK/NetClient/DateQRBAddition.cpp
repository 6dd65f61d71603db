/*
 * Formats dates for the server and compares them strictly, so equal instants are neither before
 * nor after each other.
 */
#include "SDK/NetClient/DateQRBAddition.h"

#include <cmath>
#include <cstdio>

std::string qrb_apiString(double date)
{
    char buffer[400];  // room for the widest double
    // Rounding comes before the zeros are appended: 1.6 gives "2000".
    std::snprintf(buffer, sizeof buffer, "%.0f000", date);
    return buffer;
}

bool qrb_isBetweenDate(double date, std::optional<double> start, std::optional<double> end)
{
    return start && end && *start < date && date < *end;
}

bool qrb_isBeforeDate(double date, std::optional<double> other)
{
    return other && date < *other;
}

bool qrb_isAfterDate(double date, std::optional<double> other)
{
    return other && date > *other;
}
