/*
 * Gives the directory tests a signed-in user, builders for the JSON items and replies of a
 * synchronisation, and helpers that drive a merge to its end. A test answers the sync route with
 * what the builders make, calls open, merge or synchronize, then reads the contact table, the sent
 * requests or the notification counters. The directory and the cache are process-wide instances,
 * so TearDown has to stop their work before the next test. Results are ready only after both the
 * directory's queues and the main run loop are drained.
 */
#pragma once
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/StoredValues.h"
#include "contacts/QZContactDoc.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "store/LocalCache.h"
#include "store/SqlDatabase.h"
#include "support/FakeRestService.h"
#include "support/TestHome.h"
#include "app/AppTest.h"
#include "app/FakeServer.h"

namespace contactdoctest {

constexpr const char* kMe = "1001";
constexpr const char* kOrg = "2002";
constexpr const char* kOrgName = "青禾科技";
constexpr const char* kSyncRoute = "/api/addressbook/sync";

using CidList = std::vector<std::string>;

template <class List>
CidList cidsOf(const List& contacts)
{
    CidList ids;
    for (const auto& contact : contacts)
        ids.push_back(contact->cid());
    return ids;
}
inline CidList fullnamesOf(const Contact::List& contacts)
{
    CidList names;
    for (const auto& contact : contacts)
        names.push_back(contact->fullname());
    return names;
}
inline Contact::List flattenSections(const QZContactDoc::Sections& sections)
{
    Contact::List all;
    for (const auto& section : sections)
        all.insert(all.end(), section.begin(), section.end());
    return all;
}

// Keys in extra overwrite the defaults: passing a status of "2" gives an item with status "2"
// instead of "1". The other item builders work the same way.
inline Json userItem(const std::string& id, const std::string& name, const Json& extra = Json::object())
{
    Json item { { "id", id }, { "type", "1" }, { "status", "1" }, { "fullname", name } };
    item.update(extra);
    return item;
}
inline Json departmentItem(const std::string& id, const std::string& name, const std::string& parent,
                           const std::vector<std::string>& members, const Json& extra = Json::object())
{
    Json item { { "id", id }, { "type", "3" }, { "status", "1" }, { "fullname", name }, { "parentId", parent },
        { "userIds", members } };
    item.update(extra);
    return item;
}
inline Json groupItem(const std::string& id, const std::string& name, const std::vector<std::string>& members,
                      const Json& extra = Json::object())
{
    Json item { { "id", id }, { "type", "4" }, { "status", "1" }, { "fullname", name }, { "userIds", members } };
    item.update(extra);
    return item;
}
// Without a version the reply has no updatedAt key at all, which is not the same as sending an
// empty one.
inline testsupport::FakeRestReply syncReply(const Json& items, const std::optional<std::string>& version)
{
    Json data { { "items", items } };
    if (version)
        data["updatedAt"] = *version;
    return testsupport::FakeRestReply::json({ { "status", "0" }, { "data", data } });
}

// User 1001 of organisation 2002 signed in, its common and contact databases
// open, the API at a fake service, on a virtual clock. The directory starts
// closed and is closed again after each test.
class ContactDocTest : public apptest::AppTest {
protected:
    void SetUp() override
    {
        useFakeServer(service);
        signIn(kMe, kOrg);
        // A fatal failure here makes gtest skip the test body, while TearDown still runs.
        ASSERT_TRUE(store.openCommonDB() && store.openContactDB());
        // Reads the field at each call, so a test can sign the user out halfway by setting
        // loggedIn to false.
        doc.hooks().isLoggedIn = [this] { return loggedIn; };
        auto& center = platform::NotificationCenter::defaultCenter();
        center.addObserver(this, QZContactDoc::kContactChangedNotify, [this](const auto&) { ++changedNotes; });
        center.addObserver(this, QZContactDoc::kDidSynchronizeContact, [this](const auto&) { ++syncNotes; });
    }
    void TearDown() override
    {
        // The order matters: a delayed synchronisation is cancelled, the directory closed and its
        // queues drained before the hooks, observers and databases are taken away. Otherwise work
        // still queued could run against a closed database.
        platform::RunLoop::main().cancel(platform::timerKey(&doc, "__synchronizeContact"));
        doc.closeContactDoc();
        doc.waitForMerges();
        settle();
        doc.hooks() = {};
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        store.closeDB();
    }

    static void signIn(const std::string& userId, const std::string& organizationId)
    {
        auto& me = QZUser::currentUser();
        me.setUserId(userId);
        me.setOrganizationId(organizationId);
        me.setOrganizationName(std::string(kOrgName));
    }

    // Opens the directory and waits for its restore to be told.
    void open()
    {
        doc.openContactDoc();
        settle();
    }
    // Waits for the directory's queues, then runs what they left for main.
    void settle()
    {
        // Merges can leave tasks for the main loop, so they are waited for first. Running the loop
        // before them would miss those tasks.
        doc.waitForMerges();
        while (platform::RunLoop::main().runOnce()) { }
    }
    // Merges the items as a synchronisation reply does and waits for it.
    void merge(const Json& items)
    {
        doc.mergeContacts(items, true);
        settle();
    }
    // One synchronisation: asked for, sent, answered and merged.
    void synchronize()
    {
        // Both counts are taken before asking, so earlier requests and notes of the same test
        // can't satisfy the wait. With two requests already sent, it needs a third.
        const auto before = requestsTo(kSyncRoute);
        const auto notes = syncNotes;
        doc.synchronizeContact();
        // The request is held back by kSyncDelay on the virtual clock and would not go out without
        // this step.
        clock.advance(QZContactDoc::kSyncDelay);
        ASSERT_TRUE(testsupport::runUntil([&] { return requestsTo(kSyncRoute) > before && syncNotes > notes; }));
        // Drains the queues at each try until bSyncing is false, so the reply's merge is done when
        // this returns.
        ASSERT_TRUE(testsupport::runUntil([&] {
            settle();
            return !doc.bSyncing();
        }));
    }

    std::size_t requestsTo(const std::string& path) const
    {
        std::size_t n = 0;
        for (const auto& r : service.requests())
            n += r.path == path;
        return n;
    }
    std::vector<Json> syncBodies() const
    {
        std::vector<Json> bodies;
        // A body that isn't JSON becomes null, so the list keeps one entry for each
        // synchronisation request.
        for (const auto& r : service.requests())
            if (r.path == kSyncRoute)
                bodies.push_back(r.json().value_or(nullptr));
        return bodies;
    }
    // objectId → content of every row of the contact table.
    std::multimap<std::string, Json> tableRows()
    {
        std::multimap<std::string, Json> rows;
        store.inDatabase(LocalCache::Database::Contact, [&](SqlDatabase& db) {
            // Unreadable content gives a discarded value instead of an exception thrown out of the
            // query. The multimap keeps duplicate objectIds visible as separate rows.
            db.query("select objectId, content from contact", {}, [&](const SqlRow& r) {
                rows.emplace(r.text("objectId"), Json::parse(r.text("content"), nullptr, false));
                return true;
            });
        });
        return rows;
    }
    std::string storedVersion() const { return cachedValue(QZContactDoc::kContactVersionKey).value_or(""); }

    testsupport::FakeRestService service;
    testsupport::VirtualClock clock;
    LocalCache& store = LocalCache::instance();
    QZContactDoc& doc = QZContactDoc::instance();
    bool loggedIn = true;
    int changedNotes = 0;
    int syncNotes = 0;
};

} // namespace contactdoctest
