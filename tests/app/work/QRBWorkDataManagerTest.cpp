/*
 * Checks the work feed's data manager against a fake server and the copies it keeps in the store.
 * Raw text written with setCachedValue shows what a read accepts or throws away, while the
 * manager's own store calls show what it agrees to write. Requests answer through callbacks that
 * the cases collect in vectors and wait for with runUntil, so a canned reply has to be registered
 * before the call that asks for it. The last case changes the session while a reply is still held
 * back.
 */
#include "work/QRBWorkDataManager.h"

#include <memory>
#include <string>
#include <vector>

#include "SDK/NetClient/StoredValues.h"
#include "app/work/FeedFixture.h"
#include "work/QRBWork.h"

using testsupport::FakeRestGate;
using testsupport::FakeRestReply;

namespace {

// One call of a detail callback, copied so that it can be checked later. A query may answer twice,
// from the store and then from the server, so the order of these in a vector matters.
struct WorkAnswer {
    std::shared_ptr<QRBWork> work;
    std::optional<std::string> message;
    StatusKind kind = 0;
};

// Names no objectType, so the kind of the post has to come from the key or argument it is used
// with. extra fills "content", which lets two copies of one id be told apart; null leaves the key
// out altogether.
Json workDict(const char* id, const char* extra = nullptr)
{
    Json dict { { "id", id }, { "title", "周报" }, { "likeList", Json::array() } };
    if (extra)
        dict["content"] = extra;
    return dict;
}

} // namespace

class QRBWorkDataManagerTest : public FeedFixture {
protected:
    QRBWorkDataManager& manager = QRBWorkDataManager::sharedManager();

    // expected has to be the full number of answers the query will give, since the callback writes
    // by reference into a vector that lives only as long as this call.
    std::vector<WorkAnswer> queryDetail(const std::string& id, const std::string& type, std::size_t expected)
    {
        std::vector<WorkAnswer> answers;
        manager.queryDetailWithObjectId(id, type, [&](const auto& work, const auto& message, StatusKind kind) {
            answers.push_back({ work, message, kind });
        });
        // EXPECT and not ASSERT, because a fatal assertion can't leave a method that returns a
        // value. When the wait fails, the caller therefore still runs on, with fewer answers than
        // it asked for.
        EXPECT_TRUE(testsupport::runUntil([&] { return answers.size() >= expected; }));
        return answers;
    }
};

TEST_F(QRBWorkDataManagerTest, KeepsOnlyStoredCopiesThatMatchTheirKey)
{
    // A single post's key joins the prefix, the id and the kind number. A first page's key ends in
    // a name for the kind instead, so "106" appears there as "outdoor/my".
    const auto key = QRBWorkDataManager::modelKeyForModelId("r1", "101");
    EXPECT_EQ(key, "ModelItemCacheKey_r1_101");
    EXPECT_EQ(QRBWorkDataManager::listKeyForModelType("106"), "FirstPageListItemCacheKey_outdoor/my");

    // The key stands for id r1 and kind 101, and a text that contradicts either is refused. A
    // missing objectType is no contradiction: the first row has none and is found, while the row
    // that says "105" is not.
    struct Case {
        const char* name;
        std::optional<std::string> stored;  // the text under r1/101
        bool found;
    } cases[] = {
        { "the post itself", workDict("r1").dump(), true },
        { "a number id", R"({"id":1,"title":"x"})", false },
        { "another id", workDict("r2").dump(), false },
        { "another kind", R"({"id":"r1","objectType":"105"})", false },
        { "a corrupt text", R"({"id":"r1",)", false },
        { "a list", R"([{"id":"r1"}])", false },
        { "an empty dictionary", "{}", false },
        { "nothing", std::nullopt, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All rows share one key, so each write also wipes what the row before left behind.
        setCachedValue(key, c.stored);
        const auto model = manager.queryModelWithObjectId("r1", "101");
        EXPECT_EQ(bool(model), c.found);
        if (model) {
            // The stored text doesn't mention a kind, so this one comes from the query's argument,
            // and it also decides the class that is built.
            EXPECT_EQ(model->objectType(), "101");
            EXPECT_TRUE(dynamic_cast<QRBReport*>(model.get()));
            EXPECT_EQ(cachedValue(key), c.stored) << "a sound copy stays";
        } else {
            // value_or makes a removed entry and a blank one look the same, so either way of
            // dropping the copy passes.
            EXPECT_EQ(cachedValue(key).value_or(""), "") << "a mismatched copy goes";
        }
    }

    // Stores refused: no id, no kind, no dictionary, a kind outside the table.
    manager.storeModelWithDictionary(workDict("x"), "", "101");
    manager.storeModelWithDictionary(workDict("x"), "x", "");
    manager.storeModelWithDictionary(Json::array(), "x", "101");
    EXPECT_EQ(cachedValue(QRBWorkDataManager::modelKeyForModelId("x", "101")).value_or(""), "");
    EXPECT_FALSE(QRBWork::modelFor_type("102", workDict("x")));

    // A model is stored with its like list.
    auto share = QRBWork::modelFor_type("105", workDict("s1"));
    // toggleLike takes no user, so the like belongs to whoever is current; the id is set here to
    // match the u1 asked for after the round trip.
    QZUser::currentUser().setUserId(std::string("u1"));
    share->toggleLike();
    manager.storeModel(share);
    auto back = manager.queryModelWithObjectId("s1", "105");
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->isLikedBy("u1"));
}

