/*
 * Checks how favourites are stored, read and sent, below the level of the screens. Requests go to
 * the fake service, whose routes a test replaces to get a failure, a held answer or another page.
 * The store sends the adds and deletes and keeps the first page of the list in a cache, while a
 * list manager made by the store gathers pages and takes rows out. Answers come back later through
 * handlers that write into a test's locals, so a test has to wait for them before it goes on or
 * ends.
 */
#include "work/treasure/manager/TreasureStore.h"

#include "SDK/NetClient/StoredValues.h"
#include "app/treasure/TreasureFixture.h"
#include "chat/Status.h"
#include "contacts/Contact.h"
#include "files/WorkFile.h"
#include "platform/foundation/Reachability.h"
#include "support/TestHome.h"
#include "work/treasure/basicModel/TreasureItem.h"
#include "work/treasure/manager/TreasureListManager.h"

#include <algorithm>
#include <map>

using testsupport::FakeRestGate;
using testsupport::FakeRestReply;

namespace {

// Keeps what a completion reported. The flag is needed beside the message because a success
// carries no message and would otherwise look the same as no answer at all.
struct Heard {
    std::optional<std::string> message;
    bool called = false;
};

// The handler holds a reference, so the Heard must outlive the answer. The reply and the last
// argument are ignored.
ApiCompletion recorder(Heard& heard)
{
    return [&heard](const Json&, const std::optional<std::string>& message, const std::optional<std::string>&) {
        heard.called = true;
        heard.message = message;
    };
}

} // namespace

// Adds a reference to the store and a default answer for adds, so that a test need only set up the
// routes that matter to it.
class TreasureStoreTest : public TreasureFixture {
protected:
    TreasureStore& store = TreasureStore::currentStore();

    void SetUp() override
    {
        TreasureFixture::SetUp();
        // Every add succeeds by default. A test that wants another outcome sets the same route
        // again, and the later answer takes effect.
        service.on("POST", "/api/favorites", ok(Json::object()));
    }
    // The bodies of the adds sent so far, once the service has them.
    std::vector<Json> addsSent(std::size_t expected)
    {
        // Waits for at least the expected number, so one request too many does not hang here. The
        // caller compares the exact size afterwards.
        EXPECT_TRUE(testsupport::runUntil([&] { return requestsTo("POST", "/api/favorites").size() >= expected; }));
        std::vector<Json> bodies;
        // A body that is not JSON becomes a null entry instead of being skipped, so the number of
        // entries still equals the number of requests.
        for (const auto& request : requestsTo("POST", "/api/favorites"))
            bodies.push_back(request.json().value_or(Json()));
        return bodies;
    }
    // Gives an empty list both for no value and for an empty page. It reads ids as text, and
    // nlohmann's value() throws on an id of another type, so it suits the pages made by the
    // fixture.
    std::vector<std::string> listed(const std::optional<Json>& items)
    {
        std::vector<std::string> ids;
        if (items)
            for (const auto& item : *items)
                ids.push_back(item.value("id", ""));
        return ids;
    }
};

TEST_F(TreasureStoreTest, TheTypeTableNamesEveryKindBothWays)
{
    EXPECT_EQ(TreasureStore::typeFrom_detailPage("OutDoorDetailVC"), "106");
    EXPECT_EQ(TreasureStore::typeFrom_detailPage("FileDisplayViewController"), "111");
    EXPECT_EQ(TreasureStore::typeTo_dataDictionaryKey("112"), "linksObject");
    EXPECT_EQ(TreasureStore::typeTo_dataDictionaryKey("109"), "msgObject");
    EXPECT_EQ(TreasureStore::typeTo_description("105"), "分享");
    EXPECT_EQ(TreasureStore::typeFrom_description("链接"), "112");
    EXPECT_EQ(TreasureStore::typeTo_cell("101"), "TreasureListCell");
    // Codes without a row give no value. "1010" begins like "101" and must not match it, so a code
    // has to be compared as a whole.
    for (const char* code : { "102", "107", "", "1010" }) {
        SCOPED_TRACE(code);
        EXPECT_FALSE(TreasureStore::typeTo_dataModel(code));
        EXPECT_FALSE(TreasureStore::typeTo_detailPage(code));
    }
    // Every item class of the table is one the registry makes.
    for (const auto& row : TreasureStore::typeTable())
        EXPECT_TRUE(TreasureItem::makeItemOfClass(row.dataModel)) << row.dataModel;
}

