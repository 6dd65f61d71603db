/*
 * Checks the helpers behind editing a task: saving an edited copy, rounding due dates, merging
 * mentioned contacts and appending uploaded pictures. The two saving tests prepare the server's
 * answer, start the save, then settle until a callback has run. They hold the copy next to the
 * task it came from, which must keep its old values whether the save succeeds or fails. The
 * remaining tests run tables of cases through functions that return their result directly.
 */
#include "tasks/TaskEditing.h"

#include "TaskScreenFixture.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/categories/CalendarAdditions.h"

namespace projectclienttest {

using testsupport::ProjectRoutes;

class TaskEditingTest : public TaskScreenFixture { };

TEST_F(TaskEditingTest, SavesTheCopyAndTheOpenersTaskChangesOnlyThroughTheNotice)
{
    auto original = taskOf(taskJson("t1", kMe));
    auto copy = original->copy();
    copy->setPriority(QRBTask::kPriorityVeryUrgent);
    answerEditWith(taskJson("t1", kMe, {}, {}, { { "priority", 2 } }));
    std::shared_ptr<QRBTask> saved;
    taskediting::saveEditedTask(copy, nullptr, [&](const auto& task) { saved = task; });
    ASSERT_TRUE(settleUntil([&] { return saved != nullptr; }));
    EXPECT_EQ(saved->priority(), QRBTask::kPriorityVeryUrgent);
    // The copy was saved and one notice went out, yet the original stays at normal priority.
    // Whoever holds the original has to react to the notice to see the change.
    EXPECT_EQ(original->priority(), QRBTask::kPriorityNormal);
    ASSERT_EQ(editedTasks().size(), 1u);
    EXPECT_EQ(editedTasks()[0]["priority"], 2);
    EXPECT_EQ(savedNotices, 1);
}

TEST_F(TaskEditingTest, AFailureShowsItsMessageForASecondAndOfflineTheNetworkToast)
{
    struct Case {
        const char* label;
        bool offline;
        const char* shown;
        double seconds;
    };
    const Case cases[] = {
        { "the server's message", false, "保存失败了", 1.0 },
        { "no network", true, kNetworkPoorRetryLater, 1.5 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.offline)
            platform::Reachability::shared().setOverride(platform::NetworkStatus::NotReachable);
        // Prepared in the offline case too, so the network toast seen there shows that a missing
        // network takes precedence over the server's message.
        failEdit();
        auto original = taskOf(taskJson("t1", kMe));
        auto copy = original->copy();
        copy->setTaskDesc("新描述");
        std::optional<std::string> failure;
        bool saved = false;
        taskediting::saveEditedTask(copy, nullptr, [&](const auto&) { saved = true; },
            [&](const std::string& message) { failure = message; });
        ASSERT_TRUE(settleUntil([&] { return failure.has_value(); }));
        EXPECT_FALSE(saved);
        EXPECT_TRUE(driver->isShown(c.shown));
        EXPECT_EQ(original->taskDesc(), "");
        // The message may stay for its seconds plus the fade; the extra 0.1 puts the clock just
        // past that end.
        clock.advance(c.seconds + AlertBox::kFadeSeconds + 0.1);
        driver->settle();
        EXPECT_FALSE(driver->isShown(c.shown));
        EXPECT_EQ(savedNotices, 0);
        // The override sits in a shared object and would carry over into the next case.
        platform::Reachability::shared().setOverride(std::nullopt);
    }
}

TEST_F(TaskEditingTest, DueDatesRoundDownToTheQuarterHourInTheLocalDay)
{
    struct Case {
        const char* zone;
        int hour, minute, second;
        const char* title;
        int savedMinute;
    };
    // Minutes go down to a multiple of 15: 59 becomes 45 and 44 becomes 30. Kathmandu and St.
    // John's are not whole hours away from UTC, so local and UTC minutes differ there: 10:07 in
    // Kathmandu is 04:22 UTC.
    const Case cases[] = {
        { "Asia/Shanghai", 10, 7, 0, "2026年3月5日 10:00", 0 },
        { "Asia/Shanghai", 10, 59, 30, "2026年3月5日 10:45", 45 },
        { "Asia/Kathmandu", 10, 7, 0, "2026年3月5日 10:00", 0 },
        { "America/St_Johns", 23, 44, 0, "2026年3月5日 23:30", 30 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zone);
        ASSERT_TRUE(platform::TimeZone::setDefault(c.zone));
        const auto& calendar = Calendar::defaultCalendar();
        const double moment = calendar.dateFromComponents(2026, 3, 5, c.hour, c.minute, c.second);
        EXPECT_EQ(taskediting::dueDateTitle(moment), c.title);
        const double rounded = taskediting::roundedToMinuteInterval(moment);
        const auto value = taskediting::dueDateValue(rounded);
        EXPECT_EQ(value.substr(value.size() - 3), "000");
        const auto parts = calendar.components(*taskediting::momentOfDueDate(value));
        EXPECT_EQ(parts.hour, c.hour);
        EXPECT_EQ(parts.minute, c.savedMinute);
        // Rounding takes off whole minutes and leaves the seconds: 10:59:30 is saved as 10:45:30.
        EXPECT_EQ(parts.second, c.second);
    }
    // Empty or non-numeric text gives no moment at all, so callers have to check before using the
    // result.
    EXPECT_FALSE(taskediting::momentOfDueDate("").has_value());
    EXPECT_FALSE(taskediting::momentOfDueDate("明天").has_value());
}

TEST_F(TaskEditingTest, EditorMentionsComeFirstWithoutRepeats)
{
    auto ids = [](const Contact::List& list) {
        std::vector<std::string> out;
        for (const auto& c : list)
            out.push_back(c->cid());
        return out;
    };
    auto list = [](std::vector<std::string> people) {
        Contact::List out;
        for (const auto& p : people)
            out.push_back(person(p));
        return out;
    };
    struct Case {
        std::vector<std::string> editor, earlier, expected;
    };
    // The editor's people keep their order, then come the earlier ones not listed yet: b with a,
    // b, c gives b, a, c. Repeats inside a single list are dropped as well.
    const Case cases[] = {
        { { "a", "b" }, { "c" }, { "a", "b", "c" } },
        { { "b" }, { "a", "b", "c" }, { "b", "a", "c" } },
        { { "a", "a" }, { "a" }, { "a" } },
        { {}, { "c", "c" }, { "c" } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ids(taskediting::mentionsFirst(list(c.editor), list(c.earlier))), c.expected);
}

TEST_F(TaskEditingTest, UploadedPicturesAreAppendedAndTheFailedOnesCounted)
{
    struct Case {
        const char* label;
        Json images, results;
        std::size_t notSent;
        Json expected;
        std::size_t failed;
    };
    // The failed count is the pictures not sent plus the results without a url: 2 + 0 in the
    // second case, 0 + 1 in the third. A null image list counts as empty.
    const Case cases[] = {
        { "all up", Json::array({ "u/1" }), Json::array({ { { "url", "u/2" } }, { { "url", "u/3" } } }), 0,
          Json::array({ "u/1", "u/2", "u/3" }), 0 },
        { "the last two not sent", Json::array(), Json::array({ { { "url", "u/2" } } }), 2, Json::array({ "u/2" }), 2 },
        { "an answer without url", Json(), Json::array({ { { "id", "x" } }, { { "url", "u/4" } } }), 0,
          Json::array({ "u/4" }), 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto out = taskediting::appendUploadedPictures(c.images, c.results, c.notSent);
        EXPECT_EQ(out.images, c.expected);
        EXPECT_EQ(out.failed, c.failed);
    }
    EXPECT_EQ(taskediting::picturesFailedText(2), "2张图片上传失败");
}

} // namespace projectclienttest
