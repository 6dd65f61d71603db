/*
 * Drives the contact directory `doc` through its synchronisation with a fake REST service. Replies
 * are registered on a route, `synchronize()` or `merge()` brings their items in, and the outcome
 * is read from the places that must agree: the records in memory, the raw items, the rows of the
 * contact table and the stored version. Closing and opening the directory again shows what a
 * restore makes of the table alone. Time moves only where a test advances `clock`, and work on
 * other threads is waited for with `settle()` or `runUntil()`. Because the fixture's directory and
 * store keep their contents between steps, the order of steps within a test matters.
 */
#include "ContactDocTest.h"

#include <filesystem>
#include <future>

#include "OAAppDelegate.h"
#include "chat/Thread.h"
#include "contacts/QPAddressBookUser.h"
#include "contacts/QZDepartment.h"
#include "SDK/NetClient/JsonAccess.h"
#include "platform/foundation/JsonParse.h"
#include "platform/foundation/UserDefaults.h"

using namespace contactdoctest;
using testsupport::FakeRestReply;
using testsupport::runUntil;

namespace {

using QZContactDocSyncTest = ContactDocTest;

// The cases share one directory and build on each other, so their order counts: what one case
// leaves stored is what the next one sends. The reply of v3 holds no items, so v2 stays stored and
// is sent again in the two cases that follow. Items without a version empty the stored one, and an
// empty version is sent as "0", which brings everything again.
TEST_F(QZContactDocSyncTest, AsksWithZeroFirstThenWithTheVersionOfTheLastMergedReply)
{
    open();
    struct Case {
        const char* name;
        FakeRestReply reply;
        const char* sent;
        const char* stored;
    } cases[] = {
        { "first login", syncReply(Json::array({ userItem("1001", "王小明") }), "v1"), "0", "v1" },
        { "next asks from v1", syncReply(Json::array({ userItem("1002", "李娜") }), "v2"), "v1", "v2" },
        { "no items keeps v2", syncReply(Json::array(), "v3"), "v2", "v2" },
        { "refused keeps v2", FakeRestReply::json({ { "status", "500" }, { "message", "错误" } }), "v2", "v2" },
        { "items without version", syncReply(Json::array({ userItem("1003", "张伟") }), std::nullopt), "v2", "" },
        { "which asks for everything", syncReply(Json::array({ userItem("1003", "张伟") }), "v4"), "0", "v4" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        service.on("POST", kSyncRoute, c.reply);
        // The counter runs on over all the cases, so each is measured against its value just
        // before the synchronisation.
        const int notes = syncNotes;
        synchronize();
        EXPECT_EQ(syncBodies().back(), Json({ { "updatedAt", c.sent } }));
        EXPECT_EQ(storedVersion(), c.stored);
        EXPECT_EQ(syncNotes, notes + 1) << "every reply is told, whatever it held";
    }
    // Sent twice, once without a version and once with v4, and still the one record.
    EXPECT_EQ(doc.getUserWithId("1003")->fullName(), "张伟");
}

// Uses a reply that is held back to look at the directory while a request is out. Calls before the
// request are gathered by the delay; calls during it are remembered as a single wish to ask again.
TEST_F(QZContactDocSyncTest, CallsCoalesceAndARequestUnderWayGivesExactlyOneMore)
{
    open();
    std::promise<void> release;
    // The handler runs once for each request and is copied into the service, so it needs a shared
    // future: each call can wait on it, and once released the second request passes straight
    // through.
    auto released = release.get_future().share();
    service.on("POST", kSyncRoute, [released](const testsupport::FakeRestRequest&) {
        released.wait();
        return syncReply(Json::array({ userItem("1001", "王小明") }), "v1");
    });
    // Ten calls, 0.19 seconds of clock time from the first to the end of the loop. They must lead
    // to one request together, not ten.
    for (int i = 0; i < 10; ++i) {
        doc.synchronizeContact();
        clock.advance(0.019);
    }
    // A whole further delay after the last call, so the request is due even if each call started
    // the wait anew.
    clock.advance(QZContactDoc::kSyncDelay);
    // The request is counted as soon as it arrives, while its handler still waits for the release.
    // That is the moment in which `bSyncing()` has to be true.
    ASSERT_TRUE(runUntil([&] { return requestsTo(kSyncRoute) == 1; }));
    EXPECT_TRUE(doc.bSyncing());

    // Asked for again and again while the first is out: one more, after it.
    for (int i = 0; i < 5; ++i) {
        doc.synchronizeContact();
        clock.advance(1);
    }
    EXPECT_TRUE(doc.bNeedSyncAgain());
    EXPECT_EQ(requestsTo(kSyncRoute), 1u);
    release.set_value();
    // The wish to ask again is cleared only after the first reply was dealt with. Waiting for that
    // first matters, because the second request has its own delay, and advancing the clock too
    // early would not count towards it.
    ASSERT_TRUE(runUntil([&] {
        settle();
        return !doc.bNeedSyncAgain();
    }));
    clock.advance(QZContactDoc::kSyncDelay);
    ASSERT_TRUE(runUntil([&] {
        settle();
        return requestsTo(kSyncRoute) == 2 && !doc.bSyncing();
    }));
    // Time enough for a third request to show itself if the five calls had been queued one by one.
    clock.advance(5);
    settle();
    EXPECT_EQ(requestsTo(kSyncRoute), 2u);
    // The second request was made after the first reply had been merged, so it carries v1 and not
    // "0" again.
    EXPECT_EQ(syncBodies().back(), Json({ { "updatedAt", "v1" } }));
}

TEST_F(QZContactDocSyncTest, NothingIsAskedWhileSignedOut)
{
    open();
    service.on("POST", kSyncRoute, syncReply(Json::array({ userItem("1001", "王小明") }), "v1"));
    // The login ends before the call. The route has an answer ready, so a request sent all the
    // same would be counted and its user merged.
    loggedIn = false;
    doc.synchronizeContact();
    clock.advance(1);
    settle();
    EXPECT_EQ(requestsTo(kSyncRoute), 0u);
    EXPECT_FALSE(doc.bSyncing());
}

// Deleted ("3") items: users stay marked, everything else leaves memory and
// the table; what was never seen is not kept at all.
TEST_F(QZContactDocSyncTest, DeletionRuleForEachKindKnownAndUnknown)
{
    // `known` items are merged once before their deletion arrives, the others are first heard of
    // as deleted. The last two fields tell what must be left afterwards in memory and in the
    // contact table.
    struct Case {
        const char* name;
        Json item;
        bool known;
        bool inMemory;
        bool inTable;
    } cases[] = {
        { "known user", userItem("u1", "用户"), true, true, true },
        { "unknown user", userItem("u2", "用户"), false, true, true },
        { "known assistant", userItem("a1", "小秘书", { { "type", "5" } }), true, false, false },
        { "unknown assistant", userItem("a2", "小秘书", { { "type", "5" } }), false, false, false },
        { "known department", departmentItem("d1", "部门", kOrg, {}), true, false, false },
        { "unknown department", departmentItem("d2", "部门", kOrg, {}), false, false, false },
        { "known chat group", groupItem("g1", "群", { kMe }), true, false, false },
        { "unknown chat group", groupItem("g2", "群", { kMe }), false, false, false },
    };
    open();
    // The known items go in before any deletion, so the deletions below meet a directory that
    // holds all of them.
    for (const auto& c : cases)
        if (c.known)
            merge(Json::array({ c.item }));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same item with only its status changed, so the kind and the id are those of the
        // first merge.
        Json deleted = c.item;
        deleted["status"] = "3";
        merge(Json::array({ deleted }));
        const std::string id = c.item["id"];
        EXPECT_EQ(doc.objectWithId(id).has_value(), c.inMemory);
        // The raw items follow the records: an id that left memory must not be found as a raw item
        // either.
        EXPECT_EQ(doc.rawObjWithId(id).is_null(), !c.inMemory);
        EXPECT_EQ(tableRows().count(id), c.inTable ? 1u : 0u);
        if (c.inMemory) {
            EXPECT_TRUE(doc.getUserWithId(id)->isDeleted());
            // The row of a deleted user is rewritten with the new status rather than left at the
            // old one, or the next restore would bring the user back as present.
            EXPECT_EQ(tableRows().find(id)->second.value("status", ""), "3");
        }
    }
    // The deleted user stays in the collection but out of every count.
    EXPECT_EQ(doc.allEmployee().size(), 2u);
    // u1 and u2 are the two employees above, both deleted, so nobody is left to be counted as
    // visible.
    EXPECT_EQ(doc.getVisibleContactCount(), 0u);
}

// The last item of an id counts: memory, the table and the next restore
// hold the same one. Items that are no objects are passed over.
TEST_F(QZContactDocSyncTest, RepeatedIdKeepsTheLastItemEverywhereAndOddItemsAreSkipped)
{
    open();
    // Between the two u1 items stand a string, a number, a null and an array, and after them an
    // object without an id. Five entries of the eight give nothing, u1 is there twice, and d1
    // comes last to show that reading went on to the end.
    service.on("POST", kSyncRoute,
        syncReply(Json::array({ userItem("u1", "旧名"), "text", 42, nullptr, Json::array({ 1 }),
                      userItem("u1", "新名"), Json::object(), departmentItem("d1", "研发部", kOrg, { "u1" }) }),
            "v1"));
    synchronize();
    EXPECT_EQ(doc.getUserWithId("u1")->fullName(), "新名");
    EXPECT_EQ(doc.rawObjWithId("u1")["fullname"], "新名");
    const auto rows = tableRows();
    ASSERT_EQ(rows.count("u1"), 1u);
    EXPECT_EQ(rows.find("u1")->second["fullname"], "新名");
    // The pinyin belongs to the last name as well. Were it left from the first item, searching and
    // sorting would go by a name no longer shown.
    EXPECT_EQ(rows.find("u1")->second["pinyinName"], "xinming");
    // One row for u1 and one for d1: the odd items leave no rows, not even under an empty id.
    EXPECT_EQ(rows.size(), 2u);
    EXPECT_EQ(storedVersion(), "v1");

    // From here on the table is the only source, so a second row for u1 or an older one would come
    // to light.
    doc.closeContactDoc();
    open();
    EXPECT_EQ(doc.getUserWithId("u1")->fullName(), "新名");
    EXPECT_EQ(doc.getUserWithId("u1")->pinyinName(), "xinming");
    EXPECT_EQ(doc.allEmployee().size(), 1u);
    EXPECT_EQ(doc.rawObjCount(), 2u);
}

// The reply is read an item at a time, but only a whole reply with status
// "0" is merged: one that failed (its status after its items), broke off or
// names its items twice leaves memory, the table and the version as they were.
TEST_F(QZContactDocSyncTest, AReplyThatFailedOrBrokeOffMergesNothing)
{
    const std::string item = userItem("u1", "王小明").dump();
    // Every text holds u1 complete before the place where it goes wrong, so an item merged as soon
    // as it was read would be found below. The third names `items` again with an empty list, and
    // the fourth is a whole object followed by more text.
    const std::string replies[] = {
        R"({"data":{"updatedAt":"v2","items":[)" + item + R"(]},"status":"5","message":"稍后再试"})",
        R"({"status":"0","data":{"updatedAt":"v2","items":[)" + item + R"(,{"id":"u2")",
        R"({"status":"0","data":{"items":[)" + item + R"(],"items":[],"updatedAt":"v2"}})",
        R"({"status":"0","data":{"updatedAt":"v2","items":[)" + item + R"(]}} trailing)",
    };
    open();
    for (const auto& reply : replies) {
        SCOPED_TRACE(reply);
        service.on("POST", kSyncRoute, FakeRestReply::text(reply, 200, "application/json"));
        synchronize();
        // An unknown id gives the null object, not a null pointer, so an empty `userID()` is the
        // sign that nothing was merged.
        EXPECT_TRUE(doc.getUserWithId("u1")->userID().empty());
        EXPECT_TRUE(tableRows().empty());
        EXPECT_EQ(storedVersion(), "");
    }
    // The same item in a whole reply, with the version behind the items and the status at the very
    // end. It shows that the order of the keys is no reason to refuse, and that the failures
    // before it left nothing in the way.
    service.on("POST", kSyncRoute,
        FakeRestReply::text(R"({"data":{"items":[)" + item + R"(],"updatedAt":"v2"},"status":"0"})", 200,
            "application/json"));
    synchronize();
    EXPECT_EQ(doc.getUserWithId("u1")->fullName(), "王小明");
    EXPECT_EQ(storedVersion(), "v2");
}

// The stored version says that the table holds everything up to it. If it moved on to v2 without
// the rows, the next request would ask only for what came after v2, and u2 would be missing from
// the next restore.
TEST_F(QZContactDocSyncTest, VersionStaysWhenTheTableMissesRows)
{
    open();
    service.on("POST", kSyncRoute, syncReply(Json::array({ userItem("u1", "王小明") }), "v1"));
    synchronize();
    ASSERT_EQ(storedVersion(), "v1");
    // A full disk: the contact file may not grow.
    store.inDatabase(LocalCache::Database::Contact, [](SqlDatabase& db) {
        // With the limit set to the present number of pages, SQLite can still use free room inside
        // the file but fails any write that needs a new page.
        const auto pages = db.queryInt64("PRAGMA page_count").value_or(0);
        ASSERT_TRUE(db.execute("PRAGMA max_page_count = " + std::to_string(pages)));
    });
    // 200000 characters cannot fit into what is free in a file this small, so the write is sure to
    // need new pages.
    const Json big = userItem("u2", "李娜", { { "introduction", std::string(200000, 'x') } });
    service.on("POST", kSyncRoute, syncReply(Json::array({ big }), "v2"));
    synchronize();
    EXPECT_EQ(storedVersion(), "v1") << "the rows of v2 are not in the table";
    EXPECT_EQ(doc.getUserWithId("u2")->fullName(), "李娜") << "memory still has them";
    // The last body is that of the request which brought u2. It was sent with v1, the version that
    // is still stored after it.
    EXPECT_EQ(syncBodies().back(), Json({ { "updatedAt", "v1" } }));
}

// Opening only reads. Rows written back during a restore would cost time at each launch and could
// change what the server sent, so the table is compared as a whole before and after.
TEST_F(QZContactDocSyncTest, RestoreWritesNothingAndTellsOnce)
{
    open();
    merge(Json::array({ userItem("u1", "王小明"), departmentItem("d1", "研发部", kOrg, { "u1" }),
        groupItem("g1", "产品群", { "u1", kMe }) }));
    const auto rowsBefore = tableRows();
    doc.closeContactDoc();
    EXPECT_TRUE(doc.allEmployee().empty());
    // After closing, a lookup gives the one shared null object, so callers that still ask get an
    // empty user rather than a null pointer.
    EXPECT_EQ(doc.getUserWithId("u1"), doc.nullUser());

    const auto nullUser = doc.nullUser();
    // Set back here because the merge and the closing may have told of changes too; only the
    // opening is to be counted.
    changedNotes = 0;
    open();
    EXPECT_EQ(changedNotes, 1);
    EXPECT_EQ(tableRows(), rowsBefore);
    EXPECT_EQ(doc.getUserWithId("u1")->pinyinName(), "wangxiaoming");
    EXPECT_EQ(doc.getDepartWithId("d1")->members(), std::vector<std::string>({ "u1" }));
    EXPECT_EQ(doc.getChatGroupWithId("g1")->title(), "产品群");
    EXPECT_EQ(doc.nullUser(), nullUser) << "the null objects outlive closing";
    // Two headings stand in the default list, departments before chat groups.
    ASSERT_EQ(doc.defaultListContent().size(), 2u);
    EXPECT_EQ(doc.defaultListContent()[0]->fullname(), "部门");
    EXPECT_EQ(doc.defaultListContent()[1]->fullname(), "群组");

    // An empty table restores nothing and tells nobody.
    store.inDatabase(LocalCache::Database::Contact, [](SqlDatabase& db) { db.execute("delete from contact"); });
    changedNotes = 0;
    // There is no closing before this opening. What memory held must go all the same, since the
    // table it is restored from is now empty.
    open();
    EXPECT_EQ(changedNotes, 0);
    EXPECT_TRUE(doc.allEmployee().empty());
}

// Rows in every form a table can hold come back as the same records the
// item's tree makes: the flat form read in place, the rest the general way,
// rows that are no item passed over, and of an id stored twice the later row.
TEST_F(QZContactDocSyncTest, RestoreMakesTheRecordsTheItemsMakeWhateverTheirForm)
{
    // Pairs of the row's id and its stored text. Among them are escaped quotes, numbers and arrays
    // where strings are usual, bytes that are not UTF-8, text after the item and a missing id.
    // Each has to end up as if its text had been parsed and given to the constructor.
    const std::vector<std::pair<std::string, std::string>> rows = {
        { "u1", R"({"avatar":"a.png","email":"u1@example.com","firstPinyin":"w","fullname":"王小明","id":"u1","jobTitle":"工程师","mobile":"139","pinyinName":"wangxiaoming","roles":["1","4"],"status":"0","type":"1"})" },
        { "u2", R"({"id":"u2","fullname":"李\"娜\"","type":"1","status":"2"})" },
        { "u3", R"({"id":"u3","fullname":"赵敏","type":"1","status":3,"sex":1,"managerId":"u1"})" },
        { "u4", R"({"id":"u4","fullname":"孙","type":"1","sex":"1","managerId":["u1","u2"],"root":"1","roles":"1"})" },
        { "u5", R"({"id":"u5","fullname":"周","type":"1","roles":["1",4,"4"],"birthday":"0","joinedAt":"1"})" },
        { "u6", R"({"id":["u6"],"fullname":"数组","type":"1"})" },
        { "a1", R"({"id":"a1","fullname":"小秘书","type":"5","status":"1"})" },
        { "a2", R"({"id":"a2","fullname":"小秘书","type":"5","status":"3"})" },
        { "u7", "{\"id\":\"u7\",\"fullname\":\"\xC0\x80\",\"type\":\"1\"}" },
        { "u8", R"({"id":"u8","fullname":"旧名","type":"1"})" },
        { "u8", R"({"id":"u8","fullname":"新名","type":"1"})" },
        { "u9", R"({"id":"u9","fullname":"后缀","type":"1"} x)" },
        { "", R"({"fullname":"无名","type":"1"})" },
        { "d1", R"({"id":"d1","fullname":"研发部","type":"3","parentId":"2002","userIds":["u1","u2"]})" },
    };
    open();
    LocalCache::ContactRows table;
    for (const auto& [id, content] : rows)
        table.push_back({ id, content });
    // The rows go straight into the table, past any merge, so the directory knows nothing of them
    // until it is closed and opened again.
    ASSERT_TRUE(store.insertContacts(table));
    doc.closeContactDoc();
    open();

