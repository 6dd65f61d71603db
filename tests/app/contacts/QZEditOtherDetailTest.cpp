/*
 * Drives the screen that edits another member's record and checks which PUT requests leave it.
 * Each test merges a record for u6 into the shared document, opens the screen through the factory
 * registry and taps rows by their title. The joined date is sent when its row closes, and then
 * just if the day changed; job title and departments go out through screens pushed on top of the
 * editor. The tests look at the request bodies and at which controller is on top afterwards.
 */
#include "contacts/QZEditOtherDetail.h"

#include "app/contacts/MemberScreensFixture.h"
#include "baseViewController/QZGetTextViewController.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "contacts/QPAddressBookUser.h"
#include "contacts/QZSelectDepartment.h"
#include "platform/ui/Label.h"
#include "platform/ui/PickerView.h"

using testsupport::FakeRestReply;
using testsupport::runUntil;

namespace {

// Noon leaves room on both sides, so the one-hour turn in the test below stays on the same UTC
// day.
constexpr long long kEditJoinedNoon = 1700049600000LL;  // 2023-11-15 12:00 UTC

class MemberEditorTest : public MemberScreensFixture {
protected:
    // gtest builds a new fixture object for each test, so this reset is repeated before each one
    // and ahead of SetUp.
    MemberEditorTest() { QZGetTextViewController::resetForTesting(); }
    std::shared_ptr<QZEditOtherDetail> openEditor(const Json& extra = Json::object())
    {
        Json user = { { "id", "u6" }, { "type", "1" }, { "fullname", "周八" }, { "status", "1" }, { "jobTitle", "工程师" } };
        // Keys in extra replace or add to the defaults, so a test names just the fields it cares
        // about.
        user.update(extra);
        doc.mergeContacts(Json::array({ user }), false);
        // The screen is given nothing but the id u6, so the record has to be in the document
        // before the screen is made.
        doc.waitForMerges();
        auto screen = std::dynamic_pointer_cast<QZEditOtherDetail>(ScreenFactoryRegistry::make("QZEditOtherDetail", std::string("u6")));
        navigation->pushViewController(screen, false);
        driver->settle();
        return screen;
    }
    void tapRow(QZEditOtherDetail& screen, const std::string& name)
    {
        // Rows are found by title, so callers don't depend on their position. A title that isn't
        // there taps nothing.
        for (std::size_t i = 0; i < screen.rows().size(); ++i)
            if (screen.rows()[i] == name)
                screen.didSelectRow(*screen.tableView(), platform::IndexPath::forRow(int(i), 0));
        driver->settle();
    }
};

} // namespace

TEST_F(MemberEditorTest, TheJoinedDateGoesOutOnlyWhenTheWheelChoseAnotherDay)
{
    auto screen = openEditor({ { "joinedAt", std::to_string(kEditJoinedNoon) } });
    EXPECT_EQ(screen->rows(), (std::vector<std::string> { "姓名", "部门", "职位", "入职时间" }));
    EXPECT_EQ(screen->jointAtTimeLabel()->text(), "2023-11-15");

    // Opened and closed: nothing.
    tapRow(*screen, "入职时间");
    EXPECT_TRUE(screen->jointAtTimeCellExpanded());
    // The date row is the fourth of the four titles above, hence row 3.
    EXPECT_EQ(screen->heightForRow(*screen->tableView(), platform::IndexPath::forRow(3, 0)), QZEditOtherDetail::kOpenDateRowHeight);
    tapRow(*screen, "入职时间");
    // An absent request can't be waited for, so replies get time to settle before the check that
    // nothing was sent.
    settleReplies(5);
    EXPECT_TRUE(requestsTo("PUT", "contacts/u6").empty());

    // Turned to the same day and back: nothing either.
    tapRow(*screen, "入职时间");
    // The picker works in seconds: 3600 moves 12:00 UTC to 13:00, a new moment on the same day.
    screen->jointAtDatePicker()->pick(screen->jointAtDatePicker()->date() + 3600);
    tapRow(*screen, "入职时间");
    settleReplies(5);
    EXPECT_TRUE(requestsTo("PUT", "contacts/u6").empty());

    // Another day: the picked moment in milliseconds, and the screen stays.
    tapRow(*screen, "入职时间");
    // Three days back from November 15 is November 12, whether or not the extra hour above was
    // kept.
    const double picked = screen->jointAtDatePicker()->date() - 3 * 86400;
    screen->jointAtDatePicker()->pick(picked);
    EXPECT_EQ(screen->jointAtTimeLabel()->text(), "2023-11-12");
    tapRow(*screen, "入职时间");
    ASSERT_TRUE(waitForRequests("PUT", "contacts/u6", 1));
    const auto sent = requestsTo("PUT", "contacts/u6").back().json().value_or(nullptr);
    // The expected value is read back from the picker, turned from seconds into milliseconds and
    // sent as a string.
    EXPECT_EQ(sent, Json({ { "joinedAt", std::to_string(static_cast<long long>(screen->jointAtDatePicker()->date() * 1000)) } }));
    settleReplies();
    EXPECT_EQ(driver->topController(), screen);
}

TEST_F(MemberEditorTest, NoJoinedDateShowsNothingAndSendsNothingUntilTurned)
{
    auto screen = openEditor();
    EXPECT_EQ(screen->jointAtTimeLabel()->text(), "");
    // Opening and closing without turning the wheel must not pass off the picker's resting date as
    // a choice.
    tapRow(*screen, "入职时间");
    tapRow(*screen, "入职时间");
    settleReplies(5);
    EXPECT_TRUE(requestsTo("PUT", "contacts/u6").empty());
}

TEST_F(MemberEditorTest, OneFieldPerRequestAndDepartmentsCannotBeEmpty)
{
    auto screen = openEditor();
    tapRow(*screen, "职位");
    auto editor = std::dynamic_pointer_cast<QZGetTextViewController>(driver->topController());
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->myText(), "工程师");
    // Saves through the screen directly instead of typing, while the text editor is still on top
    // and has to close itself.
    screen->apiChangeProfileWithKey("jobTitle", "架构师");
    ASSERT_TRUE(waitForRequests("PUT", "contacts/u6", 1));
    EXPECT_EQ(requestsTo("PUT", "contacts/u6").back().json().value_or(nullptr), Json({ { "jobTitle", "架构师" } }));
    ASSERT_TRUE(runUntil([&] { driver->settle(); return driver->topController() == screen; })) << "the editor closes on success";

    tapRow(*screen, "部门");
    auto chooser = std::dynamic_pointer_cast<QZSelectDepartment>(driver->topController());
    ASSERT_TRUE(chooser);
    EXPECT_EQ(chooser->allSelectedIds(), (std::vector<std::string> { "d4" }));
    // changeSel toggles: d4 was the one ticked department, so this leaves the selection empty and
    // the save is refused.
    chooser->changeSel("d4");
    chooser->onSave();
    EXPECT_TRUE(driver->isShown("用户所在部门不能为空"));
    EXPECT_EQ(driver->topController(), chooser) << "the chooser stays";
    chooser->changeSel("d1");
    chooser->changeSel("d2");
    chooser->onSave();
    // The job title was the first PUT. The refused empty save added none, so this one is the
    // second.
    ASSERT_TRUE(waitForRequests("PUT", "contacts/u6", 2));
    EXPECT_EQ(requestsTo("PUT", "contacts/u6").back().json().value_or(nullptr), Json({ { "allDepartmentIds", { "d1", "d2" } } }));
}
