/*
 * Checks how ContactBook turns ids, records and cached dictionaries into contacts, names, rights
 * and directory objects. The tests read the small organisation that the fixture merges into the
 * open directory, and most walk a table of cases that pairs an input with its expected answer. Two
 * of them also need state outside the directory: the chat list in the local database and the
 * "contactCache" user default. The signed-in user, the directory and these stores are shared, so a
 * test that changes more than the fixture resets puts it back itself.
 */
#include <optional>

#include "SDK/NetClient/ServerEnvironment.h"
#include "chat/Thread.h"
#include "contacts/ContactContactBook.h"
#include "contacts/QPAddressBookUser.h"
#include "contacts/QZContactDocContactTools.h"
#include "contacts/QZDepartment.h"
#include "contacts/QZDepartmentContactBook.h"
#include "contacts/QZUserContactBook.h"
#include "platform/foundation/UserDefaults.h"
#include "store/LocalCache.h"
#include "ContactBookFixture.h"

namespace {

using Strings = std::vector<std::string>;

class ContactBookAdditionsTest : public ContactBookFixture { };

TEST_F(ContactBookAdditionsTest, FromIdTriesUsersDepartmentsTheCompanyGroupsThenTheChatList)
{
    ServerEnvironment::instance().setEnviroment(0);
    auto& store = LocalCache::instance();
    ASSERT_TRUE(store.openIMDB());
    // c7 is not among the fixture's items, so only the saved chat list can resolve it. Its thread
    // type "1" comes back as kTypeChatGroup, the same type as the directory's own group g1.
    auto listed = std::make_shared<Thread>();
    listed->setTargetId("c7");
    listed->setTargetType("1");
    listed->setTitle("外部群");
    store.saveThreadMsgList({ listed });

    struct Case {
        const char* id;
        std::optional<std::uint64_t> type;
        const char* name;
    } cases[] = {
        { "u1", Contact::kTypeUser, "张三" },
        { "u4", Contact::kTypeUser, "赵六" },  // deleted users still resolve
        { "d3", Contact::kTypeDepartment, "上海组" },
        { kOrganizationId, Contact::kTypeCompany, "全公司" },
        { "g1", Contact::kTypeChatGroup, "项目群" },
        { "c7", Contact::kTypeChatGroup, "外部群" },
        { "nope", std::nullopt, "" },
        { "", std::nullopt, "" },
    };
    for (const auto& c : cases) {
        auto contact = ContactBook::fromId(c.id);
        // An unresolved id gives a null contact, which is compared as nullopt, while its name is
        // an empty string and not an error.
        EXPECT_EQ(contact ? std::optional(contact->contactType()) : std::nullopt, c.type) << c.id;
        EXPECT_EQ(ContactBook::nameFromUserID(c.id), c.name) << c.id;
        if (contact) {
            EXPECT_EQ(contact->cid(), c.id);
            // A fresh contact each time, not the directory's cached one.
            EXPECT_NE(contact, doc.getContactWithId(c.id));
        }
    }
    // Ids that resolve to nothing are left out and the others keep their order: four go in, "u1"
    // and "d3" come out.
    EXPECT_EQ(idsOf(ContactBook::fromIds({ "u1", "nope", "d3", "" })), Strings({ "u1", "d3" }));
    // The open directory's empty records for unknown ids reach nobody
    // through the lookups, so the chat list builds a colleague's
    // conversation and keeps a listed group's title.
    auto oneToOne = store.queryMsgListItemForDetail("u9");
    ASSERT_TRUE(Thread::qrb_isValid(oneToOne));
    EXPECT_EQ(oneToOne->title(), "吴九");
    EXPECT_EQ(store.queryMsgListItemForDetail("c7")->title(), "外部群");
    store.closeDB();
}

TEST_F(ContactBookAdditionsTest, NamesFromIds)
{
    // The last column differs from the joined names only for the company:
    // departsStringFromDepartmentIDS leaves "org1" out, so { "org1", "d1" } gives "销售部" alone. It
    // does not filter out people, which is why the first row still holds 张三 and 赵六.
    struct Case {
        Strings ids;
        Strings names;
        const char* joined;
        const char* departments;
    } cases[] = {
        { { "u1", "nope", "d1", "u4" }, { "张三", "销售部", "赵六" }, "张三、销售部、赵六", "张三、销售部、赵六" },
        { { kOrganizationId, "d1" }, { "全公司", "销售部" }, "全公司、销售部", "销售部" },
        { { "d1", "d4" }, { "销售部", "研发部" }, "销售部、研发部", "销售部、研发部" },
        { { "nope", kOrganizationId }, { "全公司" }, "全公司", "" },
        { { "nope" }, {}, "", "" },
        { {}, {}, "", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.ids));
        EXPECT_EQ(ContactBook::namesFromUserIDS(c.ids), c.names);
        EXPECT_EQ(ContactBook::namesSepByChineseSemiColumnFormUserIDs(c.ids), c.joined);
        EXPECT_EQ(departsStringFromDepartmentIDS(c.ids), c.departments);
    }
    // The separator stands only between names that were found, so the unknown last id leaves no
    // trailing " / ".
    EXPECT_EQ(ContactBook::namesStringFromIdsWithSeparator({ "u1", "u2", "nope" }, " / "), "张三 / 李四");
    // u1 is a member of both d1 and d3, so both department names appear; u9 belongs to none and
    // gives an empty string.
    EXPECT_EQ(departsStringFromUserID("u1"), "销售部、上海组");
    EXPECT_EQ(departsStringFromUserID("u9"), "");
}

