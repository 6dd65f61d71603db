/*
 * Walks a file through the open-in menu: apps are registered, the controller offers those that
 * take the file's extension, the menu is answered like an alert, and the file's name and bytes
 * turn up in the deliveries. Apps and deliveries are static state, so the fixture clears both
 * before and after each test. The tests let the driver settle after presenting and after
 * answering, and only then read the results.
 */
#include "ScreenFixture.h"

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Sandbox.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/DocumentInteractionController.h"

#include <gtest/gtest.h>

using platform::DocumentInteractionController;

namespace {

// Writes the three callbacks into one log, so a test can compare their order as well as which of
// them came.
class OpenInRecorder : public platform::DocumentInteractionControllerDelegate {
public:
    void willBeginSendingToApplication(DocumentInteractionController&, const std::string& app) override
    {
        log.push_back("will:" + app);
    }
    void didEndSendingToApplication(DocumentInteractionController&, const std::string& app) override
    {
        log.push_back("did:" + app);
    }
    void didDismissOpenInMenu(DocumentInteractionController&) override { log.push_back("dismissed"); }
    std::vector<std::string> log;
};

class DocumentInteractionTest : public ScreenFixture {
protected:
    void SetUp() override
    {
        DocumentInteractionController::removeAllApps();
        DocumentInteractionController::clearDeliveries();
        show(screen);
        // The upper-case extension has to match an app registered for "pdf", and the space and the
        // non-ASCII characters have to survive the trip through the file URL.
        path = platform::Sandbox::caches() + "/报告 v2.PDF";
        platform::AtomicFile::write(path, "%PDF-1.4");
    }
    void TearDown() override
    {
        DocumentInteractionController::removeAllApps();
        DocumentInteractionController::clearDeliveries();
    }

    std::shared_ptr<platform::ViewController> screen = std::make_shared<platform::ViewController>();
    std::string path;
};

TEST_F(DocumentInteractionTest, WithoutAnAppForTheFileThereIsNoMenu)
{
    auto controller = DocumentInteractionController::interactionControllerWithURL("file://" + path);
    EXPECT_FALSE(controller->presentOpenInMenuFromRect({}, *screen->view(), true)) << "none installed by default";
    DocumentInteractionController::installApp({ "看图", { "png", "jpg" } });
    EXPECT_FALSE(controller->presentOpenInMenuFromRect({}, *screen->view(), true));
    driver.settle();
    EXPECT_FALSE(driver.visibleAlert());
}

TEST_F(DocumentInteractionTest, TheChosenAppReceivesTheFile)
{
    DocumentInteractionController::installApp({ "看图", { "png" } });
    DocumentInteractionController::installApp({ "WPS", { "pdf", "doc" } });
    // An empty type list does not mean "no files": this app is offered for the PDF next to WPS,
    // while the png-only one is left out.
    DocumentInteractionController::installApp({ "文件", {} });
    auto recorder = std::make_shared<OpenInRecorder>();
    auto controller = DocumentInteractionController::interactionControllerWithURL("file://" + path);
    controller->setDelegate(recorder);
    EXPECT_EQ(controller->applicationsForFile(), (std::vector<std::string> { "WPS", "文件" }));
    ASSERT_TRUE(controller->presentOpenInMenuFromRect({}, *screen->view(), true));
    driver.settle();
    ASSERT_TRUE(driver.answerAlert("WPS"));
    driver.settle();
    const auto received = DocumentInteractionController::deliveries();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].app, "WPS");
    EXPECT_EQ(received[0].fileName, "报告 v2.PDF");
    EXPECT_EQ(received[0].bytes, "%PDF-1.4");
    EXPECT_EQ(recorder->log, (std::vector<std::string> { "will:WPS", "did:WPS" }));

    ASSERT_TRUE(controller->presentOpenInMenuFromRect({}, *screen->view(), true));
    driver.settle();
    ASSERT_TRUE(driver.answerAlert(DocumentInteractionController::kCancelTitle));
    driver.settle();
    EXPECT_EQ(recorder->log.back(), "dismissed");
    // Cancelling adds no delivery; the single one is left from the first round.
    EXPECT_EQ(DocumentInteractionController::deliveries().size(), 1u);
}

} // namespace
