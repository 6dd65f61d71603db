/*
 * Drives the address book against a simulated device whose people, permission and save failures
 * are set through static functions. Books made with create() share that device state, while added
 * persons stay in their book until save() writes them. The tests follow access requests from
 * waiting to answered, reading under each permission, saving and reverting, and the change count.
 * AddressBookTest resets the device around each test, and AccessAnswer carries a callback's result
 * from the other thread back to the test.
 */
#include "platform/devices/AddressBook.h"

#include <atomic>
#include <thread>

#include "platform/foundation/Guarded.h"
#include "support/TestHome.h"

using platform::AddressBook;
using platform::AddressBookPerson;
using platform::AuthorizationStatus;

namespace {

class AddressBookTest : public testsupport::QuorbelTest {
protected:
    // Reset on both sides, so a test neither starts with state left by others nor leaves its own
    // people, permission or save failure behind.
    AddressBookTest() { AddressBook::resetDevice(); }
    ~AddressBookTest() override { AddressBook::resetDevice(); }

    // Sets no record id; the tests below expect the device to number people from 1. An empty list
    // of numbers gives a person without phones.
    static AddressBookPerson person(std::string last, std::string first, std::vector<std::string> numbers)
    {
        AddressBookPerson p;
        p.setLastName(std::move(last));
        p.setFirstName(std::move(first));
        for (auto& number : numbers)
            p.addPhone(std::move(number), "mobile");
        return p;
    }
};

// What one access request answered, and on which thread.
struct AccessAnswer {
    // Written last by the callback, so once a test sees it as true, granted and thread already
    // hold their values.
    std::atomic<bool> answered { false };
    std::atomic<bool> granted { false };
    platform::Guarded<std::thread::id> thread;

    // The callback keeps a pointer to this object, so the object has to outlive the request; the
    // tests wait for the answer before leaving the scope.
    std::function<void(bool)> completion()
    {
        return [this](bool g) {
            thread.set(std::this_thread::get_id());
            granted = g;
            answered = true;
        };
    }
};

} // namespace

TEST_F(AddressBookTest, AccessRequestWaitsForTheUserAndIsAnsweredOffTheCallingThread)
{
    // Both outcomes need an undecided device, hence the reset at the start of each round.
    for (bool granted : { true, false }) {
        AddressBook::resetDevice();
        auto book = AddressBook::create();
        AccessAnswer first, second;
        book->requestAccess(first.completion());
        // Two requests are left waiting at once, and the single answer below has to reach both.
        book->requestAccess(second.completion());
        EXPECT_EQ(AddressBook::pendingAccessRequests(), 2u);
        EXPECT_FALSE(first.answered);

        AddressBook::answerAccessRequest(granted);
        ASSERT_TRUE(testsupport::runUntil([&] { return first.answered && second.answered; }));
        EXPECT_EQ(first.granted, granted);
        EXPECT_EQ(second.granted, granted);
        EXPECT_NE(first.thread.get(), std::this_thread::get_id());
        EXPECT_EQ(AddressBook::authorizationStatus(),
                  granted ? AuthorizationStatus::Authorized : AuthorizationStatus::Denied);
        EXPECT_EQ(AddressBook::pendingAccessRequests(), 0u);

        // Once decided, a request is answered with the decision, still off
        // the calling thread, without asking again.
        AccessAnswer later;
        book->requestAccess(later.completion());
        EXPECT_EQ(AddressBook::pendingAccessRequests(), 0u);
        // The explicit bool is needed because the lambda would otherwise return the atomic by
        // value, which cannot be copied; the && above already yields a bool.
        ASSERT_TRUE(testsupport::runUntil([&] { return bool(later.answered); }));
        EXPECT_EQ(later.granted, granted);
        EXPECT_NE(later.thread.get(), std::this_thread::get_id());
    }
}

