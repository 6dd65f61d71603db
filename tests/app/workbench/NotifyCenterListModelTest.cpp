#include <set>
#include <string>
#include <vector>

#include "WorkbenchFixture.h"
#include "workbench/NotifyCenterListModel.h"

namespace {

using wbtest::subject;

std::vector<std::string> idsOf(const NotifyCenterListModel::Items& items)
{
    std::vector<std::string> ids;
    for (const auto& item : items)
        ids.push_back(item->notifyId());
    return ids;
}

class NotifyCenterListModelTest : public wbtest::WorkbenchStoreTest {
protected:
    void SetUp() override
    {
        WorkbenchStoreTest::SetUp();
        seedSubjects();
    }
    void seedSubjects()
    {
        seed({ subject("r1", "101", 0, 900), subject("u1", "103", 2, 800), subject("p", "302", 3, 1),
            subject("a0", "221", 1, 700), subject("a1", "221", 1, 600, "leave"), subject("t1", "600", 0, 500),
            subject("t2", "601", 4, 400) });
    }
};

} // namespace

TEST_F(NotifyCenterListModelTest, EachFilterKeepsItsSubjectsInTheStoreOrder)
{
    using Types = std::optional<std::set<std::string>>;
    struct Case {
        const char* name;
        NotifyCenterListModel::Filter filter;
        std::vector<std::string> ids;
    };
    const std::vector<Case> cases = {
        { "all", {}, { "p", "r1", "u1", "a1", "t1", "t2" } },
        { "read only (the card's show-all)", { false, true, std::nullopt }, { "r1", "t1" } },
        { "unread only", { true, false, std::nullopt }, { "p", "u1", "a1", "t2" } },
        { "both hide flags: nothing", { true, true, std::nullopt }, {} },
        { "projects (the project module)", { false, false, Types(std::set<std::string> { "600", "601" }) }, { "t1", "t2" } },
        { "unread approvals (a group row)", { true, false, Types(std::set<std::string> { "221", "218" }) }, { "a1" } },
        { "an empty type set: nothing", { false, false, Types(std::set<std::string> {}) }, {} },
    };
    for (const auto& c : cases) {
        NotifyCenterListModel model;
        model.setFilter(c.filter);
        model.rebuild();
        EXPECT_EQ(idsOf(model.allData()), c.ids) << c.name;
    }
}

TEST_F(NotifyCenterListModelTest, ATypeListOnlyRefreshesWhatItShows)
{
    NotifyCenterListModel model;
    model.setFilter({ false, false, std::set<std::string> { "600", "601" } });
    model.rebuild();
    ASSERT_EQ(idsOf(model.allData()), (std::vector<std::string> { "t1", "t2" }));
    store.mergeNotifyCenterItems(Json::array({ subject("t3", "600", 1, 950), subject("t2", "601", 0, 400, "", 4) }));
    model.rebuild();
    EXPECT_EQ(idsOf(model.allData()), (std::vector<std::string> { "t1", "t2" })) << "the new project waits for the next opening";
    EXPECT_EQ(model.allData()[1]->unread(), 0u) << "but the read state of a shown one changes";
}

TEST_F(NotifyCenterListModelTest, ConfirmingDeletesTheChosenSubjectWhileAPushChangesTheRows)
{
    NotifyCenterListModel model;
    model.rebuild();
    ASSERT_EQ(model.allData()[2]->notifyId(), "u1");
    ASSERT_EQ(model.deleteAtRow(2, true), NotifyCenterListModel::DeleteOutcome::AskFirst);
    // While the question is open a push brings a newer subject: every row below it moves down one.
    store.mergeNotifyCenterItems(Json::array({ subject("n1", "104", 1, 990) }));
    model.rebuild();
    ASSERT_EQ(model.allData()[2]->notifyId(), "r1");

    ASSERT_TRUE(model.confirmPendingDelete());
    EXPECT_TRUE(store.getLocalNotifyCenterItemsWithIDs({ "u1" }).empty());
    EXPECT_FALSE(store.getLocalNotifyCenterItemsWithIDs({ "r1" }).empty()) << "the row now at the chosen place stays";
    ASSERT_TRUE(testsupport::runUntil([&] { return !requestsTo("/api/subject/chats/u1").empty(); }));
}

TEST_F(NotifyCenterListModelTest, ConfirmingDeletesNothingWhenTheSubjectWentMeanwhile)
{
    NotifyCenterListModel model;
    model.rebuild();
    ASSERT_EQ(model.deleteAtRow(2, true), NotifyCenterListModel::DeleteOutcome::AskFirst);
    store.mergeNotifyCenterItems(Json::array({ subject("u1", "103", 2, 800, "", 3) }));
    model.rebuild();
    const auto before = store.getAllLocalNotifyCenterItems().size();
    EXPECT_FALSE(model.confirmPendingDelete());
    EXPECT_EQ(store.getAllLocalNotifyCenterItems().size(), before);
    EXPECT_FALSE(model.confirmPendingDelete()) << "the answer is used once";
}

TEST_F(NotifyCenterListModelTest, ReadRowsGoAtOnceAndRowsPastTheEndAreIgnored)
{
    NotifyCenterListModel model;
    model.rebuild();
    EXPECT_EQ(model.deleteAtRow(99, true), NotifyCenterListModel::DeleteOutcome::Ignored);
    EXPECT_EQ(model.deleteAtRow(1, true), NotifyCenterListModel::DeleteOutcome::Deleted);  // r1, read
    EXPECT_TRUE(store.getLocalNotifyCenterItemsWithIDs({ "r1" }).empty());
    EXPECT_EQ(model.deleteAtRow(2, false), NotifyCenterListModel::DeleteOutcome::Deleted) << "an unread row after the question";
}

