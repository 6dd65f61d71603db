/*
 * Drives two card-reading kits from both ends: CamCard's request and answer path through
 * CCOpenAPI, and the recognizer's two callbacks through ISWebRecognizer. Both keep process-wide
 * state, as do the URL handler registry and the notification centre, so the fixture puts it back
 * before and after each test. A CamCard answer travels from handleOpenURL through a notification
 * to the observer, which stores it in answers_ or counts it in foreign_. The recognizer answers
 * through callbacks on another thread, so its test waits for an atomic flag before it reads the
 * results.
 */
#include "platform/kits/CCOpenAPI.h"
#include "platform/kits/ISWebRecognizer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UrlOpener.h"
#include "platform/graphics/Image.h"
#include "support/TestHome.h"

using platform::CCOpenAPI;
using platform::ISWebRecognizer;

namespace {

class CardRecognitionKitsTest : public testsupport::QuorbelTest {
protected:
    // The main run loop is bound to the test's thread because the recognizer test asks its
    // callbacks whether they run on the main one. A registered handler for the scheme is what
    // makes CamCard count as installed, so tests start with it present.
    void SetUp() override
    {
        platform::RunLoop::main().bindToCurrentThread();
        CCOpenAPI::shared().reset();
        ISWebRecognizer::reset();
        platform::UrlOpener::shared().registerHandler(CCOpenAPI::kAppScheme, [](const std::string&) { return true; });
    }
    // The observer has to go because its block holds this fixture, which is destroyed after the
    // test. The null handler takes CamCard away again, and unsetting the variable keeps a later
    // test from reading this one's card file.
    void TearDown() override
    {
        platform::UrlOpener::shared().registerHandler(CCOpenAPI::kAppScheme, nullptr);
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        CCOpenAPI::shared().reset();
        ISWebRecognizer::reset();
        ::unsetenv(ISWebRecognizer::kVCardVariable);
    }

    // Every CamCard answer posted, as the notification's reader sees it.
    void observeAnswers()
    {
        answers_.clear();
        platform::NotificationCenter::defaultCenter().addObserver(this,
            platform::kCamCardOpenAPIDidReceiveResponseNotification, [this](const platform::Notification& n) {
                // The answer is copied out of the notification, so tests can read it after the
                // post has returned. Null means that the post carried no CamCard answer.
                if (const auto* response = CCOpenAPI::recogCardResponse(n))
                    answers_.push_back(*response);
                else
                    ++foreign_;
            });
    }

    std::vector<platform::CCOpenAPIRecogCardResponse> answers_;
    // Posts under the answer's name that held no CamCard answer.
    int foreign_ = 0;
    // Answers and recorded recognitions are compared with this picture by pointer, and a crop has
    // to come out narrower than its 200.
    std::shared_ptr<platform::Image> card = platform::Image::solid({ 200, 100 }, platform::Color::whiteColor());
};

} // namespace

// The first row meets all the conditions for a request and each later row breaks one. The "not
// installed" row still claims support, which shows that support is reported only for an app that
// is there.
TEST_F(CardRecognitionKitsTest, ARequestGoesOnlyToAnInstalledCurrentCamCard)
{
    struct Case {
        const char* name;
        bool installed;
        bool supports;
        bool withImage;
        std::string key;
        bool sent;
    } cases[] = {
        { "installed and current", true, true, true, "key", true },
        { "too old for the interface", true, false, true, "key", false },
        { "not installed", false, true, true, "key", false },
        { "no picture", true, true, false, "key", false },
        { "no key", true, true, true, "", false },
    };
    for (const auto& c : cases) {
        // Clears the requests recorded by the row before, so the count below is exactly 1 or 0.
        CCOpenAPI::shared().reset();
        platform::UrlOpener::shared().registerHandler(CCOpenAPI::kAppScheme,
            c.installed ? platform::UrlOpener::Handler([](const std::string&) { return true; }) : nullptr);
        CCOpenAPI::shared().setSupportsApi(c.supports);
        EXPECT_EQ(CCOpenAPI::isCCAppInstalled(), c.installed) << c.name;
        EXPECT_EQ(CCOpenAPI::isCCAppSupportAPI(), c.installed && c.supports) << c.name;
        // The return value and the record have to agree: a refused request leaves nothing in
        // sentRequests.
        EXPECT_EQ(CCOpenAPI::shared().sendRequest({ c.withImage ? card : nullptr, c.key }), c.sent) << c.name;
        EXPECT_EQ(CCOpenAPI::shared().sentRequests().size(), c.sent ? 1u : 0u) << c.name;
    }
    EXPECT_FALSE(CCOpenAPI::CCAppInstallUrl().empty());
}

