/*
 * Checks the Contact value type: how it is built from users, departments, chats and phone-book
 * entries, how it is compared, and how it is written to and read from dictionaries. Most tests are
 * tables of inputs with expected values, and small helpers turn lists of contacts into lists of
 * ids so that whole results can be compared. Two dictionary forms are covered, and they differ in
 * their keys and in what an absent value becomes. The list helpers at the end pin down what
 * happens to null entries and empty ids, which is not the same for each helper.
 */
#include "SDK/NetClient/QZUser.h"
#include "chat/Thread.h"
#include "contacts/Contact.h"
#include "contacts/QPAddressBookUser.h"
#include "contacts/QZDepartment.h"
#include "support/TestHome.h"
#include "app/AppTest.h"

#include <gtest/gtest.h>

namespace {

using Strings = std::vector<std::string>;
using List = Contact::List;

// Bypasses the conversions from records, so a test can pair an id with a type that no record would
// give.
std::shared_ptr<Contact> make(const std::string& id, std::uint64_t type, const std::string& name = "")
{
    auto contact = std::make_shared<Contact>();
    contact->setCid(id);
    contact->setContactType(type);
    contact->setFullname(name);
    return contact;
}

// Null entries become "-" instead of being skipped, so a test can see where they ended up. An
// empty id stays an empty string.
Strings idsOf(const List& contacts)
{
    Strings ids;
    for (const auto& c : contacts)
        ids.push_back(c ? c->cid() : "-");
    return ids;
}

// Special groups take the organisation's id as their parent, and isCompany compares with it, so it
// is set before each test.
class ContactTest : public apptest::AppTest {
protected:
    void SetUp() override { QZUser::currentUser().setOrganizationId("2002"); }
};

// Goes through the record kinds and the fields each one passes on. The number 404 stands for an
// unknown type or status, which is what a record without that value gives.
TEST_F(ContactTest, EachKindOfRecordGivesItsContact)
{
    const QPAddressBookUser zhang({ { "id", "u1" }, { "fullname", "张三" }, { "avatar", "http://a/u1" },
                                    { "jobTitle", "经理" }, { "mobile", "138" }, { "email", "z@c.cn" },
                                    { "status", "2" }, { "pinyinName", "zs-stored" }, { "firstPinyin", "z" } });
    // Type "5" in the address book becomes 405 in the contact, so record types and contact types
    // must not be mixed up.
    const QPAddressBookUser assistant({ { "id", "u9" }, { "type", "5" } });
    const QZDepartment sales({ { "id", "d1" }, { "fullname", "销售部" }, { "parentId", "2002" }, { "avatar", "http://a/d1" } });
    auto chat = std::make_shared<Thread>();
    chat->setTargetId("g1");
    // Target type "11" marks a group chat, which becomes contact type 2.
    chat->setTargetType("11");
    chat->setTitle("研发群");
    chat->setLogo("http://a/g1");
    // The signed-in user passes on phone as mobile and keeps the status 2, but its type stays 404.
    QZUser me;
    me.setUserId("u1");
    me.setFullname("张三");
    me.setPhone("010-1");
    me.setEmail("me@c.cn");
    me.setStatus("2");

    struct Case {
        const char* name;
        std::shared_ptr<Contact> contact;
        const char* cid;
        const char* parent;
        const char* fullname;
        const char* imageUrl;
        const char* icon;
        const char* mobile;
        const char* email;
        std::uint64_t type;
        std::uint64_t status;
    } cases[] = {
        { "user", Contact::fromStuff(std::make_shared<QPAddressBookUser>(Json { { "id", "u1" }, { "fullname", "张三" },
                                                                                { "avatar", "http://a/u1" }, { "mobile", "138" },
                                                                                { "email", "z@c.cn" } })),
          "u1", "", "张三", "http://a/u1", "man100.png", "138", "", 0, 404 },
        { "assistant", std::make_shared<Contact>(assistant), "u9", "", "", "", "man100.png", "", "", 405, 404 },
        { "department", std::make_shared<Contact>(sales), "d1", "2002", "销售部", "http://a/d1", "contacts_icon_p.png", "", "", 1, 404 },
        { "chat group", Contact::fromStuff(chat), "g1", "", "研发群", "http://a/g1", "contacts_icon_group.png", "", "", 2, 404 },
        { "company", Contact::createWithCompany("2002", "夸贝"), "2002", "", "夸贝", "", "quan.png", "", "", 3, 404 },
        { "signed-in user", Contact::fromStuff(std::cref(me)), "u1", "", "张三", "", "man100.png", "010-1", "me@c.cn", 404, 2 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Stops the test at a null contact, since the checks below would read through it.
        ASSERT_TRUE(c.contact);
        EXPECT_EQ(c.contact->cid(), c.cid);
        EXPECT_EQ(c.contact->cParentId(), c.parent);
        EXPECT_EQ(c.contact->fullname(), c.fullname);
        EXPECT_EQ(c.contact->imageUrl(), c.imageUrl);
        EXPECT_EQ(c.contact->defaultIcon(), c.icon);
        EXPECT_EQ(c.contact->mobile(), c.mobile);
        EXPECT_EQ(c.contact->email(), c.email);
        EXPECT_EQ(c.contact->contactType(), c.type);
        EXPECT_EQ(c.contact->contactStatus(), c.status);
    }

    const Contact fromUser(zhang);
    // Pinyin that comes with the record wins over pinyin made from the name, which would be
    // "zhangsan" here.
    EXPECT_EQ(fromUser.pinyinName(), "zs-stored") << "the directory's pinyin is taken over";
    EXPECT_EQ(fromUser.jobTitle(), "经理");
    EXPECT_EQ(cases[0].contact->pinyinName(), "zhangsan") << "a user without pinyin gets it from the name";
    // An empty pointer of a known record kind gives no contact, rather than a blank one.
    EXPECT_EQ(Contact::fromStuff(std::shared_ptr<QZDepartment>()), nullptr);
    // Of the three entries only the plain text is dropped. An empty object still counts as a
    // dictionary and gives a contact without id.
    EXPECT_EQ(Contact::fromStuffs({ Json("text"), std::make_shared<QZDepartment>(Json { { "id", "d" } }), Json::object() }).size(), 2u);
}

TEST_F(ContactTest, SpecialGroupsAndPhoneBookEntries)
{
    struct Case {
        std::int32_t group;
        const char* fullname;
        const char* icon;
    } cases[] = {
        { Contact::kGroupDepartment, "部门", "contacts_icon_p@2x.png" },
        { Contact::kGroupThread, "群组", "contacts_icon_group@2x.png" },
        { Contact::kGroupSystem, "", "man100.png" },
        { Contact::kGroupThreadMember, "", "man100.png" },
        { Contact::kGroupAllDepartments, "", "man100.png" },
    };
    for (const auto& c : cases) {
        // The group number doubles as the contact's id, so group 4 gets the id "4". Without extra
        // data specialData reads as an empty string.
        auto group = Contact::createWithSpecialGroup(c.group, std::nullopt);
        EXPECT_EQ(group->cid(), std::to_string(c.group));
        EXPECT_EQ(group->fullname(), c.fullname);
        EXPECT_EQ(group->defaultIcon(), c.icon);
        EXPECT_EQ(group->contactType(), Contact::kTypeSpecialGroup);
        EXPECT_EQ(group->cParentId(), "2002");
        EXPECT_EQ(group->specialData(), "");
        EXPECT_TRUE(group->isSpecialType(c.group));
        EXPECT_FALSE(group->isSelectable());
    }
    // The second argument is kept with the group, here the id of the chat whose members it stands
    // for.
    EXPECT_EQ(Contact::createWithSpecialGroup(4, "g7")->specialData(), "g7");
    EXPECT_TRUE(Contact::createWithSpecialGroup(0, {})->isDepartmentGroup());
    EXPECT_TRUE(Contact::createWithSpecialGroup(6, {})->isMyDepartmentAndMemberGroup());
    // The id "0" matches the department group, but a plain department may carry the same id, so
    // the type has to match as well.
    EXPECT_FALSE(make("0", Contact::kTypeDepartment)->isDepartmentGroup()) << "only a special group";

    // Ids count down from -1 for the whole process, whatever ran before.
    auto first = Contact::createWithSystem("王五", "138-0000-1111");
    auto second = Contact::createWithSystem("赵六", "139");
    const long long firstId = std::stoll(first->cid());
    EXPECT_LE(firstId, -1);
    // Only the step between two entries is checked, because the starting value depends on earlier
    // tests: after -5 comes -6.
    EXPECT_EQ(second->cid(), std::to_string(firstId - 1));
    // Dashes are removed from the number, so "138-0000-1111" can be matched with numbers stored as
    // plain digits.
    EXPECT_EQ(first->mobile(), "13800001111");
    EXPECT_EQ(first->contactType(), Contact::kTypeSystem);
    EXPECT_TRUE(first->isSelectable());
}

// Contacts with the same id are equal when their types are compatible, not only when they are the
// same. Equality isn't transitive: 3 equals 404 and 404 equals 0, so don't rely on chains of it.
TEST_F(ContactTest, EqualityAcceptsCompatibleTypesAndHashFollowsTheId)
{
    struct Case {
        std::uint64_t a, b;
        bool equal;
    } cases[] = {
        { 1, 2, true },      // a department and its department chat
        { 404, 0, true },
        { 3, 404, true },
        { 0, 0, true },
        { 0, 1, false },
        { 0, 405, false },
        { 2, 3, false },
    };
    for (const auto& c : cases) {
        auto a = make("x1", c.a);
        auto b = make("x1", c.b);
        EXPECT_EQ(*a == *b, c.equal) << c.a << " vs " << c.b;
        // Each pair is compared both ways, so the result can't depend on which contact stands on
        // the left.
        EXPECT_EQ(*b == *a, c.equal) << c.b << " vs " << c.a;
        if (c.equal) {
            // Equal contacts need equal hashes or a hashed container would miss them. As types may
            // differ between equal contacts, the hash has to leave the type out.
            EXPECT_EQ(a->hash(), b->hash());
        }
    }
    EXPECT_FALSE(*make("x1", 0) == *make("x2", 0));
    EXPECT_EQ(make("u1", 0, "张三")->description(), "id:u1  fullname:张三  mobile:  avatar:");
}

// This form leaves out what isn't known, and reading it back fills the gaps, so the second
// dictionary may hold more keys than the first.
TEST_F(ContactTest, ContactDictionaryRoundTrip)
{
    auto department = make("d1", Contact::kTypeDepartment, "销售部");
    department->setImageUrl("http://a/d1");
    // Nothing may read the pinyin before this line, since reading works it out and the dictionary
    // would then contain it.
    const Json dict = department->toDict();
    EXPECT_EQ(dict, Json({ { "id", "d1" }, { "fullname", "销售部" }, { "avatar", "http://a/d1" }, { "type", "1" } }))
        << "the pinyin was never read, so it is not written";
    auto back = Contact::fromDict(dict);
    ASSERT_TRUE(back);
    // The pinyin keys appear now because reading set them to empty strings, and a value that has
    // been set is written.
    EXPECT_EQ(back->toDict(), Json({ { "id", "d1" }, { "fullname", "销售部" }, { "pinyinName", "" },
                                     { "firstPinyin", "" }, { "avatar", "http://a/d1" }, { "type", "1" } }));
    EXPECT_EQ(back->pinyinName(), "") << "kept as read: absent reads as empty";
    // An absent section number becomes the largest value, which sorts such contacts behind those
    // with a number.
    EXPECT_EQ(back->sectionNumber(), std::numeric_limits<std::int64_t>::max());

    auto unknown = std::make_shared<Contact>();
    unknown->setCid("u1");
    // An unknown type is left out when writing and restored as unknown when reading, so the round
    // trip keeps it.
    EXPECT_FALSE(unknown->toDict().contains("type"));
    EXPECT_EQ(Contact::fromDict(unknown->toDict())->contactType(), Contact::kTypeUnknown);

    // A code may be a number or a string of digits, and 1.0 counts as 1. Signs, trailing letters,
    // booleans, null and lists all read as 404 instead of failing.
    struct Case {
        Json value;
        std::uint64_t read;
    } codes[] = {
        { 2, 2 }, { "3", 3 }, { 1.0, 1 }, { "", 404 }, { "2a", 404 }, { "-1", 404 }, { -1, 404 }, { true, 404 },
        { nullptr, 404 }, { Json::array(), 404 },
    };
    for (const auto& c : codes) {
        auto contact = Contact::fromDict({ { "type", c.value }, { "status", c.value } });
        EXPECT_EQ(contact->contactType(), c.read) << c.value.dump();
        EXPECT_EQ(contact->contactStatus(), c.read) << c.value.dump();
    }

    for (const Json& notADict : { Json(nullptr), Json("x"), Json::array({ Json::object() }) })
        EXPECT_EQ(Contact::fromDict(notADict), nullptr);
    // An entry that isn't a dictionary is skipped, and a numeric id is turned into text: 7 becomes
    // "7".
    EXPECT_EQ(idsOf(Contact::fromDicts(Json::array({ { { "id", "a" } }, 5, { { "id", 7 } } }))), Strings({ "a", "7" }));
    EXPECT_TRUE(Contact::fromDicts(Json::object()).empty());
    EXPECT_EQ(Contact::toDicts({ department, nullptr }).size(), 1u);
}

// The cache form writes the type as a number under its own key and computes the pinyin while
// writing, unlike toDict. Mobile and status are not part of it.
TEST_F(ContactTest, CacheDictionaryRoundTrip)
{
    auto group = Contact::createWithSpecialGroup(4, "g1");
    group->setBHasSubData(true);
    group->setMobile("138");
    const Json dict = group->toCacaheDic();
    EXPECT_EQ(dict["contactType"], 4);
    EXPECT_EQ(dict["bHasSubData"], true);
    EXPECT_EQ(dict["pinyinName"], "") << "read through its computing getter";

    auto back = Contact::fromCacaheDic(dict);
    ASSERT_TRUE(back);
    // Writing the restored contact again must give the same dictionary, so nothing the cache holds
    // is lost or changed by reading.
    EXPECT_EQ(back->toCacaheDic(), dict);
    EXPECT_EQ(back->mobile(), "") << "not cached";
    EXPECT_EQ(back->contactStatus(), 0u);

    auto blank = Contact::fromCacaheDic({ { "cid", "x" } });
    // Absent numbers read as 0 in this form, where fromDict gives 404. A dictionary must therefore
    // go back through the reader that matches its writer.
    EXPECT_EQ(blank->contactType(), 0u);
    EXPECT_EQ(blank->defaultIcon(), "");
    EXPECT_EQ(Contact::fromCacaheDic(Json::array()), nullptr);
}

// The first read computes both the full pinyin and the initials, and only a real change of name
// throws them away.
TEST_F(ContactTest, PinyinIsWorkedOutOnFirstReadAndFollowsRenames)
{
    auto department = std::make_shared<Contact>(QZDepartment(Json { { "id", "d1" }, { "fullname", "销售部" } }));
    EXPECT_EQ(department->pinyinName(), "xiaoshoubu");
    EXPECT_EQ(department->firstPinyin(), "xsb");

    department->setPinyinName("custom");
    // Setting the same name again must not count as a rename, or each refresh from the directory
    // would lose a pinyin set by hand.
    department->setFullname("销售部");
    EXPECT_EQ(department->pinyinName(), "custom") << "the same name keeps the pinyin";
    department->setFullname("研发");
    EXPECT_EQ(department->pinyinName(), "yanfa");
    EXPECT_EQ(department->firstPinyin(), "yf");
    EXPECT_EQ(department->toDict()["pinyinName"], "yanfa");
}

// Type 3 shows "全公司" whatever its name is. Special groups (4) and assistants (405) can't be
// selected, the other listed types can.
TEST_F(ContactTest, DerivedProperties)
{
    struct Case {
        std::uint64_t type;
        const char* display;
        bool selectable;
    } cases[] = {
        { 0, "张三", true }, { 1, "张三", true }, { 2, "张三", true }, { 3, "全公司", true },
        { 4, "张三", false }, { 5, "张三", true }, { 404, "张三", true }, { 405, "张三", false },
    };
    for (const auto& c : cases) {
        auto contact = make("x", c.type, "张三");
        EXPECT_EQ(contact->displayName(), c.display) << c.type;
        EXPECT_EQ(contact->isSelectable(), c.selectable) << c.type;
        EXPECT_TRUE(contact->isType(std::int32_t(c.type)));
    }
    auto withAvatar = make("x", 0);
    withAvatar->setImageUrl("http://f/a");
    // "/small" is added only when there is an avatar. An empty address stays empty, so no picture
    // is requested for it.
    EXPECT_EQ(withAvatar->headUrl(), "http://f/a/small");
    EXPECT_EQ(make("x", 0)->headUrl(), "");
    EXPECT_TRUE(make("2002", 3)->isCompany());
    // Type 3 alone isn't enough: the id must be that of the current organisation, set to 2002
    // above.
    EXPECT_FALSE(make("2003", 3)->isCompany());
    EXPECT_TRUE(Contact::qrb_isValid(make("x", 0)));
    EXPECT_FALSE(Contact::qrb_isValid(make("", 0)));
    EXPECT_FALSE(Contact::qrb_isValid(nullptr));
}

// Nesting is kept in the result, including an empty inner list. Null contacts are dropped, but a
// contact with an empty id stays as "", so positions can shift only because of nulls.
TEST_F(ContactTest, IdsOfNestedLists)
{
    auto a = make("a", 0), b = make("b", 1), c = make("c", 2), noId = make("", 0);
    using Item = Contact::ListItem;
    const std::vector<Item> nested { a, std::vector<Item> { b, c, std::vector<Item> {} }, std::shared_ptr<Contact>(), noId };
    EXPECT_EQ(Contact::toIds(nested), Json::parse(R"(["a", ["b", "c", []], ""])"));
    EXPECT_EQ(Contact::toIds(List { a, nullptr, b }), Json::parse(R"(["a", "b"])"));
}

TEST_F(ContactTest, ListHelpers)
{
    auto user = make("u1", 0, "张三"), depart = make("d1", 1, "研发"), company = make("2002", 3, "夸贝"),
         group = make("g1", 2, "Alpha"), special = make("0", 4, "部门"), noId = make("", 0, "无名");
    // One list with each awkward entry in it: a null, a special group and a contact without id.
    // The checks below differ mainly in how they treat these three.
    const List all { user, depart, nullptr, company, group, special, noId };

    List users, departs, groups;
    int calls = 0;
    Contact::splitContacts(all, [&](const List& u, const List& d, const List& g) {
        ++calls;
        users = u, departs = d, groups = g;
    });
    // The callback has already run once when splitContacts returns, so the lists it filled can be
    // read straight away.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(idsOf(users), Strings({ "u1", "" }));
    // The company is put with the departments, and the special group lands in none of the three
    // lists. The contact without id still counts as a user.
    EXPECT_EQ(idsOf(departs), Strings({ "d1", "2002" }));
    EXPECT_EQ(idsOf(groups), Strings({ "g1" }));

    EXPECT_EQ(idsOf(Contact::filterContacts(all, 0)), Strings({ "u1" })) << "only valid contacts";
    // The result follows the order of the list, not that of the types: asking for 2 and then 1
    // still gives d1 before g1.
    EXPECT_EQ(idsOf(Contact::filterContacts(all, { 2, 1 })), Strings({ "d1", "g1" }));
    EXPECT_TRUE(Contact::contactsContainsId(all, "g1"));
    // An empty id is never found, although the list does hold a contact whose id is empty.
    EXPECT_FALSE(Contact::contactsContainsId(all, ""));
    EXPECT_FALSE(Contact::contactsContainsId(all, "zz"));
    EXPECT_EQ(Contact::userNamesForContacts({ user, nullptr, company }), Strings({ "张三", "全公司" }));
    EXPECT_EQ(Contact::contactsJoinedBy({ user, company, group }, "、"), "张三、全公司、Alpha");
    // Names are ordered by their pinyin, so Alpha comes before yanfa and zhangsan, and the null
    // entry goes last.
    EXPECT_EQ(idsOf(Contact::sortByName({ user, nullptr, depart, group })), Strings({ "g1", "d1", "u1", "-" }));
    EXPECT_EQ(Contact::qzcr_convertContactsToUserIds({ user, noId, group }), Strings({ "u1", "g1" }));
    // A null entry makes the whole conversion fail, while a contact with an empty id is merely
    // skipped. An empty list is a success with no ids, so callers must tell it from nullopt.
    EXPECT_EQ(Contact::qzcr_convertContactsToUserIds({ user, nullptr }), std::nullopt);
    EXPECT_EQ(Contact::qzcr_convertContactsToUserIds({}), Strings());
}

} // namespace
