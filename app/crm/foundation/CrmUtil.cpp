/*
 * Backs the CRM's records and requests with a cache scoped by user and environment, a picture
 * upload that waits for its reply, money and currency texts, number checks, date arithmetic and
 * conversion of attachments into file records. The scaled money texts turn their input into a
 * digit string, which is then floored, grouped and scaled without binary rounding; the plain and
 * currency texts go through printf and round instead. The upload turns the main loop while it
 * waits, so other handlers run in the middle of it, and a flag shared across calls refuses a
 * second one.
 */
#include "crm/foundation/CrmUtil.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/QZClient.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/NetClient/ServerEnvironment.h"
#include "SDK/categories/CivilDays.h"
#include "crm/foundation/CrmCache.h"
#include "files/OAFileCenterFile.h"
#include "files/OAFileCenterRecord.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TimeZone.h"

namespace {

// A decimal number held as its digits, so that flooring and scaling work on
// the value written, not on its nearest binary double.
struct CrmDecimal {
    // Kept apart from the digits because -0.5 has the whole part "0", which could not carry a
    // sign.
    bool negative = false;
    std::string whole = "0";  // no leading zeros (but "0")
    std::string fraction;     // as many digits as given

    // Takes an optional sign, digits and at most one point, with a digit on at least one side:
    // "5." and ".5" pass, while "", "-", "1e5" and text with spaces give nothing. Leading zeros
    // are cut, so "007.50" becomes whole "7" and fraction "50".
    static std::optional<CrmDecimal> parse(std::string_view text)
    {
        CrmDecimal d;
        std::size_t i = 0;
        if (i < text.size() && (text[i] == '-' || text[i] == '+'))
            d.negative = text[i++] == '-';
        std::string whole;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            whole += text[i++];
        std::string fraction;
        if (i < text.size() && text[i] == '.') {
            ++i;
            while (i < text.size() && text[i] >= '0' && text[i] <= '9')
                fraction += text[i++];
        }
        if (i != text.size() || (whole.empty() && fraction.empty()))
            return std::nullopt;
        const auto firstDigit = whole.find_first_not_of('0');
        d.whole = firstDigit == std::string::npos ? "0" : whole.substr(firstDigit);
        d.fraction = fraction;
        return d;
    }

    static CrmDecimal ofDouble(double v)
    {
        // NaN and infinities become zero here; the double overload of formatStrForBigMoney turns
        // them away before calling.
        if (!std::isfinite(v))
            return {};
        // Fixed notation writes no exponent, which parse would refuse. The largest double has 309
        // digits before the point, so the buffer holds it with its sign.
        char buf[400];
        auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
        return parse(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf))).value_or(CrmDecimal {});
    }

    bool isZero() const
    {
        return whole == "0" && fraction.find_first_not_of('0') == std::string::npos;
    }

    // Divided by 10^n.
    CrmDecimal shiftedDown(std::size_t n) const
    {
        CrmDecimal d = *this;
        // A whole part of "0" counts as no digits. The padding then guarantees n digits to move
        // behind the point: 12 shifted by 4 becomes "0012", giving 0.0012.
        std::string w = whole == "0" ? std::string() : whole;
        while (w.size() < n)
            w.insert(w.begin(), '0');
        d.fraction = w.substr(w.size() - n) + fraction;
        d.whole = w.substr(0, w.size() - n);
        const auto firstDigit = d.whole.find_first_not_of('0');
        d.whole = firstDigit == std::string::npos ? "0" : d.whole.substr(firstDigit);
        return d;
    }

    // Rounded toward negative infinity to two places.
    CrmDecimal flooredToCents() const
    {
        CrmDecimal d = *this;
        std::string kept = fraction.substr(0, std::min<std::size_t>(2, fraction.size()));
        while (kept.size() < 2)
            kept += '0';
        // Nonzero digits past the second place decide the rounding: -1.50 and -1.500 stay as they
        // are, while -1.501 must go down to -1.51.
        const bool dropped = fraction.size() > 2 && fraction.find_first_not_of('0', 2) != std::string::npos;
        d.fraction = kept;
        if (negative && dropped) {
            // One cent more in magnitude.
            std::string digits = d.whole + d.fraction;
            // Adds one to the digit string with a carry: -1.999 keeps "199", which becomes "200"
            // and so -2.00.
            int i = static_cast<int>(digits.size()) - 1;
            while (i >= 0) {
                if (digits[i] == '9') {
                    digits[i] = '0';
                    --i;
                } else {
                    ++digits[i];
                    break;
                }
            }
            // The carry ran past the first digit, so the number grows by one: -9.991 goes from
            // "999" through "000" to "1000", which is -10.00.
            if (i < 0)
                digits.insert(digits.begin(), '1');
            d.whole = digits.substr(0, digits.size() - 2);
            d.fraction = digits.substr(digits.size() - 2);
            const auto firstDigit = d.whole.find_first_not_of('0');
            d.whole = firstDigit == std::string::npos ? "0" : d.whole.substr(firstDigit);
        }
        // Input such as "-0.00" would otherwise print as "-0.00".
        if (d.isZero())
            d.negative = false;
        return d;
    }
};

