#include "SDK/categories/StringPinyin.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

#include <unicode/uscript.h>
#include <unicode/utf8.h>
#include <unicode/uversion.h>

#include "SDK/categories/StringPinyinIcu.h"
#include "SDK/categories/StringPinyinTable.h"
#include "platform/foundation/Guarded.h"

namespace {

// Characters the build-time table does not hold are read by ICU, one at a
// time, and kept. The transliterators are not safe for concurrent use, so
// only the first sight of a character takes the conversion lock; later
// readers share the kept readings.
class IcuFallback {
public:
    static IcuFallback& shared()
    {
        static IcuFallback* fallback = new IcuFallback();
        return *fallback;
    }

    // Stays valid: readings are never removed.
    std::string_view reading(UChar32 c)
    {
        {
            std::shared_lock lock(tableMutex_);
            auto it = readings_.find(c);
            if (it != readings_.end())
                return it->second;
        }
        std::string value = icu_.withLock([c](std::unique_ptr<PinyinIcuReadings>& icu) {
            if (!icu)
                icu = std::make_unique<PinyinIcuReadings>();
            return icu->reading(c);
        });
        std::unique_lock lock(tableMutex_);
        return readings_.emplace(c, std::move(value)).first->second;
    }

private:
    std::shared_mutex tableMutex_;
    std::unordered_map<UChar32, std::string> readings_;
    platform::Guarded<std::unique_ptr<PinyinIcuReadings>> icu_;
};

// The table holds what the ICU that built it says; another ICU may read
// differently, so then every character goes to ICU.
bool tableMatchesIcu()
{
    UVersionInfo version;
    u_getVersion(version);
    UVersionInfo built;
    u_versionFromString(built, pinyin_table::kIcuVersion);
    return std::memcmp(version, built, sizeof version) == 0;
}

bool isChinese(UChar32 c)
{
    UErrorCode status = U_ZERO_ERROR;
    return uscript_getScript(c, &status) == USCRIPT_HAN && U_SUCCESS(status);
}

// The reading of a Chinese character, "" when it has none.
std::string_view readingOf(UChar32 c)
{
    if (auto fromTable = tablePinyinReading(char32_t(c)))
        return *fromTable;
    return IcuFallback::shared().reading(c);
}

// Calls `each(start, end, c)` per character; invalid bytes come as c < 0.
template <class F>
void forEachChar(std::string_view text, F each)
{
    std::int32_t i = 0;
    auto length = static_cast<std::int32_t>(text.size());
    while (i < length) {
        std::int32_t start = i;
        UChar32 c;
        U8_NEXT(text.data(), i, length, c);
        each(start, i, c);
    }
}

} // namespace

std::optional<std::string_view> tablePinyinReading(char32_t c)
{
    using namespace pinyin_table;
    static const bool usable = tableMatchesIcu();
    if (!usable)
        return std::nullopt;
    // The table's own Block: a unity batch may also see the callback type of
    // that name.
    using TableBlock = pinyin_table::Block;
    const TableBlock* end = kBlocks + kBlockCount;
    const TableBlock* block = std::upper_bound(kBlocks, end, c, [](char32_t v, const TableBlock& b) { return v < b.first; });
    if (block == kBlocks || c > (--block)->last)
        return std::nullopt;
    if (block->readings == kNoReadings)
        return std::string_view();
    std::uint16_t syllable = kReadings[block->readings + (c - block->first)];
    if (syllable == 0)
        return std::string_view();
    std::size_t from = kSyllableStart[syllable - 1];
    return std::string_view(kSyllables + from, kSyllableStart[syllable] - from);
}

std::string toPinyin(std::string_view text, std::string_view separator)
{
    std::string out;
    out.reserve(text.size() * 2);
    auto length = static_cast<std::int32_t>(text.size());
    forEachChar(text, [&](std::int32_t start, std::int32_t end, UChar32 c) {
        std::string_view reading = c >= 0 && isChinese(c) ? readingOf(c) : std::string_view();
        if (reading.empty()) {
            out.append(text.data() + start, static_cast<std::size_t>(end - start));
            return;
        }
        out += reading;
        if (end < length)
            out += separator;
    });
    return out;
}

std::string toPinyinFirstChar(std::string_view text)
{
    std::string out;
    forEachChar(text, [&](std::int32_t, std::int32_t, UChar32 c) {
        if (c < 0 || !isChinese(c))
            return;
        std::string_view reading = readingOf(c);
        if (!reading.empty())
            out += reading.front();
    });
    return out;
}

PinyinReadings toPinyinAndFirstChars(std::string_view text)
{
    PinyinReadings out;
    out.full.reserve(text.size() * 2);
    forEachChar(text, [&](std::int32_t start, std::int32_t end, UChar32 c) {
        std::string_view reading = c >= 0 && isChinese(c) ? readingOf(c) : std::string_view();
        if (reading.empty()) {
            out.full.append(text.data() + start, static_cast<std::size_t>(end - start));
            return;
        }
        out.full += reading;
        out.initials += reading.front();
    });
    return out;
}
