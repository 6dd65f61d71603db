#pragma once
#include <string>
#include <string_view>

// Pinyin of Chinese texts, for sorting, grouping by initial letter and
// searching names. Readings are lower case without tones, with "ü" written as
// "v" (绿 → "lv"). Safe to call from several threads at once.

// Each Chinese character becomes its first reading, followed by the separator
// unless it is the text's last character; every other character stays as it
// is. Callers pass "" so that 张三 reads "zhangsan".
std::string toPinyin(std::string_view text, std::string_view separator);
// The first letter of the reading of each Chinese character, in order;
// characters without a reading add nothing. "" for "".
std::string toPinyinFirstChar(std::string_view text);
// Both of the above for one text in one pass: toPinyin(text, "") and
// toPinyinFirstChar(text).
struct PinyinReadings {
    std::string full;
    std::string initials;
};
PinyinReadings toPinyinAndFirstChars(std::string_view text);
