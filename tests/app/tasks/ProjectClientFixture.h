/*
 * Gives the tests of the project client a signed-in user, an open common database and a fake
 * service, along with builders for project data and a recorder for completions. A test scripts
 * answers through routes, calls client with a completion from an Outcome, waits with waitForCalls
 * and then looks at the recorded calls and requests. The store and the client are shared instances
 * that outlive a test, so what is opened or overridden for one test is undone in TearDown.
 */
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "SDK/NetClient/QZUser.h"
#include "app/AppTest.h"
#include "app/FakeServer.h"
#include "store/LocalCache.h"
#include "support/FakeRestService.h"
#include "support/ProjectRoutes.h"
#include "support/TestHome.h"
#include "tasks/KVDProject.h"
#include "tasks/KVDProjectManager.h"
#include "tasks/KVDProjectTeam.h"
#include "tasks/QRBTask.h"

namespace projectclienttest {

constexpr const char* kMe = "1001";
constexpr const char* kColleague = "2002";

// What a completion was called with, each call in order.
struct Outcome {
    struct Call {
        std::optional<std::string> message;
        StatusKind kind;
    };
    std::vector<Call> calls;

    KVDProjectManager::ActionCompletion action()
    {
        // The completion holds a pointer to this Outcome, which therefore has to stay alive and in
        // place until the last call has come.
        return [this](const auto& message, StatusKind kind) { calls.push_back({ message, kind }); };
    }
    // Like action(), for completions that also bring a value. With results given, each call adds
    // one entry to both vectors, so the same index belongs to the same call; without it the value
    // is dropped.
    template <class T>
    KVDProjectManager::ResultCompletion<T> result(std::vector<T>* results = nullptr)
    {
        return [this, results](const T& value, const auto& message, StatusKind kind) {
            if (results)
                results->push_back(value);
            calls.push_back({ message, kind });
        };
    }
};

inline std::shared_ptr<Contact> person(const std::string& id)
{
    auto contact = std::make_shared<Contact>();
    contact->setCid(id);
    contact->setContactType(Contact::kTypeUser);
    return contact;
}

// Lists as the service sends them.
inline Json boardJson(const std::string& id, std::optional<std::int64_t> sequence, const std::vector<std::string>& tasks)
{
    Json board { { "id", id }, { "title", "列表" + id }, { "tasks", Json::array() } };
    // A list without a sequence has no such key at all, which is different from sending null.
    if (sequence)
        board["sequence"] = *sequence;
    for (const auto& task : tasks)
        board["tasks"].push_back({ { "id", task }, { "title", "任务" + task } });
    return board;
}

// User 1001 signed in with the common database open, the API at a fake
// service answering the project routes.
class ProjectClientTest : public apptest::AppTest {
protected:
    void SetUp() override
    {
        useFakeServer(service);
        auto& me = QZUser::currentUser();
        me.setUserId(std::string(kMe));
        me.setOrganizationId(std::string("3003"));
        ASSERT_TRUE(store.openCommonDB());
    }
    void TearDown() override
    {
        // Closes the database opened in SetUp and lifts a forced network state, which would
        // otherwise carry over to the next test.
        store.closeDB();
        platform::Reachability::shared().setOverride(std::nullopt);
    }

    // p1: leader 1001, participator 2002; lists b1 (sequence 1: t1, t2) and
    // b2 (sequence 2: t3).
    static std::shared_ptr<KVDProject> boardProject()
    {
        auto project = QRBModel::objectWithDictionary<KVDProject>({ { "id", "p1" }, { "title", "官网改版" },
            { "leadersInfo", Json::array({ { { "id", kMe } } }) },
            { "participatorsInfo", Json::array({ { { "id", kColleague } } }) } });
        project->setTaskBoards(QRBModel::objectsWithArrayOfDictionaries<KVDProjectBoard>(
            Json::array({ boardJson("b1", 1, { "t1", "t2" }), boardJson("b2", 2, { "t3" }) })));
        return project;
    }

    std::vector<testsupport::FakeRestRequest> requestsSince(std::size_t first) const
    {
        // A start past the end is cut to the number of requests: with 3 recorded and first at 5,
        // the range is empty instead of running off the vector.
        auto all = service.requests();
        return { all.begin() + std::ptrdiff_t(std::min(first, all.size())), all.end() };
    }
    bool waitForCalls(const Outcome& outcome, std::size_t n)
    {
        // Also holds when more calls came than asked for, so a test that allows no extra call must
        // check the count itself.
        return testsupport::runUntil([&] { return outcome.calls.size() >= n; });
    }

    // Declared ahead of routes, which is built from it; members are constructed in this order.
    testsupport::FakeRestService service;
    testsupport::ProjectRoutes routes { service };
    LocalCache& store = LocalCache::instance();
    KVDProjectManager& client = KVDProjectManager::sharedManager();
};

} // namespace projectclienttest
