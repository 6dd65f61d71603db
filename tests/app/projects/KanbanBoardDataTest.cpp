/*
 * Tests the board's data class without a view: a project is set, cards and lists are changed, and
 * the outcome is read back by index path. The class works on a copy of the project it is given, so
 * the tests also look at the confirmed project to see that it stays as it was. Lists may be named
 * by an object from either side, from the copy itself or from the confirmed project. The tests set
 * the user id before the project, since that id decides whether there is a create-list column.
 */
#include "projects/KVDKanbanBoardData.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tasks/KVDProject.h"
#include "tasks/QRBTask.h"

namespace {

using Path = KVDKanbanIndexPath;

// Leader 1001, participator 2002; lists given as task ids.
std::shared_ptr<KVDProject> boardProject(const std::vector<std::vector<std::string>>& lists)
{
    auto project = QRBModel::objectWithDictionary<KVDProject>({ { "id", "p1" },
        { "leadersInfo", Json::array({ { { "id", "1001" } } }) },
        { "participatorsInfo", Json::array({ { { "id", "2002" } } }) } });
    Json boards = Json::array();
    for (std::size_t i = 0; i < lists.size(); ++i) {
        // Ids count from 0 and sequences from 1, so list 0 is b0 with sequence 1 and list 1 is b1
        // with sequence 2.
        Json board { { "id", "b" + std::to_string(i) }, { "title", "列表" }, { "sequence", i + 1 }, { "tasks", Json::array() } };
        for (const auto& id : lists[i])
            board["tasks"].push_back({ { "id", id }, { "title", "任务" + id }, { "priority", id == "x" ? 2 : 0 } });
        boards.push_back(board);
    }
    project->setTaskBoards(QRBModel::objectsWithArrayOfDictionaries<KVDProjectBoard>(boards));
    return project;
}

// Collects the task ids list by list. Each card is a section of its own, so the section count is
// the card count. The loop runs over numberOfLists(), which leaves out the create-list column.
std::vector<std::vector<std::string>> shownIds(const KVDKanbanBoardData& data)
{
    std::vector<std::vector<std::string>> out;
    for (std::size_t b = 0; b < data.numberOfLists(); ++b) {
        out.emplace_back();
        for (std::size_t s = 0; s < data.numberOfSections(b); ++s)
            out.back().push_back(data.task(Path::forCard(s, b))->objectId());
    }
    return out;
}

TEST(KanbanBoardDataTest, ALeaderGetsTheCreateListColumn)
{
    struct Case {
        const char* user;
        std::size_t boards;
    };
    for (const Case c : { Case { "1001", 4 }, Case { "2002", 3 }, Case { "", 3 } }) {
        SCOPED_TRACE(c.user);
        KVDKanbanBoardData data;
        data.setCurrentUserId(c.user);
        data.setUiProject(boardProject({ { "a0" }, {}, { "c0", "c1" } }));
        EXPECT_EQ(data.numberOfBoards(), c.boards);
        EXPECT_EQ(data.numberOfSections(1), 0u);
        EXPECT_EQ(data.numberOfSections(2), 2u);
        // With three lists, index 3 is the create-list column for the leader and past the end for
        // others. Both cases give 0 sections, and so does a far index such as 99.
        EXPECT_EQ(data.numberOfSections(3), 0u);
        EXPECT_EQ(data.numberOfSections(99), 0u);
        EXPECT_EQ(data.isCreateListColumn(3), c.boards == 4);
    }
}

TEST(KanbanBoardDataTest, ChangesShowAtOnceInTheCopyOnly)
{
    auto confirmed = boardProject({ { "a0", "a1", "a2" }, { "b0", "b1" } });
    KVDKanbanBoardData data;
    data.setCurrentUserId("1001");
    data.setUiProject(confirmed);
    // forCard() takes the card first and the list second. Card 1 of list 0 is a1, and it goes to
    // place 0 of list 1, in front of b0.
    EXPECT_TRUE(data.moveCell(Path::forCard(1, 0), Path::forCard(0, 1)));
    EXPECT_EQ(shownIds(data), (std::vector<std::vector<std::string>> { { "a0", "a2" }, { "a1", "b0", "b1" } }));
    // From here on the copy's order is b1, b0, while confirmed still has b0, b1, so an index means
    // a different list on each side.
    EXPECT_TRUE(data.moveBoard(0, 1));
    EXPECT_EQ(shownIds(data), (std::vector<std::vector<std::string>> { { "a1", "b0", "b1" }, { "a0", "a2" } }));
    // The confirmed project did not move.
    EXPECT_EQ(confirmed->taskBoards()[0]->count(), 3u);

    auto composed = std::make_shared<QRBTask>();
    composed->setObjectId("n1");
    // The first confirmed list is b0, which now stands at index 1 of the copy. The card lands
    // there because the list is found by its id and not by its place.
    EXPECT_TRUE(data.addTask(composed, *confirmed->taskBoards()[0]));
    EXPECT_EQ(shownIds(data)[1].back(), "n1");
    EXPECT_TRUE(data.renameBoard(*confirmed->taskBoards()[1], "新名"));
    EXPECT_EQ(data.list(0)->boardName(), "新名");
    EXPECT_TRUE(data.addBoardWithName("第三"));
    EXPECT_EQ(data.numberOfLists(), 3u);
    // Moving lists doesn't renumber them: b0 is last and still has sequence 1, so the new list
    // gets 1 + 1 = 2, although three lists now exist.
    EXPECT_EQ(data.list(2)->sequence(), 2) << "one more than the list now last";
    EXPECT_TRUE(data.removeBoard(*confirmed->taskBoards()[0]));
    EXPECT_EQ(data.numberOfLists(), 2u);
}

TEST(KanbanBoardDataTest, ListsSharingAnIdAreChangedOneAtATime)
{
    // A reply that gives two lists the same id: what the user does to one
    // column happens to that column alone.
    auto confirmed = boardProject({ { "a0" }, { "b0" }, { "c0" } });
    // The ids are now b0, b1 and b1, so an id alone can't tell the last two lists apart.
    confirmed->taskBoards()[2]->setObjectId("b1");
    confirmed->taskBoards()[1]->setObjectId("b1");
    KVDKanbanBoardData data;
    data.setCurrentUserId("1001");
    data.setUiProject(confirmed);

    auto composed = std::make_shared<QRBTask>();
    composed->setObjectId("n1");
    // data.list(2) is the copy's own object, and that exact object is changed. A search by id
    // alone would stop at list 1 and put n1 behind b0.
    EXPECT_TRUE(data.addTask(composed, *data.list(2)));
    EXPECT_EQ(shownIds(data), (std::vector<std::vector<std::string>> { { "a0" }, { "b0" }, { "c0", "n1" } }));
    EXPECT_TRUE(data.renameBoard(*data.list(2), "新名"));
    EXPECT_EQ(data.list(2)->boardName(), "新名");
    EXPECT_EQ(data.list(1)->boardName(), "列表");

    EXPECT_TRUE(data.removeBoard(*data.list(1)));
    EXPECT_EQ(shownIds(data), (std::vector<std::vector<std::string>> { { "a0" }, { "c0", "n1" } }));
    // A list of another copy of the project stands for the first of its id.
    EXPECT_TRUE(data.removeBoard(*confirmed->taskBoards()[1]));
    EXPECT_EQ(shownIds(data), (std::vector<std::vector<std::string>> { { "a0" } }));
    // The last list with the id b1 went in the removal before, so there is no match, and the call
    // returns false without touching b0.
    EXPECT_FALSE(data.removeBoard(*confirmed->taskBoards()[1]));
}

TEST(KanbanBoardDataTest, AListMadeWithoutAColumnIsLeftForTheServerToNumber)
{
    for (std::size_t lists : { 0u, 2u }) {
        SCOPED_TRACE(lists);
        // A bare count makes that many lists without cards, so the two rounds cover a project with
        // no list at all and one with two empty lists.
        auto confirmed = boardProject(std::vector<std::vector<std::string>>(lists));
        KVDKanbanBoardData data;
        data.setCurrentUserId("1001");
        data.setUiProject(confirmed);
        EXPECT_TRUE(data.addBoardWithoutSequence("待办"));
        ASSERT_EQ(data.numberOfLists(), lists + 1);
        EXPECT_EQ(data.list(lists)->boardName(), "待办");
        // This is the difference from addBoardWithName(), which works out a sequence from the last
        // list. Here the field stays unset, even when there are lists to count from.
        EXPECT_FALSE(data.list(lists)->hasSequence());
        EXPECT_EQ(confirmed->taskBoards().size(), lists);
    }
    // With no project set there is nothing to add a list to, so the call reports false.
    KVDKanbanBoardData none;
    EXPECT_FALSE(none.addBoardWithoutSequence("待办"));
}

TEST(KanbanBoardDataTest, PlacesThatAreNotThereAreNoCard)
{
    KVDKanbanBoardData data;
    data.setCurrentUserId("1001");
    data.setUiProject(boardProject({ { "a0" }, { "b0" } }));
    // In order: a card past the end of its list, the create-list column, a column that doesn't
    // exist, a path that names a whole column, the empty path and a path for a table. None of them
    // leads to a task.
    for (const Path& p : { Path::forCard(1, 0), Path::forCard(0, 2), Path::forCard(0, 9), Path::indexPathForWhichBoard(0),
                           Path::nowhere(), Path::forTable(0, 0) }) {
        SCOPED_TRACE(p.description());
        EXPECT_EQ(data.task(p), nullptr);
        // The callback would give 80 for a real task. A path without one gets the fixed height, so
        // callers can ask for any path without checking it first.
        EXPECT_EQ(data.heightForCard(p, 300, [](const QRBTask&, double) { return 80.0; }), KVDKanbanBoardData::kNoCardHeight);
    }
    EXPECT_FALSE(data.moveCell(Path::forCard(3, 0), Path::forCard(0, 1)));
    // Place 5 in a list of one card is refused, not pulled back to the end of the list.
    EXPECT_FALSE(data.moveCell(Path::forCard(0, 0), Path::forCard(5, 1)));
    // Index 2 is the create-list column. It counts as a board but not as a list, so no list can be
    // moved to its place.
    EXPECT_FALSE(data.moveBoard(0, 2));
    EXPECT_EQ(shownIds(data), (std::vector<std::vector<std::string>> { { "a0" }, { "b0" } }));
    // Without a project there are no columns at all, not even the one that creates lists.
    KVDKanbanBoardData empty;
    EXPECT_EQ(empty.numberOfBoards(), 0u);
    EXPECT_EQ(empty.task(Path::forCard(0, 0)), nullptr);
}

} // namespace
