/*
 * Gives workbench tests an opened store for one signed-in user, with the network answered by a
 * fake service. SetUp points the client at the service and installs the replies before it opens
 * the databases, then waits for the stored subjects to load. Tests put subjects in with seed or by
 * merging what subject builds, and read back what the client sent with requestsTo.
 */
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/ServerEnvironment.h"
#include "app/AppTest.h"
#include "app/FakeServer.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "store/LocalCache.h"
#include "store/LocalCacheNotifyCenter.h"
#include "support/FakeRestService.h"
#include "support/TestHome.h"
#include "workbench/NotifyCenterItem.h"

namespace wbtest {

// A notification subject as the server sends it.
inline Json subject(const std::string& id, const std::string& objectType, unsigned unread, long long createdAt,
                    const std::string& subType = "", unsigned status = 1)
{
    // The objectId is derived from the id and lies between 1 and 100000, so it is never zero and
    // stays the same when a test sends the subject again with other values.
    return { { "id", id }, { "objectId", std::to_string(std::hash<std::string> {}(id) % 100000 + 1) },
        { "objectType", objectType }, { "subType", subType }, { "title", "标题" + id }, { "status", status },
        { "unread", unread }, { "version", "1" },
        { "lastSubjectMessage", { { "createdById", "1002" }, { "operation", "评论了" }, { "createdAt", createdAt } } } };
}

// The store of user 1001 in organisation 2002 with its notification centre
// open, the client pointed at the fake service, which answers the sync with
// nothing and every subject change with success.
class WorkbenchStoreTest : public apptest::AppTest {
protected:
    void SetUp() override
    {
        useFakeServer(service);
        ServerEnvironment::instance().setEnviroment(0);
        QZUser::currentUser().setUserId("1001");
        QZUser::currentUser().setOrganizationId("2002");
        // Observed before the databases open, or the load's notification could pass uncounted and
        // the wait below would run out.
        platform::NotificationCenter::defaultCenter().addObserver(this, kDidLoadNotifyCenterItems,
            [this](const platform::Notification&) { ++didLoad; });
        service.on("GET", "/api/subject/chats/sync",
            testsupport::FakeRestReply::json({ { "status", "0" }, { "data", { { "changes", Json::array() } } } }));
        service.on("PUT", "/api/subject/chats/*", testsupport::FakeRestReply::json({ { "status", "0" } }));
        ASSERT_TRUE(store.openCommonDB());
        ASSERT_TRUE(store.openNotifyCenterDB());
        ASSERT_TRUE(testsupport::runUntil([&] { return store.isNotifyCenterItemsLoadedFromDB() && didLoad > 0; }));
    }
    void TearDown() override
    {
        // The store is a singleton, so it has to be closed for the next test. The observer's block
        // holds this fixture and must go before the fixture is destroyed.
        store.closeDB();
        platform::NotificationCenter::defaultCenter().removeObserver(this);
    }

    // Starts from exactly these subjects.
    void seed(const std::vector<Json>& subjects)
    {
        // Merging alone would keep subjects that are already there, so the old ones are deleted
        // first; an empty list leaves the store empty.
        store.deleteAllNotifyCenterItems();
        store.mergeNotifyCenterItems(Json(subjects));
    }
    std::vector<testsupport::FakeRestRequest> requestsTo(const std::string& prefix) const
    {
        std::vector<testsupport::FakeRestRequest> out;
        for (auto& request : service.requests())
            if (request.path.rfind(prefix, 0) == 0)
                out.push_back(request);
        return out;
    }

    testsupport::FakeRestService service;
    LocalCache& store = LocalCache::instance();
    int didLoad = 0;
};

} // namespace wbtest
