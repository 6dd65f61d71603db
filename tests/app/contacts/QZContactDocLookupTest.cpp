/*
 * Runs the directory's lookups, listings, tree, path and searches against one small organisation
 * that SetUp merges afresh for each test. Tests share the inherited doc: some merge further items
 * or close it first, and then read it back through doc or through the installed ContactLookup
 * functions. Expected values are mostly lists of ids or full names in exact order, so they fix the
 * sorting as well as the contents. Changing one fixture item can therefore move rows in many
 * tests.
 */
#include "ContactDocTest.h"

#include "chat/Thread.h"
#include "contacts/ContactLookup.h"
#include "contacts/QPAddressBookUser.h"
#include "contacts/QZDepartment.h"

using namespace contactdoctest;

namespace {

// A small organisation: a three-level branch under 研发部, a department whose
// parents loop, users of every status, the assistant, and names in every
// kind of section.
class QZContactDocLookupTest : public ContactDocTest {
protected:
    // The base fixture is set up first, then the directory is opened, and only then are the items
    // merged, because the merge goes into an open directory.
    void SetUp() override
    {
        ContactDocTest::SetUp();
        open();
        // Several tests lean on details here. 1002 and 1009 share a mobile number; 1004 carries
        // the deleted status and 1005 the assistant's type; 1008 has no name and 1007 starts with
        // a digit, so neither falls under a letter. 1002 sits in both d1 and its child d2, while
        // 1001 sits in d1 and its grandchild d3. c1 and c2 name each other as parent and so cannot
        // be reached from kOrg.
        merge(Json::array({
            userItem("1001", "王小明", { { "mobile", "13511110000" } }),
            userItem("1002", "李娜", { { "mobile", "13622220001" } }),
            userItem("1003", "张伟", { { "mobile", "13900000003" }, { "status", "2" } }),
            userItem("1004", "赵敏", { { "mobile", "13622220004" }, { "status", "3" } }),
            userItem("1005", "小秘书", { { "type", "5" }, { "mobile", "13622220005" } }),
            userItem("1006", "Zoe"),
            userItem("1007", "9号"),
            userItem("1008", ""),
            userItem("1009", "周杰", { { "mobile", "13622220001" } }),
            departmentItem("d1", "研发部", kOrg, { "1001", "1002" }),
            departmentItem("d2", "前端组", "d1", { "1002", "1003" }),
            departmentItem("d3", "移动小组", "d2", { "1001", "1006" }),
            departmentItem("d4", "市场部", kOrg, { "1004", "1009" }),
            departmentItem("c1", "环一", "c2", { "1007" }),
            departmentItem("c2", "环二", "c1", { "1008" }),
            groupItem("g1", "产品群", { "1001", "1002" }),
            groupItem("g2", "别人的群", { "1002", "1003" }),
        }));
    }
};

TEST_F(QZContactDocLookupTest, UnknownIdsGiveTheNullObjects)
{
    // Lookups by id answer an unknown id with a shared placeholder object, so callers may use the
    // result without a null check and compare it with nullUser() and its siblings to learn that
    // nothing was found.
    EXPECT_EQ(doc.getUserWithId("nobody"), doc.nullUser());
    EXPECT_TRUE(doc.nullUser()->isActivated());
    EXPECT_EQ(doc.getDepartWithId("1001"), doc.nullDepartment()) << "a user is no department";
    EXPECT_EQ(doc.getChatGroupWithId("1001"), doc.nullThread());
    EXPECT_EQ(doc.getContactWithId("nobody"), doc.nullContact());
    EXPECT_FALSE(Contact::qrb_isValid(doc.nullContact()));

    // No item for kOrg has been merged, yet the id resolves to a company contact, and asking again
    // returns the same object.
    auto company = doc.getContactWithId(kOrg);
    EXPECT_EQ(company->contactType(), Contact::kTypeCompany);
    EXPECT_EQ(company->fullname(), "全公司");
    EXPECT_EQ(doc.getContactWithId(kOrg), company) << "cached";
    // A department id also works as a chat id: the thread it gives takes the department's name as
    // its title.
    auto departmentChat = doc.getChatGroupWithId("d1");
    EXPECT_EQ(departmentChat->targetType(), "11");
    EXPECT_EQ(departmentChat->title(), "研发部");
    EXPECT_EQ(doc.getContactWithId("1005")->contactType(), Contact::kTypeSecretary);
    EXPECT_EQ(doc.getContactWithId("1004")->fullname(), "赵敏") << "deleted users still resolve";
}

// A launch draws its first frame before the restore reads the table: a
// lookup meanwhile reads the one entry it asks for from the table, as the
// restore would make it, and leaves memory to the restore.
TEST_F(QZContactDocLookupTest, BeforeTheRestoreReadsLookupsAnswerFromTheTable)
{
    doc.openContactDoc(); // no turn of the run loop yet: the restore waits

    // Run twice, before and after the restore, so that the answers from the table and from memory
    // are held to the same expectations.
    auto lookups = [&](const char* when) {
        SCOPED_TRACE(when);
        struct Case {
            std::string id;
            std::string user, department, group;
        };
        // An empty string means that this kind of lookup finds nothing, since the placeholder
        // objects have empty names. d2 fills two columns because a department also answers as a
        // chat.
        for (const auto& c : std::vector<Case> {
                 { "1001", "王小明", "", "" },
                 { "1004", "赵敏", "", "" }, // deleted users still resolve
                 { "1005", "小秘书", "", "" },
                 { "d2", "", "前端组", "前端组" }, // a department's chat
                 { "g1", "", "", "产品群" },
                 { "nobody", "", "", "" },
             }) {
            SCOPED_TRACE(c.id);
            EXPECT_EQ(doc.getUserWithId(c.id)->fullName(), c.user);
            EXPECT_EQ(doc.getDepartWithId(c.id)->fullName(), c.department);
            EXPECT_EQ(doc.getChatGroupWithId(c.id)->title(), c.group);
            // Unlike doc's own lookup, this result is tested for null before its name is read.
            auto user = ContactLookup::getUserWithId(c.id);
            EXPECT_EQ(user ? user->fullName() : "", c.user) << "the installed lookups";
        }
    };
    lookups("before the restore");
    // Has to come after the lookups above: had one of them stored the record it read, the list
    // would no longer be empty.
    EXPECT_TRUE(doc.allEmployee().empty()) << "what the table answered is not kept";
    EXPECT_TRUE(doc.getUserDepartments("1002").empty()) << "the indexes are the restore's";

    // Lets the waiting restore run. The nine employees are 1001 to 1009, with the deleted user and
    // the assistant counted.
    settle();
    EXPECT_EQ(doc.allEmployee().size(), 9u);
    EXPECT_EQ(doc.getUserDepartments("1002"), CidList({ "d1", "d2" }));
    lookups("restored");

    // Closed, the directory answers nothing, from memory or the table.
    doc.closeContactDoc();
    // Both ids were found a moment ago, so the placeholders show that closing drops the records in
    // memory and also stops the reads from the table.
    EXPECT_EQ(doc.getUserWithId("1001"), doc.nullUser());
    EXPECT_EQ(doc.getChatGroupWithId("g1"), doc.nullThread());
}

TEST_F(QZContactDocLookupTest, DepartmentsOfAUserAndTheirChildren)
{
    EXPECT_EQ(doc.getUserDepartments("1001"), CidList({ "d1", "d3" }));
    EXPECT_EQ(doc.getUserDepartments("1002"), CidList({ "d1", "d2" }));
    EXPECT_EQ(doc.getUserSmallestDepartments("1002"), CidList({ "d2" })) << "d1 is the parent of d2";
    // Only a direct parent is dropped. 1001 belongs to d1 and d3, but the parent of d3 is d2, to
    // which 1001 does not belong, so d1 stays although it lies higher on the same branch.
    EXPECT_EQ(doc.getUserSmallestDepartments("1001"), CidList({ "d1", "d3" }));
    // The organisation's id gives no children here, although d1 and d4 name it as parent. The top
    // level is listed by getSubDepartsAndMembers with an empty id instead.
    EXPECT_TRUE(doc.getSubDeparts(kOrg).empty());
    ASSERT_EQ(doc.getSubDeparts("d1").size(), 1u);
    EXPECT_EQ(doc.getSubDeparts("d1")[0]->departId(), "d2");
    EXPECT_EQ(cidsOf(doc.getMembers("d4")), CidList({ "1004", "1009" })) << "deleted members included";
    EXPECT_EQ(cidsOf(doc.getMembers("g2")), CidList({ "1002", "1003" }));
    // The six are d1 to d4 and the looping pair c1 and c2; the organisation itself is not counted.
    EXPECT_EQ(doc.getDepartmentCount(), 6u);
    // Nine users less the deleted 1004. The assistant is still counted, which is why this is one
    // more than the seven people in the contact book.
    EXPECT_EQ(doc.getVisibleContactCount(), 8u);
    EXPECT_TRUE(doc._hasSubData(*doc.getDepartWithId("d4")));
    EXPECT_FALSE(doc._hasSubData(QZDepartment(departmentItem("x", "空", "d1", {}))));

    // Two colleagues share a number: the first in the directory answers,
    // until he leaves it.
    EXPECT_EQ(doc.firstUserWithMobile("13622220001")->userID(), "1002");
    // Once 1002 has another number, the shared one must lead to 1009, so the lookup by number has
    // to follow merges. The last check shows that the whole number is compared: the leading digits
    // 1362222 find nobody.
    merge(Json::array({ userItem("1002", "李娜", { { "mobile", "13700000000" } }) }));
    EXPECT_EQ(doc.firstUserWithMobile("13622220001")->userID(), "1009");
    EXPECT_EQ(doc.firstUserWithMobile("1362222"), nullptr);
}

TEST_F(QZContactDocLookupTest, TheLookupNamesTheDepartmentsOfAUserForTheLayersBelow)
{
    // Makes the organisation a department record of its own with 1006 as member. 1006 then belongs
    // to kOrg and d3, but only the name of d3 may appear.
    merge(Json::array({ departmentItem(kOrg, kOrgName, "", { "1006" }) }));
    const struct {
        const char* user;
        std::string names;
    } cases[] = {
        { "1001", "研发部、移动小组" },
        { "1002", "研发部、前端组" },
        { "1006", "移动小组" },  // the organisation itself is no department
        { "1005", "" },
        { "9999", "" },
        { "", "" },
    };
    // Names are joined with "、" in the order of the user's departments. A user without
    // departments, an unknown id and an empty id all give an empty string.
    for (const auto& c : cases)
        EXPECT_EQ(ContactLookup::departmentNamesOfUser(c.user), c.names) << c.user;
    doc.closeContactDoc();
    EXPECT_EQ(ContactLookup::departmentNamesOfUser("1001"), "") << "a closed directory names nothing";
}

TEST_F(QZContactDocLookupTest, SectionsByFirstPinyinLetter)
{
    // Sections 0 to 25 stand for the letters a to z in either case. Whatever does not begin with
    // such a letter, the empty string included, goes to 26.
    struct Case {
        const char* pinyin;
        std::int64_t section;
    } cases[] = {
        { "apple", 0 }, { "Bob", 1 }, { "zhang", 25 }, { "Zoe", 25 }, { "", 26 }, { "9hao", 26 }, { "_x", 26 },
        { "\xe4\xb8\x80", 26 },
    };
    Contact::List contacts;
    for (const auto& c : cases) {
        EXPECT_EQ(QZContactDoc::nameSectionIndex(c.pinyin), c.section) << c.pinyin;
        auto contact = std::make_shared<Contact>();
        contact->setCid(c.pinyin);
        contact->setPinyinName(std::string(c.pinyin));
        contacts.push_back(contact);
    }
    const auto sections = QZContactDoc::splitListToSections(contacts);
    ASSERT_EQ(sections.size(), 31u);
    EXPECT_EQ(QZContactDoc::getMemberCount(sections), contacts.size());
    // Splitting also writes the section's number into each contact, and it must agree with
    // nameSectionIndex.
    for (const auto& contact : contacts)
        EXPECT_EQ(contact->sectionNumber(), QZContactDoc::nameSectionIndex(contact->pinyinName()));
    // The split returns 31 lists whatever its input. Names fill 0 to 26 and the last four stay
    // empty, so callers can index without looking at the size.
    for (std::size_t i = 27; i < 31; ++i)
        EXPECT_TRUE(sections[i].empty());
    EXPECT_EQ(QZContactDoc::splitListToSections({}).size(), 31u);

    // Within a section, case does not count.
    Contact::List bs;
    // "Ba" and "BA" are equal when case is ignored, so their order between themselves is left open
    // and only the places of "bob" and "bz" are checked.
    for (const char* name : { "bz", "Ba", "bob", "BA" }) {
        auto contact = std::make_shared<Contact>();
        contact->setPinyinName(std::string(name));
        bs.push_back(contact);
    }
    CidList order;
    const auto bSections = QZContactDoc::splitListToSections(bs);
    for (const auto& contact : bSections[1])
        order.push_back(contact->pinyinName());
    ASSERT_EQ(order.size(), 4u);
    EXPECT_EQ(order[2], "bob");
    EXPECT_EQ(order[3], "bz");
}

TEST_F(QZContactDocLookupTest, ContactBookListsDefaultsFavouritesAndVisibleColleagues)
{
    // Each flag puts one list ahead of the 31 letter sections: first the default entries, then the
    // favourites. With both set, the section for a letter moves up by two.
    const auto sections = doc.getContactBySectionsWithDefault(true, true);
    ASSERT_EQ(sections.size(), 2u + 31u);
    EXPECT_EQ(fullnamesOf(sections[0]), CidList({ "部门", "群组" }));
    EXPECT_EQ(cidsOf(sections[1]), CidList({ kOrg, "d1", "d3" }));
    EXPECT_EQ(sections[1][0]->fullname(), "全公司");
    // Cuts off the two leading lists so that the indexes below are letter sections again: 25 is z
    // and 26 holds the names without a letter.
    QZContactDoc::Sections users(sections.begin() + 2, sections.end());
    // Not the deleted user, not the assistant; the blocked one stays.
    EXPECT_EQ(cidsOf(users[25]), CidList({ "1003", "1009", "1006" }));
    EXPECT_EQ(cidsOf(users[26]), CidList({ "1008", "1007" }));
    // Nine users less the deleted 1004 and the assistant 1005.
    EXPECT_EQ(QZContactDoc::getMemberCount(users), 7u);
    EXPECT_EQ(doc.getContactBySectionsWithDefault(false, false).size(), 31u);
}

TEST_F(QZContactDocLookupTest, DepartmentListings)
{
    // Starts with a stale entry, since the listing must replace what the caller passes in and not
    // add to it.
    QZContactDoc::Sections result { { doc.nullContact() } };
    // An empty id stands for the top of the organisation. List 0 holds the sub-departments in
    // pinyin order, shichang before yanfa, and list 1 the members. c1 and c2 are absent because
    // their parents are each other.
    doc.getSubDepartsAndMembers(result, "", false);
    ASSERT_EQ(result.size(), 2u);
    EXPECT_EQ(fullnamesOf(result[0]), CidList({ "市场部", "研发部" }));
    for (const auto& department : result[0])
        EXPECT_TRUE(department->bHasSubData());
    EXPECT_TRUE(result[1].empty()) << "the company has no members of its own";

    // With the last argument true, a path entry is put before the sub-departments, so the real
    // ones start at index 1.
    doc.getSubDepartsAndMembers(result, "d2", true);
    ASSERT_EQ(result.size(), 2u);
    ASSERT_EQ(result[0].size(), 2u);
    EXPECT_TRUE(result[0][0]->isSpecialType(Contact::kGroupDepartmentPath));
    EXPECT_EQ(result[0][1]->fullname(), "移动小组");
    EXPECT_EQ(cidsOf(result[1]), CidList({ "1002", "1003" }));

    doc.getSubDepartsAndMembers(result, "d4", false);
    EXPECT_EQ(cidsOf(result[1]), CidList({ "1009" })) << "deleted members are not listed";

    // Collects the members of d1, d2 and d3. 1001 and 1002 are each listed in two of these
    // departments but appear once in the result.
    EXPECT_EQ(cidsOf(doc.getAllFlatMembers("d1")), CidList({ "1001", "1002", "1003", "1006" }));
    EXPECT_EQ(cidsOf(doc.getAllFlatMembers("g1")), CidList({ "1001", "1002" }));
    EXPECT_EQ(cidsOf(doc.getAllFlatMembers("c1")), CidList({ "1007", "1008" })) << "a loop of parents ends";
    // d3 is both asked for and a child of d2, yet its members come once. The order is that of the
    // walk, d2's members before d3's, and not that of the names.
    EXPECT_EQ(cidsOf(doc.getDepartAndSubDeppartsMemberSections({ "d2", "d3" })), CidList({ "1002", "1003", "1001", "1006" }));
    EXPECT_EQ(cidsOf(doc.getDepartAndSubDeppartsMemberSections({ "c2" })), CidList({ "1008", "1007" }));
    // Goes through the department records and not down from the top, so the looping pair is
    // included here.
    const auto all = doc.getAllFlatDeparts();
    EXPECT_EQ(fullnamesOf(all), CidList({ "环二", "环一", "前端组", "市场部", "研发部", "移动小组" }));
    EXPECT_EQ(cidsOf(flattenSections(doc.getDepartMemberSections("d2"))), CidList({ "1002", "1003" }));

    // My chat groups, then the chats of my departments.
    const auto threads = doc.getAllThreadContact();
    // d2 is missing although it lies between d1 and d3: only departments that list the user as a
    // direct member give him a chat.
    EXPECT_EQ(cidsOf(threads), CidList({ "g1", "d1", "d3" }));
    EXPECT_EQ(threads[1]->contactType(), Contact::kTypeChatGroup);
    doc._getMyDepartList(result);
    EXPECT_EQ(cidsOf(flattenSections(result)), CidList({ "d1", "d3" }));
}

TEST_F(QZContactDocLookupTest, MemberSectionsByParentKind)
{
    auto special = [](std::int32_t group, std::optional<std::string> data = std::nullopt) {
        return Contact::createWithSpecialGroup(group, data);
    };
    // The number of lists tells the two shapes apart: a department parent gives two lists,
    // sub-departments and members, while flat kinds are split into the 31 letter sections. A
    // parent with nothing to list gives none.
    struct Case {
        const char* name;
        std::shared_ptr<Contact> parent;
        std::size_t lists;
        CidList found;
    } cases[] = {
        { "departments", special(Contact::kGroupDepartment), 2, { "7", "d4", "d1" } },
        { "the company", doc.getContactWithId(kOrg), 2, { "7", "d4", "d1" } },
        { "a department", doc.getContactWithId("d2"), 2, { "7", "d3", "1002", "1003" } },
        { "my chat groups", special(Contact::kGroupThread), 31, { "g1", "d1", "d3" } },
        { "members of a group", special(Contact::kGroupThreadMember, "d2"), 31, { "1002", "1001", "1003", "1006" } },
        { "all departments", special(Contact::kGroupAllDepartments), 31, { "c2", "c1", "d2", "d4", "d1", "d3" } },
        { "granted lists elsewhere", special(Contact::kGroupMyDepartmentAndMember), 0, {} },
        { "a user", doc.getContactWithId("1001"), 0, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The stale entry must be gone even for the kinds that list nothing, where the expected
        // size is 0.
        QZContactDoc::Sections result { { doc.nullContact() } };
        doc.getMemberSections(result, *c.parent);
        EXPECT_EQ(result.size(), c.lists);
        EXPECT_EQ(cidsOf(flattenSections(result)), c.found);
    }
}

TEST_F(QZContactDocLookupTest, DepartmentPathRunsFromTheCompanyDown)
{
    // The walk goes from d3 up through d2 and d1 to the company, and the result is turned round to
    // start at the top.
    const auto path = doc.getDepartPath("d3");
    ASSERT_EQ(path.size(), 4u);
    EXPECT_EQ(path[0]->contactType(), Contact::kTypeCompany);
    EXPECT_EQ(path[0]->fullname(), kOrgName);
    EXPECT_EQ(cidsOf(path), CidList({ kOrg, "d1", "d2", "d3" }));
    EXPECT_TRUE(doc.getDepartPath("nobody").empty());
    EXPECT_EQ(cidsOf(doc.getDepartPath(kOrg)), CidList({ kOrg }));
    // From c1 the walk reaches c2, whose parent is c1 again, and stops there. The path therefore
    // has no company at its head.
    EXPECT_EQ(cidsOf(doc.getDepartPath("c1")), CidList({ "c2", "c1" })) << "a loop of parents ends";
}

TEST_F(QZContactDocLookupTest, DepartmentTreeIndentsByDepth)
{
    // Depth is written into the name itself as four \x01 characters per level. With the company
    // shown, d3 is at level three; without it, each department moves up one level.
    const std::string one(4, '\x01');
    const std::string two = one + one;
    const std::string three = two + one;
    EXPECT_EQ(fullnamesOf(doc.getDepartTree(true)),
        CidList({ kOrgName, one + "市场部", one + "研发部", two + "前端组", three + "移动小组" }));
    const auto tree = doc.getDepartTree(false);
    EXPECT_EQ(fullnamesOf(tree), CidList({ "市场部", "研发部", one + "前端组", two + "移动小组" }));
    // The pinyin name gets the same indent as the full name.
    EXPECT_EQ(tree[2]->pinyinName(), one + "qianduanzu");
    // The indent must not reach the contact that lookups return, or d2 would show it elsewhere
    // too.
    EXPECT_EQ(doc.getContactWithId("d2")->fullname(), "前端组") << "the tree's nodes are new contacts";
}

TEST_F(QZContactDocLookupTest, WholeDirectorySearch)
{
    // queryAllContacts returns three lists: people, departments and chats. A department is
    // repeated among the chats only if the user belongs to it, so "yf" finds d1 twice while "sc"
    // finds d4 once.
    struct Case {
        const char* text;
        CidList users;
        CidList departments;
        CidList groups;
    } cases[] = {
        { "", {}, {}, {} },
        { "2222000", { "1002", "1009" }, {}, {} },
        { "9", { "1007", "1003" }, {}, {} },
        { "zw", { "1003" }, {}, {} },
        { "ZHOU", { "1009" }, {}, {} },
        { "yf", {}, { "d1" }, { "d1" } },
        { "sc", {}, { "d4" }, {} },
        { "群", {}, {}, { "g1" } },
        { "小秘书", {}, {}, {} },
        { "赵敏", {}, {}, {} },
        { "全公司", {}, {}, {} },
        { "zoe", { "1006" }, {}, {} },
        { "' OR 1=1 --", {}, {}, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto found = doc.queryAllContacts(c.text);
        EXPECT_EQ(cidsOf(found[0]), c.users);
        EXPECT_EQ(cidsOf(found[1]), c.departments);
        EXPECT_EQ(cidsOf(found[2]), c.groups);
    }
}

TEST_F(QZContactDocLookupTest, SearchWithinShownLists)
{
    // The search covers just the lists handed in, here the contact book without its leading lists,
    // so the deleted user and the assistant cannot be found.
    const auto shown = doc.getContactBySectionsWithDefault(false, false);
    struct Case {
        const char* text;
        CidList found;
    } cases[] = {
        { "", {} },
        { "2222000", { "1002", "1009" } },
        { "9", { "1003", "1007" } },
        { "zw", { "1003" } },
        { "WANG", { "1001" } },
        { "王", { "1001" } },
        { "Zo", { "1006" } },
        { "秘书", {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Passes in two lists, one with a stale entry. The filter must leave exactly one list,
        // even when the text is empty or nothing matches.
        QZContactDoc::Sections result { { doc.nullContact() }, {} };
        QZContactDoc::filterContentBySection(shown, result, c.text, true);
        ASSERT_EQ(result.size(), 1u);
        EXPECT_EQ(cidsOf(result[0]), c.found);
    }
}

} // namespace
