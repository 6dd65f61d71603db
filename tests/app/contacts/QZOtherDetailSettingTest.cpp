/*
 * Checks the settings screen for one member: which sections it shows, and how its switches for
 * role and blocking behave. What is shown depends on two records, one's own and the member's, so
 * the tests merge both into the shared document before opening the screen. A flipped switch is
 * just a request; the record changes when the server accepts, and the switch must then agree with
 * the record. Refusals are played by registering a 403 reply for the path.
 */
#include "contacts/QZOtherDetailSetting.h"

#include "app/contacts/MemberScreensFixture.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "contacts/QPAddressBookUser.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Switch.h"

using testsupport::FakeRestReply;

namespace {

class MemberSettingsTest : public MemberScreensFixture {
protected:
    // Merges a record with status "1", that is, not blocked, and waits for it, since the screen
    // opened next reads its roles from the document. A root of "1" marks the root administrator.
    void setRoles(const char* id, Json roles, const char* root = "")
    {
        doc.mergeContacts(Json::array({ { { "id", id }, { "type", "1" }, { "fullname", std::string("员工") + id }, { "status", "1" },
                                  { "roles", roles }, { "root", root } } }),
            false);
        doc.waitForMerges();
    }
    std::shared_ptr<QZOtherDetailSetting> openSettings(const std::string& userId)
    {
        auto screen = std::dynamic_pointer_cast<QZOtherDetailSetting>(ScreenFactoryRegistry::make("QZOtherDetailSetting", userId));
        navigation->pushViewController(screen, false);
        driver->settle();
        return screen;
    }
    std::shared_ptr<QZOptionTableViewCell> switchRow(QZOtherDetailSetting& screen, int section)
    {
        // Asks the table for the cell it holds now. Tests call this again after an answer, because
        // a reload may have put another cell in place.
        return std::dynamic_pointer_cast<QZOptionTableViewCell>(screen.tableView()->cellForRow(platform::IndexPath::forRow(0, section)));
    }
};

} // namespace