    // Gathers the fields in one JSON value, so that a single comparison covers them all and a
    // mismatch prints both records in full.
    auto snapshot = [](const QPAddressBookUser& user) {
        return Json { { "json", user.proxyForJson() }, { "roles", user.roles() }, { "pinyin", user.pinyinName() },
            { "first", user.firstPinyin() }, { "type", user.type() }, { "status", user.status() },
            { "deleted", user.isDeleted() }, { "root", user.root() }, { "sex", user.sex() },
            { "manager", user.managerId() }, { "birthday", user.birthday() }, { "joined", user.joinAt() } };
    };
    for (const auto& [id, content] : rows) {
        SCOPED_TRACE(content);
        const Json item = platform::parseJson(content);
        // The id is taken from the text and not from the row. Text that is no object gives an
        // empty one and is left out of the comparison.
        const std::string itemId = item.is_object() ? jsonStringAtPath(item, "id") : "";
        if (itemId.empty() || jsonStringAtPath(item, "type") == "3")
            continue;
        // The later row of u8 replaced this one, so the record is compared with that row only.
        if (id == "u8" && item["fullname"] == "旧名")
            continue;
        const auto restored = doc.getUserWithId(itemId);
        if (itemId == "a2") {
            EXPECT_TRUE(restored->userID().empty()) << "a deleted assistant is not kept";
            continue;
        }
        ASSERT_EQ(restored->userID(), itemId);
        // The right side is the reference: the record made from the parsed tree, whichever way the
        // restore took to read the row.
        EXPECT_EQ(snapshot(*restored), snapshot(QPAddressBookUser(item)));
    }
    EXPECT_EQ(doc.getUserWithId("u8")->fullName(), "新名");
    EXPECT_FALSE(doc.getUserWithId("u7")->userID().empty()) << "a broken name costs only its characters";
    EXPECT_TRUE(doc.getUserWithId("u9")->userID().empty()) << "text after the item is no item";
    EXPECT_EQ(doc.getDepartWithId("d1")->members(), std::vector<std::string>({ "u1", "u2" }));
    // The lookups above cannot show a record too many. The total would, for example if both rows
    // of u8 or the deleted assistant had been kept.
    EXPECT_EQ(doc.allEmployee().size(), 9u);
}

