/*
 * Prepares the shared state that the comment tests run on and offers helpers to inspect what was
 * sent. User and organization are set before the contact directory opens, the directory is filled
 * and its merges awaited, and only then do the screens appear. The directory and the user are
 * singletons that outlive a test, so teardown has to undo what setup did to the directory.
 */
#pragma once
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "SDK/NetClient/QZClient.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/ServerEnvironment.h"
#include "SDK/customViews/AlertBox.h"
#include "app/ScreenFixture.h"
#include "baseViewController/QZGetTextViewController.h"
#include "contacts/QZContactDoc.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "store/LocalCache.h"
#include "support/FakeRestService.h"

// u1 张三 signed in to org1 with 李四 (u2) and 王五 (u3) and the department
// 研发部 (d1) in the directory, an open store, a fake service, and a window
// whose navigation stack starts at an empty screen.
class CommentFixture : public apptest::ScreenFixture {
protected:
    void SetUp() override
    {
        ServerEnvironment::instance().setEnviroment(0);
        QZUser::currentUser().setUserId(std::string("u1"));
        QZUser::currentUser().setOrganizationId(std::string("org1"));
        // Set before the directory opens, so a login check made while it opens already gets this
        // answer.
        doc.hooks().isLoggedIn = [] { return false; };
        doc.openContactDoc();
        doc.waitForMerges();
        doc.mergeContacts(Json::array({
                              user("u1", "张三"), user("u2", "李四"), user("u3", "王五"),
                              { { "id", "d1" }, { "type", "3" }, { "fullname", "研发部" }, { "parentId", "org1" },
                                  { "userIds", { "u1", "u2" } } },
                          }),
            false);
        // Tests look up names such as 李四 right away, so the merge must have finished before setup
        // goes on.
        doc.waitForMerges();
        ASSERT_TRUE(LocalCache::instance().openCommonDB());
        QZGetTextViewController::resetForTesting();
        showScreens();
    }
    void TearDown() override
    {
        // Screens go first, while the directory is still open. The hooks are reset last, after the
        // merges have ended, so work still running keeps the test's hook.
        ScreenFixture::TearDown();
        doc.closeContactDoc();
        doc.waitForMerges();
        doc.hooks() = {};
    }

    static Json user(const char* id, const char* name)
    {
        return { { "id", id }, { "type", "1" }, { "fullname", name }, { "status", "1" } };
    }
    // The requests to the path so far.
    std::size_t requestsTo(const std::string& path) const
    {
        std::size_t n = 0;
        // The whole path must be equal, so requests to /api/comments/list/withLog do not count for
        // /api/comments. The method is not looked at.
        for (const auto& request : service.requests())
            n += request.path == path;
        return n;
    }
    std::optional<Json> lastBodyTo(const std::string& path) const
    {
        // Stays empty if no request matched, and also if the last matching one carried no JSON,
        // because each match overwrites the one before.
        std::optional<Json> body;
        for (const auto& request : service.requests())
            if (request.path == path)
                body = request.json();
        return body;
    }

    QZContactDoc& doc = QZContactDoc::instance();
};
