/*
 * Checks how the customer grants a server returns become a contact list whose first section holds
 * departments and whose other sections hold people. A helper registers a reply, starts the load on
 * the fixture's document and waits for its completion; the tests then compare ids, counts and
 * flags. The remaining tests cover a refused request, which empties the list and never completes,
 * and the choice of group that leads to a request at all.
 */
#include <memory>
#include <map>
#include <set>

#include "app/FakeServer.h"
#include "contacts/QZContactDocGrants.h"
#include "crm/customers/CrmCustomerDic.h"
#include "support/FakeRestService.h"
#include "ContactBookFixture.h"

using testsupport::FakeRestReply;
using testsupport::runUntil;

namespace {

constexpr const char* kGrantsPath = "/api/crm-authorize/customer/principalIds";

// A null list leaves its whole feed out of "data", while an empty array sends the feed with no
// items. The table below has a case for each, and both must end with just "u1".
FakeRestReply grantsReply(const Json& orgs, const Json& users)
{
    Json data = Json::object();
    if (!orgs.is_null())
        data["departmentIdFeed"] = { { "items", orgs } };
    if (!users.is_null())
        data["employeeIdFeed"] = { { "items", users } };
    return FakeRestReply::json({ { "status", "0" }, { "data", data } });
}

class GrantedListTest : public ContactBookFixture {
protected:
    void SetUp() override
    {
        ContactBookFixture::SetUp();
        useFakeServer(service);
    }

    // The granted list for the reply, once it is complete.
    std::shared_ptr<QZContactDoc::Sections> grantedList(const FakeRestReply& reply)
    {
        service.on("GET", kGrantsPath, reply);
        auto result = std::make_shared<QZContactDoc::Sections>();
        // Counted rather than flagged, so that a load which completes twice before the wait ends
        // is noticed.
        int completions = 0;
        getSubDepartsAndAllMember(doc, result, [&] { ++completions; });
        EXPECT_TRUE(runUntil([&] { return completions > 0; }));
        EXPECT_EQ(completions, 1);
        return result;
    }

    testsupport::FakeRestService service;
};

TEST_F(GrantedListTest, GrantsWithAndWithoutTheOrganisation)
{
    using Ids = std::set<std::string>;
    const Ids activated { "u1", "u5", "u6", "u8", "u9" };
    struct Case {
        const char* name;
        Json orgs;
        // Entries may have any JSON type. In the first case "u9" given twice counts once, "nope"
        // is unknown, and the object around "u6" and the null add nobody, which leaves u1, u2, u3,
        // u5 and u9: five people.
        Json users;
        Ids departments;
        Ids people;
        std::size_t peopleListed;  // catches one person listed twice
    } cases[] = {
        // A department brings its descendants' visible members (the blocked
        // u3, not the deleted u4), me, and each known "users" id once.
        { "one department", { "d2" }, { "u9", "u9", "nope", { { "id", "u6" } }, nullptr, "u2" },
          { "d2" }, { "u1", "u2", "u3", "u5", "u9" }, 5 },
        // The company: its top-level departments and every activated
        // colleague but the assistant; the "users" entries are not added.
        { "the company", { kOrganizationId }, { "u2" }, { "d1", "d4", "d5" }, activated, 5 },
        { "the company and a top-level department", { kOrganizationId, "d1" }, Json::array(),
          { "d1", "d4", "d5" }, activated, 5 },
        // Departments that are each other's parent end the walk.
        { "a parent loop", { "d8" }, Json::array(), { "d8" }, { "u1", "u7", "u8" }, 3 },
        { "a department listed twice", { "d3", "d3" }, Json::array(), { "d3" }, { "u1", "u5" }, 2 },
        { "nothing granted", Json::array(), Json::array(), {}, { "u1" }, 1 },
        { "a reply without the lists", nullptr, nullptr, {}, { "u1" }, 1 },
        { "ids that are no department", { "nope", "u9", 17 }, Json::array(), {}, { "u1" }, 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = grantedList(grantsReply(c.orgs, c.users));
        ASSERT_EQ(result->size(), 1 + QZContactDoc::kSectionCount);
        auto departments = idsOf(result->front());
        EXPECT_EQ(Ids(departments.begin(), departments.end()), c.departments);
        // The set above hides repeats, so the raw size is compared too: "d3" granted twice has to
        // give one row, not two.
        EXPECT_EQ(departments.size(), c.departments.size());
        const QZContactDoc::Sections people(result->begin() + 1, result->end());
        EXPECT_EQ(idsIn(people), c.people);
        EXPECT_EQ(QZContactDoc::getMemberCount(people), c.peopleListed);
    }
}

TEST_F(GrantedListTest, GrantedDepartmentsShowWhetherTheyCanBeOpened)
{
    auto result = grantedList(grantsReply({ kOrganizationId }, Json::array()));
    std::map<std::string, bool> openable;
    for (const auto& contact : result->front()) {
        EXPECT_TRUE(contact->isType(Contact::kTypeDepartment));
        openable[contact->cid()] = contact->bHasSubData();
    }
    // "d5" is granted through the company like the other two and is still listed, but has nothing
    // beneath it to open.
    EXPECT_EQ(openable, (std::map<std::string, bool> { { "d1", true }, { "d4", true }, { "d5", false } }));
}

TEST_F(GrantedListTest, AFailedGrantRequestLeavesTheListEmptyAndNeverCompletes)
{
    service.on("GET", kGrantsPath, FakeRestReply::json({ { "status", "403" }, { "message", "没有权限" } }));
    // Starts with three sections so that clearing can be seen. The list is checked right after the
    // call, before any waiting, so it must be emptied before the request is answered.
    auto refused = std::make_shared<QZContactDoc::Sections>(QZContactDoc::Sections(3));
    int refusedCompletions = 0;
    getSubDepartsAndAllMember(doc, refused, [&] { ++refusedCompletions; });
    EXPECT_TRUE(refused->empty());
    // A refused load never reports completion, so the arrival of the request is the only thing to
    // wait for here.
    ASSERT_TRUE(runUntil([&] { return service.requestCount() == 1; }));

    // A later request that succeeds completes; the refused one still has not.
    auto granted = grantedList(grantsReply({ "d1" }, Json::array()));
    EXPECT_FALSE(granted->empty());
    EXPECT_EQ(refusedCompletions, 0);
    EXPECT_TRUE(refused->empty());
}

TEST_F(GrantedListTest, OnlyTheMyDepartmentsGroupAsksForGrants)
{
    service.on("GET", kGrantsPath, grantsReply({ "d1" }, Json::array()));
    auto result = std::make_shared<QZContactDoc::Sections>();
    int completions = 0;
    for (auto group : { Contact::kGroupDepartment, Contact::kGroupThread, Contact::kGroupSystem })
        getMemberSectionsForCrm(doc, result, Contact::createWithSpecialGroup(group, std::nullopt), [&] { ++completions; });
    getMemberSectionsForCrm(doc, result, doc.getContactWithId("d1"), [&] { ++completions; });
    // The count is taken again after the loop has run. It must then be exactly 1, so a request
    // that one of these four calls sent late would show up there, and a late completion would show
    // in the shared counter.
    EXPECT_EQ(service.requestCount(), 0u);

    getMemberSectionsForCrm(doc, result, Contact::createWithSpecialGroup(Contact::kGroupMyDepartmentAndMember, std::nullopt),
                            [&] { ++completions; });
    ASSERT_TRUE(runUntil([&] { return completions > 0; }));
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(service.requestCount(), 1u);
    EXPECT_EQ(idsOf(result->front()), std::vector<std::string>({ "d1" }));
}

} // namespace
