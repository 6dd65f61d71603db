/*
 * Checks a screen with two ways to read a business card, one through a card app on the device and
 * one over the network. setCamCard() fakes the app's state, show() puts a new screen into the
 * window, and the driver reads its texts and taps its rows. The URL opener and CCOpenAPI are
 * shared by the whole process, so the app's state has to be cleared around each test.
 */
#include "crm/customers/CrmCamCardSelectView.h"

#include "../../AppTest.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UrlOpener.h"
#include "platform/kits/CCOpenAPI.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"

namespace {

// Keeps the reports in the order they came, so one comparison covers their number, order and
// values.
class ChoiceRecorder : public CrmCamCardSelectViewDelegate {
public:
    void onButtonTouchUpInside(long row, bool installCard) override { choices.emplace_back(row, installCard); }
    std::vector<std::pair<long, bool>> choices;
};

class CrmCamCardSelectViewTest : public apptest::AppTest {
protected:
    void SetUp() override
    {
        platform::RunLoop::main().bindToCurrentThread();
        platform::CCOpenAPI::shared().reset();
        window->makeKeyAndVisible();
    }
    void TearDown() override
    {
        // A null handler takes the fake app off the device again; otherwise a later test in the
        // same process would still find it installed.
        platform::UrlOpener::shared().registerHandler(platform::CCOpenAPI::kAppScheme, nullptr);
        platform::CCOpenAPI::shared().reset();
    }

    // The two facts are set apart from each other: a handler for the app's scheme means installed,
    // and the flag says whether it takes requests. That makes an app that is present but too old
    // possible.
    void setCamCard(bool installed, bool supports)
    {
        platform::UrlOpener::shared().registerHandler(platform::CCOpenAPI::kAppScheme,
            installed ? platform::UrlOpener::Handler([](const std::string&) { return true; }) : nullptr);
        platform::CCOpenAPI::shared().setSupportsApi(supports);
    }

    std::shared_ptr<CrmCamCardSelectView> show()
    {
        auto choice = std::make_shared<CrmCamCardSelectView>();
        window->setRootViewController(choice);
        driver.settle();
        return choice;
    }

    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    platform::testing::ScreenDriver driver { window };
};

} // namespace

TEST_F(CrmCamCardSelectViewTest, TheLocalRowSaysInstalledOnlyForACamCardThatTakesRequests)
{
    struct Case {
        const char* name;
        bool installed;
        bool supports;
        const char* status;
    } cases[] = {
        { "installed and current", true, true, "需要安装第三方APP（已安装)" },
        { "installed but too old", true, false, "需要安装第三方APP（尚未安装)" },
        { "missing", false, true, "需要安装第三方APP（尚未安装)" },
    };
    // Only the case with both facts true reads as installed. The last case has the flag set but no
    // handler, so the flag alone isn't enough.
    for (const auto& c : cases) {
        setCamCard(c.installed, c.supports);
        auto choice = show();
        EXPECT_TRUE(driver.isShown("本地识别")) << c.name;
        EXPECT_TRUE(driver.isShown(c.status)) << c.name << "\n" << driver.dump();
        EXPECT_TRUE(driver.isShown("网络识别")) << c.name;
        EXPECT_TRUE(driver.isShown("无需安装第三方APP，建议wifi环境使用")) << c.name;
        EXPECT_EQ(choice->tableView()->numberOfRows(0), 2) << c.name;
    }
}

TEST_F(CrmCamCardSelectViewTest, ATappedRowIsReportedWithCamCardsPresenceAtTheTap)
{
    auto recorder = std::make_shared<ChoiceRecorder>();
    // The app is installed but too old. The row would show it as not installed, yet the tap
    // reports true, because the report follows presence alone.
    setCamCard(true, false);
    auto choice = show();
    // Nobody listening: a tap does nothing.
    EXPECT_TRUE(driver.tap("网络识别"));
    choice->setDelegate(recorder);
    EXPECT_TRUE(driver.tap("本地识别"));
    // The app goes away while the screen stays up. The same row reported { 0, true } before and
    // now reports { 0, false }, so presence is looked up at each tap and not kept from when the
    // screen opened.
    setCamCard(false, true);
    EXPECT_TRUE(driver.tap("本地识别"));
    EXPECT_TRUE(driver.tap("网络识别"));
    EXPECT_EQ(recorder->choices, (std::vector<std::pair<long, bool>> { { 0, true }, { 0, false }, { 1, false } }));
}
