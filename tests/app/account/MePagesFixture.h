#pragma once
#include "app/account/AccountSetupFixture.h"
#include "baseViewController/QZGetTextViewController.h"

#include "platform/ui/NavigationController.h"

#include <mutex>
#include <set>

namespace accounttest {

// A signed-in member whose profile lives on the fake service: GET "profile"
// answers it, PUT "profile" merges the one changed member into it unless the
// key is refused. Screens open inside a navigation stack in the window.
class MePagesFixture : public AccountSetupFixture {
protected:
    void SetUp() override
    {
        AccountSetupFixture::SetUp();
        // Every test's clock starts at the same moment: no send of a test
        // before may count as a double tap.
        QZGetTextViewController::resetForTesting();
        service.on("GET", "/api/profile", [this](const testsupport::FakeRestRequest&) {
            std::lock_guard<std::mutex> lock(profileLock);
            return okReply(profile);
        });
        service.on("PUT", "/api/profile", [this](const testsupport::FakeRestRequest& request) {
            const Json change = request.json().value_or(Json::object());
            std::lock_guard<std::mutex> lock(profileLock);
            for (const auto& [key, value] : change.items()) {
                if (refusedKeys.count(key))
                    return failReply("资料不正确");
            }
            profile.update(change);
            return okReply(profile);
        });
        window->setRootViewController(navigation);
        driver.settle();
    }

    void setProfile(const Json& change)
    {
        std::lock_guard<std::mutex> lock(profileLock);
        profile.update(change);
    }
    void refuse(const std::string& key)
    {
        std::lock_guard<std::mutex> lock(profileLock);
        refusedKeys.insert(key);
    }
    void push(const std::shared_ptr<platform::ViewController>& screen)
    {
        navigation->pushViewController(screen, false);
        driver.settle();
    }

    std::mutex profileLock;
    Json profile { { "id", "1001" }, { "fullname", "孙悦" }, { "mobile", "13700137000" }, { "phone", "010-6666" },
        { "qq", "10001" }, { "introduction", "负责华东区销售" }, { "jobTitle", "销售经理" }, { "avatar", "" },
        { "defaultAvatar", true }, { "organization", { { "id", "2001" }, { "fullname", "青禾科技" } } } };
    std::set<std::string> refusedKeys;
    std::shared_ptr<platform::NavigationController> navigation
        = platform::NavigationController::create(std::make_shared<platform::ViewController>());
};

} // namespace accounttest