TEST_F(ContactBookAdditionsTest, RecursiveMemberIdsReachEveryDepthOnce)
{
    // From d1 the walk goes through d2 to d3 and meets u1 twice, in d1 and in d3, but the set
    // holds it once. Blocked u3 and deleted u4 count as members too. The d8 row also proves that
    // the walk ends: it must not enter d8 again from d9.
    struct Case {
        const char* department;
        std::set<std::string> members;
    } cases[] = {
        { "d1", { "u1", "u2", "u3", "u4", "u5" } },
        { "d3", { "u1", "u5" } },
        { "d5", {} },
        { "d8", { "u7", "u8" } },  // d8 and d9 are each other's parent
    };
    for (const auto& c : cases)
        EXPECT_EQ(ContactBook::recursiveMemberIds(*doc.getDepartWithId(c.department)), c.members) << c.department;
}

TEST_F(ContactBookAdditionsTest, TheSignedInUsersRightsComeFromHisDirectoryRecord)
{
    auto& me = QZUser::currentUser();
    // This role is set to disagree with the directory. If isAdmin read the login data, the first
    // row, with the directory closed, would answer true instead of false.
    me.setRole(std::string("1"));  // the login data says administrator
    struct Rights {
        bool admin, announce, activated, blocked, deleted;
        // The defaulted comparison lets one EXPECT_EQ cover all five flags of a row.
        bool operator==(const Rights&) const = default;
    };
    auto rights = [&] {
        return Rights { ContactBook::isAdmin(me), ContactBook::hasAnnouncementRight(me), ContactBook::isActivated(me),
                        ContactBook::isBlocked(me), ContactBook::isDeleted(me) };
    };
    // Role "1" gives administration and role "4" announcements, independently of each other.
    // Status "0", "2" and "3" each end activation, but only "2" counts as blocked and only "3" as
    // deleted. A user who is not activated keeps his roles, and without an open directory the user
    // passes for activated.
    struct Case {
        const char* name;
        Json record;  // null: the directory is closed
        Rights rights;
    } cases[] = {
        { "before the directory opens", nullptr, { false, false, true, false, false } },
        { "administrator", { { "status", "1" }, { "roles", { "1" } } }, { true, false, true, false, false } },
        { "announcements", { { "status", "1" }, { "roles", { "4" } } }, { false, true, true, false, false } },
        { "not activated", { { "status", "0" }, { "roles", { "1", "4" } } }, { true, true, false, false, false } },
        { "blocked", { { "status", "2" } }, { false, false, false, true, false } },
        { "deleted", { { "status", "3" } }, { false, false, false, false, true } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.record.is_null()) {
            doc.closeContactDoc();
            // With the directory closed the address book record is still an object that can be
            // read, only with an empty id.
            EXPECT_EQ(ContactBook::myAddressBook(me)->userID(), "");
        } else {
            Json item = user(kMe, "张三", "1");
            // The row's fields replace those of the base record, so "status" overrides the "1"
            // given here, and "roles" is present only where the row names it. The blocked row
            // follows one with roles "1" and "4" and expects neither right, so a merge must not
            // keep old roles.
            item.update(c.record);
            // The first row closed the directory, so it has to be open again before a record can
            // be merged. The second wait lets the merge finish before the rights are read.
            doc.openContactDoc();
            doc.waitForMerges();
            doc.mergeContacts(Json::array({ item }), false);
            doc.waitForMerges();
            EXPECT_EQ(ContactBook::myAddressBook(me)->userID(), kMe);
        }
        EXPECT_EQ(rights(), c.rights);
    }
    // The current user is shared between tests and the fixture's TearDown clears only his id and
    // organisation id, so the role has to be cleared here.
    me.setRole(std::nullopt);
}