// A restore that read the table before a server merge never puts back what
// the merge replaced or removed, whichever comes first.
TEST_F(QZContactDocSyncTest, RestoreNeverOverwritesNewerServerItems)
{
    open();
    merge(Json::array({ userItem("u1", "旧名"), departmentItem("d1", "研发部", kOrg, {}) }));
    // Whether the restore or the merge comes first depends on the threads, so the race is run
    // twenty times to give both orders a chance.
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        doc.closeContactDoc();
        doc.openContactDoc();
        // Nothing is waited for between the opening and this merge, so the restore may still be
        // reading the old rows. One item replaces a record and the other removes one, the two
        // things a late restore could undo.
        doc.mergeContacts(Json::array({ userItem("u1", "新名" + std::to_string(round)),
                              departmentItem("d1", "研发部", kOrg, {}, { { "status", "3" } }) }),
            true);
        settle();
        // The number in the name tells this round's item from those of earlier rounds, which the
        // table held when the directory was opened.
        EXPECT_EQ(doc.getUserWithId("u1")->fullName(), "新名" + std::to_string(round));
        EXPECT_TRUE(doc.getDepartWithId("d1")->departId().empty());
        // Put the department back for the next round.
        merge(Json::array({ departmentItem("d1", "研发部", kOrg, {}) }));
    }
}