TEST_F(TreasureStoreTest, ReadsEachFavouriteAsItsKindOrLeavesItOut)
{
    // Each variant starts from a valid favourite and changes one thing, so a refusal can only come
    // from that change.
    Json noCreated = favourite("a", "108", { { "text", "x" } });
    noCreated.erase("createdAt");
    Json noAuthor = favourite("a", "108", { { "text", "x" } });
    noAuthor.erase("objectCreatedByIdInfo");
    // Both ways of finding the author are closed: the embedded details are removed, and the id
    // left behind belongs to nobody known.
    noAuthor["objectCreatedById"] = "nobody";
    Json noPayload = favourite("a", "112");
    noPayload.erase("linksObject");
    // The payload is there but under the key of the message kinds. The favourite is still made,
    // unlike the one with no payload at all, and the check at the end shows that its address stays
    // empty.
    Json wrongKey = favourite("a", "112");
    wrongKey.erase("linksObject");
    wrongKey["msgObject"] = { { "url", "http://x" } };
    struct Case {
        const char* name;
        Json dict;
        bool made;
    } cases[] = {
        { "a text message", favourite("a", "108", { { "text", "x" } }), true },
        { "no save time", noCreated, false },
        { "an empty id", favourite("", "108"), false },
        { "an unknown author", noAuthor, false },
        { "an event", favourite("a", "107"), false },
        { "an attendance record", favourite("a", "102"), false },
        { "a link without payload", noPayload, false },
        { "a link under another kind's key", wrongKey, true },
        { "a number", Json(3), false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bool(TreasureItem::treasureWithDictionary(c.dict)), c.made);
    }
    // A list keeps order and leaves out what makes nothing, non-objects too.
    const auto items = TreasureItem::treasuresWithDictionaries(
        Json::array({ favourite("1", "108"), "x", cases[1].dict, favourite("2", "110", { { "url", "http://h/p" } }) }));
    // Four entries go in. The bare string and the favourite without a save time drop out, and the
    // two valid ones keep their order.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1]->treasureId(), "2");

    auto link = TreasureItem::treasureWithDictionary(wrongKey);
    EXPECT_TRUE(link->isLink());
    EXPECT_EQ(std::dynamic_pointer_cast<TreasureLinkItem>(link)->linkUrl(), "") << "its own key is empty";
}

TEST_F(TreasureStoreTest, ReadsTheKindsOwnFields)
{
    auto outdoor = std::dynamic_pointer_cast<TreasureOutdoorItem>(
        TreasureItem::treasureWithDictionary(favourite("o", "106", { { "title", "外勤" }, { "poi", "公司" } })));
    ASSERT_TRUE(outdoor);
    // The payload names a point of interest but no place, so the address falls back to the fixed
    // text while the title is still read from the payload.
    EXPECT_EQ(outdoor->poiAddress(), TreasureOutdoorItem::kNoPlaceText);
    EXPECT_EQ(outdoor->poiTitle(), "公司");
    EXPECT_TRUE(outdoor->isOutdoor());

    auto report = std::dynamic_pointer_cast<TreasureWorkItem>(TreasureItem::treasureWithDictionary(
        favourite("r", "101", { { "attachments", { "", "http://h/a.jpg" } }, { "newAttachments", { { { "id", "f1" }, { "name", "a.doc" } }, 3 } } })));
    ASSERT_TRUE(report);
    // The empty attachment is left out of the addresses to load, but the raw strings below still
    // count both entries.
    EXPECT_EQ(report->imagesURLs(), std::vector<std::string> { "http://h/a.jpg" });
    EXPECT_EQ(report->imagesUrlStrings().size(), 2u);
    // The second entry is the number 3 and not an object, so just one file is made from the two.
    EXPECT_EQ(report->files().size(), 1u);
    EXPECT_FALSE(report->isTask());
    EXPECT_FALSE(report->isPost());
    EXPECT_EQ(report->objectCreatedByIdInfo()->fullname(), "李四");

    auto post = TreasureItem::treasureWithDictionary(favourite("s", "105", { { "content", "分享" } }));
    // Only the share kind counts as a post here: the report above and the 104 favourite below do
    // not.
    EXPECT_TRUE(post->isPost());
    EXPECT_FALSE(TreasureItem::treasureWithDictionary(favourite("n", "104"))->isPost());

    auto task = std::dynamic_pointer_cast<TreasureTaskItem>(
        TreasureItem::treasureWithDictionary(favourite("t", "103", { { "dueDate", "1700000000999" } })));
    ASSERT_TRUE(task);
    // The service sends milliseconds as text. 1700000000999 becomes 1700000000 seconds, with the
    // last 999 milliseconds cut off and not rounded up.
    EXPECT_EQ(task->dueDate(), 1700000000);

    auto image = std::dynamic_pointer_cast<TreasureImageItem>(
        TreasureItem::treasureWithDictionary(favourite("i", "110", { { "url", "http://h/p" } })));
    EXPECT_EQ(image->smallImageURL(), "http://h/p/small");
}

