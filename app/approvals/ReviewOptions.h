#pragma once
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/Json.h"

// The options of the choice fields and what a stored value chooses among
// them. An index that names no option chooses nothing: the row shows nothing
// and sends nothing, so what is shown and what is sent always agree.

// "items" of the properties: an array, or a text holding one; else empty.
Json reviewOptionItems(const Json& field);
// A text option is its own title; an object option gives its "value".
std::string reviewOptionTitle(const Json& option);
std::vector<std::string> reviewOptionTitles(const Json& items);

// The select's choice: the first object option marked "selected", replaced
// by the stored "value" when that is a non-empty text.
std::optional<int> reviewSelectChoice(const Json& field);

// The checkbox's and radio's choice: the options marked "selected" (non-zero),
// replaced by the stored "value" when there is one (an array of indexes, a
// text of a JSON array, or a text of one index).
std::set<int> reviewCheckboxChoice(const Json& field);
// The chosen titles joined by "、".
std::string reviewChoiceText(const std::vector<std::string>& titles, const std::set<int>& choice);