// Groups of four digits from the right.
std::vector<std::string> crmGroupsOfFour(const std::string& whole)
{
    // Cut from the left, the first group taking what is over a multiple of
    // four: a reply can carry tens of thousands of digits.
    std::vector<std::string> groups;
    if (whole.empty())
        return { "0" };
    groups.reserve(whole.size() / 4 + 1);
    std::size_t first = whole.size() % 4;
    // A length that divides by four needs a full first group; with 0 here the loop below would
    // stay at start 0 forever. "12345678" gives 1234 and 5678, "12345" gives 1 and 2345.
    if (first == 0)
        first = 4;
    for (std::size_t start = 0; start < whole.size(); start = start == 0 ? first : start + 4)
        groups.push_back(whole.substr(start, start == 0 ? first : 4));
    return groups;
}

// Calls itself on the scaled-down value and appends the unit; a value with one group, or with five
// or more, is printed directly with commas between its groups.
std::string crmBigMoneyText(const CrmDecimal& value)
{
    const CrmDecimal floored = value.flooredToCents();
    const auto groups = crmGroupsOfFour(floored.whole);
    struct Scale {
        std::size_t digits;
        const char* unit;
    };
    static const Scale scales[] = { { 4, "万" }, { 8, "亿" }, { 12, "万亿" } };
    // The unit is chosen from the floored digits, but the unrounded value is what gets scaled.
    // 12345.678 has two groups, becomes 1.2345678 and prints as 1.23万.
    if (groups.size() >= 2 && groups.size() <= 4) {
        const auto& scale = scales[groups.size() - 2];
        return crmBigMoneyText(value.shiftedDown(scale.digits)) + scale.unit;
    }
    std::string out = floored.negative ? "-" : "";
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (i)
            out += ',';
        out += groups[i];
    }
    return out + "." + floored.fraction;
}

// Set while postImage turns the main loop, since a handler run by that loop may ask for another
// upload.
bool crmPostingImage = false;

} // namespace

// Reads the user and environment at the moment of the call, so after a switch of either the same
// key leads to a different entry. Storing and reading must both go through it to meet.
std::string crmUserScopedKey(const std::string& key)
{
    return key + "_" + QZUser::currentUser().userId() + "_" + ServerEnvironment::instance().SERVER_ENV();
}

void CrmUtil::storeValue(const Json& value, const std::string& key)
{
    // Null is ignored as well, so storing null does not clear an earlier entry.
    if (isAbsent(value) || value.is_null())
        return;
    CrmCache::shared().setValue(crmUserScopedKey(key), value);
}

Json CrmUtil::getValueforKey(const std::string& key)
{
    return CrmCache::shared().value(crmUserScopedKey(key));
}

bool CrmUtil::isPostingImage()
{
    return crmPostingImage;
}

