/*
 * Checks the packed id list by running one edit on a fresh list per case and comparing the outcome
 * with an expected vector. The content, the order, emptiness and membership are all checked
 * against that same vector, so a case only states its edit and its result.
 */
#include <functional>

#include <gtest/gtest.h>

#include "contacts/PackedIds.h"

namespace {

using Ids = std::vector<std::string>;

TEST(PackedIdsTest, KeepsIdsOfAnyLengthInOrderThroughEdits)
{
    // 300 is more than a single byte can count, so this id shows whether lengths are kept whole.
    const std::string longId(300, 'x');
    // The explicit length of 3 keeps the zero byte and the "b"; without it the string would end
    // after "a".
    const std::string oddId("a\0b", 3);
    struct Case {
        const char* name;
        std::function<void(PackedIds&)> edit;
        Ids expected;
    } cases[] = {
        { "appended in order", [](PackedIds& p) { p.append("d1"); p.append("d2"); }, { "d1", "d2" } },
        { "an empty id and one holding a zero byte",
            [&](PackedIds& p) { p.append(""); p.append(oddId); p.append("d3"); }, { "", oddId, "d3" } },
        { "a long id between short ones",
            [&](PackedIds& p) { p.append("d1"); p.append(longId); p.append("d2"); }, { "d1", longId, "d2" } },
        { "every copy erased, the others kept",
            [&](PackedIds& p) { p.append("d1"); p.append(longId); p.append("d1"); p.append("d2"); p.erase("d1"); },
            { longId, "d2" } },
        { "erasing what is not there changes nothing", [](PackedIds& p) { p.append("d1"); p.erase("d"); }, { "d1" } },
        { "inserted before the first that goes after",
            [&](PackedIds& p) {
                p.append("d1");
                p.append(longId);
                p.append("d5");
                // True for "d5" only, so "d3" lands just before it, and the search has to step
                // over the 300-character id to get there.
                p.insertBefore("d3", [](std::string_view other) { return other == "d5"; });
            },
            { "d1", longId, "d3", "d5" } },
        { "inserted last when none goes after",
            [](PackedIds& p) { p.append("d1"); p.insertBefore("d9", [](std::string_view) { return false; }); },
            { "d1", "d9" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PackedIds ids;
        c.edit(ids);
        EXPECT_EQ(ids.toVector(), c.expected);
        EXPECT_EQ(ids.empty(), c.expected.empty());
        for (const auto& id : c.expected)
            EXPECT_TRUE(ids.contains(id));
        // Guards against a contains that says yes to everything, also on lists that hold odd or
        // long ids.
        EXPECT_FALSE(ids.contains("nobody"));
    }
}

} // namespace