TEST_F(NotifyCenterListModelTest, TheSheetActsOnTheShownSubjects)
{
    struct Case {
        NotifyCenterListModel::Filter filter;
        std::optional<std::string> destructive;
        std::optional<std::string> other;
    };
    const std::vector<Case> cases = {
        { { false, true, std::nullopt }, "删除所有已读消息", std::nullopt },
        { { true, false, std::nullopt }, std::nullopt, "标记所有为已读" },
        { {}, "删除所有已读消息", "标记所有为已读" },
    };
    for (const auto& c : cases) {
        NotifyCenterListModel model;
        model.setFilter(c.filter);
        EXPECT_EQ(model.destructiveSheetButton(), c.destructive);
        EXPECT_EQ(model.otherSheetButton(), c.other);
    }

    NotifyCenterListModel projects;
    projects.setFilter({ false, false, std::set<std::string> { "600", "601" } });
    projects.rebuild();
    projects.deleteAllShownRead();
    EXPECT_TRUE(store.getLocalNotifyCenterItemsWithIDs({ "t1" }).empty());
    EXPECT_FALSE(store.getLocalNotifyCenterItemsWithIDs({ "r1" }).empty()) << "a read subject the list does not show stays";

    projects.markAllRead();
    ASSERT_TRUE(testsupport::runUntil([&] { return store.getLocalNotifyCenterItemsWithIDs({ "t2" })[0]->unread() == 0; }));
    EXPECT_GT(store.getLocalNotifyCenterItemsWithIDs({ "u1" })[0]->unread(), 0u);
}

namespace {

// Hears the subjects each store change names, as the list and the card do.
struct NamedChanges : MsgNotifyDelegate {
    std::vector<std::optional<NotifyCenterListModel::Items>> heard;
    void onNotifyCenterChangedWithItems(const std::optional<NotifyCenterListModel::Items>& items) override { heard.push_back(items); }
};

} // namespace

TEST_F(NotifyCenterListModelTest, APushUpdatesTheRowsAsARebuildWouldOrSaysItCannot)
{
    using Types = std::optional<std::set<std::string>>;
    struct Case {
        const char* name;
        std::vector<Json> changes;
        bool appliesToAll; // on the unfiltered list; else the caller must rebuild
    };
    const std::vector<Case> cases = {
        { "unread count of a shown subject", { subject("u1", "103", 0, 800, "", 4) }, true },
        { "a subject becomes unread", { subject("r1", "101", 5, 900, "", 4) }, true },
        { "a new newest subject", { subject("n1", "104", 1, 990) }, true },
        { "a new subject in the middle", { subject("n2", "105", 0, 650) }, true },
        { "a subject moves to the top", { subject("t1", "600", 2, 995, "", 2) }, true },
        { "deleted", { subject("u1", "103", 0, 800, "", 3) }, true },
        { "changed, then deleted in one reply", { subject("t2", "601", 0, 400, "", 4), subject("t2", "601", 0, 400, "", 3) }, true },
        { "the hidden kind (221 without a sub-type)", { subject("h1", "221", 1, 850) }, true },
        { "a new subject at the time of a shown one", { subject("n3", "101", 1, 900) }, false },
        { "a status the store keeps as it was", { subject("u1", "103", 9, 800, "", 7) }, false },
    };
    const std::vector<std::pair<const char*, NotifyCenterListModel::Filter>> filters = {
        { "all", {} },
        { "unread only", { true, false, std::nullopt } },
        { "read only", { false, true, std::nullopt } },
    };
    auto viewer = std::make_shared<NamedChanges>();
    store.registerMsgDelegate(viewer);
    for (const auto& c : cases) {
        for (const auto& [filterName, filter] : filters) {
            seedSubjects(); // the same subjects for each pair: the cases change them
            NotifyCenterListModel kept;
            kept.setFilter(filter);
            kept.rebuild();
            viewer->heard.clear();
            store.mergeNotifyCenterItems(Json(c.changes));
            // The seeding's own news (seven subjects) may still be on its way.
            auto named = [&]() -> const NotifyCenterListModel::Items* {
                for (const auto& items : viewer->heard)
                    if (items && items->size() == c.changes.size() && items->front()->notifyId() == c.changes.front()["id"])
                        return &*items;
                return nullptr;
            };
            ASSERT_TRUE(testsupport::runUntil([&] { return named() != nullptr; })) << c.name;
            const bool applied = kept.applyMergedChanges(*named());
            if (std::string(filterName) == "all") {
                EXPECT_EQ(applied, c.appliesToAll) << c.name;
            }
            if (!applied)
                continue;
            NotifyCenterListModel fresh;
            fresh.setFilter(filter);
            fresh.rebuild();
            EXPECT_EQ(idsOf(kept.allData()), idsOf(fresh.allData())) << c.name << " / " << filterName;
            for (std::size_t i = 0; i < kept.allData().size() && i < fresh.allData().size(); ++i)
                EXPECT_EQ(kept.allData()[i], fresh.allData()[i]) << c.name << " / " << filterName << " row " << i;
        }
    }
    NotifyCenterListModel narrowed;
    narrowed.setFilter({ false, false, Types(std::set<std::string> { "600" }) });
    narrowed.rebuild();
    EXPECT_FALSE(narrowed.applyMergedChanges({})) << "a list narrowed to some kinds keeps its own refresh rules";
}
