/*
 * Runs the task filter model together with its search bar and chip panel against a fake service.
 * Chips and typed text become tags, the tags become the query of a GET, and the answer reaches the
 * fixture as a project whose task ids are recorded as text. The fixture hands the model its
 * project through a callback and counts searches begun and ended and taps on the more button. Some
 * tests hold a reply behind a gate to make answers arrive late, and droppedAnswers() tells that
 * such an answer came in and was ignored. The chip looks and the in-memory filter are checked by
 * direct calls, without a search request.
 */
#include "KanbanBoardScreenFixture.h"

#include <algorithm>

#include "platform/graphics/Font.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "projects/KVDProjectFilterButtonView.h"
#include "projects/KVDProjectFilterModel.h"
#include "projects/KVDProjectFilterSearchView.h"
#include "projects/UIFilterCollectionViewCell.h"
#include "projects/UITextFieldEx.h"
#include "projects/ZTTagsControl.h"

namespace projectclienttest {

// The board's search bar at the top of a screen and its filter panel at the
// bottom, where the keyboard carries it, searching project p1 (leader
// 1001, participator 2002) against the fake service.
class FilterModelTest : public KanbanBoardScreenTest {
public:
    // Contains the id p1 of the project built in SetUp(); with another id filterQueries() would
    // find nothing.
    static constexpr const char* kFilterPath = "/api/projects/app/p1/tasks";

    void SetUp() override
    {
        KanbanBoardScreenTest::SetUp();
        // The full names become the texts of the member chips, and the ids are what a search
        // sends: the chip "同事2002" gives principalId=2002.
        project = QRBModel::objectWithDictionary<KVDProject>({ { "id", "p1" }, { "title", "官网改版" },
            { "leadersInfo", Json::array({ { { "id", kMe }, { "fullname", "同事1001" } } }) },
            { "participatorsInfo", Json::array({ { { "id", kColleague }, { "fullname", "同事2002" } } }) } });
        // Two lists, hence the panel title "2个任务列表" when a search begins.
        project->setTaskBoards(QRBModel::objectsWithArrayOfDictionaries<KVDProjectBoard>(
            Json::array({ boardJson("b1", 1, { "t1", "t2" }), boardJson("b2", 2, { "t3" }) })));
        screen = std::make_shared<platform::ViewController>();
        push(screen);
        // Comes after the push and after the project is built, because startModel() reads the
        // bounds of the screen's view and the model asks for the project.
        startModel();
    }
    void TearDown() override
    {
        // Both views are taken off the screen first, so that it does not go on showing views whose
        // model is gone. The model is then released before the base fixture is taken down.
        if (model) {
            model->filterSearchView()->removeFromSuperview();
            model->filterButtonView()->removeFromSuperview();
        }
        model.reset();
        KanbanBoardScreenTest::TearDown();
    }

