/*
 * Tests the colleague record: how it reads JSON of mixed types, keeps its texts apart while they
 * change, and derives roles, status, badge and avatar from them. Most tests build a record from a
 * small dictionary and compare its getters, often from a table of cases. The last one goes through
 * the lookup functions that connect records to a directory. The signed-in user and the installed
 * lookups are shared by the whole process, so tests set them before relying on them.
 */
#include "SDK/NetClient/QZUser.h"
#include "contacts/ContactLookup.h"
#include "contacts/QPAddressBookUser.h"
#include "contacts/QZDepartment.h"
#include "support/TestHome.h"
#include "app/AppTest.h"

#include <gtest/gtest.h>

namespace {

using Strings = std::vector<std::string>;

class QPAddressBookUserTest : public apptest::AppTest {
protected:
    // Installed lookups outlive the test that installed them; without this a later test would find
    // a directory where it expects none.
    void TearDown() override { ContactLookup::uninstall(); }
};

TEST_F(QPAddressBookUserTest, TextFieldsTakeOnlyTextsWhileIdRootAndTypeTakeAnyValue)
{
    // Mixes right and wrong types on purpose. The number 7 as avatar and 12345 as qq read as
    // empty, while the numbers 1001, 1 and 5 for id, root and type read as their digits.
    const QPAddressBookUser user({ { "avatar", 7 }, { "id", 1001 }, { "fullname", "张三" }, { "name", nullptr },
                                   { "jobTitle", Json::array() }, { "mobile", "13800000000" }, { "root", 1 },
                                   { "type", 5 }, { "qq", 12345 }, { "birthday", "631152000000" },
                                   { "joinedAt", "1500000000000" }, { "sex", 1 }, { "managerId", "m1" },
                                   { "roles", { "4", 1, "1" } }, { "pinyinName", "zhangsan" } });
    EXPECT_EQ(user.thumbnail(), "");
    EXPECT_EQ(user.userID(), "1001");
    EXPECT_EQ(user.fullName(), "张三");
    EXPECT_EQ(user.name(), "");
    EXPECT_EQ(user.jobTitle(), "");
    EXPECT_EQ(user.mobile(), "13800000000");
    EXPECT_EQ(user.root(), "1");
    EXPECT_EQ(user.type(), "5");
    EXPECT_EQ(user.qqId(), "");
    EXPECT_EQ(user.birthday(), "631152000000");
    EXPECT_EQ(user.joinAt(), "1500000000000");
    // Sex and manager id come back as the JSON value they were given, number or text, without
    // conversion.
    EXPECT_EQ(user.sex(), Json(1));
    EXPECT_EQ(user.managerId(), Json("m1"));
    // Only the texts in the list count as roles: the number 1 between "4" and "1" is dropped.
    EXPECT_EQ(user.roles(), Strings({ "4", "1" }));
    EXPECT_EQ(user.pinyinName(), "zhangsan");

    // A null id reads as empty rather than as the word "null", and roles that are not a list give
    // no roles.
    const QPAddressBookUser noId({ { "id", nullptr }, { "roles", "1" } });
    EXPECT_EQ(noId.userID(), "");
    EXPECT_TRUE(noId.roles().empty());
    EXPECT_FALSE(QPAddressBookUser::qrb_isValid(std::make_shared<QPAddressBookUser>(Json { { "id", nullptr } })));
    EXPECT_TRUE(QPAddressBookUser::qrb_isValid(std::make_shared<QPAddressBookUser>(Json { { "id", "u" } })));
    // An id is not enough to be valid here; the object must also be a user, which a department is
    // not.
    EXPECT_FALSE(QPAddressBookUser::qrb_isValid(std::make_shared<QZDepartment>(Json { { "id", "u" } })));
}

// A record's texts share its room: changing one, longer, shorter or to
// nothing, at the start, the middle or the end, leaves every other as it was.
TEST_F(QPAddressBookUserTest, ChangingOneTextLeavesTheOthers)
{
    using Getter = std::string (QPAddressBookUser::*)() const;
    using Setter = void (QPAddressBookUser::*)(std::string);
    // Pairs each key with its getter and setter as member pointers, so one loop can change any
    // field and check all the others.
    struct Field {
        const char* key;
        Getter get;
        Setter set;
    };
    const std::vector<Field> fields = {
        { "avatar", &QPAddressBookUser::thumbnail, &QPAddressBookUser::setThumbnail },
        { "id", &QPAddressBookUser::userID, &QPAddressBookUser::setUserID },
        { "fullname", &QPAddressBookUser::fullName, &QPAddressBookUser::setFullName },
        { "jobTitle", &QPAddressBookUser::jobTitle, &QPAddressBookUser::setJobTitle },
        { "email", &QPAddressBookUser::email, &QPAddressBookUser::setEmail },
        { "mobile", &QPAddressBookUser::mobile, &QPAddressBookUser::setMobile },
        { "status", &QPAddressBookUser::status, &QPAddressBookUser::setStatus },
        { "pinyinName", &QPAddressBookUser::pinyinName, &QPAddressBookUser::setPinyinName },
        { "firstPinyin", &QPAddressBookUser::firstPinyin, &QPAddressBookUser::setFirstPinyin },
        { "type", &QPAddressBookUser::type, &QPAddressBookUser::setType },
    };
    const Json item = { { "avatar", "https://img.example.com/a.png" }, { "id", "u1" }, { "fullname", "欧阳娜娜" },
        { "jobTitle", "工程师" }, { "email", "u1@example.com" }, { "mobile", "13800000000" }, { "status", "2" },
        { "pinyinName", "ouyangnana" }, { "firstPinyin", "oynn" }, { "type", "1" } };
    // Clears the text, cuts it to one byte, or replaces it by one longer than any stored value, so
    // the texts around it have to move both ways.
    for (const char* value : { "", "x", "一个比原来长得多的新值, with some ASCII after it" }) {
        for (const auto& changed : fields) {
            SCOPED_TRACE(std::string(changed.key) + " = " + value);
            // Each change starts from a fresh record, so a failure points at one field and one
            // value: 3 values by 10 fields.
            QPAddressBookUser user(item);
            (user.*changed.set)(value);
            for (const auto& field : fields)
                EXPECT_EQ((user.*field.get)(), &field == &changed ? std::string(value) : item[field.key].get<std::string>())
                    << field.key;
        }
    }
    // Changed one after another, each keeps its own.
    QPAddressBookUser user(item);
    // Here all the changes pile up in one record and are checked only after the last, so damage
    // done by a later setter to an earlier field shows.
    for (const auto& field : fields)
        (user.*field.set)(std::string(field.key) + "!");
    for (const auto& field : fields)
        EXPECT_EQ((user.*field.get)(), std::string(field.key) + "!");
}

TEST_F(QPAddressBookUserTest, StatusDefaultsToActivatedAndDrivesThePredicates)
{
    // A missing, empty or non-text status reads as "1". Only "3" hides the user; the unknown "9"
    // fits none of the four state predicates but stays visible.
    struct Case {
        Json status;
        const char* read;
        bool unActivated, activated, blocked, deleted, visible;
    } cases[] = {
        { nullptr, "1", false, true, false, false, true },
        { "", "1", false, true, false, false, true },
        { 0, "1", false, true, false, false, true },  // not a text
        { "0", "0", true, false, false, false, true },
        { "2", "2", false, false, true, false, true },
        { "3", "3", false, false, false, true, false },
        { "9", "9", false, false, false, false, true },
    };
    for (const auto& c : cases) {
        // The null row means no status key at all, not a key holding null.
        Json dict { { "id", "u" } };
        if (!c.status.is_null())
            dict["status"] = c.status;
        const QPAddressBookUser user(dict);
        SCOPED_TRACE(c.status.dump());
        EXPECT_EQ(user.status(), c.read);
        EXPECT_EQ(user.isUnActivated(), c.unActivated);
        EXPECT_EQ(user.isActivated(), c.activated);
        EXPECT_EQ(user.isBlocked(), c.blocked);
        EXPECT_EQ(user.isDeleted(), c.deleted);
        EXPECT_EQ(user.isUserVisible(), c.visible);
        // A status set later (an administrator's deletion, an undo) drives
        // them the same way, from either side.
        for (const char* before : { "1", "3" }) {
            // Starting from both "1" and "3" covers a user becoming deleted and one coming back,
            // which would fail if visibility were worked out only when the record is built.
            QPAddressBookUser changed(Json { { "id", "u" }, { "status", before } });
            changed.setStatus(user.status());
            EXPECT_EQ(changed.isDeleted(), c.deleted) << "from " << before;
            EXPECT_EQ(changed.isUserVisible(), c.visible) << "from " << before;
        }
    }
}

TEST_F(QPAddressBookUserTest, RolesAndTheAdministratorToggle)
{
    // Role "1" makes an administrator and "4" an announcement one. Being normal needs "4" and no
    // "1", so a user without roles is not normal either. Switching off removes every "1", even a
    // doubled one; switching on appends "1" only if there is none yet.
    struct Case {
        Strings roles;
        bool admin, announce, normal;
        Strings afterAdminOff, afterAdminOn;
    } cases[] = {
        { { "4", "1" }, true, true, false, { "4" }, { "4", "1" } },
        { { "1", "1" }, true, false, false, {}, { "1", "1" } },
        { { "4" }, false, true, true, { "4" }, { "4", "1" } },
        { {}, false, false, false, {}, { "1" } },
    };
    for (const auto& c : cases) {
        QPAddressBookUser user;
        user.setRoles(c.roles);
        EXPECT_EQ(user.isAdmin(), c.admin);
        EXPECT_EQ(user.isAnnounceAdmin(), c.announce);
        EXPECT_EQ(user.isNormal(), c.normal);
        user.SetAsAdmin(false);
        EXPECT_EQ(user.roles(), c.afterAdminOff);
        // Switching off has just changed the roles, so they are put back before the other
        // direction is tried.
        user.setRoles(c.roles);
        user.SetAsAdmin(true);
        EXPECT_EQ(user.roles(), c.afterAdminOn);
    }
}

TEST_F(QPAddressBookUserTest, StatusBadgeFollowsItsOrder)
{
    // The first match wins: root, then not activated or blocked, then administrator. A blocked
    // root still shows the root badge, and a blocked administrator the block badge. Role "4" alone
    // and a deleted user show none.
    struct Case {
        Json dict;
        const char* badge;
    } cases[] = {
        { { { "root", "1" }, { "roles", { "1" } } }, "contact_status_root" },
        { { { "root", "1" }, { "status", "2" } }, "contact_status_root" },
        { { { "status", "0" }, { "roles", { "1" } } }, "contact_status_unactivated" },
        { { { "status", "2" }, { "roles", { "1" } } }, "contact_status_block" },
        { { { "roles", { "1" } } }, "contact_status_admin" },
        { { { "roles", { "4" } } }, "" },
        { { { "status", "3" } }, "" },
    };
    for (const auto& c : cases) {
        const QPAddressBookUser user(c.dict);
        EXPECT_EQ(user.getStatusImagePath(), c.badge) << c.dict.dump();
        EXPECT_EQ(user.getCellStatusImagePath(), c.badge) << c.dict.dump();
    }
}

TEST_F(QPAddressBookUserTest, SystemAssistantByTypeOrName)
{
    // Either type "5" or the exact name "Vessa" is enough; the name is compared with case, so
    // "vessa" does not count.
    struct Case {
        Json dict;
        bool secretary;
    } cases[] = {
        { { { "type", "5" }, { "fullname", "李四" } }, true },
        { { { "type", "1" }, { "fullname", "Vessa" } }, true },
        { { { "type", "1" }, { "fullname", "vessa" } }, false },
        { { { "type", "1" }, { "fullname", "李四" } }, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(QPAddressBookUser(c.dict).isSecretary(), c.secretary) << c.dict.dump();
}

TEST_F(QPAddressBookUserTest, OwnRecordShowsTheSignedInUsersCurrentAvatar)
{
    QZUser::currentUser().setUserId("me");
    QZUser::currentUser().setThumbnail("http://files/new-me");
    // Carries an outdated avatar on purpose, to show that the signed-in user's current one wins
    // when the ids match.
    const QPAddressBookUser me({ { "id", "me" }, { "avatar", "http://files/old-me" } });
    const QPAddressBookUser other({ { "id", "you" }, { "avatar", "http://files/you" } });
    const QPAddressBookUser nobody;
    EXPECT_EQ(me.thumbnail(), "http://files/new-me");
    // The replaced avatar goes into the JSON form too, so a record written out does not bring the
    // old one back.
    EXPECT_EQ(me.proxyForJson()["avatar"], "http://files/new-me");
    EXPECT_TRUE(me.isCurrentUser());
    EXPECT_EQ(other.thumbnail(), "http://files/you");
    EXPECT_FALSE(other.isCurrentUser());
    EXPECT_FALSE(nobody.isCurrentUser()) << "a record without id is nobody";
}

TEST_F(QPAddressBookUserTest, JsonFormHoldsOnlyFieldsThatAreSetAndNoRoles)
{
    // Holds two fields that must not come back: qq because it is empty, roles because they are not
    // written even when set.
    const Json item { { "id", "u1" }, { "fullname", "张三" }, { "avatar", "http://a" }, { "status", "2" },
                      { "sex", 1 }, { "managerId", "m" }, { "qq", "" }, { "roles", { "1" } }, { "type", "1" },
                      { "joinedAt", "15" }, { "pinyinName", "zhangsan" }, { "firstPinyin", "zs" } };
    const Json written = QPAddressBookUser(item).proxyForJson();
    Json expected = item;
    expected.erase("roles");
    expected.erase("qq");
    EXPECT_EQ(written, expected);
    // A record built from nothing still writes its status, as the default "1" counts as set.
    EXPECT_EQ(QPAddressBookUser().proxyForJson(), Json({ { "status", "1" } }));
}

TEST_F(QPAddressBookUserTest, LookupGivesTheDirectorysUserOrAnEmptyOne)
{
    // With no lookups installed the result is an empty user rather than null, so callers can read
    // it without a check. It counts as activated, by the default status.
    auto unknown = QPAddressBookUser::getUserWithId("u1");
    ASSERT_TRUE(unknown) << "no directory yet";
    EXPECT_EQ(unknown->fullName(), "");
    EXPECT_TRUE(unknown->isActivated());
    EXPECT_FALSE(unknown->isAdmin());

    auto zhang = std::make_shared<QPAddressBookUser>(Json { { "id", "u1" }, { "fullname", "张三" } });
    ContactLookup::Lookups lookups;
    // Knows only "u1" and gives null for others, which getUserWithId turns into an empty user.
    lookups.userWithId = [zhang](const std::string& id) { return id == "u1" ? zhang : nullptr; };
    ContactLookup::install(lookups);
    EXPECT_EQ(QPAddressBookUser::getUserWithId("u1"), zhang);
    auto stranger = QPAddressBookUser::getUserWithId("u2");
    ASSERT_TRUE(stranger);
    EXPECT_EQ(stranger->userID(), "");
    // If unknown ids shared one placeholder, this name would turn up under "u3" below.
    stranger->setFullName("changed");
    EXPECT_EQ(QPAddressBookUser::getUserWithId("u3")->fullName(), "") << "each unknown id gets its own empty user";
    // Departments and chat groups differ from users: an unknown one is null, so callers have to
    // check.
    EXPECT_EQ(QZDepartment::getDepartWithId("d1"), nullptr);
    EXPECT_EQ(ContactLookup::getChatGroupWithId("g1"), nullptr);
}

} // namespace
