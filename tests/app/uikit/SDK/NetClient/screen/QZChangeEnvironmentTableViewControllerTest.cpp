/*
 * Drives the screen that switches server presets, and its editor for custom addresses, by tapping
 * as a user would. A tap on a row or its switch applies a preset: the active environment and the
 * stored key change, the list reloads and the callback fires, and the address built by the client
 * shows whether requests follow. The custom preset takes a second step, since a tap on its row
 * while it is active opens the editor, and what is saved there counts once the preset is applied
 * again. Environment, login setting and network override are shared by the process, so the fixture
 * resets them when it is destroyed.
 */
#include "SDK/NetClient/screen/QZChangeEnvironmentTableViewController.h"

#include "SDK/NetClient/QZClient.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/ServerEnvironment.h"
#include "SDK/NetClient/screen/ChangEnviroTableViewCell.h"
#include "SDK/NetClient/screen/TWModifyURLViewController.h"
#include "platform/foundation/Reachability.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "support/FakeRestService.h"
#include "support/TestHome.h"
#include "app/AppTest.h"

#include <nlohmann/json.hpp>

#include <filesystem>

namespace {

// The switch screen pushed as a navigation root in a key window, on a
// virtual clock; the environment starts on the production preset and is put
// back there afterwards (it lives for the process).
class QZChangeEnvironmentTest : public apptest::AppTest {
protected:
    QZChangeEnvironmentTest()
    {
        // Set before the window shows the screen, so the first layout of the list already has
        // preset 0 switched on, whatever an earlier test left active.
        ServerEnvironment::instance().setEnviroment(0);
        screen->setOnChangeEnviroment([this] { ++changes; });
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        driver.settle();
    }
    ~QZChangeEnvironmentTest() override
    {
        // The login setting goes first, because its addresses win over those of a preset when one
        // is applied. With it gone, applying preset 0 brings back that preset's own addresses.
        QZUser::saveMySetting(nullptr);
        ServerEnvironment::instance().setEnviroment(0);
        platform::Reachability::shared().setOverride(std::nullopt);
    }

    // Finds the label by its text and climbs the superviews until it meets a cell. The result is
    // null if the title is not on screen, so callers assert it before use.
    std::shared_ptr<ChangEnviroTableViewCell> row(const std::string& title) const
    {
        auto label = driver.findText(title);
        for (auto* v = label ? label->superviewPtr() : nullptr; v; v = v->superviewPtr())
            if (auto* cell = dynamic_cast<ChangEnviroTableViewCell*>(v))
                return std::static_pointer_cast<ChangEnviroTableViewCell>(cell->sharedFromThis());
        return nullptr;
    }
    // Covers visible cells, which is enough for the full list: five rows of 85 points take 425.
    std::vector<std::string> titles() const
    {
        std::vector<std::string> out;
        for (auto& cell : screen->tableView()->visibleCells())
            out.push_back(std::static_pointer_cast<ChangEnviroTableViewCell>(cell)->enviromentTitle());
        return out;
    }
    // Returns titles and not a count, so one comparison checks both which row is on and that no
    // other is.
    std::vector<std::string> switchedOn() const
    {
        std::vector<std::string> out;
        for (auto& cell : screen->tableView()->visibleCells()) {
            auto row = std::static_pointer_cast<ChangEnviroTableViewCell>(cell);
            if (row->environmentSwitchbutton()->isOn())
                out.push_back(row->enviromentTitle());
        }
        return out;
    }
    std::optional<std::string> stored(const char* key) const
    {
        return platform::UserDefaults::standard().stringForKey(key);
    }
    // Asks the client and not the environment, so a test sees the address a request would really
    // use.
    std::string builtUrl() const { return QZClient::instance().requestCompleteURLWithAPI("tasks"); }
    // Null unless the editor is the top controller, which makes it a check that the editor opened
    // as well.
    std::shared_ptr<TWModifyURLViewController> editor() const
    {
        return std::dynamic_pointer_cast<TWModifyURLViewController>(driver.topController());
    }
    // Clears a text view as a user would and types the text.
    void retype(const std::shared_ptr<platform::TextView>& field, const std::string& text)
    {
                // The tap gives the field focus; the deletes and the typing then act at its caret.
                // A failed assertion leaves this helper and not the test that called it.
                ASSERT_TRUE(driver.tap(field));
                while (field->hasText())
            field->deleteBackward();
                driver.type(text);
            }

    // The order matters here too: the navigation controller is built from the screen and the
    // driver from the window, so those come before them.
    testsupport::VirtualClock clock;
    std::shared_ptr<QZChangeEnvironmentTableViewController> screen = std::make_shared<QZChangeEnvironmentTableViewController>();
    std::shared_ptr<platform::NavigationController> navigation = platform::NavigationController::create(screen);
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    platform::testing::ScreenDriver driver { window };
    int changes = 0;
};

} // namespace