    // Gives a test a fresh model on the same screen, and may be called again within a test. The
    // records are emptied, but the service's request log is not, so callers remember the log's
    // length themselves.
    void startModel()
    {
        // On a second call the old bar and panel must go first; otherwise two of each would lie on
        // the screen and a lookup by text could hit the old ones.
        if (model) {
            model->filterSearchView()->removeFromSuperview();
            model->filterButtonView()->removeFromSuperview();
        }
        answers.clear();
        began = ended = more = 0;
        model = KVDProjectFilterModel::create();
        // Returns the member at the time of the call, so a test may still change the project after
        // the model has been made.
        model->setGetMeAProjectToSearch([this] { return project; });
        // One text for each delivered answer. A message wins over the project and gives "failed: "
        // plus the message, a null project gives "none", and otherwise the task ids are listed
        // with " | " between lists, such as "tab1 tab2 | tab3".
        model->setSearchDidSuccess([this](const std::shared_ptr<KVDProject>& p, const auto& message, StatusKind) {
            answers.push_back(message ? "failed: " + *message : (p ? KanbanRecorder::shownIds(*p) : "none"));
        });
        model->setSearchWillBegin([this] { ++began; });
        model->setSearchWillEnd([this] { ++ended; });
        model->setMoreButtonClickedBlock([this] { ++more; });
        auto bar = model->filterSearchView();
        bar->setFrame({ 0, 64, screen->view()->bounds().width(), KVDProjectFilterSearchView::kHeight });
        bar->setBackgroundColor(platform::Color::hex(0x1AB394));
        screen->view()->addSubview(bar);
        auto panel = model->filterButtonView();
        const platform::Rect b = screen->view()->bounds();
        // Subtracting the panel's height from that of the view puts its lower edge exactly on the
        // bottom of the screen.
        panel->setFrame({ 0, b.height() - KVDProjectFilterButtonView::kHeight, b.width(), KVDProjectFilterButtonView::kHeight });
        screen->view()->addSubview(panel);
        driver->settle();
    }
    // The reference belongs to the current model's view, so it must not be kept across
    // startModel().
    KVDProjectFilterButtonView& panel() const { return *model->filterButtonView(); }
    ZTTagsControl& tags() const { return *model->filterSearchView()->searchTC(); }
    // The close button is a toggle: the same tap that starts a search here ends a running one. The
    // helper therefore needs a model that is not searching.
    void beginSearch()
    {
        ASSERT_TRUE(driver->tap(model->filterSearchView()->closeBtn()));
        driver->settle();
        ASSERT_TRUE(model->searching());
    }
    // Finds the class by its text, so the class buttons must be showing. When the chips of another
    // class are open, tap filterReturnBtn first.
    void openClass(const char* name)
    {
        ASSERT_TRUE(driver->tap(name)) << name;
        driver->settle();
    }
    void tapChip(const std::string& text)
    {
        // Matches the cell type as well as the text, because once a chip has been tapped its title
        // may also stand on a tag in the search bar.
        auto chip = driver->findIf([&](const platform::View& v) {
            auto cell = dynamic_cast<const UIFilterCollectionViewCell*>(&v);
            return cell && cell->titleNameLabel()->text() == text;
        });
        ASSERT_TRUE(chip) << "no chip " << text;
        ASSERT_TRUE(driver->tap(chip));
        driver->settle();
    }
    // Reads the texts in item order. A cell that is missing or of another type gives "?", so the
    // number and the places of the others stay right.
    std::vector<std::string> chipTexts() const
    {
        std::vector<std::string> out;
        auto& collection = *panel().filtercollectionview();
        for (int i = 0; i < collection.numberOfItems(0); ++i) {
            auto cell = std::dynamic_pointer_cast<UIFilterCollectionViewCell>(collection.cellForItem(platform::IndexPath::forItem(i, 0)));
            out.push_back(cell ? cell->titleNameLabel()->text() : "?");
        }
        return out;
    }
    // Queries of the filter requests logged from index since on, without the language parameter:
    // "done=0&lang=utf8" becomes "done=0", and a bare "lang=utf8" becomes an empty query, which
    // still counts as a search.
    std::vector<std::string> filterQueries(std::size_t since = 0) const
    {
        std::vector<std::string> out;
        for (const auto& request : requestsSince(since))
            if (request.method == "GET" && request.path == kFilterPath) {
                // The transport adds the language to every query.
                std::string query = request.query;
                const std::string lang = "lang=utf8";
                // The length is tested first, because the unsigned subtraction would wrap round
                // for a shorter query and compare() would throw.
                if (query.size() >= lang.size() && query.compare(query.size() - lang.size(), lang.size(), lang) == 0)
                    query.erase(query.size() - lang.size());
                // back() must not be called on an empty string, which is what remains when the
                // language was the whole query.
                if (!query.empty() && query.back() == '&')
                    query.pop_back();
                out.push_back(query);
            }
        return out;
    }
    // Waits for at least n delivered answers; dropped ones do not count here.
    bool waitForAnswers(std::size_t n)
    {
        return testsupport::runUntil([&] { return answers.size() >= n; });
    }
    // Every search sent so far has been answered or dropped.
    bool settleSearches(std::size_t sent)
    {
        // With fast typing an answer may be overtaken by the next search, so the two counts are
        // added: two searches may end as one answer and one drop. For sent equal to 0 this holds
        // at once.
        const bool ok = testsupport::runUntil([&] { return answers.size() + model->droppedAnswers() >= sent; });
        driver->settle();
        return ok;
    }