// A reply that comes back after the organisation was switched belongs to
// the old one: it reaches neither the new directory, nor its table, nor its
// version.
TEST_F(QZContactDocSyncTest, ReplyAfterAnOrganisationSwitchIsDropped)
{
    open();
    std::promise<void> release;
    auto released = release.get_future().share();
    // Holds the reply back until the switch below is complete, so that it surely arrives in the
    // new organisation.
    service.on("POST", kSyncRoute, [released](const testsupport::FakeRestRequest&) {
        released.wait();
        return syncReply(Json::array({ userItem("old", "旧公司的人") }), "old-version");
    });
    doc.synchronizeContact();
    clock.advance(QZContactDoc::kSyncDelay);
    ASSERT_TRUE(runUntil([&] { return requestsTo(kSyncRoute) == 1; }));

    // The directory is closed before its database, and the databases are opened again only after
    // the new sign-in, so that they are those of organisation 3003 and not the old ones.
    doc.closeContactDoc();
    store.closeDB();
    signIn(kMe, "3003");
    ASSERT_TRUE(store.openCommonDB() && store.openContactDB());
    open();
    EXPECT_FALSE(doc.bSyncing()) << "the new organisation may ask at once";
    release.set_value();
    ASSERT_TRUE(runUntil([&] { return service.requestCount() >= 1; }));
    // A reply that is dropped gives no sign to wait for. Up to 20 times 0.02 seconds, 0.4 in all,
    // are given for it to arrive and do its harm before the checks.
    for (int i = 0; i < 20; ++i) {
        settle();
        runUntil([] { return false; }, 0.02);
    }
    settle();
    EXPECT_TRUE(doc.getUserWithId("old")->userID().empty());
    EXPECT_TRUE(tableRows().empty());
    EXPECT_EQ(storedVersion(), "");
    // A dropped reply is not told either, unlike a refused one: listeners would take it for news
    // about the new organisation.
    EXPECT_EQ(syncNotes, 0);
}