TEST_F(QZChangeEnvironmentTest, ListsFivePresetsWithTheActiveOneSwitchedOn)
{
    EXPECT_EQ(screen->title(), "切换环境");
    EXPECT_EQ(screen->tableView()->rowHeight(), 85);
    // The rows follow the titles and not the preset numbers, which run 0, 4, 2, 3, 1 from top to
    // bottom. A row's index is therefore not its preset.
    EXPECT_EQ(titles(), (std::vector<std::string> { "OA.COM", "OA.Custom", "OA.Dev", "OA.ME", "OA.Test" }))
        << "OA.CRM is never listed";
    EXPECT_EQ(switchedOn(), std::vector<std::string> { "OA.COM" });

    auto dev = row("OA.Dev");
    ASSERT_TRUE(dev);
    EXPECT_EQ(dev->LableOfEnvironmentAPI()->text(), "API:http://dev.quorbel.com/");
    EXPECT_EQ(dev->lableOfEnvironmentMQTT()->text(), "MQTT:192.168.10.21");
    EXPECT_DOUBLE_EQ(dev->labelOfEnvironmentTitle()->font().pointSize(), 17);
    EXPECT_DOUBLE_EQ(dev->LableOfEnvironmentAPI()->font().pointSize(), 14);
    EXPECT_DOUBLE_EQ(dev->layerTrailingSwichButton()->constant(), 20);
    // The constraint's constant of 20 shows up as the real distance between the switch and the
    // right edge of the content view.
    EXPECT_DOUBLE_EQ(dev->environmentSwitchbutton()->frame().maxX(), dev->contentView()->bounds().width() - 20);
}

TEST_F(QZChangeEnvironmentTest, TappingARowOrItsSwitchChangesWhereRequestsGo)
{
    struct Case {
        const char* title;
        bool bySwitch;
        unsigned preset;
        const char* url;
    };
    // Three presets build the same address, so the number is compared as well. The custom preset
    // is tapped once, coming from another preset, and so is applied without opening the editor.
    const Case cases[] = {
        { "OA.Dev", true, 2, "http://dev.quorbel.com/tasks?lang=utf8" },
        { "OA.ME", false, 3, "http://oa.quorbel.me/tasks?lang=utf8" },
        { "OA.Test", true, 1, "http://dev.quorbel.com/tasks?lang=utf8" },
        { "OA.Custom", false, 4, "http://dev.quorbel.com/tasks?lang=utf8" },
        { "OA.COM", false, 0, "http://api.quorbel.com/tasks?lang=utf8" },
    };
    int expectedChanges = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // Looked up anew for every case, since the reload after the previous tap may have put
        // other cells in place.
        auto cell = row(c.title);
        ASSERT_TRUE(cell);

        ASSERT_TRUE(c.bySwitch ? driver.tap(cell->environmentSwitchbutton()) : driver.tap(c.title));
        // One tap gives exactly one callback; a tap on a switch must not also count as a tap on
        // its row.
        EXPECT_EQ(changes, ++expectedChanges);
        EXPECT_EQ(ServerEnvironment::instance().enviroment(), c.preset);
        EXPECT_EQ(stored(kOAEnvKey), std::to_string(c.preset));
        EXPECT_EQ(builtUrl(), c.url);
        EXPECT_EQ(switchedOn(), std::vector<std::string> { c.title }) << "the list was reloaded";
    }

    // Turning the active preset's switch off applies it again: one stays on.
    ASSERT_TRUE(driver.tap(row("OA.COM")->environmentSwitchbutton()));
    EXPECT_EQ(switchedOn(), std::vector<std::string> { "OA.COM" });
    EXPECT_EQ(changes, ++expectedChanges);
}

TEST_F(QZChangeEnvironmentTest, ALoginSettingKeepsItsAddressesAcrossASwitch)
{
    testsupport::FakeRestService service;
    // The setting carries its own addresses for all three services. The switch below still changes
    // and stores the preset number, but the API and MQTT addresses stay those of the setting.
    QZUser::saveMySetting({ { "api", { { "baseUri", service.url("/api/") } } },
                            { "file", { { "baseUri", service.url("/files/") } } },
                            { "mqtt", { { "host", "127.0.0.1" } } } });
    ASSERT_TRUE(driver.tap("OA.Dev"));
    EXPECT_EQ(stored(kOAEnvKey), "2");
    EXPECT_EQ(ServerEnvironment::instance().enviroment(), 2u);
    EXPECT_EQ(builtUrl(), service.url("/api/tasks?lang=utf8"));
    EXPECT_EQ(ServerEnvironment::instance().MQTT_SERVER(), "127.0.0.1");
}