TEST_F(QRBWorkDataManagerTest, KeepsOnlyFirstPagesOfOneKindMadeOfDictionaries)
{
    const auto key = QRBWorkDataManager::listKeyForModelType("104");
    // A page is kept whole or not at all: the 3 in the third row keeps the valid a1 out as well.
    // An empty page is still a page, and its text "[]" is what tells it from a refused one.
    struct Case {
        const char* name;
        Json dicts;
        bool stored;
    } cases[] = {
        { "two posts", Json::array({ workDict("a1"), workDict("a2") }), true },
        { "an empty page", Json::array(), true },
        { "a number among them", Json::array({ workDict("a1"), 3 }), false },
        { "a dictionary", workDict("a1"), false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, a page stored by an earlier row would make a refused one look stored.
        setCachedValue(key, std::nullopt);
        manager.storeListWithDictionaries(c.dicts, "104");
        EXPECT_EQ(cachedValue(key).value_or("") != "", c.stored);
    }

    // Models of two kinds are no first page.
    setCachedValue(key, std::nullopt);
    // storeListWithModels is given no kind, so it has to find one in the models, and 104 beside
    // 105 leaves no single key to store under.
    std::vector<std::shared_ptr<QRBModel>> mixed { QRBWork::modelFor_type("104", workDict("a1")),
        QRBWork::modelFor_type("105", workDict("s1")) };
    manager.storeListWithModels(mixed);
    EXPECT_EQ(cachedValue(key).value_or(""), "");
    std::vector<std::shared_ptr<QRBModel>> same { QRBWork::modelFor_type("104", workDict("a1")),
        QRBWork::modelFor_type("104", workDict("a2")) };
    manager.storeListWithModels(same);
    auto page = manager.queryListWithType("104");
    ASSERT_TRUE(page);
    ASSERT_EQ(page->size(), 2u);
    EXPECT_EQ((*page)[1]->objectId(), "a2");

    // Damaged pages are dropped on reading.
    for (const char* text : { "[1,2]", "[{\"id\":\"a1\",\"objectType\":\"105\"}]", "[{", "{}" }) {
        SCOPED_TRACE(text);
        // Each text fails for its own reason: numbers in place of posts, a post of kind 105 under
        // the key of 104, a text cut short, and a dictionary where a list belongs.
        setCachedValue(key, std::string(text));
        EXPECT_FALSE(manager.queryListWithType("104"));
        EXPECT_EQ(cachedValue(key).value_or(""), "");
    }
}

TEST_F(QRBWorkDataManagerTest, TogglesLikesOnlyAfterTheServerAgreed)
{
    // The answers pile up over the whole test, so the size marks the step: 1 for the missing id, 2
    // for the refusal, 3 and 4 for the two toggles the server accepts.
    std::vector<std::pair<std::optional<std::string>, StatusKind>> answers;
    auto done = [&](const auto& message, StatusKind kind) { answers.push_back({ message, kind }); };

    // Without an id nothing is sent.
    manager.toggleLikeObject(QRBWork::modelFor_type("105", Json { { "title", "t" } }), done);
    // Checked without a wait, because a bad argument is answered before toggleLikeObject returns.
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].first, "参数检查失败");
    EXPECT_EQ(answers[0].second, QRBWorkDataManager::kStatusKindBadArguments);
    EXPECT_EQ(service.requestCount(), 0u);

    auto post = QRBWork::modelFor_type("105", workDict("s1"));
    service.on("POST", "/api/likes", failure("50001", "不能赞"));
    manager.toggleLikeObject(post, done);
    ASSERT_TRUE(testsupport::runUntil([&] { return answers.size() == 2; }));
    EXPECT_EQ(answers[1].first, "不能赞");
    EXPECT_FALSE(post->isLikedBy("u1"));
    // This post was never stored by hand, so finding nothing shows that a refused like doesn't
    // write it either.
    EXPECT_FALSE(manager.queryModelWithObjectId("s1", "105"));

    service.on("POST", "/api/likes", ok(Json::object()));
    manager.toggleLikeObject(post, done);
    ASSERT_TRUE(testsupport::runUntil([&] { return answers.size() == 3; }));
    EXPECT_FALSE(answers[2].first);
    EXPECT_TRUE(post->isLikedBy("u1"));
    // The accepted like has stored the whole post, not just changed the model in memory.
    EXPECT_TRUE(manager.queryModelWithObjectId("s1", "105")->isLikedBy("u1"));
    // Compared as a whole, so the body holds the kind and id and nothing that says whether the
    // like is being set or taken back.
    EXPECT_EQ(service.lastRequest()->json(), (Json { { "objectType", "105" }, { "objectId", "s1" } }));

    // The same call against the same reply now removes the like; the direction depends on the
    // state of the post.
    manager.toggleLikeObject(post, done);
    ASSERT_TRUE(testsupport::runUntil([&] { return answers.size() == 4; }));
    EXPECT_FALSE(post->isLikedBy("u1"));
}

