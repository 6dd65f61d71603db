/*
 * Checks the property panel of the task detail: which rows it shows collapsed and expanded, what a
 * row displays, how the principals' chips are cut to the width, and which screen a tap opens. The
 * first three tests build the panel alone through panelFor; the last one pushes the whole detail
 * screen and lets it load its task from prepared routes. Rows are addressed by keys starting at 1,
 * and the helpers translate between those keys and the views in the stack.
 */
#include "tasks/QRBTaskPropertyView.h"

#include "TaskScreenFixture.h"
#include "SDK/categories/views/QZAutoLayout.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "platform/foundation/Screen.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ValueControls.h"
#include "tasks/KVDProjectTaskAccessoryViewController.h"
#include "tasks/KVDProjectTaskDuedateViewController.h"
#include "tasks/KVDProjectTaskLevelViewController.h"
#include "tasks/KVDProjectTaskPrincipalViewController.h"
#include "tasks/KVDProjectTaskScopeViewController.h"
#include "tasks/KVDProjectTaskSubListViewController.h"
#include "tasks/QRBTask.h"
#include "tasks/QRBTaskAssociateCustomerViewController.h"
#include "tasks/QRBTaskPropertyStackViewButton.h"
#include "tasks/QRBTaskPropertySublistButton.h"
#include "tasks/QZTaskDetailViewController2.h"
#include "tasks/TaskPropertyLayout.h"
#include "work/detailPage/views/SimpleStackView/SimpleStackView.h"