TEST_F(QZContactDocSyncTest, ShareTargetsStartWithTheCompany)
{
    open();
    service.on("POST", kSyncRoute, syncReply(Json::array({ userItem(kMe, "王小明") }), "v1"));
    synchronize();
    // Each of the share extension's suites gets its own copy, and with no groups or departments
    // known yet the company is the only target.
    for (const auto& name : OAAppDelegate::shareExtensionSuites()) {
        auto& suite = platform::UserDefaults::suite(name);
        EXPECT_EQ(suite.objectForKey(QZContactDoc::kContactArrayKey),
            Json::array({ { { "title", "全公司" }, { "targetId", kOrg } } }))
            << name;
        EXPECT_EQ(suite.stringForKey(QZContactDoc::kApiUrlKey), service.url("/api/")) << name;
    }

    // Holds groups and departments both with and without the signed-in user, and d3 lies inside
    // d1.
    service.on("POST", kSyncRoute,
        syncReply(Json::array({ groupItem("g1", "产品群", { kMe }), groupItem("g2", "别人的群", { "1002" }),
                      departmentItem("d1", "研发部", kOrg, { kMe }), departmentItem("d2", "市场部", kOrg, { "1002" }),
                      departmentItem("d3", "测试组", "d1", { kMe }) }),
            "v2"));
    synchronize();
    // The company comes first, then the chat groups, then the departments. Both groups are listed,
    // g2 even without the user among its members, but only the departments that name the user: d2
    // is left out, and d3 stands on its own beside its parent d1.
    const Json expected = Json::array({ { { "title", "全公司" }, { "targetId", kOrg } },
        { { "title", "产品群" }, { "targetId", "g1" } }, { { "title", "别人的群" }, { "targetId", "g2" } },
        { { "title", "研发部" }, { "targetId", "d1" } }, { { "title", "测试组" }, { "targetId", "d3" } } });
    EXPECT_EQ(platform::UserDefaults::suite(OAAppDelegate::shareExtensionSuites().front())
                  .objectForKey(QZContactDoc::kContactArrayKey),
        expected);
}