TEST_F(QRBWorkDataManagerTest, AnswersDetailsFromTheStoreThenTheServer)
{
    // The two copies differ only in their content, which shows the side an answer came from: "旧"
    // is the store's, "新" the server's.
    service.on("GET", "/api/reports/*", ok(workDict("r1", "新")));
    manager.storeModelWithDictionary(workDict("r1", "旧"), "r1", "101");

    auto answers = queryDetail("r1", "101", 2);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0].kind, QRBWorkDataManager::kStatusKindCached);
    EXPECT_EQ(answers[0].work->debugRequestData()["content"], "旧");
    EXPECT_EQ(answers[1].kind, 0u);
    EXPECT_EQ(answers[1].work->debugRequestData()["content"], "新");
    EXPECT_EQ(manager.queryModelWithObjectId("r1", "101")->debugRequestData()["content"], "新");

    // A deleted post loses its stored copy; the next query has no cached answer.
    service.on("GET", "/api/reports/*", failure("40012", "该汇报已删除"));
    // Still two answers, because the copy saved by the query before answers first and the server's
    // refusal follows as the second.
    answers = queryDetail("r1", "101", 2);
    EXPECT_EQ(answers[1].message, "该汇报已删除");
    EXPECT_FALSE(answers[1].work);
    EXPECT_FALSE(manager.queryModelWithObjectId("r1", "101"));
    // Only one answer is awaited now; with the stored copy gone, waiting for two would never end
    // well.
    answers = queryDetail("r1", "101", 1);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_NE(answers[0].kind, QRBWorkDataManager::kStatusKindCached);

    // A reply that is no dictionary stores nothing and builds no post.
    service.on("GET", "/api/reports/*", ok(Json::array({ 1, 2 })));
    answers = queryDetail("r2", "101", 1);
    EXPECT_FALSE(answers[0].work);
    EXPECT_FALSE(manager.queryModelWithObjectId("r2", "101"));
}

TEST_F(QRBWorkDataManagerTest, SplicesIdsAsOneEncodedSegmentAndSendsNothingWithoutOne)
{
    // The wide pattern replies to whatever path gets built, so a badly spliced id shows up as a
    // wrong rawPath below and not as a missing reply.
    service.on("GET", "/api/*", ok(workDict("a/b?c#d")));
    service.on("DELETE", "/api/*", ok(Json::object()));
    auto answers = queryDetail("a/b?c#d", "104", 1);
    ASSERT_EQ(service.requestCount(), 1u);
    // Left as they are, the slash would add a segment, the question mark would start the query and
    // the hash would cut off the rest. As %2F, %3F and %23 they stay inside the last segment.
    EXPECT_EQ(service.lastRequest()->rawPath, "/api/announcements/a%2Fb%3Fc%23d");
    EXPECT_EQ(service.lastRequest()->query.find("c#d"), std::string::npos);
    ASSERT_TRUE(answers[0].work);

    std::vector<std::optional<std::string>> deletes;
    manager.deleteObject(answers[0].work, [&](const auto& message, StatusKind) { deletes.push_back(message); });
    ASSERT_TRUE(testsupport::runUntil([&] { return deletes.size() == 1; }));
    EXPECT_EQ(service.lastRequest()->method, "DELETE");
    EXPECT_EQ(service.lastRequest()->rawPath, "/api/announcements/a%2Fb%3Fc%23d");
    // The detail reply had put this post in the store; the accepted delete takes it out again.
    EXPECT_FALSE(manager.queryModelWithObjectId("a/b?c#d", "104"));

    // No id, or a kind without a path: an answer of kind 3 and no request.
    const auto sent = service.requestCount();
    answers.clear();
    manager.queryDetailWithObjectId("", "104", [&](const auto& work, const auto& message, StatusKind kind) {
        answers.push_back({ work, message, kind });
    });
    manager.queryDetailWithObjectId("x", "999", [&](const auto& work, const auto& message, StatusKind kind) {
        answers.push_back({ work, message, kind });
    });
    manager.deleteObject(QRBWork::modelFor_type("104", Json { { "title", "t" } }),
        [&](const auto& message, StatusKind kind) {
            EXPECT_EQ(message, "参数验证失败");
            EXPECT_EQ(kind, QRBWorkDataManager::kStatusKindBadArguments);
            deletes.push_back(message);
        });
    // No wait here either: the three refusals are answered within the calls. deletes holds two
    // entries, one from the real delete above and one from the refused one.
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0].kind, QRBWorkDataManager::kStatusKindBadArguments);
    EXPECT_EQ(answers[1].kind, QRBWorkDataManager::kStatusKindBadArguments);
    EXPECT_EQ(deletes.size(), 2u);
    EXPECT_EQ(service.requestCount(), sent);
}

