/*
 * Pins down how net disk rights, listings, folder names and listing paths are read, by calling the
 * netdiskaccess functions on hand-built JSON and strings. Rights are text flags at fixed positions
 * of an array, and lookups that find nothing give back empty values, so callers need no special
 * case.
 */
#include "files/NetDiskAccess.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

TEST(NetDiskAccessTest, ARightIsGrantedOnlyByA1AtItsPosition)
{
    struct Case {
        Json access;
        std::vector<int> granted;
    };
    // The granted lists hold the positions expected to pass. Too short an array, a null or an
    // object grants nothing instead of failing.
    const Case cases[] = {
        { Json::array({ "1", "1", "1", "1", "1", "1", "1", "1", "1" }), { 0, 1, 3, 5, 6, 7, 8 } },
        { Json::array({ "1", "0", "1" }), { 0 } },           // three elements: nothing from 3 on
        { Json::array({ "0", "0", "0", "1", "0", "1", "1", "0", "0" }), { 3, 5, 6 } },
        { Json::array({ 1, true, "yes", "1 " }), {} },       // only the text "1" grants
        { nullptr, {} },
        { Json::object(), {} },
    };
    const int rights[] = { netdiskaccess::kUpload, netdiskaccess::kCreateFolder, netdiskaccess::kMove,
        netdiskaccess::kRename, netdiskaccess::kDelete, netdiskaccess::kFolderSettings, netdiskaccess::kWriteInto };
    // Every right is tried against every case, so refusals are checked as strictly as grants.
    for (const Case& c : cases)
        for (int right : rights) {
            const bool expected = std::find(c.granted.begin(), c.granted.end(), right) != c.granted.end();
            EXPECT_EQ(netdiskaccess::accessAryHasRight(c.access, right), expected) << c.access << " @" << right;
        }
}

TEST(NetDiskAccessTest, FindsItemsOfAListingById)
{
    // The second id is the number 7 but is looked up as "7", so ids have to match by their text.
    const Json listing = { { "id", "root" },
        { "children", Json::array({ { { "id", "D1" }, { "access", Json::array({ "0", "1" }) } } }) },
        { "fileMetaDataDTOs", Json::array({ { { "id", 7 }, { "access", Json::array({ "1" }) } } }) } };
    EXPECT_EQ(netdiskaccess::AccessForItem(listing, "D1"), Json::array({ "0", "1" }));
    EXPECT_EQ(netdiskaccess::AccessForItem(listing, "7"), Json::array({ "1" }));
    EXPECT_EQ(netdiskaccess::AccessForItem(listing, "nope"), Json::array());
    // The last argument chooses the list: with true, the folder D1 under children is not found.
    EXPECT_EQ(netdiskaccess::GetMetaData(listing, "D1", true), Json::object());
    EXPECT_EQ(netdiskaccess::GetMetaData(listing, "D1", false)["id"], "D1");
    EXPECT_EQ(netdiskaccess::GetMetaData(nullptr, "D1", false), Json::object());
}

TEST(NetDiskAccessTest, RefusesBlankNamesAndEncodesIdsInPaths)
{
    // The last entry starts with the UTF-8 bytes of the ideographic space, which counts as blank
    // too.
    for (const char* blank : { "", " ", "   ", "\t \n", "\xE3\x80\x80 " })
        EXPECT_FALSE(netdiskaccess::isUsableName(blank)) << blank;
    for (const char* name : { "a", " 报告 ", "x y" })
        EXPECT_TRUE(netdiskaccess::isUsableName(name)) << name;

    EXPECT_EQ(netdiskaccess::listingPath("", "0"), "onlinedisk/show/tenant?sortType=0");
    EXPECT_EQ(netdiskaccess::listingPath("D1", "2"), "onlinedisk/show/D1?sortType=2");
    EXPECT_EQ(netdiskaccess::listingPath("../tenant?x=1", "0"), "onlinedisk/show/..%2Ftenant%3Fx%3D1?sortType=0");
    // A segment made only of dots would step up a level, so its dots are encoded; in "..%2Ftenant"
    // they may stay, because the encoded slash keeps it one ordinary segment.
    EXPECT_EQ(netdiskaccess::listingPath("..", "0"), "onlinedisk/show/%2E%2E?sortType=0");
    EXPECT_EQ(netdiskaccess::listingPath("D1", "0&x=1"), "onlinedisk/show/D1?sortType=0%26x%3D1");
}

} // namespace
