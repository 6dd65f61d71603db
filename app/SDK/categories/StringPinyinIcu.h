#pragma once
// Internal to the pinyin category: one character's reading as ICU gives it.
// Shared by the build-time generator of the reading table and by the lookups
// of characters the table does not hold, so both read exactly alike.
#include <memory>
#include <string>

#include <unicode/umachine.h>
#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class Transliterator;
U_NAMESPACE_END

// Not safe for concurrent use: each thread keeps its own.
class PinyinIcuReadings {
public:
    PinyinIcuReadings();
    ~PinyinIcuReadings();
    PinyinIcuReadings(const PinyinIcuReadings&) = delete;
    PinyinIcuReadings& operator=(const PinyinIcuReadings&) = delete;

    // Lower case, without tones, "ü" written "v"; "" when ICU has no reading
    // for the character (or its transliterators could not be made).
    std::string reading(UChar32 c);
    // False when ICU could not make the transliterators: every reading is "".
    bool usable() const { return han_ && ascii_; }

private:
    std::unique_ptr<icu::Transliterator> han_;
    std::unique_ptr<icu::Transliterator> ascii_;
};