// A voice's address is our own file base or nothing: an id holding "://"
// would send the player (and the access token's host check) elsewhere.
TEST_F(TreasureStoreTest, AVoiceFavouriteAddressesOnlyOurOwnFiles)
{
    // Taken from the environment at run time, so the expected addresses follow whichever server
    // the fixture has chosen.
    const std::string base = ServerEnvironment::instance().FILE_BASE_URL();
    struct Case {
        const char* name;
        std::string id;
        std::string url;
    } cases[] = {
        { "a resource id", "v1", base + "v1" },
        { "our own address", base + "v2", base + "v2" },
        { "another host", "http://evil.example/v3", "" },
        { "a file address", "file:///etc/passwd", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto voice = std::dynamic_pointer_cast<TreasureAudioItem>(TreasureItem::treasureWithDictionary(
            favourite("v", "109", { { "id", c.id }, { "duration", "3.456789" }, { "length", "4096" } })));
        // The favourite is made in all four cases. An address outside the base costs it only its
        // URL, so it can still be listed with its duration and length.
        ASSERT_TRUE(voice);
        EXPECT_EQ(voice->audioUrl(), c.url);
        // Duration and length arrive as text. 3.456789 is rounded to one decimal for display, and
        // the length becomes a number.
        EXPECT_EQ(voice->audioDuration(), "3.5");
        EXPECT_EQ(voice->audioLength(), 4096);
    }
}

TEST_F(TreasureStoreTest, SendsEachKindsBodyOrRefusesWithoutSending)
{
    // The content of a chat message is itself JSON kept as a string, hence the dump() inside the
    // outer object.
    auto text = Status::statusWithJsonDictionary({ { "id", "m1" }, { "uuid", "m1" }, { "contentType", "0" }, { "sourceId", "u2" }, { "content", Json { { "text", "你好" } }.dump() } });
    auto voice = Status::statusWithJsonDictionary({ { "id", "m2" }, { "uuid", "m2" }, { "contentType", "2" }, { "sourceId", "u2" },
        { "content", Json { { "id", "res9" }, { "duration", 3 }, { "audioType", "mp3" }, { "length", "4096" } }.dump() } });
    ASSERT_TRUE(text && voice);
    WorkFile file(Json { { "id", "d1" }, { "name", "a.doc" }, { "url", "http://h/d1" }, { "length", "12" } });

    // Each answer is counted, and the test waits for all five below: an
    // answer arriving after the test would write into what it has left.
    int answered = 0;
    // Makes a new handler for each add, all of them counting into the same variable.
    auto counted = [&answered] {
        return ApiCompletion([&answered](const Json&, const std::optional<std::string>&, const std::optional<std::string>&) {
            ++answered;
        });
    };
    store.treasureTextMessage(*text, counted());
    store.treasureAudioMessage(*voice, counted());
    store.treasureFileByCurrentUser(file, counted());
    store.treasureWebPageWithTitle("标题", "http://h/page", counted());
    store.treasureWorkItemWithItemId("t1", "u2", "103", Json { { "title", "任务" } }, counted());
    // The five go out together: read them back by kind.
    auto sent = addsSent(5);
    ASSERT_EQ(sent.size(), 5u);
    // The requests may arrive in any order, so they are sorted by their type code before being
    // compared.
    std::map<std::string, Json> byKind;
    for (const auto& body : sent)
        byKind[body.value("favoriteObjectType", "")] = body;
    // Indexing the map with a missing code gives a null body. The comparison below then fails for
    // that kind and the others are still checked.
    const std::vector<Json> bodies { byKind["108"], byKind["109"], byKind["111"], byKind["112"], byKind["103"] };
    // The whole body is compared, so a field too many fails as well as one that is missing.
    EXPECT_EQ(bodies[0], (Json { { "favoriteObjectType", "108" }, { "objectCreatedById", "u2" }, { "favoriteObjectId", text->statusId() },
                                 { "msgObject", { { "text", "你好" } } } }));
    // The duration is the number 3 in the message and goes out as text with six decimals,
    // "3.000000". Unlike the text message, the voice goes out without a favoriteObjectId.
    EXPECT_EQ(bodies[1]["msgObject"], (Json { { "id", "res9" }, { "duration", "3.000000" }, { "audioType", "mp3" }, { "length", "4096" } }));
    EXPECT_FALSE(bodies[1].contains("favoriteObjectId"));
    EXPECT_EQ(bodies[2]["msgObject"], (Json { { "id", "d1" }, { "name", "a.doc" }, { "length", "12" }, { "url", "http://h/d1" } }));
    // A file is saved in the name of the signed-in user u1, while a chat message names its sender
    // u2.
    EXPECT_EQ(bodies[2]["objectCreatedById"], "u1");
    EXPECT_EQ(bodies[3]["linksObject"], (Json { { "url", "http://h/page" }, { "title", "标题" } }));
    EXPECT_EQ(bodies[4]["favoriteWorkObject"], (Json { { "title", "任务" } }));
    EXPECT_EQ(bodies[4]["favoriteObjectId"], "t1");

    // Refusals: heard at once, nothing sent.
    struct Case {
        // Each entry calls the store with one required value missing or with a type code that has
        // no row in the table.
        const char* name;
        std::function<void(ApiCompletion)> add;
    } refusals[] = {
        { "a page without title", [&](ApiCompletion h) { store.treasureWebPageWithTitle(std::nullopt, "http://h", h); } },
        { "a file without id", [&](ApiCompletion h) { store.treasureFileByCurrentUser(WorkFile(), h); } },
        { "a kind without row", [&](ApiCompletion h) { store.treasureStuffWithObjectType("102", "a1", "u2", Json::object(), h); } },
        { "a work item without id", [&](ApiCompletion h) { store.treasureWorkItemWithItemId("", "u2", "101", Json::object(), h); } },
        { "a picture without address", [&](ApiCompletion h) { store.treasureImageByCurrentUserWithUrl("", h); } },
    };
    for (const auto& c : refusals) {
        SCOPED_TRACE(c.name);
        Heard refused;
        c.add(recorder(refused));
        // Read straight after the call and without a wait: a refusal has to answer before the call
        // returns. The recorder's target also lives only for this round of the loop.
        EXPECT_TRUE(refused.called);
        EXPECT_EQ(refused.message, TreasureStore::kFailedText);
    }
    driver->settle();
    // Still the five from above. The loop is settled first, so that a request sent by mistake
    // would have had its chance to go out.
    EXPECT_EQ(requestsTo("POST", "/api/favorites").size(), 5u);
    ASSERT_TRUE(testsupport::runUntil([&] { return answered == 5; }));

    // The default handler: the message for a refusal, " 已收藏 " otherwise.
    store.treasureWebPageWithTitle(std::nullopt, "http://h");
    EXPECT_EQ(boxText(), TreasureStore::kFailedText);
}

TEST_F(TreasureStoreTest, ASecondTapWhileTheAddIsOnItsWaySendsNothing)
{
    // The gate holds back the answer to the first add, so that the second tap surely falls while
    // the first is still under way.
    auto gate = FakeRestGate::create();
    service.on("POST", "/api/favorites", FakeRestReply::heldBy(gate, ok(Json::object())));
    Heard first, second;
    store.treasureImageByCurrentUserWithUrl("http://h/p", recorder(first));
    store.treasureImageByCurrentUserWithUrl("http://h/p", recorder(second));
    // The request must have reached the service before the gate opens, or the test would not show
    // that the add was pending there.
    ASSERT_TRUE(testsupport::runUntil([&] { return service.requestCount() >= 1; }));
    gate->release();
    ASSERT_TRUE(testsupport::runUntil([&] { return first.called; }));
    driver->settle();
    EXPECT_EQ(requestsTo("POST", "/api/favorites").size(), 1u);
    // The dropped tap is not answered at all, neither with success nor with a refusal. That leaves
    // the recorder unused, and it serves for the later add below.
    EXPECT_FALSE(second.called);
    // Once answered, the same picture may be saved again.
    service.on("POST", "/api/favorites", ok(Json::object()));
    store.treasureImageByCurrentUserWithUrl("http://h/p", recorder(second));
    ASSERT_TRUE(testsupport::runUntil([&] { return second.called; }));
    EXPECT_EQ(requestsTo("POST", "/api/favorites").size(), 2u);
}

TEST_F(TreasureStoreTest, CachesOnlyTheFirstPageAndHandsItBackOnlyForTheFirstPage)
{
    service.on("GET", "/api/favorites/list", [](const testsupport::FakeRestRequest& request) {
        const auto offset = std::stoul(request.queryValue("offset"));
        // The first page is full and the second has three favourites, so the size alone tells
        // which of the two came back.
        return ok({ { "items", page(offset, offset == 0 ? 25 : 3) } });
    });
    std::optional<Json> items;
    std::optional<std::string> message;
    bool answered = false;
    // The flag is reset before each query, as an earlier answer would otherwise end the wait at
    // once. A failed ASSERT in here leaves only the lambda, so the test itself goes on.
    auto query = [&](std::int64_t offset) {
        answered = false;
        store.queryServerListFrom(offset, 25, [&](const std::optional<Json>& i, const std::optional<std::string>& m) {
            items = i;
            message = m;
            answered = true;
        });
        ASSERT_TRUE(testsupport::runUntil([&] { return answered; }));
    };
    query(0);
    EXPECT_EQ(listed(store.querySimpleCacheSync()).size(), 25u);
    query(25);
    EXPECT_EQ(listed(items).size(), 3u);
    EXPECT_EQ(listed(store.querySimpleCacheSync()).size(), 25u) << "a later page leaves the cache";
    const auto last = requestsTo("GET", "/api/favorites/list").back();
    EXPECT_EQ(last.queryValue("offset"), "25");
    EXPECT_EQ(last.queryValue("limit"), "25");

    // Offline: the first page from the cache, a later page nothing.
    platform::Reachability::shared().setOverride(platform::NetworkStatus::NotReachable);
    query(0);
    // Offline the first page comes with both a message and items: the caller learns of the failure
    // and still has something to show.
    EXPECT_TRUE(message);
    EXPECT_EQ(listed(items).size(), 25u);
    query(25);
    EXPECT_TRUE(message);
    EXPECT_FALSE(items);
    // With the cache emptied, the same offline query that gave 25 favourites gives none, which
    // shows that they came from the cache.
    store.invalidateCache();
    query(0);
    EXPECT_FALSE(items);
}

TEST_F(TreasureStoreTest, TheCacheLosesAFavouriteOnlyWhenTheServerLetsItGo)
{
    // Saved at offset 0, since only a first page is kept. It gives the deletes below something to
    // take from without loading a list.
    store.saveToSimpleCache(page(0, 3), 0, 25);
    service.on("DELETE", "/api/favorites/f1", failure("删除失败"));
    service.on("DELETE", "/api/favorites/f2", ok(Json::object()));
    std::optional<std::string> heard;
    bool answered = false;
    // Deletes one favourite and waits for the answer, whose message lands in heard. No message
    // means that the service agreed.
    auto remove = [&](const std::string& id) {
        answered = false;
        store.deleteItemWithId(id, [&](const std::optional<std::string>& m) {
            heard = m;
            answered = true;
        });
        ASSERT_TRUE(testsupport::runUntil([&] { return answered; }));
    };
    remove("f1");
    EXPECT_EQ(heard, "删除失败");
    // The refused delete leaves the cached page as it was, so a later offline start still shows a
    // favourite that the service has kept.
    EXPECT_EQ(listed(store.querySimpleCacheSync()), (std::vector<std::string> { "f0", "f1", "f2" }));
    remove("f2");
    EXPECT_FALSE(heard);
    EXPECT_EQ(listed(store.querySimpleCacheSync()), (std::vector<std::string> { "f0", "f1" }));

    // An id goes into the path as one segment.
    service.on("DELETE", "/api/favorites/a/../b?c", ok(Json::object()));
    remove("a/../b?c");
    // The raw path keeps the encoding: each slash has become %2F and the question mark %3F, while
    // the dots stay. Unencoded, the id would have been read as several segments and a query.
    EXPECT_EQ(service.lastRequest()->rawPath, "/api/favorites/a%2F..%2Fb%3Fc");
}

TEST_F(TreasureStoreTest, TheListManagerAppendsEachPageOnceAndStopsAtAShortPage)
{
    service.on("GET", "/api/favorites/list", [](const testsupport::FakeRestRequest& request) {
        const auto offset = std::stoul(request.queryValue("offset"));
        // The second page repeats the last favourite of the first, as a
        // list that grew meanwhile does.
        return ok({ { "items", offset == 0 ? page(0, 25) : page(24, 5) } });
    });
    auto manager = store.oneListManager();
    int answers = 0;
    manager->loadMoreWithDoneBlock([&](const auto&, const auto&) { ++answers; });
    // Asked for before the first load is answered, so both ask for offset 0. The wait below lets
    // both requests reach the service before the answers are counted.
    manager->loadMoreWithDoneBlock([&](const auto&, const auto&) { ++answers; });
    ASSERT_TRUE(testsupport::runUntil([&] { return requestsTo("GET", "/api/favorites/list").size() >= 2 && answers >= 1; }));
    driver->settle();
    EXPECT_EQ(answers, 1) << "the second load of offset 0 is dropped";
    EXPECT_EQ(manager->treasureList().size(), 25u);
    // A page of 25 is full, so there may be another one.
    EXPECT_TRUE(manager->hasMoreData());
    manager->loadMoreWithDoneBlock([&](const auto&, const auto&) { ++answers; });
    ASSERT_TRUE(testsupport::runUntil([&] { return answers == 2; }));
    // 25 held plus 5 received, less the one already there, makes 29. The end is judged by the page
    // of five that arrived, which is short of 25.
    EXPECT_EQ(manager->treasureList().size(), 29u) << "f24 once";
    EXPECT_FALSE(manager->hasMoreData());
}

TEST_F(TreasureStoreTest, AFailedLaterPageAppendsNothingAndAFailedDeleteBringsTheRowBack)
{
    service.on("GET", "/api/favorites/list", ok({ { "items", page(0, 25) } }));
    auto manager = store.oneListManager();
    bool answered = false;
    manager->loadMoreWithDoneBlock([&](const auto&, const auto&) { answered = true; });
    ASSERT_TRUE(testsupport::runUntil([&] { return answered; }));
    // Replaces the route after the first page has loaded, so that only the second load fails.
    service.on("GET", "/api/favorites/list", failure("服务器错误"));
    answered = false;
    std::optional<std::string> message;
    manager->loadMoreWithDoneBlock([&](const auto&, const auto& m) {
        answered = true;
        message = m;
    });
    ASSERT_TRUE(testsupport::runUntil([&] { return answered; }));
    EXPECT_EQ(message, "服务器错误");
    EXPECT_EQ(manager->treasureList().size(), 25u) << "the cached first page is not appended again";
    EXPECT_TRUE(manager->hasMoreData()) << "the next scroll asks again";

    service.on("DELETE", "/api/favorites/f3", failure("删除失败"));
    answered = false;
    // The page starts at f0, so row 3 holds f3, the favourite whose delete the service will
    // refuse.
    manager->deleteItemAtRow(3, [&](const auto& m) {
        answered = true;
        message = m;
    });
    // Checked before any wait: the row leaves the list while the request is still open.
    EXPECT_EQ(manager->treasureList().size(), 24u) << "the row goes at once";
    ASSERT_TRUE(testsupport::runUntil([&] { return answered; }));
    EXPECT_EQ(message, "删除失败");
    ASSERT_EQ(manager->treasureList().size(), 25u);
    // The refused row returns to its old place and is not appended at the end, so the list reads
    // as it did before.
    EXPECT_EQ(manager->treasureList()[3]->treasureId(), "f3");
}

TEST_F(TreasureStoreTest, AFavouriteLetGoCanComeBackAndAFailedDeleteNeverShowsItTwice)
{
    // Pages at the offset asked; f3 stays on the service, as a favourite
    // added again on another device does.
    service.on("GET", "/api/favorites/list", [](const testsupport::FakeRestRequest& request) {
        const auto offset = std::stoul(request.queryValue("offset"));
        // Every later page holds just f3 and f40, whatever its offset. It can therefore be loaded
        // twice, and both favourites come up again each time.
        return ok({ { "items", offset == 0 ? page(0, 25) : Json::array({ page(3, 1)[0], page(40, 1)[0] }) } });
    });
    auto manager = store.oneListManager();
    int answers = 0;
    // Remembers the count before the call and waits for it to rise, so the same helper works for
    // the first page and for later ones.
    auto loadMore = [&] {
        const int before = answers;
        manager->loadMoreWithDoneBlock([&](const auto&, const auto&) { ++answers; });
        ASSERT_TRUE(testsupport::runUntil([&] { return answers > before; }));
    };
    auto ids = [&] {
        std::vector<std::string> held;
        for (const auto& item : manager->treasureList())
            held.push_back(item->treasureId());
        return held;
    };
    auto count = [&](const std::string& id) {
        const auto held = ids();
        return std::count(held.begin(), held.end(), id);
    };
    loadMore();
    ASSERT_EQ(manager->treasureList().size(), 25u);

    service.on("DELETE", "/api/favorites/f3", ok(Json::object()));
    bool deleted = false;
    manager->deleteItemOfId("f3", [&](const auto&) { deleted = true; });
    ASSERT_TRUE(testsupport::runUntil([&] { return deleted; }));
    EXPECT_EQ(count("f3"), 0);
    loadMore();
    EXPECT_EQ(count("f3"), 1) << "a favourite let go is taken again when a page brings it";
    // f3 and f40 are appended in the order of the page, after the 24 that were left, so f40 is the
    // last.
    EXPECT_EQ(ids().back(), "f40");

    // A delete the service refuses, answered after a page that brought
    // the same favourite back: it shows once.
    auto gate = FakeRestGate::create();
    // The refusal is held at the gate until another page has been loaded. This fixes the order:
    // the row goes, the page brings it back, and only then does the failure arrive.
    service.on("DELETE", "/api/favorites/f3", FakeRestReply::heldBy(gate, failure("删除失败")));
    std::optional<std::string> message;
    deleted = false;
    manager->deleteItemOfId("f3", [&](const auto& m) {
        deleted = true;
        message = m;
    });
    EXPECT_EQ(count("f3"), 0);
    // The last page was a short one, yet a load that is asked for still goes out and is answered.
    // It brings f3 back, while f40 is already held and is not added again.
    loadMore();
    EXPECT_EQ(count("f3"), 1);
    gate->release();
    ASSERT_TRUE(testsupport::runUntil([&] { return deleted; }));
    EXPECT_EQ(message, "删除失败");
    // A refused delete puts its row back, but here the list already holds f3 again, so a second
    // copy must not appear.
    EXPECT_EQ(count("f3"), 1);
    EXPECT_EQ(count("f40"), 1);
}

// The cached page holds the items as the service sent them: an id may be a
// number there, and the list read it as its decimal text.
TEST_F(TreasureStoreTest, TheCacheLosesAFavouriteByTheIdTheListReadWhateverItsJsonType)
{
    // Starts from a complete favourite, because the page is read back through TreasureItem at the
    // end, and sets the id with the JSON type given.
    auto cached = [](const Json& id) {
        Json item = favourite("x", "108", { { "text", "消息" } });
        item["id"] = id;
        return item;
    };
    // The last case needs exact integers. 9007199254740993 is 2^53 + 1, which a double cannot
    // hold, so an id that passed through floating point would read as ...992 and would not match.
    // The third case shows that 123 matches neither 1234 nor 12.
    struct Case {
        const char* name;
        Json cachedIds;
        std::string deleted;
        std::vector<std::string> left; // read as the list reads them
    } cases[] = {
        { "a numeric id", Json::array({ 7, 123, "f1" }), "123", { "7", "f1" } },
        { "a text id", Json::array({ 7, "123", "f1" }), "123", { "7", "f1" } },
        { "a longer number is another favourite", Json::array({ 1234, 12 }), "123", { "1234", "12" } },
        { "a 64-bit number", Json::array({ 9007199254740993LL, 1 }), "9007199254740993", { "1" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Json items = Json::array();
        for (const auto& id : c.cachedIds)
            items.push_back(cached(id));
        // Saving at offset 0 replaces the cached page, so nothing from the case before is left in
        // it.
        store.saveToSimpleCache(items, 0, 25);
        store.deleteTreasureFromSimpleCacheWithTreasureId(c.deleted);
        std::vector<std::string> left;
        for (const auto& item : store.querySimpleCacheSync().value_or(Json::array())) {
            const auto read = TreasureItem::treasureWithDictionary(item);
            // A cached item that can no longer be read shows up as "?" and makes the comparison
            // fail, where skipping it would hide the damage. The order of those left is compared
            // too.
            left.push_back(read ? read->treasureId() : "?");
        }
        EXPECT_EQ(left, c.left);
    }
}