TEST_F(QZChangeEnvironmentTest, CustomAddressesTypedInTakeEffectWhenTheCustomPresetIsApplied)
{
    testsupport::FakeRestService service;
    service.on("GET", "/custom/tasks", testsupport::FakeRestReply::json({ { "status", "0" }, { "data", Json::array() } }));
    // Fixes the network state so that the request at the end does not depend on the machine
    // running the test. The fixture's destructor clears it.
    platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWiFi);

    // The first tap activates the custom preset, the second edits it.
        ASSERT_TRUE(driver.tap("OA.Custom"));
    ASSERT_EQ(ServerEnvironment::instance().enviroment(), 4u);
        ASSERT_TRUE(driver.tap("OA.Custom"));
        auto edit = editor();

    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->title(), "自定义URL");
    // The editor opens with the addresses the custom preset has now, so a user changes them
    // instead of starting from empty fields.
    EXPECT_EQ(edit->APITextField()->text(), "http://dev.quorbel.com/");
    EXPECT_EQ(edit->MQTTTextField()->text(), "192.168.10.21");
    EXPECT_EQ(edit->APITextField()->borderWidth(), 1);

    retype(edit->APITextField(), service.url("/custom/"));
    retype(edit->MQTTTextField(), "mq.quorbel.test");
    ASSERT_TRUE(driver.tap("确认"));
    EXPECT_EQ(driver.topController(), screen) << "the editor closed";
    EXPECT_EQ(stored(kCustomApiKey), service.url("/custom/"));
    EXPECT_EQ(stored(kCustomMqttKey), "mq.quorbel.test");
    // The row shows the saved address at once, although requests still go to the old one.
    EXPECT_EQ(row("OA.Custom")->enviromentAPI(), "API:" + service.url("/custom/"));
    // Saving alone leaves the addresses in force as they were.
    EXPECT_EQ(builtUrl(), "http://dev.quorbel.com/tasks?lang=utf8");

    // The switch is used because the preset is already active: a tap on the row would open the
    // editor again, while the switch applies the preset.
    ASSERT_TRUE(driver.tap(row("OA.Custom")->environmentSwitchbutton()));
    EXPECT_EQ(builtUrl(), service.url("/custom/tasks?lang=utf8"));
    EXPECT_EQ(ServerEnvironment::instance().MQTT_SERVER(), "mq.quorbel.test");
    // The file address is not typed in anywhere; it is the custom API address with files/ added.
    EXPECT_EQ(ServerEnvironment::instance().FILE_BASE_URL(), service.url("/custom/files/"));

    bool answered = false;
    QZClient::instance().requestWithAPI("tasks", ApiRequestMethod::GET, nullptr,
        [&](const Json&, const std::optional<std::string>&, const std::optional<std::string>&) { answered = true; });
    // The reply comes through the main loop. Waiting here also keeps the flag alive until the
    // callback has written to it.
    ASSERT_TRUE(testsupport::runUntil([&] { return answered; }));
    // A count of one shows that neither saving nor applying the preset sent a request of its own.
    ASSERT_EQ(service.requestCount(), 1u);
    EXPECT_EQ(service.lastRequest()->path, "/custom/tasks");
}