// Changes made on the device alter the records in memory only. They show at once, are told to
// listeners and are gone when the server's item for the same id is merged.
TEST_F(QZContactDocSyncTest, LocalChangesLastUntilTheNextSynchronisation)
{
    open();
    merge(Json::array({ userItem("u1", "王小明"), userItem("u2", "李娜"), departmentItem("d1", "研发部", kOrg, { "u1" }),
        groupItem("g1", "产品群", { "u1" }) }));
    changedNotes = 0;
    // This lookup comes before the renaming on purpose: it leaves a cached contact behind, which
    // would go on showing the old name if the change did not drop it.
    EXPECT_EQ(doc.getContactWithId("d1")->fullname(), "研发部");
    EXPECT_TRUE(doc.changeContactName("d1", "产品部"));
    EXPECT_EQ(doc.getContactWithId("d1")->fullname(), "产品部") << "the cached contact was dropped";
    EXPECT_FALSE(doc.changeContactName("nobody", "名字"));

    // d1 already has u1, and u2 is named twice, so only one u2 is added, behind the members there
    // were.
    EXPECT_TRUE(doc.addMember("d1", { "u2", "u1", "u2" }));
    EXPECT_EQ(doc.getDepartWithId("d1")->members(), std::vector<std::string>({ "u1", "u2" }));
    // The way back from a user to the departments has to follow each change of members, here and
    // after the removal below.
    EXPECT_EQ(doc.getUserDepartments("u2"), std::vector<std::string>({ "d1" }));
    EXPECT_TRUE(doc.removeMember("d1", { "u1" }));
    EXPECT_EQ(doc.getDepartWithId("d1")->members(), std::vector<std::string>({ "u2" }));
    EXPECT_TRUE(doc.getUserDepartments("u1").empty());
    EXPECT_TRUE(doc.addMember("g1", { "u2" }));
    EXPECT_EQ(doc.getChatGroupWithId("g1")->members(), std::vector<std::string>({ "u1", "u2" }));
    EXPECT_FALSE(doc.addMember("u1", { "u2" })) << "a user has no members";

    auto created = std::make_shared<QZDepartment>(departmentItem("d9", "新部门", "d1", {}));
    EXPECT_TRUE(doc.addNewObjTempory(created));
    // The id is taken by the first call, so adding the same object again is refused.
    EXPECT_FALSE(doc.addNewObjTempory(created));
    EXPECT_EQ(doc.childDepartmentIds("d1"), std::vector<std::string>({ "d9" }));
    // Five changes took effect: the renaming, two additions of members, one removal and the new
    // department. The three calls that returned false told nobody.
    EXPECT_EQ(changedNotes, 5);
    EXPECT_TRUE(doc.rawObjWithId("d9").is_null()) << "the raw items and the table are the server's";
    EXPECT_EQ(tableRows().count("d9"), 0u);

    // The next synchronisation brings the server's version back.
    merge(Json::array({ departmentItem("d1", "研发部", kOrg, { "u1" }) }));
    // The merged item replaces the department as a whole: its name is the old one, u1 is a member
    // again and the u2 added here is gone.
    EXPECT_EQ(doc.getContactWithId("d1")->fullname(), "研发部");
    EXPECT_EQ(doc.getUserDepartments("u1"), std::vector<std::string>({ "d1" }));
    EXPECT_TRUE(doc.getUserDepartments("u2").empty());
}

