#include "SDK/NetClient/FormatFunctions.h"

#include "platform/foundation/Utf16.h"

#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/rbnf.h>
#include <unicode/smpdtfmt.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>

namespace {

std::string fmtUtf8Of(const icu::UnicodeString& text)
{
    std::string out;
    text.toUTF8String(out);
    return out;
}

// The two spell-out formatters the product keeps (one for capital amounts,
// one for numbers); both are zh_CN with up to six fraction digits.
icu::RuleBasedNumberFormat* fmtSpellOut()
{
    static std::unique_ptr<icu::RuleBasedNumberFormat> formatter = [] {
        UErrorCode status = U_ZERO_ERROR;
        auto made = std::make_unique<icu::RuleBasedNumberFormat>(icu::URBNF_SPELLOUT, icu::Locale("zh_CN"), status);
        if (U_FAILURE(status))
            return std::unique_ptr<icu::RuleBasedNumberFormat>();
        made->setMinimumFractionDigits(2);
        made->setMaximumFractionDigits(6);
        return made;
    }();
    return formatter.get();
}

icu::NumberFormat* fmtCurrency()
{
    static std::unique_ptr<icu::NumberFormat> formatter = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::NumberFormat> made(icu::NumberFormat::createCurrencyInstance(icu::Locale("zh_CN"), status));
        return U_FAILURE(status) ? nullptr : std::move(made);
    }();
    return formatter.get();
}

// The decimal number a text starts with, as a number field reads what the user
// typed: leading blanks, a sign, digits, a fraction and an exponent; 0 when
// there is none or it does not fit a double.
double fmtLeadingNumber(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n'))
        ++i;
    std::size_t start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    std::size_t digits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
        ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i, ++digits;
    }
    if (digits == 0)
        return 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            ++j;
        std::size_t expDigits = 0;
        while (j < text.size() && text[j] >= '0' && text[j] <= '9')
            ++j, ++expDigits;
        if (expDigits > 0)
            i = j;
    }
    const char* first = text.data() + start;
    if (*first == '+')
        ++first;
    double value = 0;
    auto [end, ec] = std::from_chars(first, text.data() + i, value);
    (void)end;
    return ec == std::errc() && std::isfinite(value) ? value : 0;
}

void fmtReplaceAll(std::string& text, std::string_view from, std::string_view to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// The first UTF-8 character of a text.
std::string_view fmtFirstCharacter(std::string_view text)
{
    if (text.empty())
        return text;
    auto lead = static_cast<unsigned char>(text[0]);
    std::size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    return text.substr(0, std::min(n, text.size()));
}

std::string fmtSpell(double value)
{
    auto* formatter = fmtSpellOut();
    if (!formatter)
        return {};
    // Only six fraction digits are spelled; the formatter's rules do not
    // round by themselves.
    double rounded = std::round(value * 1e6) / 1e6;
    icu::UnicodeString out;
    formatter->format(std::isfinite(rounded) ? rounded : value, out);
    return fmtUtf8Of(out);
}

} // namespace

std::string fileSizeText(std::int64_t bytes)
{
    constexpr std::int64_t kKB = 1024, kMB = 1048576, kGB = 1073741824;
    char buffer[64];
    if (bytes < 0)
        return "0Byte";
    if (bytes < kKB)
        std::snprintf(buffer, sizeof buffer, "%ldByte", static_cast<long>(bytes));
    else if (bytes < kMB)
        std::snprintf(buffer, sizeof buffer, "%ldK", static_cast<long>(bytes / kKB));
    else if (bytes < kGB)
        std::snprintf(buffer, sizeof buffer, "%.1fM", static_cast<double>(bytes) / kMB);
    else
        std::snprintf(buffer, sizeof buffer, "%.1fG", static_cast<double>(bytes) / kGB);
    return buffer;
}

std::string yuanString(std::string_view text)
{
    return "￥" + std::string(text);
}

std::string moneyString(double value)
{
    // "%.2f" of the largest doubles runs to 300 digits.
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    return buffer;
}

std::string currencyString(double value)
{
    auto* formatter = fmtCurrency();
    if (!formatter)
        return moneyString(value);
    icu::UnicodeString out;
    formatter->format(value, out);
    return fmtUtf8Of(out);
}

std::string chineseNumeral(int value)
{
    static constexpr const char* kNumerals[] = {
        "零", "一", "二", "三", "四", "五", "六", "七", "八", "九", "十", "十一", "十二",
    };
    return kNumerals[std::clamp(value, 0, 12)];
}

std::string chineseCapitalAmount(std::string_view amountText)
{
    std::string text = fmtSpell(fmtLeadingNumber(amountText));
    static constexpr std::pair<const char*, const char*> kCapitals[] = {
        { "〇", "零" }, { "一", "壹" }, { "二", "贰" }, { "三", "叁" }, { "四", "肆" }, { "五", "伍" },
        { "六", "陆" }, { "七", "柒" }, { "八", "捌" }, { "九", "玖" }, { "十", "拾" }, { "千", "仟" },
        { "百", "佰" },
    };
    for (auto [from, to] : kCapitals)
        fmtReplaceAll(text, from, to);

    constexpr std::string_view kPoint = "点";
    auto firstPoint = text.find(kPoint);
    if (firstPoint == std::string::npos)
        return text + "元整";
    std::string fraction = text.substr(text.rfind(kPoint) + kPoint.size());
    const std::string first(fmtFirstCharacter(fraction));
    if (fraction.size() > first.size())
        fraction += "分";
    if (!first.empty() && first != "零")
        fraction.insert(first.size(), "角");
    return text.substr(0, firstPoint) + "元" + fraction;
}