TEST_F(ContactBookAdditionsTest, ObjectsBehindContacts)
{
    // "d1" is a department's id, but it is asked for here as a chat group. That contact is the one
    // row for which isDepartThread is true; the ordinary group g1 and the department d2 both
    // answer false.
    auto departmentChat = std::make_shared<Contact>(*doc.getChatGroupWithId("d1"));
    // No record exists for u404, yet a contact of user type still yields an object, the empty user
    // record, and not nullopt.
    auto unknownUser = std::make_shared<Contact>();
    unknownUser->setCid("u404");
    unknownUser->setContactType(Contact::kTypeUser);
    struct Case {
        const char* name;
        std::shared_ptr<Contact> contact;
        const char* objectId;  // nullptr: no object; "" the empty record
        const char* organization;
        bool departThread;
    } cases[] = {
        { "user", doc.getContactWithId("u3"), "u3", "华东区", false },
        { "user in no department", doc.getContactWithId("u9"), "u9", "", false },
        { "unknown user", unknownUser, "", "", false },
        { "department", doc.getContactWithId("d2"), "d2", "", false },
        { "company", doc.getContactWithId(kOrganizationId), kOrganizationId, "", false },
        { "chat group", doc.getContactWithId("g1"), "g1", "", false },
        { "department chat", departmentChat, "d1", "", true },
        { "special group", Contact::createWithSpecialGroup(Contact::kGroupThread, std::nullopt), nullptr, "", false },
    };
    // Each alternative of the variant is a pointer to a type with its own id accessor. T is the
    // pointed-to type without const or reference, so the right branch is chosen at compile time
    // and the last one takes whatever is neither a user nor a department.
    auto idOf = [](const QZContactDoc::DirectoryObject& object) {
        return std::visit([](const auto& o) -> std::string {
            using T = std::decay_t<decltype(*o)>;
            if constexpr (std::is_same_v<T, QPAddressBookUser>)
                return o->userID();
            else if constexpr (std::is_same_v<T, QZDepartment>)
                return o->departId();
            else
                return o->targetId();
        }, object);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto object = ContactBook::toObject(*c.contact);
        // Absent and empty are kept apart: the special group has no object at all, the unknown
        // user has one whose id is "". The null pointer is turned into nullopt first because a
        // std::string must not be built from it.
        EXPECT_EQ(object ? std::optional(idOf(*object)) : std::nullopt,
                  c.objectId ? std::optional<std::string>(c.objectId) : std::nullopt);
        EXPECT_EQ(ContactBook::organization(*c.contact), c.organization);
        EXPECT_EQ(ContactBook::isDepartThread(*c.contact), c.departThread);
    }
    // The company is held as a department object, and its full name is "全公司", not the organisation
    // name that the fixture gives the signed-in user.
    auto company = ContactBook::toObject(*doc.getContactWithId(kOrganizationId));
    ASSERT_TRUE(company && std::holds_alternative<QZContactDoc::DepartmentPtr>(*company));
    EXPECT_EQ(std::get<QZContactDoc::DepartmentPtr>(*company)->fullName(), "全公司");
}