// One name as a server may send it: not UTF-8, or a surrogate half on its
// own, which servers built on UTF-16 strings write as an escape.
struct BrokenName {
    const char* form;
    std::string raw;  // between the quotes of the JSON text
};
// The first two are raw string literals, so the JSON text holds the escape itself. The other two
// put bytes into it: C3 begins a pair but "(" cannot end it, FF never occurs in UTF-8, and C0 AF
// is a two-byte form of "/", which has to be written in one byte.
const BrokenName kBrokenNames[] = {
    { "lone high surrogate escape", R"(王\ud800明)" },
    { "lone low surrogate escape", R"(王\udc00明)" },
    { "raw invalid bytes", "王\xC3(\xFF明" },
    { "overlong encoding", "王\xC0\xAF明" },
};

TEST_F(QZContactDocSyncTest, OneBrokenNameCostsOnlyItsCharactersNotTheReply)
{
    open();
    int round = 0;
    for (const auto& broken : kBrokenNames) {
        SCOPED_TRACE(broken.form);
        ++round;
        // Nothing is cleared between the rounds, so each gets ids of its own. Otherwise members of
        // an earlier round could stand in for ones that were lost.
        const std::string prefix = "r" + std::to_string(round) + "-";
        Json items = Json::array();
        for (int i = 0; i < 100; ++i)
            items.push_back(userItem(prefix + std::to_string(i), i == 50 ? "@broken@" : "同事" + std::to_string(i)));
        const std::string version = "v" + std::to_string(round);
        std::string body = Json({ { "status", "0" }, { "data", { { "items", items }, { "updatedAt", version } } } }).dump();
        // The broken name is put into the finished text, in place of the eight characters of the
        // marker. Had it been part of the item, the JSON writer would have met the bad bytes first
        // and the reply would not carry them as meant.
        body.replace(body.find("@broken@"), 8, broken.raw);
        service.on("POST", kSyncRoute, FakeRestReply::text(body, 200, "application/json"));

        synchronize();
        EXPECT_EQ(storedVersion(), version);
        const auto rows = tableRows();
        for (int i = 0; i < 100; ++i) {
            const std::string id = prefix + std::to_string(i);
            // All hundred are checked, since the items before the broken one, the broken one
            // itself and those after it could each be lost in a different way.
            EXPECT_EQ(rows.count(id), 1u) << id;
            EXPECT_NE(doc.getUserWithId(id), nullptr) << id;
        }
        const auto bad = doc.getUserWithId(prefix + "50");
        ASSERT_NE(bad, nullptr);
        // EF BF BD is U+FFFD, the replacement character, which stands in the name where the broken
        // part was.
        EXPECT_NE(bad->fullName().find("\xEF\xBF\xBD"), std::string::npos) << bad->fullName();
        EXPECT_EQ(bad->fullName().rfind("王", 0), 0u) << "the good characters around it stay";
    }
}

} // namespace

namespace {

// Memory holds records, not the items: whether an id is the server's (so a
// later item updates its row rather than adding a second) is told from the
// records, the objects added here and the items that make no record. Each
// item is merged twice, then the directory is opened again from the table.
TEST_F(QZContactDocSyncTest, EveryServerItemKeepsOneRowThroughMergesAndAReopening)
{
    // `raw` tells whether the id must have a row and a raw item at the end. The kind "9" makes no
    // record, so its item has to be remembered in another way, while the deleted department leaves
    // nothing.
    struct Case {
        const char* name;
        Json item;
        bool raw;
    } cases[] = {
        { "user", userItem("u1", "王小明"), true },
        { "blocked user", userItem("u2", "李娜", { { "status", "2" } }), true },
        { "deleted user", userItem("u3", "赵敏", { { "status", "3" } }), true },
        { "department", departmentItem("d1", "研发部", kOrg, { "u1" }), true },
        { "chat group", groupItem("g1", "产品群", { kMe }), true },
        { "a kind the directory does not know", Json { { "id", "x1" }, { "type", "9" }, { "fullname", "未知" } }, true },
        { "deleted department", departmentItem("d2", "旧部门", kOrg, {}, { { "status", "3" } }), false },
    };
    open();
    // An object added here before the server sends it: not the server's yet.
    ASSERT_TRUE(doc.addNewObjTempory(std::make_shared<QZDepartment>(departmentItem("d1", "本地部门", kOrg, {}))));
    // The department is in memory but is not a server item yet. The first merge of d1 must
    // therefore add its row, and the second update it.
    EXPECT_TRUE(doc.rawObjWithId("d1").is_null());
    for (int round = 0; round < 2; ++round)
        for (const auto& c : cases) {
            Json item = c.item;
            // The name gets the number of the round, so a stored name ending in "1" proves that
            // the second merge reached the row and did not stop at the first.
            item["fullname"] = std::string(c.item["fullname"]) + std::to_string(round);
            merge(Json::array({ item }));
        }
    // Run once on what the merges left and once on what the reopening restored; both must give the
    // same answers.
    auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        const auto rows = tableRows();
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            const std::string id = c.item["id"];
            EXPECT_EQ(rows.count(id), c.raw ? 1u : 0u);
            const Json raw = doc.rawObjWithId(id);
            EXPECT_EQ(raw.is_null(), !c.raw);
            if (c.raw) {
                EXPECT_EQ(raw.value("fullname", ""), std::string(c.item["fullname"]) + "1");
            }
        }
        // Seven cases less the deleted department.
        EXPECT_EQ(doc.rawObjCount(), 6u);
    };
    check("after the merges");
    doc.closeContactDoc();
    open();
    check("after a reopening");
    // A merge after the reopening still updates rather than adds.
    merge(Json::array({ cases[5].item, cases[0].item }));
    EXPECT_EQ(tableRows().count("x1"), 1u);
    EXPECT_EQ(tableRows().count("u1"), 1u);
    EXPECT_EQ(doc.getUserWithId("u1")->fullName(), "王小明");
}