TEST_F(QZChangeEnvironmentTest, EditorRefusesAddressesTheAppCannotUse)
{
    struct Case {
        // Strings and not character pointers, because two cases hold a zero byte. Those are built
        // with an explicit length, 22 + 1 + 4 = 27 for the address, or the text would end at the
        // zero.
        std::string api, mqtt;
        const char* message;  // nullptr: saved
    };
    // A valid address for the rows that test the MQTT field. Every refused row has one bad value,
    // so the message tells which check caught it.
    const std::string ok = "https://oa.example.com/api/";
    // Blank text counts as empty. The API address needs http or https in either case of letters
    // and no spaces or control characters. The MQTT field takes a bare host: no scheme or port, no
    // underscore or empty label, four numbers up to 255 for IPv4, and IPv6 with or without
    // brackets.
    const Case cases[] = {
        { "  ", "mq.example.com", TWModifyURLViewController::kEmptyApiText },
        { "", "mq.example.com", TWModifyURLViewController::kEmptyApiText },
        { ok, " \t ", TWModifyURLViewController::kEmptyMqttText },
        { "ftp://files.example.com/", "mq.example.com", TWModifyURLViewController::kInvalidApiText },
        { "javascript:alert(1)", "mq.example.com", TWModifyURLViewController::kInvalidApiText },
        { "oa.example.com/api/", "mq.example.com", TWModifyURLViewController::kInvalidApiText },
        { " https://oa.example.com/", "mq.example.com", TWModifyURLViewController::kInvalidApiText },
        { "http://oa.exa mple.com/", "mq.example.com", TWModifyURLViewController::kInvalidApiText },
        { "http://oa.example.com/\n", "mq.example.com", TWModifyURLViewController::kInvalidApiText },
        { std::string("http://oa.example.com/\0evil", 27), "mq.example.com", TWModifyURLViewController::kInvalidApiText },
        { ok, "mq.example.com:1883", TWModifyURLViewController::kInvalidMqttText },
        { ok, "tcp://mq.example.com", TWModifyURLViewController::kInvalidMqttText },
        { ok, "256.1.1.1", TWModifyURLViewController::kInvalidMqttText },
        { ok, "10.0.0", TWModifyURLViewController::kInvalidMqttText },
        { ok, "-mq.example.com", TWModifyURLViewController::kInvalidMqttText },
        { ok, "mq..example.com", TWModifyURLViewController::kInvalidMqttText },
        { ok, "mq_1.example.com", TWModifyURLViewController::kInvalidMqttText },
        { ok, std::string("mq\0.example.com", 15), TWModifyURLViewController::kInvalidMqttText },
        { ok, "mq example.com", TWModifyURLViewController::kInvalidMqttText },
        { ok, std::string(300, 'a'), TWModifyURLViewController::kInvalidMqttText },
        { ok, "[::1", TWModifyURLViewController::kInvalidMqttText },
        { ok, "mq.example.com", nullptr },
        { "HTTP://10.0.0.8:8080/", "10.0.0.8", nullptr },
        { "http://oa.example.com", "broker", nullptr },
        { ok, "::1", nullptr },
        { ok, "[fe80::1]", nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.api + " | " + c.mqtt);
        // A new editor for every case, because a successful save switches the confirm button off.
        auto edit = std::make_shared<TWModifyURLViewController>();
        int saves = 0;
        edit->setSuccessBlock([&] { ++saves; });
        navigation->pushViewController(edit, false);
        driver.settle();
        // Set directly and not typed, so that control characters and zero bytes reach the check
        // unchanged.
        edit->APITextField()->setText(c.api);
        edit->MQTTTextField()->setText(c.mqtt);
        ASSERT_TRUE(driver.tap("确认"));
        EXPECT_EQ(saves, c.message ? 0 : 1);
        EXPECT_EQ(driver.toastText(), c.message ? c.message : "");
        EXPECT_EQ(edit->myAPIText(), c.api) << "the check takes the texts as typed";
        navigation->popViewController(false);
        // Lets the toast of a refused case go, as a saved case expects an empty toast text.
        clock.advance(2);
    }
}

TEST_F(QZChangeEnvironmentTest, TapsOnConfirmWithinHalfASecondCountOnce)
{
    auto edit = std::make_shared<TWModifyURLViewController>();
    int saves = 0;
    edit->setSuccessBlock([&] { ++saves; });
    navigation->pushViewController(edit, false);
    driver.settle();

    edit->APITextField()->setText("");
    edit->MQTTTextField()->setText("mq.example.com");
    ASSERT_TRUE(driver.tap("确认"));
    EXPECT_EQ(driver.toastText(), "请输入API");
    // Put right, but tapped again too soon: ignored.
    edit->APITextField()->setText("http://oa.example.com/");
    clock.advance(0.1);
    ASSERT_TRUE(driver.tap("确认"));
    EXPECT_EQ(saves, 0);
    // This makes 0.1 + 0.5 = 0.6 seconds since the first tap, past the half second, so the tap
    // counts.
    clock.advance(0.5);
    ASSERT_TRUE(driver.tap("确认"));
    EXPECT_EQ(saves, 1);
    // Saved once: the button is off.
    clock.advance(1);
    driver.tap("确认");
    EXPECT_EQ(saves, 1);
}

TEST_F(QZChangeEnvironmentTest, RendersTheSwitchScreenAndTheEditor)
{
    ASSERT_TRUE(driver.tap("OA.Dev"));
    const auto dir = std::filesystem::current_path() / "screens";
    std::filesystem::create_directories(dir);
    const auto listPath = (dir / "environment_switch.png").string();
    ASSERT_TRUE(driver.screenshot(listPath));

    // The first tap applies the custom preset and the second opens its editor, so both are needed
    // to get the second picture.
    ASSERT_TRUE(driver.tap("OA.Custom"));
    ASSERT_TRUE(driver.tap("OA.Custom"));
    ASSERT_TRUE(editor());
    ASSERT_TRUE(driver.screenshot((dir / "environment_custom_url.png").string()));
    EXPECT_TRUE(std::filesystem::file_size(listPath) > 0);
}
