/*
 * Turns one character into plain pinyin by running it through two ICU transliterators in a row.
 * The first gives the Latin reading with tone marks, the second strips the marks and lowers the
 * case. Between the two, ü is swapped for "v". The constructor makes both once, and reading()
 * gives "" when either is absent.
 */
#include "SDK/categories/StringPinyinIcu.h"

#include <unicode/translit.h>
#include <unicode/uscript.h>

PinyinIcuReadings::PinyinIcuReadings()
{
    UErrorCode status = U_ZERO_ERROR;
    han_.reset(icu::Transliterator::createInstance("Han-Latin", UTRANS_FORWARD, status));
    if (U_FAILURE(status))
        han_.reset();
    // ICU calls do nothing when handed a status that already holds a failure, so it is cleared
    // before the second creation.
    status = U_ZERO_ERROR;
    ascii_.reset(icu::Transliterator::createInstance("Latin-ASCII; Lower", UTRANS_FORWARD, status));
    if (U_FAILURE(status))
        ascii_.reset();
}

// Defined here because the header only forward-declares Transliterator, and unique_ptr needs the
// complete type to delete it.
PinyinIcuReadings::~PinyinIcuReadings() = default;

std::string PinyinIcuReadings::reading(UChar32 c)
{
    if (!usable())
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
    // Capitals are listed too because lower-casing happens only in the next step; 绿 goes from "lǜ"
    // to "lv" here.
    for (const char16_t* u : kUmlauts)
        text.findAndReplace(icu::UnicodeString(u), icu::UnicodeString(u"v"));
    ascii_->transliterate(text);
    text.trim();
    std::string out;
    text.toUTF8String(out);
    return out;
}
