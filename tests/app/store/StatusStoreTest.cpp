// Chat message records with the real local store behind them: the first-run
// time that decides whether an old voice counts as heard, and the voice file
// that a message fetches into the file cache.
#include "SDK/NetClient/QZClient.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/ServerEnvironment.h"
#include "chat/Status.h"
#include "platform/foundation/Reachability.h"
#include "store/LocalCache.h"
#include "support/FakeRestService.h"
#include "support/TestHome.h"
#include "app/AppTest.h"

#include <nlohmann/json.hpp>

using testsupport::FakeRestReply;
using testsupport::runUntil;

namespace {

constexpr const char* kFileBase = "https://files.example.com/f/";

class StatusStoreTest : public apptest::AppTest {
protected:
    void SetUp() override
    {
        // The first run is read once per process: this test's store sets it.
        LocalCache::resetFirstRunTimeForTesting();
        // Offline unless a test serves files itself.
        platform::Reachability::shared().setOverride(platform::NetworkStatus::NotReachable);
        // These are placeholder addresses for tests that make no requests. A test with its own
        // server saves a second setting over this one, once the server's port is known.
        QZUser::saveMySetting({ { "api", { { "baseUri", "http://127.0.0.1:9/api/" } } },
                                { "file", { { "baseUri", kFileBase } } },
                                { "mqtt", { { "host", "127.0.0.1" } } } });
        // The case table below relies on this id: a voice whose sourceId is "me" counts as the
        // user's own.
        QZUser::currentUser().setUserId(std::string("me"));
        QZUser::currentUser().setOrganizationId(std::string("org1"));
    }
    void TearDown() override { LocalCache::resetFirstRunTimeForTesting(); }

    static StatusPtr message(const Json& dict)
    {
        auto msg = Status::statusWithJsonDictionary(dict);
        EXPECT_TRUE(msg) << dict.dump();
        return msg;
    }

    // A message carries its content as JSON text inside the outer JSON. A string is therefore
    // passed on as it stands, while an object is dumped to text first.
    static StatusPtr withContent(const std::string& contentType, const Json& content)
    {
        return message({ { "id", "m1" }, { "createdAt", "1000" }, { "contentType", contentType },
                         { "content", content.is_string() ? content.get<std::string>() : content.dump() } });
    }

    testsupport::VirtualClock clock;
};

// The stored time is in seconds and createdAt is in milliseconds, so the limit is 1700000000000.
// One millisecond earlier gives played 1, and the limit itself already gives 0. A voice from "me"
// or from an empty sourceId is played even though it is dated long after the limit.
TEST_F(StatusStoreTest, VoiceFromBeforeTheFirstRunCountsAsHeard)
{
    ServerEnvironment::instance().setEnviroment(0);
    auto& store = LocalCache::instance();
    ASSERT_TRUE(store.openCommonDB());
    // The value must be in the store before the first message is built, because the first-run time
    // is read once and then kept.
    store.storeValueForKey(std::string("1700000000.000000"), "FirstRunTime");
    struct Case {
        const char* sourceId;
        const char* createdAt;
        int played;
    } cases[] = {
        { "A", "1699999999999", 1 },
        { "A", "1700000000000", 0 },
        { "A", "1800000000000", 0 },
        { "me", "1800000000000", 1 },
        { "", "1800000000000", 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.sourceId) + " at " + c.createdAt);
        auto msg = message({ { "id", "v" }, { "createdAt", c.createdAt }, { "contentType", "2" },
                             { "sourceId", c.sourceId } });
        EXPECT_EQ(msg->played(), c.played);
    }
    store.closeDB();
}

TEST_F(StatusStoreTest, OnlyVoiceMessagesFetchTheirFileIntoTheCache)
{
    testsupport::FakeRestService service;
    service.on("GET", "/files/*", FakeRestReply::text("12345", 200, "audio/mpeg"));
    QZUser::saveMySetting({ { "api", { { "baseUri", service.url("/api/") } } },
                            { "file", { { "baseUri", service.url("/files/") } } },
                            { "mqtt", { { "host", "127.0.0.1" } } } });
    // SetUp left the network unreachable, so this has to come before the voice message is made or
    // no file would be fetched.
    platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWiFi);

    // Both other content types are asked first, so a request made for either would add to the
    // count checked at the end.
    withContent("1", R"({"id":"p1","length":"5"})")->CacheResource();
    withContent("4", R"({"id":"f1","length":"5"})")->CacheResource();
    auto voice = withContent("2", R"({"id":"v1","length":"5","duration":"1.000000"})");
    voice->CacheResource();
    auto& store = LocalCache::instance();
    // The reply "12345" has five bytes, the size asked for here and the length given in the
    // message.
    ASSERT_TRUE(runUntil([&] { return store.GetCacheFilePath(voice->getResUrl(), 5).has_value(); }));
    // Exactly one request, for v1, shows that the other two sent none. The assertion also guards
    // the lastRequest() dereference below it.
    ASSERT_EQ(service.requestCount(), 1u);
    EXPECT_EQ(service.lastRequest()->path, "/files/v1");
}

TEST_F(StatusStoreTest, PushedVoiceWithAUrlCurlReadsOtherwiseSendsNoToken)
{
    // A voice message fetches its own file as it arrives; asking the
    // download cache for the same file joins that download.
    testsupport::FakeRestService service;
    testsupport::FakeRestService elsewhere;
    service.on("*", "/*", FakeRestReply::text("12345", 200, "audio/mpeg"));
    // This server answers any path, so a request that strayed to it would be counted.
    elsewhere.on("*", "/*", FakeRestReply::text("x"));
    QZUser::saveMySetting({ { "api", { { "baseUri", service.url("/api/") } } },
                            { "file", { { "baseUri", service.url("/files/") } } },
                            { "mqtt", { { "host", "127.0.0.1" } } } });
    platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWiFi);
    QZClient::instance().setAccessToken("T1");
    const std::string api = "127.0.0.1:" + std::to_string(service.port());
    const std::string other = "127.0.0.1:" + std::to_string(elsewhere.port());
    // Read whole, the text before the @ is user information and the host is the service. Cut at
    // the zero byte, as a C string is, the host becomes the other server. The byte is added
    // through std::string(1, '\0') because a plain literal would end at it.
    const std::string hostile = "http://" + other + std::string(1, '\0') + "@" + api + "/files/x";

    auto voice = message({ { "id", "m1" }, { "createdAt", "1000" }, { "contentType", "2" },
                           { "content", Json({ { "url", hostile }, { "length", "5" } }).dump() } });
    // Checks that the zero byte came through the JSON text and back; without it the rest would
    // test an ordinary URL.
    ASSERT_EQ(voice->getResUrl(), hostile);
    voice->CacheResource();
    bool ended = false;
    // The callback notes just that the task ended, since a refused download is the expected result
    // here.
    LocalCache::instance().CacheFileWithUrl(hostile, 5, [&ended](const std::shared_ptr<CachingTaskObj>&) {
        ended = true;
    });
    ASSERT_TRUE(runUntil([&] { return ended; }));
    EXPECT_EQ(elsewhere.requestCount(), 0u);
    EXPECT_EQ(service.requestCount(), 0u) << "the transport refuses such a URL outright";
}

} // namespace
