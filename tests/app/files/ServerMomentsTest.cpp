#include "files/OAFileCenterFile.h"
#include "files/OAFileCenterRecord.h"
#include "support/TestHome.h"
#include "app/AppTest.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using ServerMomentsTest = apptest::AppTest;

// A creation time the server sent that no integer of milliseconds holds goes
// back to it as no time (0), never through an undefined conversion.
TEST_F(ServerMomentsTest, FileTimesNoIntegerHoldsGoBackAsNone)
{
    struct Case {
        Json sent;
        std::int64_t back;
    } cases[] = {
        { 1772445600000, 1772445600000 },
        { 1e300, 0 },
        // The largest integer is one past them once it is a double.
        { INT64_MAX, 0 },
        { nullptr, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sent.dump());
        Json dict = { { "id", "F1" } };
        if (!c.sent.is_null())
            dict["createdAt"] = c.sent;
        EXPECT_EQ(OAFileCenterFile::initFromNetDiskFiles(dict)->dict()["createdAt"], c.back);
        EXPECT_EQ(OAFileCenterFile::instanceFromDict(dict)->dict()["createdAt"], c.back);
        EXPECT_EQ(OAFileCenterRecord(dict).dict()["createdAt"], c.back);
    }
}

} // namespace
