/*
 * Uploads lists of QRBMetaImage to a fake server and checks what is sent, what is skipped and what
 * each picture remembers afterwards. The fake service numbers each upload request, and the helper
 * waits for the outcome while the service records the requests. The ids written back into the
 * pictures decide what a second call still has to send, so the tests reuse the same list. The last
 * test covers the list conversions without any traffic.
 */
#include "media/MLSRemoteImage.h"
#include "media/QRBMetaImage.h"
#include "media/QRBMetaImageConvenience.h"
#include "media/QRBMetaImageUpload.h"

#include <nlohmann/json.hpp>

#include "app/FakeServer.h"
#include "platform/graphics/Image.h"
#include "store/ImageCache.h"
#include "support/TestHome.h"
#include "app/AppTest.h"

#include <gtest/gtest.h>

using platform::Color;
using platform::Image;
using testsupport::FakeRestReply;
using testsupport::FakeRestRequest;
using testsupport::runUntil;

namespace {

class MetaImageUploadTest : public apptest::AppTest {
protected:
    void SetUp() override
    {
        useFakeServer(service);
        // A fresh shared cache keeps pictures stored by an earlier test from answering the loads
        // checked here.
        ImageCache::setSharedCache(std::make_shared<ImageCache>());
    }

    // Stores every picture as "/files/pN" and fails the upload numbered `failAt`.
    void serveUploads(int failAt = 0)
    {
        // The counter starts at 1, so the default failAt of 0 matches no request and every upload
        // succeeds.
        service.on("POST", "/api/files/uploader", [this, failAt](const FakeRestRequest&) {
            const int n = ++uploads;
            // A refused upload has already used its number: with failAt 2 the ids given out run
            // p1, p3, p4.
            if (n == failAt)
                return FakeRestReply::json({ { "status", "500" }, { "message", "存储失败" } });
            const std::string id = "p" + std::to_string(n);
            return FakeRestReply::json({ { "status", "0" }, { "data", { { "url", service.url("/files/" + id) }, { "id", id } } } });
        });
    }

    std::vector<FakeRestRequest> uploadRequests() const
    {
        std::vector<FakeRestRequest> out;
        // The service records all requests, so the uploads are picked out by path.
        for (const auto& r : service.requests())
            if (r.path == "/api/files/uploader")
                out.push_back(r);
        return out;
    }

    bool upload(const std::vector<QRBMetaImagePtr>& list, QRBMetaImageParamFactory factory, bool cache)
    {
        // An empty optional means no answer yet, which a plain bool could not tell from an answer
        // of false.
        std::optional<bool> outcome;
        uploadMetaImages(list, std::move(factory), cache, [&](bool ok) { outcome = ok; });
        EXPECT_TRUE(runUntil([&] { return outcome.has_value(); }));
        return outcome.value_or(false);
    }

    testsupport::FakeRestService service;
    int uploads = 0;
};

TEST_F(MetaImageUploadTest, SendsOnlyThePendingPicturesAtFifteenHundredWithTheirFieldsAndCachesThem)
{
    serveUploads();
    auto wide = std::make_shared<QRBMetaImage>(Image::solid({ 3000, 2000 }, Color::rgb(250, 0, 0)), 10.0, QRBMetaImageShotTypeAlbum);
    auto onServer = std::make_shared<QRBMetaImage>(nullptr, std::nullopt, QRBMetaImageShotTypeUnknown,
        Json { { "url", "http://x/old" }, { "id", "old" } });
    auto small = std::make_shared<QRBMetaImage>(Image::solid({ 300, 400 }, Color::rgb(0, 0, 250)), 11.0, QRBMetaImageShotTypeCamera);
    const std::vector<QRBMetaImagePtr> list = { wide, onServer, small };

    // The index given to the factory counts the whole list, including pictures that are skipped,
    // so the two requests carry positions 0 and 2.
    EXPECT_TRUE(upload(list, [](const QRBMetaImage&, std::size_t index) { return Json { { "position", std::to_string(index) } }; }, true));

    const auto sent = uploadRequests();
    ASSERT_EQ(sent.size(), 2u);
    struct Expect {
        std::string position;
        // The longer side becomes 1500 in both directions: 3000 x 2000 is halved to 1500 x 1000,
        // and 300 x 400 is enlarged 3.75 times to 1125 x 1500.
        int width, height;
    } expected[] = { { "0", 1500, 1000 }, { "2", 1125, 1500 } };
    for (std::size_t i = 0; i < 2; ++i) {
        const auto* part = sent[i].part("image");
        ASSERT_TRUE(part);
        EXPECT_EQ(part->contentType, "image/jpeg");
        auto decoded = Image::fromData(part->content);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->pixelWidth(), expected[i].width);
        EXPECT_EQ(decoded->pixelHeight(), expected[i].height);
        ASSERT_TRUE(sent[i].part("position"));
        EXPECT_EQ(sent[i].part("position")->content, expected[i].position);
    }
    // The server numbers only what it receives, so the third picture gets p2 while the second
    // keeps the id it came with.
    EXPECT_EQ(toImageIds(list), (std::vector<std::string> { "p1", "old", "p2" }));

