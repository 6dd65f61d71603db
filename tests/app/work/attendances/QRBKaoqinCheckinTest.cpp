/*
 * Checks how a day's attendance rules are read from the service's JSON by fromDict(), and that
 * copy() yields a day with a place of its own. Times arrive in milliseconds, as text or number,
 * and are held in whole seconds; flags, role and place have to cope with several spellings and
 * with absent keys.
 */
#include "work/attendances/QRBKaoqinCheckin.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

TEST(QRBKaoqinCheckin, ReadsEachKeyOfTheDayAsTheServiceMayWriteIt)
{
    struct Case {
        const char* what;
        Json value;       // for "start_begin"; a discarded value leaves the key out
        std::optional<double> date;
    };
    // The milliseconds are cut, not rounded: 1772442000999 gives 1772442000. Unreadable text
    // becomes the date 0, which is a value and so differs from the missing, null and empty rows.
    const Case cases[] = {
        { "missing", Json::value_t::discarded, std::nullopt },
        { "null", nullptr, std::nullopt },
        { "empty", "", std::nullopt },
        { "text", "1772442000999", 1772442000 },
        { "number", 1772442000123LL, 1772442000 },
        { "not a number", "abc", 0 },
    };
    for (const auto& c : cases) {
        Json dict { { "id", "d" } };
        if (!c.value.is_discarded())
            dict["start_begin"] = c.value;
        auto day = QRBKaoqinCheckin::fromDict(dict);
        ASSERT_TRUE(day) << c.what;
        EXPECT_EQ(day->startBeginDate(), c.date) << c.what;
    }
}

TEST(QRBKaoqinCheckin, FlagsRoleAndPlace)
{
    struct Case {
        Json dict;
        bool startChecked;
        bool allowPhone;
        unsigned role;
        bool placeValid;
    };
    // allow_phone counts as true when absent, the punch flag as false. Both 1 and "1" set a flag,
    // "yes" does not, and "Admin" is not "admin". A null latitude or a missing or negative radius
    // makes the place invalid.
    const Case cases[] = {
        { { { "if_punched_start", "1" }, { "role", "admin" }, { "latitude", 1 }, { "longitude", 2 }, { "allow_distance", 3 } },
          true, true, 1, true },
        { { { "if_punched_start", 1 }, { "allow_phone", 0 }, { "role", "Admin" } }, true, false, 0, false },
        { { { "if_punched_start", "yes" }, { "allow_phone", "0" }, { "role", "" } }, false, false, 0, false },
        { { { "role", "user" }, { "latitude", 1 }, { "longitude", 2 } }, false, true, 0, false },
        { { { "latitude", nullptr }, { "longitude", 2 }, { "allow_distance", 300 } }, false, true, 0, false },
        { { { "latitude", 1 }, { "longitude", 2 }, { "allow_distance", -5 } }, false, true, 0, false },
    };
    for (const auto& c : cases) {
        auto day = QRBKaoqinCheckin::fromDict(c.dict);
        ASSERT_TRUE(day) << c.dict.dump();
        EXPECT_EQ(day->startChecked(), c.startChecked) << c.dict.dump();
        EXPECT_EQ(day->allowPhone(), c.allowPhone) << c.dict.dump();
        EXPECT_EQ(day->role(), c.role) << c.dict.dump();
        EXPECT_EQ(QRBKaoqinLocation::qrb_isValid(day->location()), c.placeValid) << c.dict.dump();
    }
    auto noRadius = QRBKaoqinCheckin::fromDict({ { "latitude", 1 } });
    EXPECT_EQ(noRadius->location()->allowedRadius(), QRBKaoqinLocation::kNotGiven);
    // An empty object or an array gives no day at all, so the result must be tested before use.
    EXPECT_FALSE(QRBKaoqinCheckin::fromDict(Json::object()));
    EXPECT_FALSE(QRBKaoqinCheckin::fromDict(Json::array({ 1 })));
}

TEST(QRBKaoqinCheckin, CopyOwnsItsPlace)
{
    auto day = QRBKaoqinCheckin::fromDict({ { "latitude", 1 }, { "longitude", 2 }, { "allow_distance", 3 }, { "stop", "5000" } });
    auto copy = day->copy();
    // Two objects with equal content: a change to the copy's place cannot reach the original's.
    EXPECT_NE(copy->location(), day->location());
    EXPECT_EQ(*copy->location(), *day->location());
    EXPECT_EQ(copy->stopDate(), 5);
}
