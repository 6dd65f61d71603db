// Favourites and search replies: a favourites page read into items (every
// kind's payload), and the marks of a search hit's texts.
#include "FuzzTarget.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/FormatFunctions.h"
#include "platform/foundation/JsonParse.h"
#include "platform/foundation/Utf16.h"
#include "search/SearchResultCells.h"
#include "work/treasure/basicModel/TreasureItem.h"

namespace {

// The same bytes serve twice, as a JSON reply and as plain text for the marks, so input that is no
// JSON still reaches the second half.
void fuzzFavoritesSearch(std::string_view data)
{
    const Json parsed = platform::parseJson(data);
    if (!parsed.is_discarded()) {
        // The key is tested first because operator[] on a const Json must not be asked for a
        // missing one.
        const Json items = parsed.is_object() && parsed.contains("items") ? parsed["items"] : parsed;
        for (const auto& item : TreasureItem::treasuresWithDictionaries(items))
            fuzzCheck(item && !item->treasureId().empty() && !item->createdAt().empty(), "a kept favourite has an id and a save time");
    }
    const std::string text(data);
    // Ranges are held against UTF-16 units of the stripped text, not bytes: "é" is two bytes in
    // UTF-8 but one unit.
    const auto shown = platform::utf16Length(stripEmTags(text));
    for (const auto& range : SearchResultTableViewCell::highlightRanges(text))
        fuzzCheck(range.length > 0 && range.location + range.length <= shown, "a marked word lies inside the shown text");
}

[[maybe_unused]] const bool registeredFavoritesSearch = registerFuzzTarget("favoritessearch", fuzzFavoritesSearch);

} // namespace