// The first synchronisation of a large organisation writes a log of many
// megabytes into the contact file. The app may end right after it without
// closing its files (ended in the background), and the next launch would
// then read that whole log before its first member: the log is emptied
// behind the write. The file as such a process leaves it holds every member.
TEST_F(QZContactDocSyncTest, FullSyncOfALargeOrganisationLeavesNoLogBehind)
{
    constexpr int kMembers = 50000;
    std::string items;
    // Room for about 220 bytes a member, 11 million in all, set aside at once so that the text
    // does not have to be moved again and again while it grows.
    items.reserve(std::size_t(kMembers) * 220);
    for (int i = 0; i < kMembers; ++i) {
        const std::string n = std::to_string(i);
        items += (i ? "," : "");
        items += R"({"id":"u)" + n + R"(","type":"1","status":"1","fullname":"员工)" + n + R"(","mobile":"139)"
            + std::to_string(10000000 + i) + R"(","email":"u)" + n + R"(@example.com","jobTitle":"工程师",)"
            + R"("avatar":"https://img.example.com/avatar/u)" + n + R"(.png"})";
    }
    items += "," + departmentItem("d1", "研发部", kOrg, { "u0", "u1" }).dump();
    const std::string reply = R"({"status":"0","data":{"updatedAt":"v-full","items":[)" + items + "]}}";
    // The reply is captured by reference, which spares a copy of many megabytes, so the string
    // must outlive every request to this route.
    service.on("POST", kSyncRoute,
        [&](const testsupport::FakeRestRequest&) { return FakeRestReply::text(reply, 200, "application/json"); });
    open();
    synchronize();
    ASSERT_EQ(storedVersion(), "v-full");
    const auto path = store.getContactDbPath();
    // The log is emptied by a block of the file's queue behind the write.
    store.inDatabase(LocalCache::Database::Contact, [](SqlDatabase&) { });
    // SQLite keeps the write-ahead log beside the database under the same name with "-wal". The
    // file is still there while the database is open, but nothing is left in it to read.
    EXPECT_EQ(std::filesystem::file_size(path + "-wal"), 0u);

    // What a process ended here leaves on the disk, put back in place once
    // this one has closed the file.
    const std::string kept = path + ".kept";
    // Copied while the database is still open. Closing it in the ordinary way would fold the log
    // into the file and hide what an ended process leaves behind.
    for (const char* suffix : { "", "-wal", "-shm" })
        if (std::filesystem::exists(path + suffix))
            std::filesystem::copy_file(path + suffix, kept + suffix);
    doc.closeContactDoc();
    // Merges still running use the store, so they are waited for before it is closed.
    doc.waitForMerges();
    store.closeDB();
    // The files that the orderly closing left are removed first. A log only fits the database file
    // it was written for, so the copies have to return as one set, and one that was not copied
    // must not be left over from the closing.
    for (const char* suffix : { "", "-wal", "-shm" }) {
        std::filesystem::remove(path + suffix);
        if (std::filesystem::exists(kept + suffix))
            std::filesystem::rename(kept + suffix, path + suffix);
    }
    ASSERT_TRUE(store.openCommonDB() && store.openContactDB());
    open();
    EXPECT_EQ(doc.allEmployee().size(), std::size_t(kMembers));
    // The first, the middle and the last member, to notice a restore that stops early or shifts
    // its rows.
    for (const int i : { 0, kMembers / 2, kMembers - 1 }) {
        const std::string n = std::to_string(i);
        const auto user = doc.getUserWithId("u" + n);
        EXPECT_EQ(user->fullName(), "员工" + n);
        EXPECT_EQ(user->mobile(), "139" + std::to_string(10000000 + i));
    }
    // The department d1 has a row too, hence one more than there are employees.
    EXPECT_EQ(tableRows().size(), std::size_t(kMembers + 1));
}

} // namespace
