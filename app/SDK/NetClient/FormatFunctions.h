#pragma once
#include "platform/graphics/Color.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Plain functions that turn numbers, dates and texts into what the screens
// show, and the checks of what users type that need no view. Main thread: the
// shared number formatters are made on first use without a lock.

// "0Byte" … "1023Byte", whole "K" below a megabyte, one decimal "M" and "G".
std::string fileSizeText(std::int64_t bytes);
// "￥" followed by the text.
std::string yuanString(std::string_view text);
// Two decimals ("%.2f").
std::string moneyString(double value);
// The currency style of zh_CN ("¥1,234.50").
std::string currencyString(double value);
// 零 … 十二; below 0 counts as 0, above 12 as 12.
std::string chineseNumeral(int value);
// The amount the text starts with (0 when none) in capital numerals with
// 元, 角 and 分 ("123.45" → "壹佰贰拾叁元肆角伍分", "100" → "壹佰元整").
std::string chineseCapitalAmount(std::string_view amountText);
// The zh_CN spell-out of the integer ("十五", "一百〇一").
std::string chineseNumberText(std::int64_t value);
// The expense-claim status names, indexed by status code 0 to 10.
std::vector<std::string> reimburseStatusNames();

// The four integers 0 to 255 divided by 255, alpha included.
platform::Color rgbaColor(int red, int green, int blue, int alpha);
// "FFF", "1AB394", "0x1AB394" or "1AB394FF" (last pair alpha); nothing for
// five characters or fewer after the prefix.
std::optional<platform::Color> colorFromHexString(std::string_view hex);

// Only the digits 0 to 9 and spaces, and exactly 11 digits.
bool isValidMobileNumber(std::string_view text);

// The text without its "<em>" … "</em>" search marks; a mark without its
// partner stays. "" for "".
std::string stripEmTags(std::string_view text);
// The ranges (UTF-16 units) a label showing the stripped text links, one per
// "<em>" … "</em>" pair in order: where the open mark stood once the earlier
// pairs are gone, as long as the marked word.
struct EmTaggedRange {
    std::size_t location = 0;
    std::size_t length = 0;
};
std::vector<EmTaggedRange> emTaggedRanges(std::string_view text);

// The date (seconds since 1970) as "yyyy-M-d" in the device's locale and the
// default time zone.
std::string dateStringYMD(double date);

// The product's expense-claim status names.
inline constexpr const char* kReimburseStatusNames[] = {
    "未提交", "已撤回", "审批中", "驳回", "审批通过", "财务驳回", "已删除", "待核对", "待付款", "已付款", "已作废",
};
