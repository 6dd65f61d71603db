/*
 * Checks that a search gives the same rows in the same order whether or not the search index is
 * ready. One test holds the index build on its queue through a hook, records the results, releases
 * the build and repeats the searches. The other closes and reopens the directory and expects the
 * index without any search to start it. The hold is shared between the test and the building
 * thread through holding, under holdLock.
 */
#include "ContactDocTest.h"

#include <condition_variable>
#include <mutex>

using namespace contactdoctest;

namespace {

// The search index is built behind the restore and the merges; a keystroke
// that comes before it is ready reads the records themselves and must find
// the very same rows, in the same order.
class QZContactDocSearchReadyTest : public ContactDocTest {
protected:
    void TearDown() override
    {
        // The release has to come before the wait, or a test that ended early with its build still
        // held would hang here. Waiting then makes sure that no build is still inside the hook,
        // which uses this fixture's lock.
        letIndexBuild();
        doc.waitForSearchIndex();
        ContactDocTest::TearDown();
    }

    // Holds every index build on its queue until letIndexBuild().
    void holdIndexBuilds()
    {
        // Must be installed before open(), since a build that started earlier would not be held.
        doc.hooks().willBuildSearchIndex = [this] {
            std::unique_lock lock(holdLock);
            holdChanged.wait(lock, [this] { return !holding; });
        };
    }
    // Opens the gate for good: holding is not set again, so later builds pass straight through,
    // and calling this twice does no harm.
    void letIndexBuild()
    {
        std::lock_guard lock(holdLock);
        holding = false;
        holdChanged.notify_all();
    }

    static std::array<CidList, 3> idsOf(const std::array<SharedContactList, 3>& found)
    {
        return { cidsOf(found[0]), cidsOf(found[1]), cidsOf(found[2]) };
    }

    static Json organisation()
    {
        static const char* const kNames[] = { "张三", "张伟", "王芳", "李娜", "欧阳明", "Zoe", "ANNA 张", "章子", "赵四",
            "长江", "行者", "绿叶", "吕布" };
        Json items = Json::array({ userItem(kMe, "我自己", { { "mobile", "13800000000" } }),
            userItem("a1", "小秘书", { { "type", "5" } }) });
        // Names repeat every 13 users with the round as suffix, so u1 is 张伟0 and u14 is 张伟1. Every
        // 17th user, from u0 on, is deleted.
        for (int n = 0; n < 120; ++n)
            items.push_back(userItem("u" + std::to_string(n), kNames[n % std::size(kNames)] + std::to_string(n / 13),
                { { "mobile", "139" + std::to_string(10000000 + n * 7919) }, { "status", n % 17 == 0 ? "3" : "1" } }));
        // The signed-in user belongs to the odd departments, and below to the odd groups, so the
        // list of chats holds some of them and not others.
        for (int d = 0; d < 8; ++d)
            items.push_back(departmentItem("d" + std::to_string(d), std::string(kNames[d]) + "部", kOrg,
                { "u" + std::to_string(d), d % 2 ? std::string(kMe) : "u1" }));
        for (int g = 0; g < 5; ++g)
            items.push_back(groupItem("g" + std::to_string(g), std::string(kNames[g + 3]) + "群",
                { "u" + std::to_string(g), g % 2 ? std::string(kMe) : "u9" }));
        return items;
    }

    std::mutex holdLock;
    std::condition_variable holdChanged;
    bool holding = true;
};

TEST_F(QZContactDocSearchReadyTest, KeystrokeBeforeTheIndexIsReadyFindsWhatTheIndexFinds)
{
    holdIndexBuilds();
    open();
    merge(organisation());
    const std::vector<std::string> keystrokes = { "zh", "Z", "张", "张伟", "wang", "zs", "1", "139", "1391000",
        "部", "群", "li", "lv", "ou", "anna", "x", "我", "nobody" };
    std::vector<std::array<CidList, 3>> plain;
    for (const auto& text : keystrokes) {
        // Asked before each search, since a finished index would make the comparison one of the
        // index with itself.
        ASSERT_FALSE(doc.isSearchIndexReady());
        plain.push_back(idsOf(doc.queryAllContacts(text)));
    }
    letIndexBuild();
    doc.waitForSearchIndex();
    ASSERT_TRUE(doc.isSearchIndexReady());
    for (std::size_t k = 0; k < keystrokes.size(); ++k) {
        SCOPED_TRACE(::testing::Message() << "keystroke \"" << keystrokes[k] << "\"");
        EXPECT_EQ(idsOf(doc.queryAllContacts(keystrokes[k])), plain[k]);
    }
    // Something is found at all, so the comparison says something.
    EXPECT_FALSE(plain[0][0].empty());
    EXPECT_FALSE(plain[9][1].empty());
    EXPECT_FALSE(plain[10][2].empty());
}

TEST_F(QZContactDocSearchReadyTest, RestoreBuildsTheIndexBeforeAnyKeystroke)
{
    open();
    merge(organisation());
    doc.closeContactDoc();
    // Finishes the merges before reopening, so that the restore has the whole organisation to
    // read.
    doc.waitForMerges();
    open();
    doc.waitForSearchIndex();
    EXPECT_TRUE(doc.isSearchIndexReady());
    // Each 13th user from u1 on is a 张伟, and none of these ten numbers is a multiple of 17, so
    // none is deleted. Their suffixes 0 to 9 give the order.
    EXPECT_EQ(cidsOf(doc.queryAllContacts("张伟")[0]), CidList({ "u1", "u14", "u27", "u40", "u53", "u66", "u79",
        "u92", "u105", "u118" }));
}

} // namespace
