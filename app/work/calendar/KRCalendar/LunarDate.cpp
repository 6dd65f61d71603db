#include "work/calendar/KRCalendar/LunarDate.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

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

constexpr double kSecondsPerDay = 86400;
constexpr double kMsPerDay = kSecondsPerDay * 1000;

struct LunarParts {
    int cycleYear = 0;  // 1 to 60
    int month = 0;      // 1 to 12
    int day = 0;        // 1 to 30
};

// The lunar dates of local days, read from one Chinese calendar kept in the
// device's zone. ICU works a date out from the moon's and sun's positions,
// and in a year with a leap month it looks for the leap month at every call:
// a page of 42 days asked day by day cost milliseconds. A lunar month is a
// run of consecutive days numbered from 1 to its length (29 or 30), so one
// answer gives the days of its month before it, and one more, at the
// month's possible 30th day, gives those after it. Each local day is kept
// with its answer until the zone changes.
class LunarDays {
public:
    static LunarDays& shared()
    {
        static LunarDays days;
        return days;
    }

    LunarParts partsOf(double date)
    {
        std::lock_guard guard(lock_);
        if (!calendarInZone())
            return {};
        // Beyond some 30,000 years either way no day is kept; ICU answers
        // (or refuses) such a date itself.
        if (!(std::fabs(date) < kFarthestKept))
            return computed(date);
        UErrorCode status = U_ZERO_ERROR;
        std::int32_t raw = 0, dst = 0;
        calendar_->getTimeZone().getOffset(date * 1000.0, false, raw, dst, status);
        if (U_FAILURE(status))
            return computed(date);
        const auto dayNumber = static_cast<long long>(std::floor((date * 1000.0 + raw + dst) / kMsPerDay));
        if (auto known = days_.find(dayNumber); known != days_.end())
            return known->second;
        const auto parts = computed(date);
        if (parts.day < 1 || parts.day > 30)
            return parts;
        if (days_.size() > kMostDays)
            days_.clear();
        for (int day = 1; day <= parts.day; ++day)
            days_[dayNumber - parts.day + day] = { parts.cycleYear, parts.month, day };
        if (parts.day < 30) {
            // The month's 30th day, or the first of the next month.
            const long long probeDay = dayNumber + 30 - parts.day;
            const auto probe = computed(localNoon(probeDay));
            const bool sameMonth = probe.day == 30 && probe.month == parts.month && probe.cycleYear == parts.cycleYear;
            if (sameMonth || probe.day == 1) {
                const int last = sameMonth ? 30 : 29;
                for (int day = parts.day + 1; day <= last; ++day)
                    days_[dayNumber - parts.day + day] = { parts.cycleYear, parts.month, day };
                days_[probeDay] = probe;
            }
        }
        return parts;
    }

private:
    static constexpr std::size_t kMostDays = 4096;
    static constexpr double kFarthestKept = 1e12;

    // The calendar, created on first use, in the device's zone of the
    // moment; what was kept for another zone goes.
    bool calendarInZone()
    {
        UErrorCode status = U_ZERO_ERROR;
        if (!calendar_) {
            calendar_.reset(icu::Calendar::createInstance(icu::Locale("zh_CN@calendar=chinese"), status));
            if (U_FAILURE(status) || !calendar_) {
                calendar_.reset();
                return false;
            }
            zone_.clear();
        }
        const auto zone = platform::TimeZone::defaultName();
        if (zone != zone_) {
            calendar_->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone)));
            zone_ = zone;
            days_.clear();
        }
        return true;
    }

    // Noon of a local day, as seconds since 1970: clear of the hour a clock
    // change adds or removes.
    double localNoon(long long dayNumber) const
    {
        const double wall = (static_cast<double>(dayNumber) + 0.5) * kMsPerDay;
        UErrorCode status = U_ZERO_ERROR;
        std::int32_t raw = 0, dst = 0;
        calendar_->getTimeZone().getOffset(wall, true, raw, dst, status);
        return (wall - raw - dst) / 1000.0;
    }

    LunarParts computed(double date)
    {
        UErrorCode status = U_ZERO_ERROR;
        calendar_->setTime(date * 1000.0, status);
        LunarParts parts;
        parts.cycleYear = calendar_->get(UCAL_YEAR, status);
        parts.month = calendar_->get(UCAL_MONTH, status) + 1;
        parts.day = calendar_->get(UCAL_DATE, status);
        if (U_FAILURE(status))
            return {};
        return parts;
    }

    std::mutex lock_;
    std::unique_ptr<icu::Calendar> calendar_;
    std::string zone_;
    std::unordered_map<long long, LunarParts> days_;  // by local day since 1970
};

LunarParts lunarPartsOf(double date) { return LunarDays::shared().partsOf(date); }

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
