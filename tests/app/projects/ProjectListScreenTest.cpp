/*
 * Checks how the project list turns one query reply into sections, shows a cached reply before the
 * server's, and reacts to taps and to a client that is too old. Tests build a reply from
 * projectJson and teamJson, put it on the route, push a list with open() and compare sections(),
 * which writes titles and names as one line of text. Held or dropped replies separate what came
 * from the cache from what the server sent. Two tests skip the screen and use KVDTomato, the model
 * of a section, first over ready projects and then over JSON that it turns into projects on
 * demand.
 */
#include "KanbanBoardScreenFixture.h"

#include "SDK/NetClient/StoredValues.h"
#include "SDK/customViews/AlertBox.h"
#include "SDK/customViews/QRBLowVersionView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "projects/KVDKanbanViewController.h"
#include "projects/KVDProjectCell.h"
#include "projects/KVDProjectListViewController.h"
#include "projects/KVDSimpleDrawerController.h"
#include "projects/KVDTomato.h"

namespace projectclienttest {

// The project list against the fake service's "projects/query".
class ProjectListScreenTest : public TaskScreenFixture {
public:
    static constexpr const char* kQueryPath = "/api/projects/query";

    static Json projectJson(const std::string& id, const std::string& name, bool starred = false)
    {
        Json p { { "title", name }, { "attention", starred ? 1 : 0 } };
        // An empty id leaves the key out altogether, which makes the entry one without id, not one
        // with an empty id.
        if (!id.empty())
            p["id"] = id;
        return p;
    }
    static Json teamJson(const std::string& title, Json projects) { return { { "id", "team-" + title }, { "title", title }, { "projects", projects } }; }
    static Json reply(Json stars, Json personal, Json teams) { return { { "stars", stars }, { "personal", personal }, { "team", teams } }; }

    void TearDown() override
    {
        // The list is released while the base fixture is still set up.
        list.reset();
        AlertBox::removeBoxes();
        TaskScreenFixture::TearDown();
    }
    void open()
    {
        list = std::make_shared<KVDProjectListViewController>();
        push(list);
    }
    // "星标项目: a b / 我的项目: / 设计组: c".
    std::string sections() const
    {
        std::string out;
        for (const auto& section : list->allProjects()) {
            // The separator is put in front of a section unless it is the first, and an empty
            // section still shows its title and colon.
            out += (out.empty() ? "" : " / ") + section->title() + ":";
            for (const auto& p : section->values())
                out += " " + p->projectName();
        }
        return out;
    }
    // Counts requests on the query path whatever their method, for comparing the number before and
    // after a step.
    std::size_t queries() const
    {
        std::size_t n = 0;
        for (const auto& r : service.requests())
            n += r.path == kQueryPath;
        return n;
    }

