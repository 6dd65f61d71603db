#include "SDK/categories/StringPinyin.h"

#include <memory>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

#include <unicode/translit.h>
#include <unicode/uscript.h>
#include <unicode/utf8.h>

namespace {

// Readings are looked up one character at a time: the conversion reads every
// Chinese character on its own, and converting a character once and keeping
// its reading makes name lists cheap to sort and search. The transliterators
// are not safe for concurrent use, so only the first sight of a character
// takes the conversion lock; later readers share the table.
class ReadingTable {
public:
    static ReadingTable& shared()
    {
        static ReadingTable* table = new ReadingTable();
        return *table;
    }

    // The character's reading, "" when it has none.
    std::string reading(UChar32 c)
    {
        {
            std::shared_lock lock(tableMutex_);
            auto it = readings_.find(c);
            if (it != readings_.end())
                return it->second;
        }
        std::string value = convert(c);
        std::unique_lock lock(tableMutex_);
        return readings_.emplace(c, std::move(value)).first->second;
    }

private:
    std::string convert(UChar32 c)
    {
        std::lock_guard lock(convertMutex_);
        if (!ready_) {
            UErrorCode status = U_ZERO_ERROR;
            han_.reset(icu::Transliterator::createInstance("Han-Latin", UTRANS_FORWARD, status));
            if (U_FAILURE(status))
                han_.reset();
            status = U_ZERO_ERROR;
            ascii_.reset(icu::Transliterator::createInstance("Latin-ASCII; Lower", UTRANS_FORWARD, status));
            if (U_FAILURE(status))
                ascii_.reset();
            ready_ = true;
        }
        if (!han_ || !ascii_)
            return "";
        icu::UnicodeString text(c);
        han_->transliterate(text);
        // Still Chinese: the conversion knows no reading.
        for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
            UErrorCode status = U_ZERO_ERROR;
            if (uscript_getScript(text.char32At(i), &status) == USCRIPT_HAN)
                return "";
        }
        // ü keeps its own letter "v"; the ASCII folding would make it "u".
        static const char16_t* const kUmlauts[] = { u"ü", u"ǖ", u"ǘ", u"ǚ", u"ǜ", u"Ü", u"Ǖ", u"Ǘ", u"Ǚ", u"Ǜ" };
        for (const char16_t* u : kUmlauts)
            text.findAndReplace(icu::UnicodeString(u), icu::UnicodeString(u"v"));
        ascii_->transliterate(text);
        text.trim();
        std::string out;
        text.toUTF8String(out);
        return out;
    }

    std::shared_mutex tableMutex_;
    std::unordered_map<UChar32, std::string> readings_;
    std::mutex convertMutex_;
    bool ready_ = false;
    std::unique_ptr<icu::Transliterator> han_;
    std::unique_ptr<icu::Transliterator> ascii_;
};

bool isChinese(UChar32 c)
{
    UErrorCode status = U_ZERO_ERROR;
    return uscript_getScript(c, &status) == USCRIPT_HAN && U_SUCCESS(status);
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

std::string toPinyin(std::string_view text, std::string_view separator)
{
    std::string out;
    out.reserve(text.size() * 2);
    auto& table = ReadingTable::shared();
    auto length = static_cast<std::int32_t>(text.size());
    forEachChar(text, [&](std::int32_t start, std::int32_t end, UChar32 c) {
        std::string reading = c >= 0 && isChinese(c) ? table.reading(c) : std::string();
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
    auto& table = ReadingTable::shared();
    forEachChar(text, [&](std::int32_t, std::int32_t, UChar32 c) {
        if (c < 0 || !isChinese(c))
            return;
        std::string reading = table.reading(c);
        if (!reading.empty())
            out += reading.front();
    });
    return out;
}