TEST_F(QRBWorkDataManagerTest, PagesFromTheStoreOnlyAtTheStart)
{
    const Json page = Json::array({ workDict("s1"), workDict("s2") });
    service.on("GET", "/api/posts", ok({ { "items", page } }));
    // The number of posts and the status are enough to tell the answers apart: the first page has
    // two posts, the later page one.
    std::vector<std::pair<std::size_t, StatusKind>> answers;
    auto done = [&](const auto& works, const auto&, StatusKind kind) { answers.push_back({ works.size(), kind }); };

    // Nothing is stored for 105 yet, so even the start of the list gives a single answer, with
    // status 0.
    manager.queryListWithType("105", 0, 25, done);
    ASSERT_TRUE(testsupport::runUntil([&] { return answers.size() == 1; }));
    EXPECT_EQ(answers[0], std::make_pair(std::size_t(2), StatusKind(0)));
    EXPECT_EQ(service.lastRequest()->queryValue("offset"), "0");
    EXPECT_EQ(service.lastRequest()->queryValue("limit"), "25");

    // The next start answers from the store first.
    answers.clear();
    manager.queryListWithType("105", 0, 25, done);
    ASSERT_TRUE(testsupport::runUntil([&] { return answers.size() == 2; }));
    EXPECT_EQ(answers[0].second, QRBWorkDataManager::kStatusKindCached);

    // A later page never answers from the store, nor replaces it.
    service.on("GET", "/api/posts", ok({ { "items", Json::array({ workDict("s9") }) } }));
    answers.clear();
    manager.queryListWithType("105", 25, 25, done);
    ASSERT_TRUE(testsupport::runUntil([&] { return answers.size() == 1; }));
    EXPECT_EQ(answers[0], std::make_pair(std::size_t(1), StatusKind(0)));
    // This overload reads the stored first page without a request. Two posts mean that s1 and s2
    // are still there and s9 didn't take their place.
    EXPECT_EQ(manager.queryListWithType("105")->size(), 2u);
}

TEST_F(QRBWorkDataManagerTest, ARepliedDetailNeverReachesTheNextSessionsStore)
{
    struct Case {
        const char* name;
        const char* userId;
        const char* organizationId;
    } cases[] = {
        { "organisation switch", "u1", "org2" },
        { "another user", "u2", "org1" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The row before ended in another session, so each one signs in again as u1 in org1.
        signIn("u1", "org1");
        // The gate holds the reply back, which makes room to change the session between the
        // request and its answer.
        auto gate = FakeRestGate::create();
        service.on("GET", "/api/posts/*", FakeRestReply::heldBy(gate, ok(workDict("s7"))));
        const auto before = service.requestCount();
        bool answered = false;
        manager.queryDetailWithObjectId("s7", "105", [&](const auto&, const auto&, StatusKind) { answered = true; });
        // The request must have reached the service before the session changes, or it would be
        // sent by the next session. The count runs on across the rows, hence the comparison with
        // before.
        ASSERT_TRUE(testsupport::runUntil([&] { return service.requestCount() > before; }));

        signIn(c.userId, c.organizationId);
        gate->release();
        // The caller still gets its answer after the switch; only the store has to stay untouched,
        // so the check waits for the callback first.
        ASSERT_TRUE(testsupport::runUntil([&] { return answered; }));
        EXPECT_FALSE(manager.queryModelWithObjectId("s7", "105")) << "the next session's store stays clean";
    }
}