    // The loader answers the variants from what the upload cached, at once.
    const auto downloadsBefore = service.requests().size();
    for (const char* variant : { "/small", "/mid" }) {
        QRBMetaImage::ImagePtr answered;
        // There is no waiting between this call and the check, so the callback has to run before
        // loadImage2 returns.
        MLSRemoteImage::loadImage2(*small->imageUrl() + variant, [&](const auto& image, const std::string&) { answered = image; }, nullptr);
        ASSERT_TRUE(answered) << variant;
        EXPECT_EQ(answered->colorAt(0, 0), Color::rgb(0, 0, 250));
    }
    EXPECT_EQ(service.requests().size(), downloadsBefore);

    // Everything is on the server now: nothing goes out and the answer comes at once.
    bool atOnce = false;
    // A null factory is accepted, and the callback has to come before the call returns because
    // nothing runs the loop here.
    uploadMetaImages(list, nullptr, true, [&](bool ok) { atOnce = ok; });
    EXPECT_TRUE(atOnce);
    EXPECT_EQ(uploadRequests().size(), 2u);
}

TEST_F(MetaImageUploadTest, FailurePartWayKeepsWhatWentUpSoTheRetrySendsOnlyTheRest)
{
    serveUploads(2);
    const auto list = fromImages({ Image::solid({ 40, 30 }, Color::black()), Image::solid({ 40, 30 }, Color::black()),
        Image::solid({ 40, 30 }, Color::black()) });

    EXPECT_FALSE(upload(list, nullptr, false));
    // Pictures without an id are left out, so one id means that the first upload was recorded even
    // though the whole call failed.
    EXPECT_EQ(toImageIds(list), std::vector<std::string> { "p1" });

    EXPECT_TRUE(upload(list, nullptr, false));
    // The first call stops at the refusal and never sends the third picture: 2 requests, then 2
    // more for the retry, make 4.
    EXPECT_EQ(uploadRequests().size(), 4u) << "one first time, one refused, then only the two left";
    EXPECT_EQ(toImageIds(list), (std::vector<std::string> { "p1", "p3", "p4" }));
}

TEST_F(MetaImageUploadTest, ConvertsListsLeavingOutAbsentValues)
{
    auto picture = Image::solid({ 4, 4 }, Color::black());
    // An entry without a url is still a picture, but the plain string is dropped because it is no
    // dictionary.
    const auto fromDicts = fromImageDicts(Json::array({ { { "url", "u1" }, { "id", "1" } }, { { "id", "2" } }, "not a dictionary" }));
    ASSERT_EQ(fromDicts.size(), 2u);
    // 404 is the shot type a picture has when none was given.
    EXPECT_EQ(fromDicts[0]->shotType(), 404u);
    EXPECT_FALSE(fromDicts[0]->image());
    EXPECT_EQ(toImageUrls(fromDicts), std::vector<std::string> { "u1" });
    EXPECT_EQ(toImageIds(fromDicts), (std::vector<std::string> { "1", "2" }));
    EXPECT_TRUE(toImages(fromDicts).empty());
    EXPECT_EQ(toImageDicts(fromDicts).size(), 2u);
    // The null picture is dropped instead of being wrapped, so the result is shorter than the
    // input.
    const auto wrapped = fromImages({ picture, nullptr });
    ASSERT_EQ(wrapped.size(), 1u);
    EXPECT_EQ(toImages(wrapped), std::vector<QRBMetaImage::ImagePtr> { picture });
    // The text is compared whole, including the twelve spaces that indent each line and the (null)
    // written for values that are absent.
    EXPECT_EQ(wrapped[0]->description(), "            QRBMetaImage\n            <Image 4x4>\n            (null)\n            404\n            (null)");
}

} // namespace
