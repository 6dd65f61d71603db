#include "work/calendar/KRCalendar/LunarDate.h"

#include <array>
#include <memory>
#include <mutex>

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include "platform/foundation/TimeZone.h"

namespace {

constexpr std::array<const char*, 30> kLunarDays = { "初一", "初二", "初三", "初四", "初五", "初六", "初七", "初八",
    "初九", "初十", "十一", "十二", "十三", "十四", "十五", "十六", "十七", "十八", "十九", "二十", "廿一", "廿二", "廿三",
    "廿四", "廿五", "廿六", "廿七", "廿八", "廿九", "三十" };
constexpr std::array<const char*, 12> kLunarMonths = { "正月", "二月", "三月", "四月", "五月", "六月", "七月", "八月",
    "九月", "十月", "冬月", "腊月" };
constexpr std::array<const char*, 10> kHeavenlyStems = { "甲", "乙", "丙", "丁", "戊", "己", "庚", "辛", "壬", "癸" };
constexpr std::array<const char*, 12> kEarthlyBranches = { "子", "丑", "寅", "卯", "辰", "巳", "午", "未", "申", "酉",
    "戌", "亥" };
constexpr std::array<const char*, 12> kZodiacAnimals = { "鼠", "牛", "虎", "兔", "龙", "蛇", "马", "羊", "猴", "鸡",
    "狗", "猪" };

struct LunarParts {
    int cycleYear = 0;  // 1 to 60
    int month = 0;      // 1 to 12
    int day = 0;        // 1 to 30
};

// One Chinese calendar for the process, kept in the device's zone.
LunarParts lunarPartsOf(double date)
{
    static std::mutex lock;
    static std::unique_ptr<icu::Calendar> calendar;
    std::lock_guard guard(lock);
    UErrorCode status = U_ZERO_ERROR;
    if (!calendar) {
        calendar.reset(icu::Calendar::createInstance(icu::Locale("zh_CN@calendar=chinese"), status));
        if (U_FAILURE(status) || !calendar) {
            calendar.reset();
            return {};
        }
    }
    const auto zoneName = platform::TimeZone::defaultName();
    icu::UnicodeString zoneId;
    calendar->getTimeZone().getID(zoneId);
    if (zoneId != icu::UnicodeString::fromUTF8(zoneName))
        calendar->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zoneName)));
    calendar->setTime(date * 1000.0, status);
    LunarParts parts;
    parts.cycleYear = calendar->get(UCAL_YEAR, status);
    parts.month = calendar->get(UCAL_MONTH, status) + 1;
    parts.day = calendar->get(UCAL_DATE, status);
    if (U_FAILURE(status))
        return {};
    return parts;
}

template <std::size_t N>
std::string entry(const std::array<const char*, N>& table, int oneBased)
{
    if (oneBased < 1 || oneBased > static_cast<int>(N))
        return {};
    return table[static_cast<std::size_t>(oneBased - 1)];
}

} // namespace

std::string lunarDay(double date) { return entry(kLunarDays, lunarPartsOf(date).day); }

std::string lunarMonth(double date) { return entry(kLunarMonths, lunarPartsOf(date).month); }

std::string lunarYear(double date)
{
    const int year = lunarPartsOf(date).cycleYear;
    if (year < 1 || year > 60)
        return {};
    const auto index = static_cast<std::size_t>(year - 1);
    return std::string(kHeavenlyStems[index % 10]) + kEarthlyBranches[index % 12];
}

std::string lunarZodiac(double date)
{
    const int year = lunarPartsOf(date).cycleYear;
    if (year < 1 || year > 60)
        return {};
    return kZodiacAnimals[static_cast<std::size_t>((year - 1) % 60 % 12)];
}