// The request goes out first because the way back holds only the card's text. The picture in the
// answer has to come from the request that was sent, which is why it is compared by pointer.
TEST_F(CardRecognitionKitsTest, CamCardsWayBackIsPostedAsAnAnswerWithTheSentPicture)
{
    observeAnswers();
    ASSERT_TRUE(CCOpenAPI::shared().sendRequest({ card, "key" }));
    // CRLF, colons, semicolons and non-ASCII text must come through the URL unchanged.
    const std::string vcf = "BEGIN:VCARD\r\nFN;CHARSET=utf-8:王小明\r\nTEL;CELL:138 0013 8000\r\nEND:VCARD";
    // A URL is taken only if it comes from one of CamCard's bundle identifiers and also holds an
    // answer. In the last row the vcfx item must not pass for the answer, so a name that merely
    // starts alike is not enough.
    struct Case {
        const char* name;
        std::string url;
        std::string source;
        bool taken;
    } cases[] = {
        { "a card", CCOpenAPI::answerURL("quorbel", vcf), CCOpenAPI::kLiteBundleIdentifier, true },
        { "the English edition, nothing read", CCOpenAPI::answerURL("quorbel", ""), CCOpenAPI::kLiteEnglishBundleIdentifier, true },
        { "another app", CCOpenAPI::answerURL("quorbel", vcf), "com.example.other", false },
        { "no answer in it", "quorbel://camcard/other?id=3", CCOpenAPI::kLiteBundleIdentifier, false },
        { "an item only named like it", "quorbel://x?vcfx=1&id=2", CCOpenAPI::kLiteBundleIdentifier, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(CCOpenAPI::shared().handleOpenURL(c.url, c.source), c.taken) << c.name;
    // Two of the five URLs were taken, so two answers were posted, in that order. Nothing waits
    // here: the post has to be delivered before handleOpenURL returns. Empty text still counts as
    // an answer.
    ASSERT_EQ(answers_.size(), 2u);
    EXPECT_EQ(answers_[0].vcfString, vcf);
    EXPECT_EQ(answers_[0].cardImage, card);
    EXPECT_EQ(answers_[1].vcfString, "");

    // A post of the same name by someone else carries no answer.
    int other = 0;
    platform::NotificationCenter::defaultCenter().post(platform::kCamCardOpenAPIDidReceiveResponseNotification, &other);
    EXPECT_EQ(foreign_, 1);
    EXPECT_EQ(answers_.size(), 2u);
}

// Goes through the four ways an answer can come about: a script with a card, a script with an
// error, a card file named by the environment variable, and neither of them.
TEST_F(CardRecognitionKitsTest, TheRecognizerAnswersItsScriptOnAKitThreadCroppedPictureFirst)
{
    struct Case {
        const char* name;
        // Without a value no script is set, and the card file or its absence decides the answer.
        std::optional<ISWebRecognizer::Script> script;
        std::string vcardFile;
        bool cropped;
        std::string vcf;
        std::optional<std::string> error;
    } cases[] = {
        { "a card", ISWebRecognizer::Script { true, "BEGIN:VCARD", std::nullopt }, "", true, "BEGIN:VCARD", std::nullopt },
        { "no card found in the picture", ISWebRecognizer::Script { false, "", std::string("没有名片") }, "", false, "",
            std::string("没有名片") },
        { "the demo's file", std::nullopt, "BEGIN:VCARD\nFN;X:演示\nEND:VCARD", true, "BEGIN:VCARD\nFN;X:演示\nEND:VCARD",
            std::nullopt },
        { "no script: no service", std::nullopt, "", false, "", std::string(ISWebRecognizer::kNoServiceError) },
    };
    for (const auto& c : cases) {
        ISWebRecognizer::setScript(c.script);
        // The variable outlives an iteration, so a row without a file has to unset it. Otherwise
        // the last row would be answered with the third row's card.
        if (!c.vcardFile.empty()) {
            const auto path = home.path() + "/card.vcf";
            std::ofstream(path, std::ios::binary) << c.vcardFile;
            ::setenv(ISWebRecognizer::kVCardVariable, path.c_str(), 1);
        } else {
            ::unsetenv(ISWebRecognizer::kVCardVariable);
        }
        auto recognizer = ISWebRecognizer::create();
        recognizer->baseURL = "http://cards.example/BCRService";
        recognizer->password = "secret";
        recognizer->language = 3;
        // Numbers the callbacks in the order they run: a crop that comes before the result notes 1
        // in croppedAt.
        std::atomic<int> order { 0 };
        std::atomic<int> croppedAt { 0 };
        std::atomic<bool> croppedOnMain { false };
        // Set last in the completion and polled by the test thread. As an atomic it also makes the
        // plain vcf, error, cropped and completedOnMain, written before it, visible once the wait
        // ends.
        std::atomic<bool> done { false };
        std::shared_ptr<platform::Image> cropped;
        std::string vcf;
        std::optional<std::string> error;
        // Starts as true so that the check below holds only if the completion ran and found itself
        // off the main thread.
        bool completedOnMain = true;
        recognizer->cropAndRecognizeImage(card,
            [&](std::shared_ptr<platform::Image> image) {
                croppedOnMain = platform::RunLoop::isMainThread();
                cropped = std::move(image);
                croppedAt = ++order;
            },
            [&](const std::string& text, const std::optional<std::string>& e) {
                completedOnMain = platform::RunLoop::isMainThread();
                vcf = text;
                error = e;
                ++order;
                done = true;
            });
        recognizer.reset();  // the answer does not depend on the caller keeping it
        ASSERT_TRUE(testsupport::runUntil([&] { return done.load(); })) << c.name;
        EXPECT_FALSE(completedOnMain) << c.name;
        EXPECT_EQ(vcf, c.vcf) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
        EXPECT_EQ(cropped != nullptr, c.cropped) << c.name;
        if (c.cropped) {
            EXPECT_EQ(croppedAt.load(), 1) << c.name;
            EXPECT_FALSE(croppedOnMain.load()) << c.name;
            EXPECT_LT(cropped->size().width, card->size().width) << c.name;
        }
    }
    // One entry for each of the four rows since the reset in SetUp, the failed ones included. The
    // picture noted is the one handed in, not the crop.
    const auto asked = ISWebRecognizer::recognitions();
    ASSERT_EQ(asked.size(), 4u);
    EXPECT_EQ(asked[0].baseURL, "http://cards.example/BCRService");
    EXPECT_EQ(asked[0].password, "secret");
    EXPECT_EQ(asked[0].language, 3);
    EXPECT_EQ(asked[0].image, card);
}
