/*
 * Drives the screens that change a single property of a task: priority, due date, principals, cc
 * list and linked customer. A test builds a task, prepares the server's answer where it expects a
 * save, opens a screen on the task and acts through taps and pickers. It then looks at the task
 * that was sent, the number of notices and the task its opener still holds. Further tests cover
 * what a user may change by role, the empty states, failed saves and the colour of the navigation
 * bar.
 */
#include "TaskScreenFixture.h"

#include "SDK/categories/CalendarAdditions.h"
#include "SDK/customViews/KVDUI.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/PickerView.h"
#include "contacts/QZContactBookViewController.h"
#include "contacts/QZGroupContactBookViewController.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TableView.h"
#include "tasks/KVDProjectTaskDuedateViewController.h"
#include "tasks/KVDProjectTaskLevelViewController.h"
#include "tasks/KVDProjectTaskPrincipalViewController.h"
#include "tasks/KVDProjectTaskScopeViewController.h"
#include "tasks/TaskContactCell.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "crm/customers/CrmCustomer.h"
#include "SDK/customViews/QRBCellLikeButton.h"
#include "tasks/QRBTaskAssociateCustomerViewController.h"
#include "tasks/TaskScreenRequests.h"

namespace projectclienttest {

namespace {

// 2026-03-05 10:07:00 in Shanghai.
constexpr double kTenOhSeven = 1772676420.0;

// Makes a contact of a chosen type, so that a department can be picked next to users.
std::shared_ptr<Contact> entry(const std::string& id, std::uint64_t type)
{
    auto contact = std::make_shared<Contact>();
    contact->setCid(id);
    contact->setContactType(type);
    return contact;
}

// The user leads this project and the colleague takes part in it, which gives the project's member
// picker two people to offer.
Json projectJson()
{
    return { { "id", "p1" }, { "title", "官网改版" }, { "leadersInfo", Json::array({ { { "id", kMe } } }) },
        { "participatorsInfo", Json::array({ { { "id", kColleague } } }) } };
}

} // namespace

// Each property screen opened as the task detail's panel opens it: created
// plainly, given the task, pushed.
class TaskPropertyScreensTest : public TaskScreenFixture {
public:
    template <class Screen>
    std::shared_ptr<Screen> open(const std::shared_ptr<QRBTask>& task)
    {
        auto screen = std::make_shared<Screen>();
        // Passes the caller's own pointer, so a write to that task by the screen would show up in
        // the test's later checks.
        screen->setTask(task);
        push(screen);
        return screen;
    }
    // Taps the delete button of a contact row, then "确定".
    void deleteRow(platform::TableView& table, int section, int row)
    {
        // The index path takes the row first, while this helper takes the section first:
        // deleteRow(table, 1, 0) means the first row of section 1.
        auto cell = std::dynamic_pointer_cast<TaskContactCell>(table.cellForRow(platform::IndexPath::forRow(row, section)));
        // A failed ASSERT returns from this helper alone; the calling test carries on with its
        // next statement.
        ASSERT_TRUE(cell);
        ASSERT_FALSE(cell->deleteButton()->isHidden());
        ASSERT_TRUE(driver->tap(cell->deleteButton()));
        ASSERT_TRUE(driver->answerAlert("确定"));
    }
    void tapAdd(platform::ViewController& screen)
    {
        auto item = screen.navigationItem().rightBarButtonItem();
        // The bar button is missing when the user may not add anyone, so this also checks the
        // right to add.
        ASSERT_TRUE(item);
        ASSERT_TRUE(driver->tap(item->view()));
    }
    // Ticks the entries in the picker on top and confirms.
    template <class Picker>
    void pick(const Contact::List& toggled)
    {
        // The cast fails when another kind of picker is on top, so the template argument also
        // states which picker the screen is expected to open.
        auto picker = std::dynamic_pointer_cast<Picker>(top());
        ASSERT_TRUE(picker) << "the picker shows";
        if constexpr (std::is_same_v<Picker, QZGroupContactBookViewController>) {
            // The member picker fills its list after it appears. Ticking before the list is there
            // would select among nothing, so the helper waits for the loading to end with at least
            // one entry.
            ASSERT_TRUE(settleUntil([&] { return !picker->bInLoading() && !picker->listContent().empty(); }));
        }
        // The change calls toggle: a contact that is already selected is taken off, a new one is
        // added. The callers therefore pass the differences and not the final selection.
        for (const auto& c : toggled) {
            if constexpr (std::is_same_v<Picker, QZGroupContactBookViewController>)
                picker->changeSel(c);
            else
                picker->changeSelUser(c);
        }
        ASSERT_TRUE(driver->tap(picker->okbtn()));
    }
    // The customer picker's stand-in keeps what it was asked.
    void SetUp() override
    {
        TaskScreenFixture::SetUp();
        ScreenFactoryRegistry::registerFactory<CrmChooseCustomerRequest>(QRBTaskAssociateCustomerViewController::kCustomerPicker,
            [this](const CrmChooseCustomerRequest& request) {
                // Stores the request with its chosen callback, which a test calls later to play
                // the user's choice. The plain controller returned here merely gives the screen
                // something to show.
                customerPicks.push_back(request);
                return std::make_shared<platform::ViewController>();
            });
    }
    void TearDown() override
    {
        // The registered function captures this fixture, so it has to leave the shared registry
        // before the fixture is destroyed.
        ScreenFactoryRegistry::unregisterFactory(QRBTaskAssociateCustomerViewController::kCustomerPicker);
        TaskScreenFixture::TearDown();
    }
    // Starts empty in each test, as the fixture is made anew, but is kept across the cases of a
    // table.
    std::vector<CrmChooseCustomerRequest> customerPicks;

