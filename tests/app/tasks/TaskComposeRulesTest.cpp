/*
 * Checks the rules behind composing and listing tasks without a screen or a service: what may be
 * sent, when leaving asks to save, how fields become JSON and come back from a draft, and which
 * titles, rows and chips are shown. Most inputs are small tables of cases, each traced by its
 * label. The JSON checks look at types as well as values, because the body mixes numbers, text and
 * lists.
 */
#include "tasks/ComposeTaskRules.h"
#include "tasks/MyTaskFilters.h"
#include "tasks/TaskPropertyLayout.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "contacts/Contact.h"
#include "tasks/QRBTask.h"

namespace {

// The type decides where restoreDraft puts an entry: "1" among the departments, "2" among the chat
// groups. The default "0" is used for people.
Json composePerson(const std::string& id, const char* type = "0")
{
    return { { "id", id }, { "type", type }, { "fullname", "人" + id } };
}

// Starts from a minimal task and lays the given keys over it, so a case can also replace the id,
// title or status.
std::shared_ptr<QRBTask> composeTaskOf(Json more)
{
    Json task { { "id", "t1" }, { "title", "任务" }, { "status", 0 } };
    for (auto& [key, value] : more.items())
        task[key] = value;
    return QRBModel::objectWithDictionary<QRBTask>(task);
}

// Keeps the order of the contacts, so the comparisons also catch entries that changed places.
std::vector<std::string> idsOf(const std::vector<std::shared_ptr<Contact>>& contacts)
{
    std::vector<std::string> ids;
    for (const auto& c : contacts)
        ids.push_back(c->cid());
    return ids;
}

} // namespace

// The two checks differ on purpose: only a title that is not blank allows sending, while a title,
// description, picture, file or customer, or having come from a draft, is enough to ask before
// leaving.
TEST(TaskComposeRules, CheckContentAndTheLeavePrompt)
{
    using composetask::Leave;
    struct Case {
        const char* label;
        composetask::LeaveState state;
        std::optional<std::string> blocked;
        Leave leave;
    };
    // The state is filled by position: opened from a draft, title, description, then the numbers
    // of pictures, files and customers. Trailing ones left out are 0.
    const Case cases[] = {
        { "nothing typed", { false, "", "" }, composetask::kNoContentText, Leave::Close },
        { "only blanks and line ends", { false, " \n\t ", "\r\n" }, composetask::kNoContentText, Leave::Close },
        { "a title, no description", { false, "周报", "" }, std::nullopt, Leave::AskToSave },
        { "a description only", { false, "", "说明" }, composetask::kNoContentText, Leave::AskToSave },
        { "a picture only", { false, " ", "", 1 }, composetask::kNoContentText, Leave::AskToSave },
        { "a file only", { false, "", "", 0, 1 }, composetask::kNoContentText, Leave::AskToSave },
        { "a customer only", { false, "", "", 0, 0, 1 }, composetask::kNoContentText, Leave::AskToSave },
        { "opened from a draft", { true, "", "" }, composetask::kNoContentText, Leave::AskToSave },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(composetask::checkContent(c.state.title, c.state.description), c.blocked);
        EXPECT_EQ(composetask::checkNeedSaveDraft(c.state), c.leave);
    }
    // 2147483647 is the largest 32-bit signed integer, 2^31 − 1, so in practice the limit is not
    // reached.
    EXPECT_EQ(composetask::tooLongText(), "任务内容不能超过2147483647字");
}

