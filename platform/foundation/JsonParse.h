#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Json.h"

// The one way JSON from outside the process (replies, pushes, stored rows,
// shared suites, bundle files) becomes a value.
//
// Arrays and objects may nest at most kJsonMaxDepth deep: a value nested
// deeper is refused before it is built, because copying, comparing or
// printing such a value recurses once per level and a hostile server could
// otherwise overflow the stack with a few kilobytes of brackets.
namespace platform {

constexpr std::size_t kJsonMaxDepth = 256;

// The value of the text; a discarded value (is_discarded()) when the text is
// not one JSON value or nests deeper than kJsonMaxDepth. Never throws.
//
// Inside strings, a byte sequence that is not UTF-8 (stray, truncated or
// overlong bytes, encoded surrogates) and a "\u" escape of a lone surrogate
// read as U+FFFD, one per broken sequence: one bad name in a reply of a
// hundred rows must not cost the other ninety-nine. Every string of the value
// is therefore valid UTF-8, and dumping it again never throws.
Json parseJson(std::string_view text);

// Reads the text as parseJson() does, except for the one array at `path` (the
// keys of nested objects from the outermost value; an empty path is the
// outermost value itself): each of its elements goes to `element` as soon as
// it is read, in order, and the array stays empty in the value returned.
// Without `element` the elements are only checked, never built. A text that
// is not one JSON value, nests too deep, or repeats a key of an object on
// the way to the array (so holds the array twice) gives a
// discarded value — after the elements read before the fault went out, so a
// caller that must not act on a broken text reads it once without `element`
// first. For a reply whose one long list is worked through an element at a
// time instead of held whole.
Json parseJsonStreamingList(std::string_view text, const std::vector<std::string>& path,
    const std::function<void(Json&&)>& element);

// Whether no array or object in the text lies more than `limit` levels deep,
// counting brackets outside strings (the outermost container is level 1).
bool jsonNestsWithin(std::string_view text, std::size_t limit = kJsonMaxDepth);

} // namespace platform