TEST_F(ContactBookAdditionsTest, StuffAndTheScreensCache)
{
    auto given = doc.getContactWithId("u2");
    // The flag matters for plain ids: "u1" becomes a contact with the directory and nothing
    // without it. The contact and the record carry their own data and work with the flag off.
    struct Case {
        const char* name;
        ContactBook::Stuff stuff;
        bool withContactBook;
        std::optional<std::string> id;
    } cases[] = {
        { "a contact as it is", given, false, "u2" },
        { "an id through the directory", std::string("u1"), true, "u1" },
        { "an id without the directory", std::string("u1"), false, std::nullopt },
        { "an empty id", std::string(""), true, std::nullopt },
        { "a dictionary", Contact::Stuff(Json { { "id", "x" }, { "fullname", "X" } }), true, "x" },
        { "a record", Contact::Stuff(doc.getUserWithId("u5")), false, "u5" },
    };
    std::vector<ContactBook::Stuff> stuffs;
    for (const auto& c : cases) {
        auto contact = ContactBook::fromStuffWithContactBook(c.stuff, c.withContactBook);
        EXPECT_EQ(contact ? std::optional(contact->cid()) : std::nullopt, c.id) << c.name;
        stuffs.push_back(c.stuff);
    }
    // A contact passed in comes back as the same object, not as a copy.
    EXPECT_EQ(ContactBook::fromStuffWithContactBook(given, false), given);
    // All six inputs now run with the directory on, so both "u1" entries resolve. The result has
    // five ids: duplicates stay, and only the empty id is dropped.
    EXPECT_EQ(idsOf(ContactBook::fromStuffsWithContactBook(stuffs, true)), Strings({ "u2", "u1", "u1", "x", "u5" }));

    auto& defaults = platform::UserDefaults::standard();
    defaults.removeObjectForKey("contactCache");
    EXPECT_EQ(ContactBook::withCacheFromId("x1"), nullptr);
    // The lookup has to pass over entries it cannot use, here a bare string and a dictionary whose
    // id is a number. Of the two dictionaries for x1 the first one wins, so the name is "旧名" and
    // not "更旧".
    defaults.setObject(Json::array({ "x1", { { "id", 7 }, { "fullname", "数字" } },
                                     { { "id", "x1" }, { "fullname", "旧名" }, { "avatar", "a.png" }, { "type", "1" } },
                                     { { "id", "x1" }, { "fullname", "更旧" } } }),
                       "contactCache");
    auto cached = ContactBook::withCacheFromId("x1");
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->fullname(), "旧名");
    EXPECT_EQ(cached->imageUrl(), "a.png");
    // Only the name and the picture are taken from the cache. The id and type stay unset although
    // the entry has both, so callers cannot rely on them.
    EXPECT_EQ(cached->cid(), "");
    EXPECT_EQ(cached->contactType(), Contact::kTypeUnknown);
    // The stored id is the number 7, and it does not match the string "7".
    EXPECT_EQ(ContactBook::withCacheFromId("7"), nullptr);
    // u1 has no cache entry and is answered by the directory, with its id set.
    EXPECT_EQ(ContactBook::withCacheFromId("u1")->cid(), "u1");
    defaults.removeObjectForKey("contactCache");
}

} // namespace
