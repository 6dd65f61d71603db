/*
 * Checks that a reply nested deeper than platform::kJsonMaxDepth ends as a network failure instead
 * of being read. Each case serves its body from the fake server, sends a real client request and
 * turns the loop until the completion has run.
 */
#include "ApiOutcome.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/QZClient.h"
#include "platform/foundation/JsonParse.h"
#include "support/FakeRestService.h"
#include "support/TestHome.h"
#include "app/AppTest.h"
#include "app/FakeServer.h"

#include <gtest/gtest.h>

using testsupport::FakeRestReply;
using testsupport::runUntil;

namespace {

// nested(2) gives "[[1]]": depth counts the arrays, and the envelope's object comes on top when
// the text is used as data.
std::string nested(std::size_t depth)
{
    return std::string(depth, '[') + "1" + std::string(depth, ']');
}

class NestedReplyTest : public apptest::AppTest {
protected:
    void SetUp() override { useFakeServer(service); }

    // Registers the body anew for each case on the same route, then waits, so the outcome returned
    // is already filled in.
    ApiOutcome request(const std::string& body)
    {
        service.on("GET", "/api/tasks", FakeRestReply::text(body, 200, "application/json"));
        ApiOutcome outcome;
        QZClient::instance().requestWithAPI("tasks", ApiRequestMethod::GET, nullptr, outcome.completion());
        EXPECT_TRUE(runUntil([&] { return outcome.calls > 0; }));
        return outcome;
    }

    testsupport::FakeRestService service;
};

} // namespace

TEST_F(NestedReplyTest, ReplyNestedPastTheLimitFailsLikeAnUnreadableReply)
{
    struct Case {
        const char* name;
        std::size_t depth;
        bool delivered;
    } cases[] = {
        // The envelope and "data" take two of the levels.
        { "data at the limit", platform::kJsonMaxDepth - 1, true },
        { "data one past it", platform::kJsonMaxDepth, false },
        { "data ten thousand deep", 10000, false },
    };
    for (const auto& c : cases) {
        const auto outcome = request(R"({"status":"0","data":)" + nested(c.depth) + "}");
        ASSERT_EQ(outcome.calls, 1) << c.name;
        if (c.delivered) {
            EXPECT_TRUE(outcome.data.is_array()) << c.name;
            EXPECT_EQ(outcome.message, std::nullopt) << c.name;
        } else {
            // A reply that is too deep leaves the same three marks as an unreadable one: no data,
            // the network message and status "1".
            EXPECT_TRUE(isAbsent(outcome.data)) << c.name;
            EXPECT_EQ(outcome.message, kNetworkUnavailableMessage) << c.name;
            EXPECT_EQ(outcome.status, "1") << c.name;
        }
    }
    // The texts the app keeps as JSON are read the same way.
    EXPECT_TRUE(isAbsent(dictionaryWithJsonString(nested(10000))));
    EXPECT_TRUE(isArray(dictionaryWithJsonString(nested(200))));
}
