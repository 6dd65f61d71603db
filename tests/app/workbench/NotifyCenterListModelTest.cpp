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