Json CrmUtil::postImage(const std::shared_ptr<platform::Image>& image, std::string* message)
{
    auto fail = [message](const std::string& text) {
        if (message)
            *message = text;
        return jsonAbsent();
    };
    if (!image)
        return fail(kNetworkUnavailableMessage);
    // Must come before the flag is set, so that a refused call leaves the waiting upload's flag
    // alone.
    if (crmPostingImage)
        return fail(kPostImageBusyMessage);
    crmPostingImage = true;
    struct Outcome {
        bool finished = false;
        Json result = jsonAbsent();
        std::string message;
    };
    // Shared with the reply handler because the wait can end first. A reply arriving after that
    // writes into an outcome still kept alive by the handler, not into a dead stack frame.
    auto outcome = std::make_shared<Outcome>();
    auto& client = QZClient::instance();
    // Taken before the request starts, as the mark of the session the reply will belong to.
    const std::string token = client.accessToken();
    client.httpUploadImagesWithURL(kUploadApi, { image }, nullptr,
        [outcome](const Json&, const std::optional<std::string>& m, const std::optional<std::string>& status,
                  const Json& results, const std::vector<std::shared_ptr<platform::Image>>&) {
            outcome->finished = true;
            // Success needs status "0" and an object as the first result. A status of "0" with an
            // empty list is a failure and takes the message, or the unknown-error text when there
            // is none.
            if (status == "0" && results.is_array() && !results.empty() && results.front().is_object())
                outcome->result = results.front();
            else
                outcome->message = m.value_or(kUnknownErrorMessage);
        });
    auto& loop = platform::RunLoop::main();
    const double start = loop.now();
    // The no-op timer keeps the loop from returning at once for want of work.
    const auto keepAwake = loop.scheduleRepeating(0.25, [] { CrmUtil::emptyMethod(); });
    bool timedOut = false;
    bool sessionChanged = false;
    // The finished mark is tested before the limits, so a reply that came during the last turn
    // counts even if the time has just run out.
    while (!outcome->finished) {
        if (loop.now() - start >= kPostImageLimitSeconds) {
            timedOut = true;
            break;
        }
        // The client drops the reply of an earlier session: nothing would
        // ever end the wait.
        if (client.accessToken() != token) {
            sessionChanged = true;
            break;
        }
        loop.runOnce(0.25);
    }
    // Timer and flag are released before the outcome is examined, so the failure returns below
    // cannot leave later uploads refused.
    loop.cancel(keepAwake);
    crmPostingImage = false;
    if (timedOut)
        return fail(kPostImageTimeoutMessage);
    if (sessionChanged)
        return fail(kNetworkUnavailableMessage);
    if (isAbsent(outcome->result))
        return fail(outcome->message);
    return outcome->result;
}

std::string CrmUtil::formatStrForBigMoney(const Json& value)
{
    // Integers go through their text because a double holds whole numbers exactly only up to 2^53.
    if (value.is_number_integer() || value.is_number_unsigned())
        return crmBigMoneyText(CrmDecimal::parse(jsonDescription(value)).value_or(CrmDecimal {}));
    if (value.is_number())
        return formatStrForBigMoney(value.get<double>());
    if (value.is_string()) {
        const auto text = value.get<std::string>();
        // A plain decimal text keeps its written digits; other texts take the detour through a
        // double.
        if (auto d = CrmDecimal::parse(text))
            return crmBigMoneyText(*d);
        return crmBigMoneyText(CrmDecimal::ofDouble(GNValue::text(text).asDouble()));
    }
    if (value.is_boolean())
        return formatStrForBigMoney(value.get<bool>() ? 1.0 : 0.0);
    // Null, lists and objects end here and show "0.00".
    return crmBigMoneyText(CrmDecimal {});
}

std::string CrmUtil::formatStrForBigMoneyCents(std::int64_t cents)
{
    CrmDecimal d;
    d.negative = cents < 0;
    // Negated as unsigned because the smallest 64-bit integer has no positive counterpart. -1234
    // gives 1234, split into "12" and "34".
    const std::uint64_t magnitude = d.negative ? 0 - static_cast<std::uint64_t>(cents) : static_cast<std::uint64_t>(cents);
    d.whole = std::to_string(magnitude / 100);
    const auto hundredths = static_cast<char>(magnitude % 100);
    // Both digits are written out, so 5 cents give "05" and not "5".
    d.fraction = { static_cast<char>('0' + hundredths / 10), static_cast<char>('0' + hundredths % 10) };
    return crmBigMoneyText(d);
}

std::string CrmUtil::formatStrForBigMoney(double value)
{
    if (!std::isfinite(value))
        return kNotANumberText;
    return crmBigMoneyText(CrmDecimal::ofDouble(value));
}