    std::shared_ptr<KVDProject> project;
    std::shared_ptr<KVDProjectFilterModel> model;
    std::vector<std::string> answers;
    // Set back to zero by startModel(), so they count for the current model.
    int began = 0, ended = 0, more = 0;
};

TEST_F(FilterModelTest, TagsAndTypedTextBecomeTheQueryOfEachSearch)
{
    struct Case {
        const char* name;
        // Gets the fixture as its argument, because the lambdas in the table capture nothing.
        std::function<void(FilterModelTest&)> act;
        std::vector<std::string> queries;
    };
    // Each entry of queries is one search. For "x y" the letter x sends title=x, the space turns
    // it into a tag and sends title=x again, and y is then placed before the tag as
    // title=y&title=x. A second tap on the same chip changes no tag and adds no query.
    const std::vector<Case> cases {
        { "beginning sends nothing", [](auto&) { }, {} },
        { "keystrokes a, b", [](auto& t) { ASSERT_TRUE(t.driver->type("ab")); }, { "title=a", "title=ab" } },
        { "the text being typed comes before typed tags", [](auto& t) { ASSERT_TRUE(t.driver->type("x y")); },
            { "title=x", "title=x", "title=y&title=x" } },
        { "two status chips",
            [](auto& t) {
                t.openClass("状态");
                t.tapChip("未完成");
                t.tapChip("已完成");
            },
            { "done=0", "done=0&done=1" } },
        { "the same chip twice adds one tag",
            [](auto& t) {
                t.openClass("状态");
                t.tapChip("已完成");
                t.tapChip("已完成");
            },
            { "done=1" } },
        { "a member chip sends the member's id",
            [](auto& t) {
                t.openClass("负责人");
                t.tapChip("同事2002");
            },
            { "principalId=2002" } },
        { "keys go in their fixed order",
            [](auto& t) {
                // The due date is chosen first, yet priority stands before it in the second query:
                // the order of the keys does not follow the order of the taps.
                t.openClass("截止时间");
                t.tapChip("逾期");
                ASSERT_TRUE(t.driver->tap(t.panel().filterReturnBtn()));
                t.openClass("优先级");
                t.tapChip("紧急");
            },
            { "dueDateType=0", "priority=1&dueDateType=0" } },
        { "removing the last tag searches without it",
            [](auto& t) {
                // The placeholder goes with the first tag and returns with the removal of the
                // last. That removal also starts a search, with an empty query.
                t.openClass("状态");
                t.tapChip("未完成");
                EXPECT_EQ(t.tags().tagPlaceholder(), "");
                ASSERT_TRUE(t.driver->tap(t.tags().tagSubviews().at(0)));
                EXPECT_EQ(t.tags().tagPlaceholder(), " 搜索任务");
            },
            { "done=0", "" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startModel();
        // Taken before beginSearch(), so a request sent merely by beginning would show up in the
        // first case, which expects none.
        const std::size_t before = service.requestCount();
        beginSearch();
        c.act(*this);
        ASSERT_TRUE(settleSearches(c.queries.size()));
        // Searches in flight together may reach the service in either order.
        auto sent = filterQueries(before);
        auto expected = c.queries;
        std::sort(sent.begin(), sent.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(sent, expected);
        // However many searches a case sends, the begin callback runs once.
        EXPECT_EQ(began, 1);
    }
}

TEST_F(FilterModelTest, AnOlderAnswerArrivingLastChangesNothing)
{
    // The two answers differ in their number of lists, so the panel title would also show if the
    // wrong one had been applied: one list for a, two for ab.
    const Json listsA = Json::array({ boardJson("la", 1, { "ta" }) });
    const Json listsAB = Json::array({ boardJson("lab", 1, { "tab1", "tab2" }), boardJson("lab2", 2, { "tab3" }) });
    beginSearch();
    auto gate = routes.hold("GET", kFilterPath, ProjectRoutes::success(listsA));
    ASSERT_TRUE(driver->type("a"));
    // The request for a must have reached the service before the reply is replaced below;
    // otherwise it might be given the answer meant for ab.
    ASSERT_TRUE(testsupport::runUntil([&] { return filterQueries().size() == 1; }));
    routes.reply("GET", kFilterPath, ProjectRoutes::success(listsAB));
    ASSERT_TRUE(driver->type("b"));
    ASSERT_TRUE(waitForAnswers(1));
    EXPECT_EQ(answers, (std::vector<std::string> { "tab1 tab2 | tab3" }));
    EXPECT_EQ(panel().titleLabel()->text(), "2个任务列表");
    gate->release();
    // Waits until the late answer has come in and been refused. Without this the checks below
    // could pass before it arrived.
    ASSERT_TRUE(testsupport::runUntil([&] { return model->droppedAnswers() == 1; }));
    driver->settle();
    EXPECT_EQ(answers, (std::vector<std::string> { "tab1 tab2 | tab3" })) << "the answer to a was dropped";
    EXPECT_EQ(panel().titleLabel()->text(), "2个任务列表");
}

TEST_F(FilterModelTest, AnAnswerAfterTheSearchEndedIsDropped)
{
    beginSearch();
    auto gate = routes.hold("GET", kFilterPath, ProjectRoutes::success(Json::array({ boardJson("la", 1, { "ta" }) })));
    ASSERT_TRUE(driver->type("a"));
    ASSERT_TRUE(testsupport::runUntil([&] { return filterQueries().size() == 1; }));
    // Ends the search while its answer is still held back.
    ASSERT_TRUE(driver->tap(model->filterSearchView()->closeBtn()));
    EXPECT_FALSE(model->searching());
    EXPECT_EQ(ended, 1);
    gate->release();
    // The drop is awaited before a new search begins, so the old answer meets a model that is not
    // searching.
    ASSERT_TRUE(testsupport::runUntil([&] { return model->droppedAnswers() == 1; }));
    routes.reply("GET", kFilterPath, ProjectRoutes::success(Json::array({ boardJson("lb", 1, { "tb" }) })));
    beginSearch();
    ASSERT_TRUE(driver->type("b"));
    ASSERT_TRUE(waitForAnswers(1));
    driver->settle();
    // One entry: the answer to a left no record, and the second search is delivered as usual.
    EXPECT_EQ(answers, (std::vector<std::string> { "tb" }));
}

TEST_F(FilterModelTest, FailedSearchShowsItsMessageAndZeroLists)
{
    beginSearch();
    EXPECT_EQ(panel().titleLabel()->text(), "2个任务列表") << "the project's lists when the search begins";
    // Replaced after the search has begun, which is early enough because beginning sends no
    // request.
    routes.reply("GET", kFilterPath, ProjectRoutes::failure("40012", "对象不存在"));
    openClass("状态");
    tapChip("未完成");
    ASSERT_TRUE(waitForAnswers(1));
    EXPECT_EQ(answers, (std::vector<std::string> { "failed: 对象不存在" }));
    EXPECT_EQ(panel().titleLabel()->text(), "0个任务列表") << "the answer rewrites the title while the class is open";
    EXPECT_EQ(chipTexts(), (std::vector<std::string> { "未完成", "已完成" })) << "the chips stay";
    // Going back to the class buttons keeps the count from the failed answer and does not return
    // to the project's own two lists.
    ASSERT_TRUE(driver->tap(panel().filterReturnBtn()));
    EXPECT_EQ(panel().titleLabel()->text(), "0个任务列表");
}

TEST_F(FilterModelTest, MoreButtonOpensTheDrawerAndEndsTheSearch)
{
    beginSearch();
    ASSERT_TRUE(driver->tap(model->filterSearchView()->moreBtn()));
    EXPECT_EQ(more, 1);
    EXPECT_FALSE(model->searching());
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(model->filterSearchView()->searchTC()->isHidden());
    // Outside a search the button still calls its block, so more rises to 2 while ended stays at
    // 1.
    ASSERT_TRUE(driver->tap(model->filterSearchView()->moreBtn()));
    EXPECT_EQ(more, 2);
    EXPECT_EQ(ended, 1) << "no search to end";
}

TEST_F(FilterModelTest, PanelSlidesBetweenClassesAndChips)
{
    beginSearch();
    const double width = panel().bounds().width();
    // An ASSERT, because the loop below indexes the buttons by position.
    ASSERT_EQ(panel().classButtons().size(), 4u);
    const std::vector<std::pair<std::string, platform::Color>> buttons { { "状态", platform::Color::hex(0x68B711) },
        { "负责人", platform::Color::hex(0x45A9F2) }, { "优先级", platform::Color::hex(0xFF713C) },
        { "截止时间", platform::Color::hex(0xFCC434) } };
    // Right edge of the previous button. It starts at 0, so the first button is expected at x 10
    // and each further one 10 points after its neighbour's end.
    double right = 0;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const auto& button = *panel().classButtons()[i];
        EXPECT_EQ(button.title(), buttons[i].first);
        EXPECT_EQ(button.backgroundColor(), buttons[i].second);
        EXPECT_EQ(button.frame().x(), right + 10) << "ten points before each button";
        right = button.frame().maxX();
    }
    EXPECT_EQ(panel().filterSwitchView()->alpha(), 0);
    openClass("优先级");
    EXPECT_EQ(panel().titleLabel()->text(), "优先级");
    // The class buttons slide out by one panel width to the left and fade, while the chips take
    // their place at x 0. The return button reverses both.
    EXPECT_EQ(panel().filterSimpleStackView()->frame().x(), -width);
    EXPECT_EQ(panel().filterSimpleStackView()->alpha(), 0);
    EXPECT_EQ(panel().filterSwitchView()->frame().x(), 0);
    EXPECT_EQ(panel().filterSwitchView()->alpha(), 1);
    EXPECT_EQ(chipTexts(), (std::vector<std::string> { "普通", "紧急", "非常紧急" }));
    ASSERT_TRUE(driver->tap(panel().filterReturnBtn()));
    EXPECT_EQ(panel().titleLabel()->text(), "2个任务列表");
    EXPECT_EQ(panel().filterSimpleStackView()->frame().x(), 0);
    EXPECT_EQ(panel().filterSwitchView()->alpha(), 0);
}

TEST_F(FilterModelTest, ChipsTakeTheirClassLook)
{
    struct Case {
        std::int64_t code;
        const char* option;
        platform::Color color;
        // True for the priority chips, which are 70 wide whatever their text; the others grow with
        // it.
        bool fixedWidth;
    };
    const Case cases[] {
        { KVDProjectFilterButtonView::kClassPriority, "普通", platform::Color::white(0.4), true },
        { KVDProjectFilterButtonView::kClassPriority, "紧急", platform::Color::hex(0xFCC434), true },
        { KVDProjectFilterButtonView::kClassPriority, "非常紧急", platform::Color::hex(0xFF713C), true },
        { KVDProjectFilterButtonView::kClassStatus, "已完成", platform::Color::hex(0x1AB394), false },
        { KVDProjectFilterButtonView::kClassDueTime, "一周内到期", platform::Color::hex(0x1AB394), false },
        { KVDProjectFilterButtonView::kClassPrincipal, "欧阳长名字", platform::Color::hex(0x1AB394), false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        EXPECT_EQ(KVDProjectFilterButtonView::chipTextColor(c.code, c.option), c.color);
        // Measured on one line with ample width, so the text does not wrap. A text 28 points wide
        // would give a chip of 48 by 32.
        const double text = platform::measureText(c.option, platform::Font::systemFont(14), 10000, 1).width;
        EXPECT_EQ(KVDProjectFilterButtonView::chipSize(c.code, c.option),
                  (platform::Size { c.fixedWidth ? 70 : text + 20, 32 }));
    }
}

TEST_F(FilterModelTest, MemberClassOfAProjectWithoutMembersShowsNoChips)
{
    // Emptied after the model was made; the model sees it because it gets the project through the
    // callback.
    project->setLeadersInfo({});
    project->setParticipatorsInfo({});
    beginSearch();
    openClass("负责人");
    // The chip page opens even with nothing to show, so an empty class is told apart from a tap
    // that did nothing.
    EXPECT_TRUE(panel().isShowingItems());
    EXPECT_EQ(panel().itemCount(), 0u);
    EXPECT_TRUE(chipTexts().empty());
}

TEST_F(FilterModelTest, InMemoryFilterNarrowsByEveryKey)
{
    // A project built by hand and filtered by a direct call, with no search begun.
    auto local = QRBModel::objectWithDictionary<KVDProject>({ { "id", "p1" } });
    local->setTaskBoards(QRBModel::objectsWithArrayOfDictionaries<KVDProjectBoard>(Json::array({
        { { "id", "b1" }, { "tasks", Json::array({ { { "id", "t1" }, { "title", "设计首页" }, { "priority", 2 }, { "status", 0 } },
                                       { { "id", "t2" }, { "title", "测试" }, { "priority", 0 }, { "status", 1 } } }) } },
        { { "id", "b2" }, { "tasks", Json::array({ { { "id", "t3" }, { "title", "设计图标" }, { "priority", 1 }, { "status", 1 } } }) } },
    })));
    struct Case {
        const char* name;
        Json items;
        std::string shown;
    };
    // Different keys must all match, while values of one key are alternatives. "设计" fits t1 and t3
    // and done 1 fits the status of t2 and t3, so both together leave t3. Priorities 0 and 2 leave
    // t1 and t2. A list without matches stays in place as an empty part, as in " | t3". An empty
    // array filters nothing.
    const std::vector<Case> cases {
        { "nothing asked", Json::object(), "t1 t2 | t3" },
        { "empty arrays", { { "title", Json::array() }, { "done", Json::array() } }, "t1 t2 | t3" },
        { "keyword", { { "title", { "设计" } } }, "t1 | t3" },
        { "keyword and status", { { "title", { "设计" } }, { "done", { 1 } } }, " | t3" },
        { "priorities are alternatives", { { "priority", { 0, 2 } } }, "t1 t2 | " },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto filtered = KVDProjectFilterModel::filterProjectInMemory(local, c.items);
        ASSERT_TRUE(filtered);
        EXPECT_EQ(KanbanRecorder::shownIds(*filtered), c.shown);
    }
    // A null project gives null back rather than an empty project.
    EXPECT_FALSE(KVDProjectFilterModel::filterProjectInMemory(nullptr, Json::object()));
}

} // namespace projectclienttest
