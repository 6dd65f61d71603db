#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Json.h"

namespace platform {
class Font;
}

// Small text chores shared by every screen: white-space tests, query texts,
// version comparison, mobile-number and e-mail checks, millisecond timestamps,
// digests and new identifiers. Lengths and characters are Unicode characters,
// not bytes. Callable from any thread.

// YES when every character is white space or a line break; YES for "".
bool isWhitespaceAndNewlines(std::string_view text);
// YES for "" or a text of only spaces and tabs (line breaks are not blank here).
bool isEmptyOrWhitespace(std::string_view text);
// The text without any white space or line break, wherever it stands.
std::string removeWhitespaceAndNewline(std::string_view text);
// The text without white space and line breaks at either end (the
// ideographic space included); "" for a text of nothing else.
std::string trimWhitespaceAndNewlines(std::string_view text);

// The pairs of a query text ("a=1&b=2;c=3"): pairs split at "&" and ";", only
// pairs with exactly one "=" are kept, both sides percent-decoded ("+" stays).
// A later pair with the same key wins.
// Only UTF-8 escapes are read; a pair whose escapes do not decode is skipped.
Json queryDictionaryUsingEncoding(std::string_view query);
// Appends the pairs as a query: "?" when the text has none yet, else "&". In
// values "?" and "=" are escaped, nothing else; keys are sent as they are. An
// empty dictionary appends a lone "?" or "&".
// Pairs in key order; values that are not texts are written as their
// description.
std::string stringByAddingQueryDictionary(std::string_view url, const Json& query);
// -1 when `version` is older than `other`, 0 the same, 1 newer. Texts split at
// "a": the main parts compare as plain texts (1.10 before 1.9); with equal main
// parts the one without pre-release number is newer, else the numbers after
// the first "a" decide.
int versionStringCompare(std::string_view version, std::string_view other);

// Groups the digits from the right with "-": abcdefghijk → abc-defg-hijk.
std::string formatMobile(std::string_view text);
// Only the ASCII digits and "+", in their order.
std::string removeInvalidMobileChar(std::string_view text);
bool isValidateMobile(std::string_view text);
bool isValidateEmail(std::string_view text);
bool isValidateCarNo(std::string_view text);

// The date (seconds since 1970) of a millisecond timestamp text, remainder
// dropped; "" or a non-number gives second 0.
double date(std::string_view millisecondsText);
// As date(), but "" gives nothing.
std::optional<double> qrb_date(std::string_view millisecondsText);

// Height in points the text needs wrapped at the width: rounded up to a whole
// point plus 8 (a trailing line break adds its empty line). Systems up to 7.0
// measured one line, unrounded and without the 8.
double qrb_heightWithWidth(std::string_view text, double width, const platform::Font& font);

// MD5 of the bytes (a text's UTF-8 bytes, or byte data) as 32 lower-case hex
// digits; "" gives the digest of no bytes.
std::string md5Hash(std::string_view bytes);
// A new random UUID: 36 characters, upper-case hex in groups 8-4-4-4-12.
std::string generateGuid();
