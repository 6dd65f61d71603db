#pragma once
// Internal to the pinyin category: the reading of every Han character as ICU
// gave it when the program was built. tools/pinyin/GeneratePinyinTable.cpp
// writes the data; a process that reads names from it never sets up ICU's
// transliterators, which costs more than reading a whole directory.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace pinyin_table {

// Consecutive code points. `readings` is the index in kReadings of the first
// one's entry, or kNoReadings when none of them has a reading.
struct Block {
    char32_t first;
    char32_t last;
    std::uint32_t readings;
};
inline constexpr std::uint32_t kNoReadings = 0xFFFFFFFF;

extern const Block kBlocks[];
extern const std::size_t kBlockCount;
// Per code point of a block: 0 when it has no reading, else 1 + its syllable.
extern const std::uint16_t kReadings[];
// Syllable i is the text from kSyllableStart[i] to kSyllableStart[i + 1].
extern const char kSyllables[];
extern const std::uint16_t kSyllableStart[];
extern const std::size_t kSyllableCount;
// U_ICU_VERSION of the ICU that made the table.
extern const char kIcuVersion[];

} // namespace pinyin_table

// The table's reading of c: nothing when c is not in the table (or the ICU in
// use is not the one that made it), "" when c has no reading.
std::optional<std::string_view> tablePinyinReading(char32_t c);