TEST_F(MemberSettingsTest, SectionsAndTheRoleRowFollowTheRoles)
{
    // In these cases role "1" is an administrator and "4" a plain member. A role row of height 0
    // is hidden while its section still counts, so the sections after it keep their numbers.
    struct Case {
        const char* name;
        Json myRoles;
        const char* myRoot;
        const char* member;
        Json memberRoles;
        const char* memberRoot;
        int sections;
        double roleRowHeight;
    } cases[] = {
        { "administrator looking at the root", { "1" }, "", "u6", { "1" }, "1", 3, 0 },
        { "root looking at an administrator", { "1" }, "1", "u6", { "1" }, "", 4, 44 },
        { "administrator looking at a member", { "1" }, "", "u6", { "4" }, "", 4, 0 },
        { "oneself", { "1" }, "", kMe, { "1" }, "", 1, 0 },
        { "no id counts as oneself", { "1" }, "", "", { "1" }, "", 1, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setRoles(kMe, c.myRoles, c.myRoot);
        // One's own record is already set, and merging it again with the member's values could
        // overwrite it. An empty id has no record to merge.
        if (*c.member && std::string(c.member) != kMe)
            setRoles(c.member, c.memberRoles, c.memberRoot);
        auto screen = openSettings(c.member);
        EXPECT_EQ(screen->title(), "资料设置");
        EXPECT_EQ(screen->numberOfSections(*screen->tableView()), c.sections);
        // One's own settings have a single section, so there is no role row to measure.
        if (c.sections > 1) {
            EXPECT_EQ(screen->heightForRow(*screen->tableView(), platform::IndexPath::forRow(0, 1)), c.roleRowHeight);
        }
        navigation->popToRootViewController(false);
        driver->settle();
    }
}

TEST_F(MemberSettingsTest, BlockingAsksFirstAndTheRecordFollowsOnlyTheServersYes)
{
    setRoles(kMe, { "1" });
    setRoles("u6", { "4" });
    auto screen = openSettings("u6");
    auto row = switchRow(*screen, 2);
    // On means not blocked, so turning this switch off is what asks to block the member.
    ASSERT_TRUE(row && row->mySwitch()->isOn());

    // "取消" turns the switch back on and sends nothing.
    const auto before = requestsTo("POST", "contacts/status").size();
    // The tap itself turns the switch off at once; the question comes after that, which is why
    // cancelling has to turn it back.
    ASSERT_TRUE(driver->tap(row->mySwitch()));
    ASSERT_TRUE(driver->visibleAlert());
    EXPECT_EQ(driver->visibleAlert()->message(), QZOtherDetailSetting::kBlockQuestion);
    ASSERT_TRUE(driver->answerAlert("取消"));
    EXPECT_TRUE(switchRow(*screen, 2)->mySwitch()->isOn());
    settleReplies(5);
    EXPECT_EQ(requestsTo("POST", "contacts/status").size(), before);

    // The server refuses (not an administrator there): its message, the
    // record and the switch unchanged.
    service.on("POST", "/api/contacts/status", FakeRestReply::json({ { "status", "403" }, { "message", "没有权限" } }));
    ASSERT_TRUE(driver->tap(switchRow(*screen, 2)->mySwitch()));
    ASSERT_TRUE(driver->answerAlert("确定"));
    // Counted from the number taken at the start, so this waits for one new request.
    ASSERT_TRUE(waitForRequests("POST", "contacts/status", before + 1));
    // The body is a list of changes under data, here with one entry; status "2" means blocked.
    EXPECT_EQ(requestsTo("POST", "contacts/status").back().json().value_or(nullptr),
        Json({ { "data", { { { "id", "u6" }, { "status", "2" } } } } }));
    ASSERT_TRUE(testsupport::runUntil([&] { driver->settle(); return driver->isShown("没有权限"); }));
    // The record must not run ahead of the server: status is still "1", and the switch is drawn
    // from it.
    EXPECT_EQ(doc.getUserWithId("u6")->status(), "1");
    EXPECT_TRUE(switchRow(*screen, 2)->mySwitch()->isOn());

    // Accepted: the record is blocked and the switch shows it.
    service.on("POST", "/api/contacts/status", FakeRestReply::json({ { "status", "0" }, { "data", Json::object() } }));
    // The same tap and answer as before; the server's reply alone decides the different outcome.
    ASSERT_TRUE(driver->tap(switchRow(*screen, 2)->mySwitch()));
    ASSERT_TRUE(driver->answerAlert("确定"));
    // The accepted reply carries no record, so the new status comes from the change that was asked
    // for.
    ASSERT_TRUE(testsupport::runUntil([&] { driver->settle(); return doc.getUserWithId("u6")->status() == "2"; }));
    EXPECT_FALSE(switchRow(*screen, 2)->mySwitch()->isOn());
}

TEST_F(MemberSettingsTest, AFailedRoleChangeLeavesTheSwitchOnTheRealRole)
{
    // One has to be root here, because an ordinary administrator gets the role row with height 0.
    setRoles(kMe, { "1" }, "1");
    setRoles("u6", { "4" });
    service.on("PUT", "/api/contacts/u6", FakeRestReply::json({ { "status", "403" }, { "message", "没有权限" } }));
    auto screen = openSettings("u6");
    // Unlike blocking, a role change asks no question: the tap leads straight to the PUT.
    ASSERT_TRUE(driver->tap(switchRow(*screen, 1)->mySwitch()));
    ASSERT_TRUE(waitForRequests("PUT", "contacts/u6", 1));
    settleReplies();
    EXPECT_FALSE(doc.getUserWithId("u6")->isAdmin());
    // The tap had turned the switch on. After the refusal it must be off again, to match a member
    // who is still no administrator.
    EXPECT_FALSE(switchRow(*screen, 1)->mySwitch()->isOn());
}