TEST(TaskComposeRules, TheSentBodyAndTheDraftBody)
{
    composetask::TaskFields fields;
    fields.title = " 写方案 ";
    fields.selectedType = "0";
    fields.priority = 2;
    fields.receiptRequired = true;
    // The fraction is there to be dropped: 1700000000.4 becomes 1700000000 whole seconds, and
    // three zeros make it milliseconds.
    fields.dueDate = 1700000000.4;
    // The body already has content. The title must be overwritten, while the content, which is not
    // among these fields, must survive.
    Json body { { "content", "说明" }, { "title", "旧" } };
    composetask::buildSpecificJson(body, fields);
    // The blanks around the title are sent as typed; it is not trimmed.
    EXPECT_EQ(body["title"], " 写方案 ");
    EXPECT_EQ(body["type"], "0");
    // Checked apart from the value, because a JSON 2.0 would also compare equal to 2.
    EXPECT_TRUE(body["priority"].is_number_integer());
    EXPECT_EQ(body["priority"], 2);
    EXPECT_EQ(body["receiptRequired"], "1");
    EXPECT_EQ(body["dueDate"], "1700000000000");
    // Empty selections are sent as empty lists and not left out.
    EXPECT_EQ(body["principalIds"], Json::array());
    EXPECT_EQ(body["userScope"], Json::array());
    EXPECT_EQ(body["groupScope"], Json::array());
    EXPECT_FALSE(body.contains("workType"));
    EXPECT_EQ(body["content"], "说明");

    // Without a due date the key must be missing altogether, not null or empty.
    fields.dueDate.reset();
    fields.receiptRequired = false;
    fields.principals = Contact::fromDicts(Json::array({ composePerson("1002"), composePerson("d7", "1") }));
    Json draft = Json::object();
    composetask::buildWorkType(draft);
    composetask::buildSpecificJson(draft, fields);
    // Only buildWorkType adds this key, so a draft carries it and the sent body above does not.
    EXPECT_EQ(draft["workType"], "103");
    EXPECT_FALSE(draft.contains("dueDate"));
    EXPECT_EQ(draft["receiptRequired"], "0");
    // People and departments may both be principals; each is reduced to its id, in order.
    EXPECT_EQ(draft["principalIds"], Json::array({ "1002", "d7" }));
}

TEST(TaskComposeRules, ARestoredDraftKeepsChatGroupsOutOfTheDepartments)
{
    // A stored draft carries full contacts under the "…Info" keys, with chat groups and
    // departments mixed in one list.
    const Json draft { { "title", "任务" }, { "content", "说明" }, { "type", "0" },
        { "principalIdsInfo", Json::array({ composePerson("1002") }) },
        { "userScopeInfo", Json::array({ composePerson("1003") }) },
        { "groupScopeInfo", Json::array({ composePerson("g1", "2"), composePerson("d1", "1"), composePerson("g2", "2") }) },
        { "dueDate", "1700000000123" } };
    const auto restored = composetask::restoreDraft(draft);
    EXPECT_EQ(restored.title, "任务");
    EXPECT_EQ(restored.content, "说明");
    EXPECT_EQ(restored.selectedType, "0");
    EXPECT_EQ(idsOf(restored.principals), std::vector<std::string>({ "1002" }));
    EXPECT_EQ(idsOf(restored.scope.users), std::vector<std::string>({ "1003" }));
    EXPECT_EQ(idsOf(restored.scope.departments), std::vector<std::string>({ "d1" }));
    EXPECT_EQ(idsOf(restored.scope.groups), std::vector<std::string>({ "g1", "g2" }));
    ASSERT_TRUE(restored.dueDate.has_value());
    // The text is in milliseconds; the last 123 are dropped to give whole seconds.
    EXPECT_EQ(*restored.dueDate, 1700000000.0);

    // The group scope goes out again as it was stored.
    composetask::TaskFields fields;
    fields.groupAndDepartments = restored.scope.groupAndDepartments;
    Json body = Json::object();
    composetask::buildSpecificJson(body, fields);
    // The combined list keeps the stored order g1, d1, g2. Joining the separated departments and
    // groups again would give another order.
    EXPECT_EQ(body["groupScope"], Json::array({ "g1", "d1", "g2" }));

    // An empty draft is accepted and simply has no due date.
    EXPECT_FALSE(composetask::restoreDraft(Json::object()).dueDate.has_value());
}