std::string chineseNumberText(std::int64_t value)
{
    auto* formatter = fmtSpellOut();
    if (!formatter)
        return std::to_string(value);
    icu::UnicodeString out;
    formatter->format(static_cast<int64_t>(value), out);
    return fmtUtf8Of(out);
}

std::vector<std::string> reimburseStatusNames()
{
    return { std::begin(kReimburseStatusNames), std::end(kReimburseStatusNames) };
}

platform::Color rgbaColor(int red, int green, int blue, int alpha)
{
    return { red / 255.0, green / 255.0, blue / 255.0, alpha / 255.0 };
}

namespace {

// A two-character piece read as hexadecimal from its leading hex digits.
int fmtHexPiece(std::string_view piece)
{
    int value = 0;
    auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value, 16);
    (void)end;
    return ec == std::errc() ? value : 0;
}

} // namespace

std::optional<platform::Color> colorFromHexString(std::string_view hex)
{
    std::string text(hex);
    // The doubling is tried before the prefix goes, so "0xFFF" is refused as
    // the product always refused it.
    if (platform::utf16Length(text) == 3 && text.size() == 3)
        text = { text[0], text[0], text[1], text[1], text[2], text[2] };
    if (text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0)
        text.erase(0, 2);
    std::size_t length = platform::utf16Length(text);
    if (length <= 5)
        return std::nullopt;
    // Pieces are taken by position; a non-ASCII character reads as no digit.
    auto piece = [&](std::size_t at) { return std::string_view(text).substr(std::min(at, text.size()), 2); };
    double alpha = length == 8 ? fmtHexPiece(piece(6)) / 255.0 : 1;
    return platform::Color { fmtHexPiece(piece(0)) / 255.0, fmtHexPiece(piece(2)) / 255.0,
        fmtHexPiece(piece(4)) / 255.0, alpha };
}

bool isValidMobileNumber(std::string_view text)
{
    // One pass, no pattern: a typed text of any length answers at once.
    std::size_t digits = 0;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            if (++digits > 11)
                return false;
        } else if (c != ' ') {
            return false;
        }
    }
    return digits == 11;
}

namespace {

constexpr std::string_view kEmOpen = "<em>";
constexpr std::string_view kEmClose = "</em>";

// UTF-16 units of a stretch of UTF-8 text.
std::size_t fmtUtf16Units(std::string_view utf8)
{
    std::size_t units = 0;
    for (unsigned char c : utf8) {
        if ((c & 0xC0) != 0x80)
            ++units;
        if (c >= 0xF0)
            ++units;
    }
    return units;
}

// Removes the first "<em>" and then the first "</em>" of what remains, as
// long as both are there; calls `marked` with the UTF-16 position of the
// open mark and the length up to the close mark, counted as the label that
// shows the stripped text counts them.
template <typename Marked>
std::string fmtStripMarks(std::string_view input, Marked&& marked)
{
    std::string text(input);
    // Text before `from` is never changed by a removal and holds no mark, so
    // each search resumes there; removing a mark can join a new one out of
    // the four characters before it, hence the step back.
    std::size_t from = 0;
    std::size_t fromUnits = 0;
    for (;;) {
        auto open = text.find(kEmOpen, from);
        auto close = text.find(kEmClose, from);
        if (open == std::string::npos || close == std::string::npos)
            break;
        auto openUnits = fromUnits + fmtUtf16Units(std::string_view(text).substr(from, open - from));
        auto closeUnits = close >= from ? fromUnits + fmtUtf16Units(std::string_view(text).substr(from, close - from)) : 0;
        marked(openUnits, closeUnits >= openUnits + kEmOpen.size() ? closeUnits - openUnits - kEmOpen.size() : 0);
        text.erase(open, kEmOpen.size());
        auto lowest = std::min(open, close);
        auto next = lowest >= kEmClose.size() ? lowest - kEmClose.size() : 0;
        auto second = text.find(kEmClose, std::min(next, from));
        text.erase(second, kEmClose.size());
        lowest = std::min(lowest, second);
        next = lowest >= kEmClose.size() ? lowest - kEmClose.size() : 0;
        if (next >= from)
            fromUnits += fmtUtf16Units(std::string_view(text).substr(from, next - from));
        else
            fromUnits -= fmtUtf16Units(std::string_view(text).substr(next, from - next));
        from = next;
    }
    return text;
}

} // namespace

std::string stripEmTags(std::string_view text)
{
    return fmtStripMarks(text, [](std::size_t, std::size_t) { });
}

std::vector<EmTaggedRange> emTaggedRanges(std::string_view text)
{
    std::vector<EmTaggedRange> ranges;
    fmtStripMarks(text, [&](std::size_t location, std::size_t length) { ranges.push_back({ location, length }); });
    return ranges;
}

std::string dateStringYMD(double date)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat formatter(icu::UnicodeString("yyyy-M-d"), icu::Locale::getDefault(), status);
    if (U_FAILURE(status))
        return {};
    icu::UnicodeString out;
    formatter.format(date * 1000.0, out);
    return fmtUtf8Of(out);
}
