/*
 * Checks what a task composition sends to the service, which titles it refuses and how it shows
 * the due date. The sending tests go through the fake service: they count the requests before the
 * call, wait for the callback and then read the JSON body of the new request. The time zone is
 * fixed for the whole fixture, so the dates come out the same on any machine.
 */
#include "projects/KVDTaskComposition.h"

#include "SDK/categories/CalendarAdditions.h"
#include "app/tasks/ProjectClientFixture.h"
#include "platform/foundation/TimeZone.h"

namespace projectclienttest {

class TaskCompositionTest : public ProjectClientTest {
protected:
    void SetUp() override
    {
        ProjectClientTest::SetUp();
        ASSERT_TRUE(platform::TimeZone::setDefault("Asia/Shanghai"));
    }
    void TearDown() override
    {
        // The default zone is global to the process, so it is put back before other tests run.
        platform::TimeZone::resetDefault();
        ProjectClientTest::TearDown();
    }
    // Lets a number and a string compare alike: both 2 and "2" become the text 2.
    static std::string text(const Json& value) { return value.is_string() ? value.get<std::string>() : value.dump(); }
};

TEST_F(TaskCompositionTest, SendsToTheProjectListOrAsAPlainTask)
{
    struct Case {
        const char* label;
        std::string projectId, boardId, parentTaskId;
        const char* path;
        bool withBoard, withParent;
    };
    const Case cases[] = {
        { "project with list", "p1", "b1", "", "/api/projects/tasks/create", true, false },
        { "project without list (a sub-task)", "p1", "", "t0", "/api/projects/tasks/create", false, true },
        { "no project", "", "", "", "/api/tasks", false, false },
    };
    testsupport::VirtualClock clock;
    const double at1007 = Calendar::defaultCalendar().dateFromComponents(2026, 3, 5, 10, 7, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case registers the path it expects, and the raw path of the request is compared
        // again further down.
        routes.reply("POST", c.path, testsupport::ProjectRoutes::success(Json { { "id", "new1" } }));
        const std::size_t before = service.requestCount();
        KVDTaskComposition composition;
        composition.updateDueDateWithDate(at1007);
        composition.setPriority(2);
        // Success is reported as nullopt, so the optional starts with a marker text. Otherwise the
        // wait below could not tell a success from a callback that has not come yet.
        std::optional<std::string> message = "unset";
        std::shared_ptr<QRBTask> sent;
        composition.send("  改版首页 ", c.projectId, c.boardId, c.parentTaskId, [&](const auto& m, auto task) {
            message = m;
            sent = task;
        });
        ASSERT_TRUE(testsupport::runUntil([&] { return message != std::optional<std::string>("unset"); }));
        EXPECT_EQ(message, std::nullopt);
        ASSERT_TRUE(sent);
        EXPECT_EQ(sent->objectId(), "new1");
        const auto requests = requestsSince(before);
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].rawPath, c.path);
        const Json body = requests[0].json().value_or(Json::object());
        // With a project, the task's fields sit under "task", while the project id and the board
        // id stay at the top level. A plain task is itself the whole body.
        const Json task = c.projectId.empty() ? body : body.value("task", Json::object());
        EXPECT_EQ(task.value("title", Json()), "改版首页");
        EXPECT_EQ(text(task.value("priority", Json())), "2");
        // Stored as picked, not rounded.
        EXPECT_EQ(text(task.value("dueDate", Json())), std::to_string(static_cast<long long>(at1007)) + "000");
        EXPECT_EQ(body.contains("taskBoardId"), c.withBoard);
        EXPECT_EQ(task.contains("parent"), c.withParent);
        if (!c.projectId.empty()) {
            EXPECT_EQ(body.value("id", Json()), c.projectId);
        }
    }
}

TEST_F(TaskCompositionTest, BlankTitlesAreRefusedAndNothingIsSent)
{
    // Covers the empty title, plain spaces, and a mix of the ideographic space U+3000 with a space
    // and a tab.
    for (const char* title : { "", " ", "   ", "\u3000 \t" }) {
        SCOPED_TRACE(title);
        const std::size_t before = service.requestCount();
        KVDTaskComposition composition;
        std::optional<std::string> message;
        bool called = false;
        composition.send(title, "p1", "b1", "", [&](const auto& m, auto task) {
            called = true;
            message = m;
            EXPECT_FALSE(task);
        });
        // Nothing runs between send() and this check, so the refusal has to be reported before
        // send() returns.
        EXPECT_TRUE(called);
        EXPECT_EQ(message, std::optional<std::string>(KVDTaskComposition::kTitleRequired));
        // The condition never holds, so this just lets events run for a short while. A request
        // sent by mistake would then show up in the count.
        testsupport::runUntil([] { return false; }, 0.05);
        EXPECT_EQ(service.requestCount(), before);
    }
    // Blanks are trimmed at both ends, but the one between the words stays.
    EXPECT_EQ(KVDTaskComposition::titleToSend(" a b "), std::optional<std::string>("a b"));
    EXPECT_EQ(KVDTaskComposition::titleToSend("\u3000任务\u3000"), std::optional<std::string>("任务"));
}

TEST_F(TaskCompositionTest, TheDueDateFieldShowsTheRoundedTimeInTheCalendarYear)
{
    struct Case {
        int year, month, day, hour, minute;
        const char* shown;
    };
    // Minutes go down to the last quarter hour, never up: 7 gives 00, 59 gives 45 and 14 gives 00.
    // So 23:59 on the last day stays in the old year.
    const Case cases[] = {
        { 2026, 3, 5, 10, 7, "2026年3月5日 10:00" },
        // The week of New Year already counts to 2027.
        { 2026, 12, 28, 10, 7, "2026年12月28日 10:00" },
        { 2026, 12, 31, 23, 59, "2026年12月31日 23:45" },
        { 2027, 1, 1, 0, 14, "2027年1月1日 00:00" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        const double moment = Calendar::defaultCalendar().dateFromComponents(c.year, c.month, c.day, c.hour, c.minute, 0);
        EXPECT_EQ(KVDTaskComposition::dueDateFieldText(moment), c.shown);
    }
    KVDTaskComposition composition;
    EXPECT_FALSE(composition.hasDueDate());
    // The value itself does not matter here; the test only checks that a date is set and then
    // discarded.
    composition.updateDueDateWithDate(1.0e9);
    EXPECT_TRUE(composition.hasDueDate());
    composition.discardDueDate();
    EXPECT_FALSE(composition.hasDueDate());
}

} // namespace projectclienttest
