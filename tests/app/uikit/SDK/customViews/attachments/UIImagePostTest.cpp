/*
 * Tests posting a mixed list of pictures, links and ready JSON entries against a fake REST service
 * on this machine. The fixture points the client at that service, and its upload handler numbers
 * the pictures and puts their received pixel size into the reply. The post helper starts the call,
 * waits for the completion and returns what it was given. From that the tests check the order of
 * results, the scaling, the stop at the first failure and the list of pictures left over.
 */
#include "SDK/customViews/attachments/UIImagePost.h"

#include "SDK/NetClient/QZClient.h"
#include "SDK/NetClient/QZUser.h"
#include "platform/foundation/Reachability.h"
#include "platform/graphics/Image.h"
#include "support/FakeRestService.h"
#include "support/TestHome.h"
#include "app/AppTest.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using testsupport::FakeRestReply;
using testsupport::FakeRestRequest;
using testsupport::runUntil;

namespace {

// Starts with no calls and no status, so a test can tell a completion that passed an empty status
// from one that passed "0".
struct PostOutcome {
    int calls = 0;
    Json data;
    std::optional<std::string> message;
    std::optional<std::string> status;
    Json results;
    std::vector<std::shared_ptr<platform::Image>> remaining;

    // The callback writes through this, so the outcome has to stay in place until the call
    // completes; post keeps it as a local while it waits.
    PostImagesCompletion completion()
    {
        return [this](const Json& d, const std::optional<std::string>& m, const std::optional<std::string>& s,
                      const Json& r, const std::vector<std::shared_ptr<platform::Image>>& rest) {
            ++calls;
            data = d;
            message = m;
            status = s;
            results = r;
            remaining = rest;
        };
    }
};

class UIImagePostTest : public apptest::AppTest {
protected:
    void SetUp() override
    {
        // Fixes the reported network state, so the result does not depend on the machine's real
        // connection.
        platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWiFi);
        QZUser::saveMySetting({ { "api", { { "baseUri", service.url("/api/") } } },
                                { "file", { { "baseUri", service.url("/files/") } } },
                                { "mqtt", { { "host", "127.0.0.1" } } } });
        QZClient::instance().setAccessToken("T1");
    }

    // Each uploaded picture becomes file "P<n>" with its pixel size in the URL.
    void serveUploads(int failAt = 0)
    {
        service.on("POST", "/api/files/uploader", [this, failAt](const FakeRestRequest& request) {
            // Refused pictures are counted too. The count starts at 1, so the default failAt of 0
            // matches none of them.
            const int n = ++uploads;
            if (n == failAt)
                return FakeRestReply::json({ { "status", "50001" }, { "message", "文件太大" } });
            const auto* part = request.part("image");
            // The size is measured from the bytes that arrived, so the reply reveals any scaling
            // done before the upload.
            auto image = part ? platform::Image::fromData(part->content) : nullptr;
            const std::string size =
                image ? std::to_string(image->pixelWidth()) + "x" + std::to_string(image->pixelHeight()) : "none";
            return FakeRestReply::json({ { "status", "0" },
                { "data", { { "id", "P" + std::to_string(n) }, { "imageUrl", "http://img/" + size } } } });
        });
    }

    PostOutcome post(const std::vector<PostImageItem>& items)
    {
        PostOutcome outcome;
        postImagesData(items, outcome.completion());
        // The completion may come after postImagesData returns, so the helper waits for the first
        // call before handing back the outcome.
        EXPECT_TRUE(runUntil([&] { return outcome.calls > 0; }));
        return outcome;
    }

    static std::shared_ptr<platform::Image> picture(int width, int height)
    {
        return platform::Image::solid({ static_cast<double>(width), static_cast<double>(height) },
                                      platform::Color::rgb(40, 136, 229));
    }

    testsupport::FakeRestService service;
    int uploads = 0;
};

} // namespace

TEST_F(UIImagePostTest, KeepsReadyEntriesFirstThenUploadsEachPictureInOrder)
{
    serveUploads();
    const Json made = { { "id", "F9" }, { "url", "http://files/F9" } };
    auto outcome = post({ std::string("http://files.example.com/pics/123"), picture(1600, 1600), made,
                          picture(1200, 3000), picture(3000, 2000) });
    EXPECT_EQ(outcome.status, "0");
    EXPECT_FALSE(outcome.message);
    EXPECT_TRUE(outcome.remaining.empty());
    // The link and the JSON entry move ahead of the pictures, though they were mixed in between.
    // The link's id is its last path part, 123. The sizes fit a width limit of 1500: 1600x1600
    // becomes 1500x1500, 3000x2000 is halved to 1500x1000, and 1200x3000 is left alone despite its
    // height.
    const Json expected = Json::array({
        { { "url", "http://files.example.com/pics/123" }, { "id", "123" } },
        made,
        { { "id", "P1" }, { "imageUrl", "http://img/1500x1500" } },
        { { "id", "P2" }, { "imageUrl", "http://img/1200x3000" } },
        { { "id", "P3" }, { "imageUrl", "http://img/1500x1000" } },
    });
    EXPECT_EQ(outcome.results, expected);
    const auto requests = service.requests();
    ASSERT_EQ(requests.size(), 3u);
    for (const auto& request : requests) {
        ASSERT_TRUE(request.part("image"));
        EXPECT_EQ(request.part("image")->contentType, "image/jpeg");
    }
}

TEST_F(UIImagePostTest, AFailedUploadIsReportedAsAFailureWithWhatWasNotSent)
{
    // The second upload is refused. The first picture stays in the results as P1, and the rest
    // holds the refused picture itself followed by the third, which was not tried.
    serveUploads(2);
    auto first = picture(100, 100), second = picture(200, 100), third = picture(300, 100);
    auto outcome = post({ std::string("http://files/1"), first, second, third });
    EXPECT_EQ(outcome.status, "50001");
    EXPECT_EQ(outcome.message, "文件太大");
    EXPECT_EQ(outcome.results, Json::array({ { { "url", "http://files/1" }, { "id", "1" } },
                                             { { "id", "P1" }, { "imageUrl", "http://img/100x100" } } }));
    EXPECT_EQ(outcome.remaining, (std::vector { second, third }));
    EXPECT_EQ(service.requestCount(), 2u) << "the first failure stops the rest";

    // A service that answers with no envelope at all, or not at all.
    struct Case {
        const char* name;
        FakeRestReply reply;
    } cases[] = {
        { "HTML error page", FakeRestReply::text("<html>502 Bad Gateway</html>", 502, "text/html") },
        { "connection dropped", FakeRestReply::drop() },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the handler from serveUploads with one fixed reply.
        service.on("POST", "/api/files/uploader", c.reply);
        auto failed = post({ picture(50, 50) });
        // With no status from the service, the completion must still carry one, and it must differ
        // from "0", which means success.
        ASSERT_TRUE(failed.status);
        EXPECT_NE(*failed.status, "0");
        EXPECT_EQ(failed.results, Json::array());
        EXPECT_EQ(failed.remaining.size(), 1u);
    }
}

TEST_F(UIImagePostTest, NoPicturesCompletesAtOnceWithTheReadyEntries)
{
    serveUploads();
    auto outcome = post({ std::string("http://files/a/77/"), Json { { "id", "X" } } });
    EXPECT_EQ(outcome.status, "0");
    // The slash at the end of the link is ignored when its id is taken, giving 77 and not an empty
    // id.
    EXPECT_EQ(outcome.results, Json::array({ { { "url", "http://files/a/77/" }, { "id", "77" } }, { { "id", "X" } } }));
    EXPECT_EQ(service.requestCount(), 0u);
}