TEST(MyTaskFilters, TitlesAndRequestOfEachStatusAndFilter)
{
    const char* inProgress = "进行中";
    const char* finished = "已完成";
    // Only filter 0 has a title that depends on the status; filters 1 to 3 read the same for both.
    EXPECT_EQ(mytasks::filterTitle(0, inProgress), "待办列表");
    EXPECT_EQ(mytasks::filterTitle(0, finished), "完成记录");
    for (const char* status : { inProgress, finished }) {
        EXPECT_EQ(mytasks::filterTitle(1, status), "我负责的");
        EXPECT_EQ(mytasks::filterTitle(2, status), "我创建的");
        EXPECT_EQ(mytasks::filterTitle(3, status), "抄送我的");
    }
    // A filter or status outside the known ones gives an empty text and not an error.
    EXPECT_EQ(mytasks::filterTitle(4, inProgress), "");
    EXPECT_EQ(mytasks::filterTitle(0, "其他"), "");
    EXPECT_EQ(mytasks::statusTypeOf(inProgress), "1");
    EXPECT_EQ(mytasks::statusTypeOf(finished), "2");
    EXPECT_EQ(mytasks::statusTypeOf("其他"), "");
    EXPECT_EQ(mytasks::requestParams(mytasks::kFilterTypes[3], "2"), (Json { { "type", "3" }, { "status", "2" } }));
}

TEST(TaskPropertyRows, WhichRowsShowCollapsedAndExpanded)
{
    const Json principal = Json::array({ composePerson("1002") });
    const Json picture = Json::array({ "https://img/1" });
    struct Case {
        const char* label;
        Json task;
        std::array<bool, 7> collapsed;
        std::array<bool, 7> expanded;
    };
    // Collapsed, only rows with a value show, and when there is none the first three do. Expanded,
    // all seven show, except that a task with a project never has the last one.
    const Case cases[] = {
        { "no property at all", Json::object(),
          { true, true, true, false, false, false, false }, { true, true, true, true, true, true, true } },
        { "a due date and one picture", { { "dueDate", "1700000000000" }, { "attachments", picture } },
          { false, false, true, true, false, false, false }, { true, true, true, true, true, true, true } },
        { "a project task with principals and priority", { { "projectId", "p1" }, { "principalIdsInfo", principal }, { "priority", 1 } },
          { true, true, false, false, false, false, false }, { true, true, true, true, true, true, false } },
        { "a cc scope", { { "scopeInfo", principal } },
          { false, false, false, false, false, false, true }, { true, true, true, true, true, true, true } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto task = composeTaskOf(c.task);
        EXPECT_EQ(taskproperty::rowsShown(*task, false), c.collapsed);
        EXPECT_EQ(taskproperty::rowsShown(*task, true), c.expanded);
    }
}

TEST(TaskPropertyRows, PrincipalChipsEndInTheEllipsisAtTheAvailableWidth)
{
    // 375 − 80 = 295 available; each chip takes its width + 26, and the
    // ellipsis needs 25 more.
    struct Case {
        std::vector<double> widths;
        std::size_t chips;
        bool ellipsis;
    };
    // The 25 for the ellipsis is kept free even when nothing is cut: a single chip of 245 takes
    // 271, which is below 295, yet 271 + 25 = 296 leaves it out. For three of 100, two take 252 +
    // 25 = 277 and the third no longer fits.
    const Case cases[] = {
        { {}, 0, false },
        { { 40, 40, 40 }, 3, false },          // 198 + 25 fits
        { { 40, 40, 40, 40 }, 4, false },      // 264 + 25 = 289 fits
        { { 40, 40, 40, 40, 40 }, 4, true },   // 330 + 25 does not
        { { 244 }, 1, false },                 // 270 + 25 = 295 exactly fits
        { { 245 }, 0, true },
        { { 100, 100, 100 }, 2, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.widths));
        // The full width goes in; the 80 are taken off inside the function.
        const auto fit = taskproperty::fitPrincipalChips(c.widths, 375);
        EXPECT_EQ(fit.chips, c.chips);
        EXPECT_EQ(fit.ellipsis, c.ellipsis);
    }
}
