// The workbench's app layout: a "workbench" reply's data, and the texts kept
// as "AppsView" and "AppsTitle", read as the grids read them, and the tiles
// built from them.
#include "FuzzTarget.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "workbench/AppLayout.h"

namespace {

// Whatever codes the input lists, each tile built from them must be non-null and have a type from
// 1 to kEmptyAppCode.
void checkEntries(const Json& apps, const std::map<int, std::string>& titles)
{
    for (const auto& entry : AppLayout::visibleApps(apps, {}, titles, {}))
        fuzzCheck(entry && entry->type >= 1 && entry->type <= AppLayout::kEmptyAppCode, "a tile shows a code of the catalogue");
}

// The same bytes take both ways in, as a parsed server reply and as stored text, so one corpus
// serves both readers.
void fuzzAppLayout(std::string_view data)
{
    const std::string text(data);
    const Json parsed = dictionaryWithJsonString(data);
    const auto reply = AppLayout::readReply(parsed);
    fuzzCheck(reply.layout.main.is_array() && reply.layout.more.is_array() && reply.layout.hidden.is_array(), "a reply reads into three lists");
    fuzzCheck(reply.titles.is_object(), "a reply's titles are a map");

    const auto stored = AppLayout::layoutFromStoredText(text);
    fuzzCheck(stored.layout.main.is_array() && stored.layout.more.is_array() && stored.layout.hidden.is_array(), "a stored text reads into three lists");
    // Text that yields no titles falls back to the defaults, so the tiles below are built with a
    // title map either way.
    const auto titles = AppLayout::titlesFromStoredText(text).value_or(AppLayout::defaultTitles());
    if (auto own = AppLayout::titlesFromStoredText(text))
        fuzzCheck(own->count(AppLayout::kMoreAppCode) && own->at(AppLayout::kMoreAppCode) == AppLayout::kMoreTitle, "the More tile keeps its title");
    checkEntries(stored.layout.main, titles);
    checkEntries(stored.layout.more, titles);
    checkEntries(reply.layout.main, titles);
}

// Initializing this constant registers the target before main runs; nothing reads its value, hence
// maybe_unused.
[[maybe_unused]] const bool registeredAppLayout = registerFuzzTarget("applayout", fuzzAppLayout);

} // namespace
