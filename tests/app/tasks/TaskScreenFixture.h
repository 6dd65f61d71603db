#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "SDK/customViews/AlertBox.h"
#include "baseViewController/QZGetTextViewController.h"
#include "contacts/QZContactDoc.h"
#include "app/tasks/ProjectClientFixture.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Reachability.h"
#include "platform/foundation/TimeZone.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "work/QZComposeBaseViewController.h"

namespace projectclienttest {

// The project client's world (user 1001 signed in, the fake service's
// project routes) with a window whose navigation stack starts at an empty
// opener screen, a virtual clock in Shanghai's time, and a record of every
// saved-task notice.
//
// The composers and the text editor each ignore a send tap that comes too
// soon after the last one of any screen of their kind, and that time lives
// as long as the process. Every test's clock starts at the same moment (and
// some move it hours on), so a tap left by an earlier test would swallow
// this one's: each test starts, and ends, with none.
class TaskScreenFixture : public ProjectClientTest {
public:
    static constexpr const char* kEditPath = "/api/projects/tasks/edit";

    void SetUp() override
    {
        ProjectClientTest::SetUp();
        forgetSendTaps();
        platform::TimeZone::setDefault("Asia/Shanghai");
        doc.hooks().isLoggedIn = [] { return false; };
        doc.openContactDoc();
        doc.waitForMerges();
        Json entries = Json::array({ { { "id", "d1" }, { "type", "3" }, { "fullname", "研发部" }, { "parentId", "3003" },
            { "userIds", { kMe, kColleague } } } });
        for (const char* id : { kMe, kColleague, "3005", "4004" })
            entries.push_back({ { "id", id }, { "type", "1" }, { "fullname", std::string("同事") + id }, { "status", "1" } });
        doc.mergeContacts(entries, false);
        doc.waitForMerges();
        opener = std::make_shared<platform::ViewController>();
        navigation = platform::NavigationController::create(opener);
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        driver = std::make_unique<platform::testing::ScreenDriver>(window);
        driver->settle();
        notices = platform::NotificationCenter::defaultCenter().addObserver(this, KVDProjectManager::kTaskSavedNotification,
            [this](const platform::Notification&) { ++savedNotices; });
    }
    void TearDown() override
    {
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        AlertBox::removeBoxes();
        driver.reset();
        window->setRootViewController(nullptr);
        platform::TimeZone::resetDefault();
        doc.closeContactDoc();
        doc.waitForMerges();
        doc.hooks() = {};
        forgetSendTaps();
        ProjectClientTest::TearDown();
    }
    static void forgetSendTaps()
    {
        QZComposeBaseViewController::resetSendTapForTesting();
        QZGetTextViewController::resetForTesting();
    }

    // A task in the service's format: created by the given user, with the
    // principals (open ones first, then completed ones) and more fields.
    static Json taskJson(const std::string& id, const std::string& creator, const std::vector<std::string>& open = {},
                         const std::vector<std::string>& completed = {}, Json more = Json::object())
    {
        Json all = Json::array(), openInfo = Json::array(), completedInfo = Json::array();
        for (const auto& p : open) {
            openInfo.push_back(personJson(p));
            all.push_back(personJson(p));
        }
        for (const auto& p : completed) {
            completedInfo.push_back(personJson(p));
            all.push_back(personJson(p));
        }
        Json task { { "id", id }, { "title", "任务" + id }, { "status", 0 }, { "priority", 0 },
            { "createdByIdInfo", personJson(creator) }, { "principalIdsInfo", all },
            { "uncompletedPrincipalIdsInfo", openInfo }, { "completedPrincipalIdsInfo", completedInfo } };
        for (auto& [key, value] : more.items())
            task[key] = value;
        return task;
    }
    static Json personJson(const std::string& id)
    {
        return { { "id", id }, { "type", "0" }, { "fullname", "同事" + id } };
    }
    static std::shared_ptr<QRBTask> taskOf(const Json& json) { return QRBModel::objectWithDictionary<QRBTask>(json); }
    // A label's words without the inline pictures that follow a title.
    static std::string wordsOf(const platform::Label& label)
    {
        std::string words = label.text();
        for (auto at = words.find(kPictureCharacter); at != std::string::npos; at = words.find(kPictureCharacter))
            words.erase(at, std::string_view(kPictureCharacter).size());
        return words;
    }
    static constexpr const char* kPictureCharacter = "\xEF\xBF\xBC"; // U+FFFC, the stand-in of an inline image

    // The next edit is answered with this task.
    void answerEditWith(const Json& saved) { routes.reply("PUT", kEditPath, testsupport::ProjectRoutes::success(saved)); }
    void failEdit() { routes.reply("PUT", kEditPath, testsupport::ProjectRoutes::failure("50001", "保存失败了")); }
    // The "task" of every edit sent so far.
    std::vector<Json> editedTasks() const
    {
        std::vector<Json> out;
        for (const auto& request : service.requests())
            if (request.method == "PUT" && request.path == kEditPath)
                {
                auto body = request.json();
                out.push_back(body ? body->value("task", Json::object()) : Json::object());
            }
        return out;
    }
    // Turns the loop (letting the screens settle) until the predicate holds.
    bool settleUntil(const std::function<bool()>& predicate)
    {
        return testsupport::runUntil([&] {
            driver->settle();
            return predicate();
        });
    }
    bool waitForText(const std::string& text)
    {
        return settleUntil([&] { return driver->isShown(text); });
    }
    void push(const std::shared_ptr<platform::ViewController>& screen)
    {
        navigation->pushViewController(screen, false);
        driver->settle();
    }
    std::shared_ptr<platform::ViewController> top() const { return driver->topController(); }

    testsupport::VirtualClock clock;
    QZContactDoc& doc = QZContactDoc::instance();
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    std::shared_ptr<platform::ViewController> opener;
    std::shared_ptr<platform::NavigationController> navigation;
    std::unique_ptr<platform::testing::ScreenDriver> driver;
    platform::NotificationCenter::Token notices {};
    int savedNotices = 0;
};

} // namespace projectclienttest