// Rounds to the nearest cent where the scaled texts floor: 1.999 gives "2.00" here and "1.99"
// there.
std::string CrmUtil::FormatMoney(double value)
{
    if (!std::isfinite(value))
        return kNotANumberText;
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.2f", value);
    return buf;
}

std::string CrmUtil::FormatCurrency(double value)
{
    if (!std::isfinite(value))
        return kNotANumberText;
    char buf[400];
    // The magnitude is formatted alone so that the sign can go in front of the currency mark.
    std::snprintf(buf, sizeof buf, "%.2f", std::fabs(value));
    std::string digits = buf;
    const auto point = digits.find('.');
    std::string whole = digits.substr(0, point);
    std::string grouped;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        // A comma goes where the digits left are a multiple of three: 1234567 becomes 1,234,567.
        if (i && (whole.size() - i) % 3 == 0)
            grouped += ',';
        grouped += whole[i];
    }
    // The sign depends on the rounded digits, so -0.001 shows "¥0.00" without a minus.
    const bool negative = value < 0 && digits.find_first_not_of("0.") != std::string::npos;
    return std::string(negative ? "-" : "") + "¥" + grouped + digits.substr(point);
}

// Stricter on signs than the money parser: "+1" is refused here. "1." and ".5" pass, "-" and "."
// do not.
bool CrmUtil::isNumber(std::string_view text)
{
    std::size_t i = 0;
    if (i < text.size() && text[i] == '-')
        ++i;
    bool digit = false;
    bool point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            digit = true;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    return digit;
}

bool CrmUtil::isNumber(const Json& value)
{
    if (value.is_number())
        return true;
    return isNumber(jsonDescription(value));
}

// Counts whole days from 1970: 1971 gives 365 days, or 31536000 seconds.
double CrmUtil::dateForYear(int year)
{
    return static_cast<double>(daysFromCivil(year, 1, 1)) * 86400.0;
}

std::optional<double> CrmUtil::dateForMonthStr(std::string_view text)
{
    const auto dash = text.find('-');
    if (dash == std::string_view::npos || dash == 0 || dash + 1 >= text.size())
        return std::nullopt;
    int year = 0;
    int month = 0;
    auto y = std::from_chars(text.data(), text.data() + dash, year);
    auto m = std::from_chars(text.data() + dash + 1, text.data() + text.size(), month);
    // Both numbers must use up their part of the text, which refuses "2024-3-1" and "2024-3x".
    if (y.ec != std::errc() || y.ptr != text.data() + dash || m.ec != std::errc() || m.ptr != text.data() + text.size())
        return std::nullopt;
    // Limits the year to four characters and the month to two; "2024-3" and "2024-03" mean the
    // same month. A signed month such as in "2024--3" parses as -3 and falls to the range check.
    if (dash > 4 || text.size() - dash - 1 > 2 || month < 1 || month > 12)
        return std::nullopt;
    return static_cast<double>(daysFromCivil(year, static_cast<unsigned>(month), 1)) * 86400.0;
}

int CrmUtil::yearForDate(double date)
{
    // Floored because a cast alone would move -0.5 up into 1970. The zone's offset is added first,
    // so gmtime_r then reads local time: 1704038400 with an offset of 28800 becomes 1704067200,
    // the start of 2024.
    const auto shifted = static_cast<std::time_t>(std::floor(date)) + platform::TimeZone::secondsFromGMT(date);
    std::tm tm {};
    gmtime_r(&shifted, &tm);
    return tm.tm_year + 1900;
}

std::vector<std::shared_ptr<OAFileCenterRecord>> CrmUtil::toOAFileCenterRecord(const Json& attachments)
{
    std::vector<std::shared_ptr<OAFileCenterRecord>> records;
    if (!attachments.is_array())
        return records;
    for (const auto& object : attachments) {
        // Entries that are not objects are skipped, so a record's position may differ from its
        // attachment's.
        if (!object.is_object())
            continue;
        auto record = std::make_shared<OAFileCenterRecord>();
        record->setFile(OAFileCenterFile::instanceFromDict(object));
        record->setId(jsonIntegerAtPath(object, "recordId", 0));
        records.push_back(std::move(record));
    }
    return records;
}