namespace projectclienttest {

namespace {

// Works on its own copy of the task, so the caller's Json stays as it was. It leaves the
// principals to the caller, who passes them to taskJson; with them the seven rows all have a
// value. One of the three children has status 2, which the sublist row counts as done.
Json everyPropertyOf(Json task)
{
    task["priority"] = 1;
    task["dueDate"] = "1772676420000";
    task["attachments"] = Json::array({ { { "id", "img1" } } });
    task["children"] = Json::array({ { { "id", "s1" }, { "title", "子一" }, { "status", 2 } },
        { { "id", "s2" }, { "title", "子二" }, { "status", 0 } }, { { "id", "s3" }, { "title", "子三" }, { "status", 0 } } });
    task["associateCustomer"] = { { "id", "c1" }, { "name", "华东贸易" } };
    task["scopeInfo"] = Json::array({ { { "id", "3005" }, { "type", "0" }, { "fullname", "同事3005" } } });
    return task;
}

} // namespace

// The panel as the detail draws it: given the task, then refreshed.
class TaskPropertyPanelTest : public TaskScreenFixture {
public:
    std::shared_ptr<QRBTaskPropertyView> panelFor(const Json& task)
    {
        auto panel = QRBTaskPropertyView::viewFromNib();
        // Held in a stack, as the detail holds it, so that it can grow.
        auto host = std::make_shared<platform::View>(platform::Rect(0, 0, platform::Screen::main().width(), 1000));
        host->addSubview(panel);
        qzStickViewToBorder(host, panel, true, true, false, true);
        // Keeps the host alive for the rest of the test, since the local pointer ends with this
        // function.
        hosts.push_back(host);
        panel->setTask(taskOf(task));
        panel->updateProperty();
        return panel;
    }
    std::vector<std::shared_ptr<platform::View>> hosts;
    // Collects by ascending key, so the result tells which rows are shown but nothing about their
    // order; stackedKeys covers the order.
    static std::vector<int> shownKeys(const QRBTaskPropertyView& panel)
    {
        std::vector<int> keys;
        for (int key = 1; key <= QRBTaskPropertyView::kRowCount; ++key)
            if (panel.isRowShown(key))
                keys.push_back(key);
        return keys;
    }
    // The rows in the box, top to bottom, by key.
    static std::vector<int> stackedKeys(const QRBTaskPropertyView& panel)
    {
        std::vector<int> keys;
        // Rows are recognised by comparing pointers. A view in the stack that is not one of the
        // rows matches no key and is left out.
        for (const auto& view : panel.simpleView()->arrangedViews())
            for (int key = 1; key <= QRBTaskPropertyView::kRowCount; ++key)
                if (view == panel.rowView(key))
                    keys.push_back(key);
        return keys;
    }
    static std::string title(const QRBTaskPropertyView& panel, int key) { return panel.rowView(key)->labelTitle()->text(); }
    void TearDown() override
    {
        // The screen size is shared by the tests, and the chip test changes it.
        platform::Screen::main().setSize(375, 667);
        TaskScreenFixture::TearDown();
    }
};

TEST_F(TaskPropertyPanelTest, RowsShownCollapsedAndExpandedWithTheSwitchAndTheSeparators)
{
    Json noValue = taskJson("t1", kMe);
    // The priority is erased instead of set to 0, because 0 is a value of its own: it shows as
    // normal priority, while a missing one shows the invitation to choose.
    noValue.erase("priority");
    Json dueAndFile = noValue;
    dueAndFile["dueDate"] = "1772676420000";
    dueAndFile["attachments"] = Json::array({ { { "id", "img1" } } });
    Json projectDueAndFile = dueAndFile;
    projectDueAndFile["project"] = { { "id", "p1" }, { "title", "官网改版" } };
    struct Case {
        const char* label;
        Json task;
        std::vector<int> collapsed;
        std::vector<int> expanded;  // empty: the panel cannot expand
        bool switchShown;
    };
    // Collapsed, the panel shows the rows that have a value, and rows 1 to 3 when there is none.
    // Expanding adds the empty rows, except the cc row 7 for a project task. The switch is missing
    // when no row is left to add, and when the user may not edit: the last case shows just its
    // principals and its default priority.
    const Case cases[] = {
        { "no property at all", noValue, { 1, 2, 3 }, { 1, 2, 3, 4, 5, 6, 7 }, true },
        { "a due date and one picture", dueAndFile, { 3, 4 }, { 1, 2, 3, 4, 5, 6, 7 }, true },
        { "a project task", projectDueAndFile, { 3, 4 }, { 1, 2, 3, 4, 5, 6 }, true },
        { "every property set", everyPropertyOf(taskJson("t1", kMe, { kColleague })), { 1, 2, 3, 4, 5, 6, 7 }, {}, false },
        { "not editable", taskJson("t1", kColleague, { "3005" }), { 1, 2 }, {}, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto panel = panelFor(c.task);
        EXPECT_EQ(shownKeys(*panel), c.collapsed);
        EXPECT_EQ(stackedKeys(*panel), c.collapsed);
        EXPECT_EQ(panel->switchButtonShow(), c.switchShown);
        EXPECT_EQ(panel->switchButton()->isHidden(), !c.switchShown);
        // Seven entries (a row or the spacing 0), then 10 under a visible switch.
        const auto& entries = panel->aryProperty();
        ASSERT_EQ(entries.size(), c.switchShown ? 8u : 7u);
        if (c.switchShown) {
            EXPECT_EQ(entries.back().number(), 10);
        }
        // Only the last shown row hides its hairline.
        for (int key : c.collapsed)
            EXPECT_EQ(panel->separatorView(key)->isHidden(), key == c.collapsed.back()) << key;
        // Without a switch there is nothing to click, so the case ends here.
        if (c.expanded.empty())
            continue;
        // Opens the panel; the second click further down has to bring back the same rows and
        // hairlines. With rows 3 and 4, row 4 hides its hairline while collapsed, shows it once
        // row 7 is last, and hides it again at the end.
        panel->onSwitchButtonClick();
        EXPECT_TRUE(panel->isPropertyShow());
        EXPECT_EQ(stackedKeys(*panel), c.expanded);
        for (int key : c.expanded)
            EXPECT_EQ(panel->separatorView(key)->isHidden(), key == c.expanded.back()) << key;
        // The rows of the collapsed panel stay above those that come in.
        const auto& front = panel->simpleView()->subviews();
        // Gives the row's index among the subviews, where a higher index means nearer the front.
        const auto place = [&](int key) {
            return std::find(front.begin(), front.end(), panel->rowView(key)) - front.begin();
        };
        // Compares each kept row with each row that was not there before. For rows 3 and 4, both
        // need a higher index than rows 1, 2, 5, 6 and 7.
        for (int kept : c.collapsed)
            for (int added : c.expanded)
                if (std::find(c.collapsed.begin(), c.collapsed.end(), added) == c.collapsed.end()) {
                    EXPECT_GT(place(kept), place(added)) << kept << " over " << added;
                }
        panel->onSwitchButtonClick();
        EXPECT_EQ(stackedKeys(*panel), c.collapsed);
        for (int key : c.collapsed)
            EXPECT_EQ(panel->separatorView(key)->isHidden(), key == c.collapsed.back()) << key;
    }
}

TEST_F(TaskPropertyPanelTest, RowsShowTheirValuesOrInvitations)
{
    Json noValue = taskJson("t1", kMe);
    noValue.erase("priority");
    auto empty = panelFor(noValue);
    const char* invitations[] = { "选择负责人", "选择优先级", "选择截止时间", "上传附件", "添加子任务", "关联客户", "抄送范围" };
    // Keys start at 1 and the array at 0, hence the key - 1.
    for (int key = 1; key <= 7; ++key)
        EXPECT_EQ(title(*empty, key), invitations[key - 1]) << key;
    EXPECT_EQ(empty->rowView(3)->labelTitle()->textColor(), platform::Color::hex(0x999999));

    Json normal = taskJson("t1", kMe);
    normal["priority"] = 0;
    EXPECT_EQ(title(*panelFor(normal), 2), "普通");

    struct Level {
        int priority;
        const char* chip;
    };
    // Raised priorities hide the text title and put a single chip into the row's stack instead;
    // normal priority above stays plain text.
    for (const auto& level : { Level { 1, "紧急" }, Level { 2, "非常紧急" } }) {
        Json task = taskJson("t1", kMe);
        task["priority"] = level.priority;
        auto panel = panelFor(task);
        auto row = std::static_pointer_cast<QRBTaskPropertyStackViewButton>(panel->rowView(2));
        EXPECT_TRUE(row->labelTitle()->isHidden());
        const auto chips = row->stackView()->arrangedViews();
        ASSERT_EQ(chips.size(), 1u);
        EXPECT_EQ(platform::testing::ScreenDriver::shownText(*chips[0]), level.chip);
    }

    auto full = panelFor(everyPropertyOf(taskJson("t1", kMe, { kColleague })));
    EXPECT_EQ(title(*full, 3), "2026年3月5日 10:07");
    EXPECT_EQ(title(*full, 4), "1个附件");
    EXPECT_EQ(title(*full, 6), "华东贸易");
    EXPECT_EQ(title(*full, 7), "同事3005");
    auto sublist = std::static_pointer_cast<QRBTaskPropertySublistButton>(full->rowView(5));
    EXPECT_TRUE(sublist->labelTitle()->isHidden());
    // The left label counts all children, the right one the finished against the total. Of s1, s2
    // and s3 only s1 has status 2, so it reads 1/3 and the bar stands at a third.
    EXPECT_EQ(sublist->taskTitleLeftLabel()->text(), "3个子任务");
    EXPECT_EQ(sublist->taskTitleRightLabel()->text(), "1/3");
    EXPECT_NEAR(sublist->completeProgressView()->progress(), 1.0 / 3, 1e-6);

    // Refilled, never made again.
    const auto loaded = full->rowViewsLoaded();
    EXPECT_EQ(loaded, 7u);
    // The refills use a task with few values, so rows that were full have to fall back to their
    // invitations without a new row view being created.
    for (int i = 0; i < 3; ++i) {
        full->setTask(taskOf(taskJson("t1", kMe)));
        full->updateProperty();
    }
    EXPECT_EQ(full->rowViewsLoaded(), loaded);
    EXPECT_EQ(title(*full, 4), "上传附件");
    // This pointer was taken before the refills, so it also shows that the same row object went
    // back from progress bar to title.
    EXPECT_FALSE(sublist->labelTitle()->isHidden());
    EXPECT_TRUE(sublist->completeProgressView()->isHidden());
}

TEST_F(TaskPropertyPanelTest, PrincipalChipsEndInTheEllipsisAtTheAvailableWidth)
{
    std::vector<std::string> open, done;
    for (int i = 0; i < 6; ++i)
        open.push_back(std::to_string(5001 + i));
    // One completed and six open principals make seven chips, enough to overflow the two narrower
    // widths.
    done.push_back("4004");
    for (double width : { 320.0, 375.0, 768.0 }) {
        SCOPED_TRACE(width);
        // Has to precede panelFor, which takes the width of the host from the screen.
        platform::Screen::main().setSize(width, 667);
        auto panel = panelFor(taskJson("t1", kMe, open, done));
        auto row = std::static_pointer_cast<QRBTaskPropertyStackViewButton>(panel->rowView(1));
        EXPECT_TRUE(row->labelTitle()->isHidden());
        std::vector<double> widths;
        // The ids are listed in the order of the chips, completed principal first, because the
        // number that fits depends on the order of the widths.
        for (const auto& id : std::vector<std::string> { "4004", "5001", "5002", "5003", "5004", "5005", "5006" })
            widths.push_back(platform::measureText("同事" + id, platform::Font::systemFont(14), 0).width);
        // The expectation comes from the layout function itself, so the test checks that the panel
        // draws what the function decides, not the arithmetic inside it.
        const auto fit = taskproperty::fitPrincipalChips(widths, width);
        const auto views = row->stackView()->arrangedViews();
        // The ellipsis is an arranged view of its own, which adds one to the chips that fit.
        ASSERT_EQ(views.size(), fit.chips + (fit.ellipsis ? 1 : 0));
        // The completed principal comes first, in green.
        EXPECT_EQ(platform::testing::ScreenDriver::shownText(*views[0]), "同事4004");
        EXPECT_EQ(views[0]->backgroundColor(), platform::Color::rgb(26, 179, 148));
        // With a single chip there is no open principal to look at; otherwise the second chip is
        // the first open one, in grey.
        if (fit.chips > 1) {
            EXPECT_EQ(views[1]->backgroundColor(), platform::Color::rgb(240, 240, 240));
        }
        EXPECT_EQ(views.back()->accessibilityIdentifier() == "taskPrincipalsMore", fit.ellipsis);
        // All seven chips fit at 768, while 320 and 375 need the ellipsis.
        EXPECT_EQ(width < 768, fit.ellipsis);
    }
}

TEST_F(TaskPropertyPanelTest, RowsOpenTheirScreensByTheUsersRights)
{
    service.on("GET", "/api/comments/list/withLog", testsupport::ProjectRoutes::success(Json::array()));
    // Undone by the unregisterFactory at the end of the test, as the registry is shared.
    QZTaskDetailViewController2::registerScreen();
    struct Case {
        const char* label;
        Json task;
        int key;
        std::function<bool(const std::shared_ptr<platform::ViewController>&)> opens;  // nullptr: nothing opens
    };
    // The null pointer passed in carries nothing but the type and is never dereferenced. The
    // returned check uses a dynamic cast, so a subclass of the screen passes too.
    auto is = [](auto* sample) {
        return [](const std::shared_ptr<platform::ViewController>& top) {
            return std::dynamic_pointer_cast<std::remove_pointer_t<decltype(sample)>>(top) != nullptr;
        };
    };
    const Json mineEmpty = taskJson("t1", kMe);
    Json others = taskJson("t1", kColleague);
    // Without a priority the task has no value, so the collapsed panel falls back to rows 1 to 3
    // and the priority and due date rows are there to be tapped.
    others.erase("priority");
    // Opened by id, the detail shows the copy kept from the case before (the
    // same id, perhaps another creator) until the server's answer comes: the
    // rows are tapped once it shows the task asked for, with its rights.
    auto shows = [](const QZTaskDetailViewController2& detail, const Json& task) {
        const auto shown = detail.task();
        // A missing task or a task without a creator counts as not shown yet, which also keeps the
        // comparison from following a null pointer.
        return shown && shown->taskName() == task["title"].get<std::string>() && shown->createdByUser()
            && shown->createdByUser()->cid() == task["createdByIdInfo"]["id"].get<std::string>();
    };
    // The creator gets a screen from all three rows. On another's task the principals still open,
    // while priority and due date leave the detail on top.
    const Case cases[] = {
        { "principals", mineEmpty, 1, is((KVDProjectTaskPrincipalViewController*)nullptr) },
        { "priority", mineEmpty, 2, is((KVDProjectTaskLevelViewController*)nullptr) },
        { "due date", mineEmpty, 3, is((KVDProjectTaskDuedateViewController*)nullptr) },
        { "priority of another's task", others, 2, nullptr },
        { "due date of another's task", others, 3, nullptr },
        { "principals of another's task", others, 1, is((KVDProjectTaskPrincipalViewController*)nullptr) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        routes.reply("GET", "/api/projects/tasks/t1", testsupport::ProjectRoutes::success(c.task));
        auto detail = QZTaskDetailViewController2::instanceWithTaskId("t1");
        push(detail);
        ASSERT_TRUE(settleUntil([&] { return shows(*detail, c.task); }));
        ASSERT_TRUE(driver->tap(detail->taskPropertyView()->rowView(c.key))) << driver->dump();
        driver->settle();
        if (c.opens)
            EXPECT_TRUE(c.opens(top()));
        else
            EXPECT_EQ(top(), detail);
        navigation->popToViewController(opener.get(), false);
        driver->settle();
    }

    // The rows of the expanded panel open the other screens.
    routes.reply("GET", "/api/projects/tasks/t1", testsupport::ProjectRoutes::success(mineEmpty));
    auto detail = QZTaskDetailViewController2::instanceWithTaskId("t1");
    push(detail);
    ASSERT_TRUE(settleUntil([&] { return shows(*detail, mineEmpty); }));
    // Measured before the switch is tapped, as the base for the growth checked below.
    const double collapsedHeight = detail->taskPropertyView()->frame().height();
    ASSERT_TRUE(driver->tap("taskPropertySwitch"));
    // Moves the clock to the end of the animation, so that the height read next is the final one.
    clock.advance(QRBTaskPropertyView::kSwitchAnimation);
    driver->settle();
    // Rows 4 to 7 come in, and the panel has to grow by more than 3 * 43 = 129.
    EXPECT_GT(detail->taskPropertyView()->frame().height(), collapsedHeight + 3 * 43) << collapsedHeight;
    struct Opened {
        int key;
        std::function<bool(const std::shared_ptr<platform::ViewController>&)> opens;
    };
    const Opened opened[] = {
        { 4, is((KVDProjectTaskAccessoryViewController*)nullptr) },
        { 5, is((KVDProjectTaskSubListViewController*)nullptr) },
        { 6, is((QRBTaskAssociateCustomerViewController*)nullptr) },
        { 7, is((KVDProjectTaskScopeViewController*)nullptr) },
    };
    for (const auto& o : opened) {
        SCOPED_TRACE(o.key);
        ASSERT_TRUE(driver->tap(detail->taskPropertyView()->rowView(o.key)));
        driver->settle();
        EXPECT_TRUE(o.opens(top()));
        // Goes back to the detail and not to the opener: the panel has to stay expanded for the
        // next row to be tapped.
        navigation->popToViewController(detail.get(), false);
        driver->settle();
    }
    ScreenFactoryRegistry::unregisterFactory(QZTaskDetailViewController2::kClassName);
}

} // namespace projectclienttest
