#pragma once
#include <string>

// The Chinese lunar names of a date (seconds since 1970), read from ICU's
// Chinese calendar ("zh_CN@calendar=chinese") in the device's zone: the day
// ("初一" … "三十"), the month ("正月" … "腊月"; a leap month bears the name
// of the month it repeats), the year of the sixty-year cycle ("甲子" …
// "癸亥") and its animal ("鼠" … "猪"). The day cells show the day, or the
// month on its first day. Any thread.
std::string lunarDay(double date);
std::string lunarMonth(double date);
std::string lunarYear(double date);
std::string lunarZodiac(double date);
