#include "ContactDocTest.h"

#include <atomic>
#include <thread>

#include "chat/Thread.h"
#include "contacts/QPAddressBookUser.h"
#include "contacts/QZDepartment.h"

using namespace contactdoctest;
using testsupport::FakeRestReply;
using testsupport::runUntil;

namespace {

// An organisation of `users` users spread over ten departments and two
// chat groups; ids carry the prefix, names the round.
Json organisationItems(const std::string& prefix, int users, int round)
{
    Json items = Json::array();
    std::vector<std::vector<std::string>> members(10);
    for (int i = 0; i < users; ++i) {
        const std::string id = prefix + "u" + std::to_string(i);
        items.push_back(userItem(id, "员工" + std::to_string(round) + "号" + std::to_string(i),
            { { "mobile", "138" + std::to_string(10000000 + i) } }));
        members[static_cast<std::size_t>(i % 10)].push_back(id);
    }
    for (int d = 0; d < 10; ++d)
        items.push_back(departmentItem(prefix + "d" + std::to_string(d), "部门" + std::to_string(d),
            d == 0 ? std::string(kOrg) : prefix + "d" + std::to_string(d / 3), members[static_cast<std::size_t>(d)]));
    items.push_back(groupItem(prefix + "g0", "群" + std::to_string(round), { kMe, prefix + "u1" }));
    items.push_back(groupItem(prefix + "g1", "群", { prefix + "u2" }, { { "status", round % 2 ? "3" : "1" } }));
    return items;
}

using QZContactDocConcurrencyTest = ContactDocTest;

// The restore, server merges from the directory's queue and from another
// thread, and lookups on main and on a reader thread all at once, with an
// organisation switch in the middle: nothing of the first organisation
// reaches the second, and the collections agree with each other.
TEST_F(QZContactDocConcurrencyTest, RestoreMergesAndLookupsTogetherAcrossAnOrganisationSwitch)
{
    constexpr int kUsers = 400;
    open();
    merge(organisationItems("a", kUsers, 0));
    doc.closeContactDoc();

    std::atomic<int> round { 0 };
    std::atomic<const char*> prefix { "a" };
    service.on("POST", kSyncRoute, [&](const testsupport::FakeRestRequest&) {
        const int r = ++round;
        auto reply = syncReply(organisationItems(prefix.load(), kUsers / 4, r), prefix.load() + std::to_string(r));
        reply.delaySeconds = 0.01;
        return reply;
    });

    std::atomic<bool> stop { false };
    std::atomic<long> lookups { 0 };
    std::thread reader([&] {
        while (!stop) {
            auto user = doc.getUserWithId("au1");
            (void)user->fullName();
            (void)doc.getUserDepartments("au3");
            (void)doc.getContactWithId("ad1")->fullname();
            (void)doc.queryAllContacts("员工");
            (void)doc.getAllFlatMembers("ad0");
            ++lookups;
        }
    });
    std::thread merger([&] {
        for (int i = 0; i < 30 && !stop; ++i)
            doc.mergeContacts(Json::array({ userItem("x" + std::to_string(i % 5), "外部" + std::to_string(i)) }), true);
    });

    auto lookOnMain = [&] {
        (void)doc.getContactBySectionsWithDefault(true, true);
        (void)doc.getDepartTree(true);
        (void)doc.getAllThreadContact();
        Contact::List shown = doc.getAllFlatMembers("ad0");
        QZContactDoc::Sections found;
        QZContactDoc::filterContentBySection({ shown }, found, "yuan", false);
    };
    doc.openContactDoc();
    for (int i = 0; i < 4; ++i) {
        doc.synchronizeContact();
        clock.advance(QZContactDoc::kSyncDelay);
        lookOnMain();
        runUntil([&] { return requestsTo(kSyncRoute) > static_cast<std::size_t>(i); }, 2);
        lookOnMain();
    }
    // The switch: a reply of the first organisation may still be on its way.
    prefix = "b";
    doc.closeContactDoc();
    store.closeDB();
    signIn(kMe, "3003");
    ASSERT_TRUE(store.openCommonDB() && store.openContactDB());
    doc.openContactDoc();
    for (int i = 0; i < 3; ++i) {
        doc.synchronizeContact();
        clock.advance(QZContactDoc::kSyncDelay);
        lookOnMain();
        ASSERT_TRUE(runUntil([&] {
            settle();
            return !doc.bSyncing();
        }));
    }
    stop = true;
    merger.join();
    reader.join();
    settle();
    EXPECT_GT(lookups.load(), 0);

    // Nothing of the first organisation in the second.
    for (const auto& user : doc.allEmployee())
        EXPECT_NE(user->userID().front(), 'a') << user->userID();
    for (const auto& [objectId, content] : tableRows())
        EXPECT_NE(objectId.front(), 'a') << objectId;
    EXPECT_EQ(storedVersion().front(), 'b');
    // The indexes agree with the collections.
    std::size_t memberships = 0;
    for (const auto& department : doc.allDepartment()) {
        for (const auto& member : department->members()) {
            const auto departments = doc.getUserDepartments(member);
            EXPECT_NE(std::find(departments.begin(), departments.end(), department->departId()), departments.end());
            ++memberships;
        }
        EXPECT_EQ(doc.getDepartWithId(department->departId()), department);
    }
    EXPECT_EQ(memberships, static_cast<std::size_t>(kUsers / 4));
    EXPECT_EQ(doc.getDepartmentCount(), doc.allDepartment().size());
}

} // namespace