    std::shared_ptr<KVDProjectListViewController> list;
};

// The starred and personal sections are there even when empty and take their entries unchecked.
// Teams follow in reply order, and a team is dropped when it has no projects or when one of them
// lacks an id.
TEST_F(ProjectListScreenTest, SectionsAreStarredPersonalThenEachTeamWithOnlyRealProjects)
{
    struct Case {
        const char* name;
        Json reply;
        std::string sections;
        // True when no section has a row, whatever the reply contained.
        bool emptyShown;
    };
    const std::vector<Case> cases {
        { "no projects at all", reply(Json::array(), Json::array(), Json::array()), "星标项目: / 我的项目:", true },
        { "teams in reply order, empty ones left out",
            reply(Json::array({ projectJson("p1", "官网改版", true) }), Json::array({ projectJson("p2", "年会") }),
                Json::array({ teamJson("设计组", Json::array({ projectJson("p3", "图标") })), teamJson("空组", Json::array()),
                    teamJson("研发组", Json::array({ projectJson("p4", "客户端"), projectJson("p1", "官网改版", true) })) })),
            "星标项目: 官网改版 / 我的项目: 年会 / 设计组: 图标 / 研发组: 客户端 官网改版", false },
        { "a team with one project without id is left out whole",
            reply(Json::array(), Json::array(),
                Json::array({ teamJson("测试组", Json::array({ projectJson("p5", "回归"), projectJson("", "无名") })) })),
            "星标项目: / 我的项目:", true },
        { "unchecked starred entries stay", reply(Json::array({ projectJson("", "坏数据") }), Json::array(), Json::array()),
            "星标项目: 坏数据 / 我的项目:", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The store is reopened for each case because a list shows a cached reply first, and the
        // wait below ends as soon as two sections are there.
        store.closeDB();
        ASSERT_TRUE(store.openCommonDB());
        routes.reply("GET", kQueryPath, ProjectRoutes::success(c.reply));
        open();
        // Two is the smallest number of sections a reply leads to, since the starred and personal
        // ones do not depend on having entries.
        ASSERT_TRUE(settleUntil([&] { return list->allProjects().size() >= 2; }));
        EXPECT_EQ(sections(), c.sections);
        EXPECT_EQ(list->emptyCell()->isHidden(), !c.emptyShown);
        navigation->popToRootViewController(false);
        driver->settle();
    }
}

TEST_F(ProjectListScreenTest, ACachedListShowsFirstThenTheServersAndOfflineKeepsIt)
{
    // The first opening serves to fill the cache that the second one reads.
    routes.reply("GET", kQueryPath, ProjectRoutes::success(reply(Json::array(), Json::array({ projectJson("p1", "旧的") }), Json::array())));
    open();
    ASSERT_TRUE(settleUntil([&] { return sections() == "星标项目: / 我的项目: 旧的"; }));
    navigation->popToRootViewController(false);
    // The server's reply has a different name and is held, so the old name seen next can only be
    // the cached one.
    auto gate = routes.hold("GET", kQueryPath, ProjectRoutes::success(reply(Json::array(), Json::array({ projectJson("p2", "新的") }), Json::array())));
    open();
    EXPECT_EQ(sections(), "星标项目: / 我的项目: 旧的") << "the cached reply at once";
    gate->release();
    ASSERT_TRUE(settleUntil([&] { return sections() == "星标项目: / 我的项目: 新的"; }));

    // Back from a project: loaded again; offline, what is shown stays.
    routes.reply("GET", kQueryPath, testsupport::FakeRestReply::drop());
    // Taken before leaving the list, so that the wait further down detects the query sent on
    // coming back.
    const std::size_t before = queries();
    ASSERT_TRUE(driver->tap("新的"));
    ASSERT_TRUE(settleUntil([&] { return std::dynamic_pointer_cast<KVDSimpleDrawerController>(navigation->topViewController()) != nullptr; }));
    navigation->popViewController(false);
    ASSERT_TRUE(settleUntil([&] { return queries() > before; }));
    // The dropped request gets its chance to be handled before the unchanged sections are checked.
    driver->settle();
    EXPECT_EQ(sections(), "星标项目: / 我的项目: 新的");
}

TEST_F(ProjectListScreenTest, TooOldClientDisablesAddForGood)
{
    // This reply makes the list show the low-version view and switch its add button off.
    routes.reply("GET", kQueryPath, testsupport::FakeRestReply::json({ { "status", "30621" }, { "message", "版本过低" } }));
    open();
    ASSERT_TRUE(settleUntil([&] { return driver->find<QRBLowVersionView>() != nullptr; }));
    EXPECT_FALSE(list->addButton()->isEnabled());
    routes.reply("GET", kQueryPath, ProjectRoutes::success(reply(Json::array(), Json::array({ projectJson("p1", "官网改版") }), Json::array())));
    // Loading goes on working after such a reply, and the sections fill as usual; the add button
    // alone keeps its state.
    list->loadProjects();
    ASSERT_TRUE(settleUntil([&] { return sections() == "星标项目: / 我的项目: 官网改版"; }));
    EXPECT_FALSE(list->addButton()->isEnabled()) << "a later success does not turn it back on";
}

// The starred section does not check ids, so an entry without one reaches the table and can be
// tapped. That tap must leave the list on top, while a project with an id opens.
TEST_F(ProjectListScreenTest, TapsOpenTheBoardAndAnEntryWithoutIdOpensNothing)
{
    routes.reply("GET", kQueryPath, ProjectRoutes::success(reply(Json::array({ projectJson("", "坏数据", true) }),
        Json::array({ projectJson("p1", "官网改版") }), Json::array())));
    open();
    ASSERT_TRUE(waitForText("官网改版"));
    // Row 0 of section 0 is the first starred entry; its cell has the star image visible.
    auto starredCell = std::dynamic_pointer_cast<KVDProjectCell>(list->tableView()->cellForRow(platform::IndexPath::forRow(0, 0)));
    ASSERT_TRUE(starredCell);
    EXPECT_FALSE(starredCell->treatureImageView()->isHidden());
    ASSERT_TRUE(driver->tap("坏数据"));
    driver->settle();
    EXPECT_EQ(navigation->topViewController(), list);
    ASSERT_TRUE(driver->tap("官网改版"));
    auto drawer = std::dynamic_pointer_cast<KVDSimpleDrawerController>(navigation->topViewController());
    ASSERT_TRUE(drawer);
    // The board is not pushed itself: it is the first controller inside the navigation at the
    // drawer's center.
    auto board = std::dynamic_pointer_cast<KVDKanbanViewController>(drawer->centerViewController()->viewControllers().at(0));
    ASSERT_TRUE(board);
    EXPECT_EQ(board->project()->objectId(), "p1");
}

TEST_F(ProjectListScreenTest, TomatoKeepsItsOwnRows)
{
    std::vector<std::shared_ptr<KVDProject>> rows { QRBModel::objectWithDictionary<KVDProject>({ { "id", "p1" } }) };
    auto tomato = KVDTomato::title("我的项目", rows);
    // The section works on a copy of the vector, so replacing its row 0 must not reach the
    // caller's p1.
    tomato->setObjectAtIndexedSubscript(QRBModel::objectWithDictionary<KVDProject>({ { "id", "p2" } }), 0);
    EXPECT_EQ(rows[0]->objectId(), "p1");
    EXPECT_EQ(tomato->objectAtIndexedSubscript(0)->objectId(), "p2");
    // An index past the end gives a null pointer, not an exception.
    EXPECT_FALSE(tomato->objectAtIndexedSubscript(5));
}

TEST_F(ProjectListScreenTest, TomatoOverDictionariesMakesEachRowOnceWhenFirstAskedFor)
{
    // Of these five elements three become rows: p1, the one with a title but no id, and p2. The
    // string and the empty object are skipped, so row numbers differ from places in the array.
    auto reply = std::make_shared<const Json>(Json { { "personal",
        Json::array({ projectJson("p1", "官网改版", true), "junk", Json::object(), projectJson("", "无名"), projectJson("p2", "年会") }) } });
    // This pointer refers to the inner array but shares ownership of the whole reply, which keeps
    // the array valid after the caller lets go of the reply.
    auto tomato = KVDTomato::title("我的项目", std::shared_ptr<const Json>(reply, &reply->at("personal")));
    std::weak_ptr<const Json> kept = reply;
    reply.reset();
    ASSERT_FALSE(kept.expired()) << "the section keeps the reply it reads";
    // The rows are the elements that make a project, as for a list of models.
    ASSERT_EQ(tomato->count(), 3u);
    const auto first = tomato->objectAtIndexedSubscript(0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->projectName(), "官网改版");
    EXPECT_TRUE(first->starred());
    // The pointers are compared, so a second project made from the same element would fail here.
    EXPECT_EQ(tomato->objectAtIndexedSubscript(0), first) << "made once";
    EXPECT_FALSE(tomato->objectAtIndexedSubscript(3));
    // Index 2 replaces p2 by p9. Index 3 equals the count, so p10 is appended and the section
    // grows to four rows.
    tomato->setObjectAtIndexedSubscript(QRBModel::objectWithDictionary<KVDProject>({ { "id", "p9" } }), 2);
    tomato->setObjectAtIndexedSubscript(QRBModel::objectWithDictionary<KVDProject>({ { "id", "p10" } }), 3);
    std::vector<std::string> ids;
    for (const auto& p : tomato->values())
        ids.push_back(p->objectId());
    EXPECT_EQ(ids, (std::vector<std::string> { "p1", "", "p9", "p10" }));
    // values() returns the row that was already made, not a new one.
    EXPECT_EQ(tomato->values()[0], first);

    // No pointer, a JSON null and a JSON string are all read as a section without rows.
    for (const auto& none : { std::shared_ptr<const Json>(), std::make_shared<const Json>(nullptr), std::make_shared<const Json>("x") })
        EXPECT_EQ(KVDTomato::title("星标项目", none)->count(), 0u);
}

TEST_F(ProjectListScreenTest, ALargeListShowsItsRowsAndKeepsTheServersAnswerForNextTime)
{
    // 40 teams of 10: the rows below the first screen are made as they
    // are scrolled to, and show the same names.
    Json teams = Json::array();
    // The names run on across the teams, team t holding t * 10 to t * 10 + 9, so the last project
    // is number 399.
    for (int t = 0; t < 40; ++t) {
        Json projects = Json::array();
        for (int i = 0; i < 10; ++i)
            projects.push_back(projectJson("p" + std::to_string(t * 10 + i), "项目" + std::to_string(t * 10 + i)));
        teams.push_back(teamJson("组" + std::to_string(t), projects));
    }
    const Json answer = reply(Json::array({ projectJson("p5", "项目5", true) }), Json::array(), teams);
    routes.reply("GET", kQueryPath, ProjectRoutes::success(answer));
    open();
    // The 40 teams come after the starred and the personal section, which makes 42.
    ASSERT_TRUE(settleUntil([&] { return list->allProjects().size() == 42; }));
    auto table = list->tableView();
    for (const auto& row : { platform::IndexPath::forRow(0, 0), platform::IndexPath::forRow(9, 41), platform::IndexPath::forRow(3, 20) }) {
        // The row is scrolled to first, because cells are made as rows come into view.
        table->scrollToRow(row, platform::TableViewScrollPosition::Middle, false);
        driver->settle();
        auto cell = std::dynamic_pointer_cast<KVDProjectCell>(table->cellForRow(row));
        ASSERT_TRUE(cell);
        // Teams start at section 2. Section 41, row 9 gives (41 - 2) * 10 + 9 = 399 and section
        // 20, row 3 gives 183; section 0 holds the starred project 5.
        const int n = row.section == 0 ? 5 : (row.section - 2) * 10 + row.row;
        EXPECT_EQ(cell->projectName()->text(), "项目" + std::to_string(n));
        EXPECT_EQ(list->allProjects()[std::size_t(row.section)]->objectAtIndexedSubscript(std::size_t(row.row))->objectId(),
                  "p" + std::to_string(n));
    }
    // The answer's text is stored behind the screen; the next list opens
    // from it with the same sections while the server is held.
    const std::string shown = sections();
    // The stored text has to equal the reply's dump exactly. It is polled because storing may
    // finish after the rows are shown, and until then there may be no value.
    ASSERT_TRUE(settleUntil([&] { return cachedProjectValue("projects/query").value_or("") == answer.dump(); }));
    navigation->popToRootViewController(false);
    auto gate = routes.hold("GET", kQueryPath, ProjectRoutes::success(answer));
    open();
    // The held reply cannot have contributed here, so the same sections must have been rebuilt
    // from the stored text.
    EXPECT_EQ(sections(), shown);
    gate->release();
}

} // namespace projectclienttest