TEST_F(AddressBookTest, PersonsAreReadOnlyWithPermission)
{
    auto zhang = person("张", "三", { "138-0000-0001", "010 6666 7777" });
    zhang.setJobTitle("经理");
    zhang.addEmail("zhang@quorbel.com", "work");
    AddressBook::seedPeople({ zhang, person("", "Alice", {}) });

    struct Case {
        AuthorizationStatus status;
        std::size_t persons;
    };
    const Case cases[] = {
        { AuthorizationStatus::NotDetermined, 0 },
        { AuthorizationStatus::Restricted, 0 },
        { AuthorizationStatus::Denied, 0 },
        { AuthorizationStatus::Authorized, 2 },
    };
    // The people stay the same while the permission changes, so the count depends on the
    // permission alone: 2 when authorized, otherwise an empty list and not an error.
    for (const auto& c : cases) {
        AddressBook::setAuthorizationStatus(c.status);
        EXPECT_EQ(AddressBook::create()->copyArrayOfAllPeople().size(), c.persons) << int(c.status);
    }

    auto people = AddressBook::create()->copyArrayOfAllPeople();
    ASSERT_EQ(people.size(), 2u);
    // Ids follow the order of seeding.
    EXPECT_EQ(people[0].recordId(), 1);
    EXPECT_EQ(people[1].recordId(), 2);
    EXPECT_EQ(people[0].lastName(), "张");
    EXPECT_EQ(people[0].firstName(), "三");
    EXPECT_EQ(people[0].jobTitle(), "经理");
    ASSERT_EQ(people[0].phones().size(), 2u);
    EXPECT_EQ(people[0].phones()[1].value, "010 6666 7777");
    EXPECT_EQ(people[0].phones()[1].label, "mobile");
    ASSERT_EQ(people[0].emails().size(), 1u);
    EXPECT_EQ(people[0].emails()[0].value, "zhang@quorbel.com");
}

TEST_F(AddressBookTest, SaveWritesAddedPersonsOnlyWhenTheDeviceTakesThem)
{
    AddressBook::seedPeople({ person("李", "四", { "13900000000" }) });
    auto added = person("王五", "", {});
    added.addPhone("13700000000", "手机");
    added.addPhone("010-1234", "座机");
    added.setBirthday(631152000.0);

    // Without permission, and while the device refuses, nothing is written
    // and the added person waits for the next save.
    auto book = AddressBook::create();
    // Adding works without permission; it is save() that is refused, here first by the undecided
    // permission and then by the device.
    book->addRecord(added);
    EXPECT_FALSE(book->save());
    AddressBook::setAuthorizationStatus(AuthorizationStatus::Authorized);
    AddressBook::setSaveFails(true);
    EXPECT_FALSE(book->save());
    // Still just the seeded person, read straight from the device.
    EXPECT_EQ(AddressBook::devicePeople().size(), 1u);
    EXPECT_TRUE(book->hasUnsavedChanges());

    AddressBook::setSaveFails(false);
    EXPECT_TRUE(book->save());
    EXPECT_FALSE(book->hasUnsavedChanges());
    auto people = AddressBook::create()->copyArrayOfAllPeople();
    ASSERT_EQ(people.size(), 2u);
    EXPECT_EQ(people[1].recordId(), 2);
    // The added person has no id of its own yet. The seeded one holds 1, so the saved one gets 2,
    // and with that set the rest must match field for field.
    auto expected = added;
    expected.setRecordId(2);
    EXPECT_EQ(people[1], expected);

    // A reverted addition never reaches the device.
    book->addRecord(person("赵", "六", {}));
    book->revert();
    // Saving with nothing left to write counts as success.
    EXPECT_TRUE(book->save());
    EXPECT_EQ(AddressBook::devicePeople().size(), 2u);
}

TEST_F(AddressBookTest, TheChangeCountMovesExactlyWhenWhatIsReadCouldChange)
{
    struct Case {
        const char* what;
        std::function<void()> act;
        bool moves;
    };
    auto book = AddressBook::create();
    // The order matters, as the steps build on one another: the save that succeeds needs the
    // permission from the second step and the person kept in the fourth. The refused save comes
    // last because it leaves a person unsaved and the device refusing.
    const std::vector<Case> cases = {
        { "persons seeded", [] { AddressBook::seedPeople({ person("张", "三", { "13800000001" }) }); }, true },
        { "permission decided", [] { AddressBook::setAuthorizationStatus(platform::AuthorizationStatus::Authorized); }, true },
        { "a reading", [&book] { (void)book->copyArrayOfAllPeople(); }, false },
        { "a person kept but not saved", [&book] { book->addRecord(person("李", "四", {})); }, false },
        { "the save", [&book] { EXPECT_TRUE(book->save()); }, true },
        { "a refused save", [&book] {
             AddressBook::setSaveFails(true);
             book->addRecord(person("王", "五", {}));
             EXPECT_FALSE(book->save());
         }, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto before = AddressBook::changeCount();
        c.act();
        // Compares for a difference only, so a step may move the count by more than one.
        EXPECT_EQ(AddressBook::changeCount() != before, c.moves);
    }
    AddressBook::setSaveFails(false);
}