    bool checked(const KVDProjectTaskLevelViewController& screen, int index) const
    {
        // A level without a mark image and one with a hidden mark both count as unchecked.
        auto mark = screen.selectImage(index);
        return mark && !mark->isHidden();
    }
};

TEST_F(TaskPropertyScreensTest, EachActionSavesTheTaskWithTheChangeOnly)
{
    // Brings the clock to 10:07 whatever it showed before, because the due date screen proposes
    // the current time for a task without a date.
    clock.advance(kTenOhSeven - clock.now());
    struct Case {
        const char* label;
        Json task;
        // The fixture comes in as an argument, so the table's lambdas need no capture.
        std::function<void(TaskPropertyScreensTest&, const std::shared_ptr<QRBTask>&)> act;
        Json expected;  // fields of the sent task
    };
    const Case cases[] = {
        { "priority tap", taskJson("t1", kMe),
          [](auto& t, const auto& task) {
              // The type of t depends on the generic lambda's parameter, so the word template is
              // needed for the angle brackets to be read as template arguments.
              t.template open<KVDProjectTaskLevelViewController>(task);
              ASSERT_TRUE(t.driver->tap("level2"));
          },
          { { "priority", 2 } } },
        { "due date at 10:07 saved as 10:00", taskJson("t1", kMe),
          [](auto& t, const auto& task) {
              auto screen = t.template open<KVDProjectTaskDuedateViewController>(task);
              // The proposal is already rounded: 10:07 is 1772676420 seconds, less 420 gives
              // 1772676000, which is sent in milliseconds.
              EXPECT_EQ(screen->dateTitleLabel()->text(), "2026年3月5日 10:00");
              ASSERT_TRUE(t.driver->tap(KVDProjectTaskDuedateViewController::kSaveTitle));
          },
          { { "dueDate", "1772676000000" } } },
        { "due date cleared", taskJson("t1", kMe, {}, {}, { { "dueDate", "1772676000000" } }),
          [](auto& t, const auto& task) {
              t.template open<KVDProjectTaskDuedateViewController>(task);
              // A cleared date is sent as an empty string, unlike a removed customer, which is
              // sent as null.
              ASSERT_TRUE(t.driver->tap(KVDProjectTaskDuedateViewController::kClearTitle));
          },
          { { "dueDate", "" } } },
        { "a principal removed from the completed section", taskJson("t1", kMe, { kColleague }, { "3005" }),
          [](auto& t, const auto& task) {
              auto screen = t.template open<KVDProjectTaskPrincipalViewController>(task);
              // Completed principals sit in section 1, open ones in section 0. Removing 3005 there
              // leaves the open colleague in the ids.
              t.deleteRow(*screen->tableView(), 1, 0);
          },
          { { "principalIds", Json::array({ kColleague }) } } },
        { "principals of a project task from its members", taskJson("t1", kMe, { kMe }, {}, { { "project", projectJson() }, { "projectId", "p1" } }),
          [](auto& t, const auto& task) {
              auto screen = t.template open<KVDProjectTaskPrincipalViewController>(task);
              t.tapAdd(*screen);
              // The user is a principal already and is not toggled, so the ids become the user
              // followed by the colleague.
              t.template pick<QZGroupContactBookViewController>({ person(kColleague) });
          },
          { { "principalIds", Json::array({ kMe, kColleague }) } } },
        { "principals of another task: users, departments, groups", taskJson("t1", kMe, { kColleague }),
          [](auto& t, const auto& task) {
              auto screen = t.template open<KVDProjectTaskPrincipalViewController>(task);
              t.tapAdd(*screen);
              // The department is picked before the user, yet the ids sent have the users first
              // and then d1: the order follows the type of contact and not the order of the picks.
              t.template pick<QZContactBookViewController>({ entry("d1", Contact::kTypeDepartment), person("3005") });
          },
          { { "principalIds", Json::array({ kColleague, "3005", "d1" }) } } },
        { "cc picked again keeps the mentioned", taskJson("t1", kMe, {}, {},
              { { "scopeInfo", Json::array({ personJson(kColleague) }) }, { "atScopeInfo", Json::array({ personJson("3005") }) } }),
          [](auto& t, const auto& task) {
              auto screen = t.template open<KVDProjectTaskScopeViewController>(task);
              t.tapAdd(*screen);
              // The colleague is in the cc list already, so ticking takes them off, and 4004 comes
              // in. The mentioned 3005 is not touched by the picker and stays in atScope.
              t.template pick<QZContactBookViewController>({ person(kColleague), person("4004") });
          },
          { { "scope", Json::array({ "4004" }) }, { "atScope", Json::array({ "3005" }) } } },
        { "customer linked", taskJson("t1", kMe),
          [](auto& t, const auto& task) {
              auto screen = t.template open<QRBTaskAssociateCustomerViewController>(task);
              ASSERT_TRUE(t.driver->tap(screen->insertCustomerButton()));
              ASSERT_EQ(t.customerPicks.size(), 1u);
              EXPECT_EQ(t.customerPicks[0].searchMode, 1);
              // Calls the stored callback as the customer list would after a choice; the numeric
              // id is sent on as a number.
              t.customerPicks[0].chosen({ std::make_shared<CrmCustomer>(Json { { "id", 55 }, { "name", "华为" } }) });
          },
          { { "customerId", 55 } } },
        { "customer removed", taskJson("t1", kMe, {}, {}, { { "associateCustomer", { { "id", 55 }, { "name", "华为" } } } }),
          [](auto& t, const auto& task) {
              auto screen = t.template open<QRBTaskAssociateCustomerViewController>(task);
              EXPECT_EQ(screen->customerNameLabel()->text(), "华为");
              ASSERT_TRUE(t.driver->tap(screen->deleteCustomerButton()));
          },
          { { "customerId", nullptr } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The sent tasks pile up over the cases, so each case waits for one more than there were
        // before it.
        const auto before = editedTasks().size();
        auto task = taskOf(c.task);
        // Taken before the action, to compare both the sent task and the opener's task with it
        // afterwards.
        const auto original = task->serializedDictionary();
        // The server's answer is the case's task with the expected fields laid over it, so it
        // agrees with what the screen is supposed to send.
        Json saved = c.task;
        for (auto& [key, value] : c.expected.items())
            saved[key] = value;
        answerEditWith(saved);
        c.act(*this, task);
        // The address difference is the index of the case: the third case has index 2 and waits
        // for the third notice. Waiting for the request alone could end before the answer was
        // handled.
        ASSERT_TRUE(settleUntil([&] { return editedTasks().size() == before + 1 && savedNotices == int(&c - cases) + 1; }));
        // Brings the opener back on top whether or not the screen closed itself after saving.
        navigation->popToViewController(opener.get(), false);
        driver->settle();
        const auto sent = editedTasks().back();
        for (auto& [key, value] : c.expected.items())
            EXPECT_EQ(sent.value(key, Json()), value) << key;
        // Nothing else of the task changed on the way.
        for (auto& [key, value] : original.items()) {
            // Expected fields were checked above, and fields that the request leaves out are
            // skipped; whatever else is sent must equal the value from before.
            if (!c.expected.contains(key) && sent.contains(key)) {
                EXPECT_EQ(sent[key], value) << key;
            }
        }
        EXPECT_EQ(task->serializedDictionary(), original) << "the opener's task waits for the notice";
    }
    EXPECT_EQ(savedNotices, int(std::size(cases)));
}

TEST_F(TaskPropertyScreensTest, PickersLeaveTheOpenersTaskAsItWasAfterAFailureOrWithoutATap)
{
    // An unset priority shows normal checked, and leaving sends nothing and
    // writes nothing.
    auto unset = taskOf(taskJson("t1", kMe, {}, {}, { { "priority", nullptr } }));
    // A null priority does not read as 0 but as a value outside the range of levels, so unset is
    // tested as not being at most the highest level.
    ASSERT_FALSE(unset->priority() <= QRBTask::kPriorityVeryUrgent);
    auto level = open<KVDProjectTaskLevelViewController>(unset);
    EXPECT_TRUE(checked(*level, 0));
    // The screen falls back to normal for display alone; going back below must not turn that into
    // a saved value.
    EXPECT_EQ(level->priority(), 0u);
    ASSERT_TRUE(driver->goBack());
    EXPECT_FALSE(unset->priority() <= QRBTask::kPriorityVeryUrgent);

    // A failed save keeps the screen with the new mark; leaving it keeps the
    // opener's task.
    failEdit();
    auto task = taskOf(taskJson("t2", kMe, {}, {}, { { "dueDate", "1772676000000" } }));
    level = open<KVDProjectTaskLevelViewController>(task);
    ASSERT_TRUE(driver->tap("level1"));
    ASSERT_TRUE(waitForText("保存失败了"));
    EXPECT_EQ(top(), level);
    // The mark follows the tap and not the answer, so it stays on the new level although the save
    // failed.
    EXPECT_TRUE(checked(*level, 1));
    clock.advance(1.5);
    ASSERT_TRUE(driver->goBack());
    EXPECT_EQ(task->priority(), QRBTask::kPriorityNormal);

    auto due = open<KVDProjectTaskDuedateViewController>(task);
    // One day after 10:07, so the save really carries a date different from the stored one.
    due->dueDatePicker()->setDate(kTenOhSeven + 86400);
    ASSERT_TRUE(driver->tap(KVDProjectTaskDuedateViewController::kSaveTitle));
    ASSERT_TRUE(waitForText("保存失败了"));
    EXPECT_EQ(top(), due);
    // Lets the first message run out, because the wait after the next tap looks for the same text.
    clock.advance(1.5);
    ASSERT_TRUE(driver->tap(KVDProjectTaskDuedateViewController::kClearTitle));
    // The three requests are the level, the new date and the cleared date. The task with the unset
    // priority sent none.
    ASSERT_TRUE(settleUntil([&] { return editedTasks().size() == 3; }));
    ASSERT_TRUE(waitForText("保存失败了"));
    ASSERT_TRUE(driver->goBack());
    EXPECT_EQ(task->dueDate(), "1772676000000");
    EXPECT_EQ(editedTasks().size(), 3u);
    EXPECT_EQ(savedNotices, 0);
}

} // namespace projectclienttest

namespace projectclienttest {

TEST_F(TaskPropertyScreensTest, EachScreenOffersChangesByTheUsersRights)
{
    // Gives the cc screen a row for each of the people, since the delete button can be judged only
    // on an existing row.
    const Json cc { { "scopeInfo", Json::array({ personJson("4004") }) } };
    struct Who {
        const char* label;
        Json task;
    };
    // The order is tied to the add and remove arrays below: index 0 is the creator, 3 the creator
    // of a completed task. A new person needs a value in both arrays of both screens.
    const Who people[] = {
        { "creator", taskJson("t1", kMe, { kColleague }, {}, cc) },
        { "principal", taskJson("t1", kColleague, { kMe }, {}, cc) },
        { "outsider", taskJson("t1", kColleague, { "3005" }, {}, cc) },
        { "completed", taskJson("t1", kMe, {}, { kColleague }, Json { { "status", 2 }, { "scopeInfo", cc["scopeInfo"] } }) },
    };
    // What each screen offers each of them: the add button, then a row's
    // delete button.
    struct Screen {
        const char* label;
        std::function<std::shared_ptr<platform::ViewController>(TaskPropertyScreensTest&, const std::shared_ptr<QRBTask>&)> open;
        std::function<bool(platform::ViewController&)> rowDeletes;
        bool add[4];
        bool remove[4];
    };
    auto firstRowDeletes = [](platform::TableView& table) {
        auto cell = std::dynamic_pointer_cast<TaskContactCell>(table.cellForRow(platform::IndexPath::forRow(0, 0)));
        // Section 0 can be empty: the completed task has its one principal in section 1. If
        // neither section has a contact row, the answer is that nothing can be deleted.
        if (!cell)
            cell = std::dynamic_pointer_cast<TaskContactCell>(table.cellForRow(platform::IndexPath::forRow(0, 1)));
        return cell && !cell->deleteButton()->isHidden();
    };
    // Principals can be changed by the creator alone, and no longer once the task is completed.
    // The cc list is also open to a principal and stays open after completion; the outsider gets
    // neither button on either screen.
    const Screen screens[] = {
        { "principals", [](auto& t, const auto& task) { return t.template open<KVDProjectTaskPrincipalViewController>(task); },
          [&](platform::ViewController& s) { return firstRowDeletes(*static_cast<KVDProjectTaskPrincipalViewController&>(s).tableView()); },
          { true, false, false, false }, { true, false, false, false } },
        { "cc", [](auto& t, const auto& task) { return t.template open<KVDProjectTaskScopeViewController>(task); },
          [&](platform::ViewController& s) { return firstRowDeletes(*static_cast<KVDProjectTaskScopeViewController&>(s).tableView()); },
          { true, true, false, true }, { true, true, false, true } },
    };
    for (const auto& screen : screens) {
        for (std::size_t i = 0; i < std::size(people); ++i) {
            SCOPED_TRACE(std::string(screen.label) + " for the " + people[i].label);
            auto shown = screen.open(*this, taskOf(people[i].task));
            EXPECT_EQ(bool(shown->navigationItem().rightBarButtonItem()), screen.add[i]);
            EXPECT_EQ(screen.rowDeletes(*shown), screen.remove[i]);
            navigation->popToViewController(opener.get(), false);
            driver->settle();
        }
    }
    // Whoever may not change the customer is told so, and the screen closes
    // a second later.
    auto foreign = taskOf(taskJson("t3", kColleague, { "3005" }));
    auto customer = open<QRBTaskAssociateCustomerViewController>(foreign);
    EXPECT_TRUE(driver->isShown(QRBTaskAssociateCustomerViewController::kNoRight));
    EXPECT_EQ(top(), customer);
    // Just over the second after which the screen closes by itself.
    clock.advance(1.1);
    driver->settle();
    EXPECT_EQ(top(), opener);
    for (const auto& who : { people[0], people[1] }) {
        SCOPED_TRACE(who.label);
        auto mine = open<QRBTaskAssociateCustomerViewController>(taskOf(who.task));
        // Waits as long as it took the refused screen to close, so still being on top shows that
        // no closing was planned.
        clock.advance(1.1);
        driver->settle();
        EXPECT_EQ(top(), mine);
        EXPECT_FALSE(mine->insertCustomerButton()->isHidden());
        navigation->popToViewController(opener.get(), false);
        driver->settle();
    }

    // A project task's cc list takes no additions, even from its creator.
    auto projectTask = taskOf(taskJson("t2", kMe, {}, {}, { { "project", projectJson() }, { "projectId", "p1" } }));
    auto scope = open<KVDProjectTaskScopeViewController>(projectTask);
    EXPECT_FALSE(scope->navigationItem().rightBarButtonItem());
}

TEST_F(TaskPropertyScreensTest, ListScreensShowTheirEmptyStatesAndKeepTheirListAfterAFailure)
{
    // Removing the last principal leaves the empty state with its hint.
    answerEditWith(taskJson("t1", kMe));
    // One principal, so that a single removal empties the list.
    auto task = taskOf(taskJson("t1", kMe, { kColleague }));
    auto principals = open<KVDProjectTaskPrincipalViewController>(task);
    EXPECT_TRUE(principals->emptyState().title->isHidden());
    deleteRow(*principals->tableView(), 0, 0);
    ASSERT_TRUE(settleUntil([&] { return savedNotices == 1; }));
    // The table gives way to the empty state; both its title and its content text have to appear.
    EXPECT_TRUE(principals->tableView()->isHidden());
    EXPECT_FALSE(principals->emptyState().title->isHidden());
    EXPECT_FALSE(principals->emptyState().content->isHidden());
    EXPECT_EQ(task->principalUsers().size(), 1u) << "the opener's task waits for the notice";

    // A failed removal of a cc entry keeps the list and shows the message.
    navigation->popToViewController(opener.get(), false);
    failEdit();
    // The single entry is a mentioned contact, which the cc screen lists in section 0 when there
    // is no other.
    auto withCc = taskOf(taskJson("t2", kMe, {}, {}, { { "atScopeInfo", Json::array({ personJson("4004") }) } }));
    auto scope = open<KVDProjectTaskScopeViewController>(withCc);
    deleteRow(*scope->tableView(), 0, 0);
    ASSERT_TRUE(waitForText("保存失败了"));
    // The row has to be there after the failure, and the task still holds its entry, so screen and
    // task agree.
    EXPECT_EQ(scope->tableView()->numberOfRows(0), 1);
    EXPECT_FALSE(scope->tableView()->isHidden());
    EXPECT_EQ(withCc->atScopeInfo().size(), 1u);
}

} // namespace projectclienttest

namespace projectclienttest {

TEST_F(TaskPropertyScreensTest, TheBarIsGreenForAProjectTaskAndBlueAgainOnLeaving)
{
    struct Case {
        const char* label;
        Json task;
        platform::Color shown;
    };
    // The project fields are what makes the difference; both tasks have the same creator and the
    // same screen is opened.
    const Case cases[] = {
        { "project task", taskJson("t1", kMe, {}, {}, { { "project", projectJson() }, { "projectId", "p1" } }), KVDGreen() },
        { "other task", taskJson("t2", kMe), QRBBlue() },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        open<KVDProjectTaskLevelViewController>(taskOf(c.task));
        EXPECT_EQ(navigation->navigationBar()->tintColor(), c.shown);
        ASSERT_TRUE(driver->goBack());
        // The bar belongs to the navigation controller and is shared by the screens on it, so a
        // green left behind would colour the opener too. For the other task it is blue before and
        // after.
        EXPECT_EQ(navigation->navigationBar()->tintColor(), QRBBlue());
    }
}

} // namespace projectclienttest
