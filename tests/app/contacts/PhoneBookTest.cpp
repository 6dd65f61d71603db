/*
 * Tests the way between the phone's address book and the app's contacts, in both directions. A
 * seeded device book is read once per number and once per person, under each permission state, and
 * colleagues are written back to the device as new people. A further test looks up the activation
 * state of a number among the organisation's members. The device book is state shared by the whole
 * process, so the fixture resets it before and after each test.
 */
#include <cstdlib>

#include "SDK/categories/StringPinyin.h"
#include "contacts/QPAddressBookUser.h"
#include "contacts/QZContactDocPhoneBook.h"
#include "platform/devices/AddressBook.h"
#include "ContactBookFixture.h"

using platform::AddressBook;
using platform::AddressBookPerson;
using platform::AuthorizationStatus;

namespace {

// Builds one device person from plain values, labelling each phone "mobile" and each email "work".
// An empty name or list is allowed, as the seeds below need people without a name or a number.
AddressBookPerson phoneBookPerson(std::string last, std::string first, std::vector<std::string> phones,
                                  std::vector<std::string> emails = {}, std::string jobTitle = "")
{
    AddressBookPerson person;
    person.setLastName(std::move(last));
    person.setFirstName(std::move(first));
    for (auto& phone : phones)
        person.addPhone(std::move(phone), "mobile");
    for (auto& email : emails)
        person.addEmail(std::move(email), "work");
    person.setJobTitle(std::move(jobTitle));
    return person;
}

class PhoneBookTest : public ContactBookFixture {
protected:
    void SetUp() override
    {
        ContactBookFixture::SetUp();
        AddressBook::resetDevice();
        // Each person covers one rule: numbers with separators and a text that is no email
        // address, no name at all, an email but no number, and a phone entry without a single
        // digit.
        AddressBook::seedPeople({
            phoneBookPerson("张", "三", { "138-0000-0001", "+86 139 0000 0002" }, { "not mail", "zhang@quorbel.com", "z@q.com" }, "经理"),
            phoneBookPerson("", "", { "13700000000" }),  // no name: skipped
            phoneBookPerson("", "Alice", {}, { "alice@quorbel.com" }),
            phoneBookPerson("欧阳", "", { "无号码" }),
        });
        // Reading needs permission, so the tests start with it granted and change it where refusal
        // is the subject.
        AddressBook::setAuthorizationStatus(AuthorizationStatus::Authorized);
    }
    void TearDown() override
    {
        AddressBook::resetDevice();
        ContactBookFixture::TearDown();
    }

    struct Entry {
        std::string name;
        std::string mobile;
        std::string email;
        std::string jobTitle;
        // Lets EXPECT_EQ compare whole vectors of entries, order included.
        bool operator==(const Entry&) const = default;
    };
    // Reduces contacts to the four compared fields and checks on the way that each one is marked
    // as a system contact.
    static std::vector<Entry> entriesOf(const Contact::List& contacts)
    {
        std::vector<Entry> entries;
        for (const auto& contact : contacts) {
            // EXPECT rather than ASSERT, because ASSERT returns without a value and this function
            // returns one.
            EXPECT_TRUE(contact->isType(Contact::kTypeSystem));
            entries.push_back({ contact->fullname(), contact->mobile(), contact->email(), contact->jobTitle() });
        }
        return entries;
    }
};

TEST_F(PhoneBookTest, PhoneBookPerNumberAndPerPerson)
{
    const Entry zhang { "张三", "", "zhang@quorbel.com", "经理" };
    auto withMobile = [](Entry entry, std::string mobile) {
        entry.mobile = std::move(mobile);
        return entry;
    };
    // Per number, 张三 gives two entries, and 欧阳, whose only phone has no digits, one with an empty
    // mobile; Alice has no phone entry and is left out. Per person, 张三 gives one entry with both
    // numbers joined by a comma, and Alice appears with her email. In both, "138-0000-0001" is
    // read as "13800000001", while a leading "+" is kept.
    struct Case {
        const char* name;
        Contact::List (*read)();
        std::vector<Entry> entries;
    } cases[] = {
        { "per number", loadPhoneBookPerNumber,
          { withMobile(zhang, "13800000001"), withMobile(zhang, "+8613900000002"), { "欧阳", "", "", "" } } },
        { "per person", loadPhoneBookPerPerson,
          { withMobile(zhang, "13800000001,+8613900000002"), { "Alice", "", "alice@quorbel.com", "" },
            { "欧阳", "", "", "" } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto contacts = c.read();
        EXPECT_EQ(entriesOf(contacts), c.entries);
        // Phone-book ids count down, one per entry.
        for (std::size_t i = 1; i < contacts.size(); ++i)
            EXPECT_EQ(std::atoll(contacts[i]->cid().c_str()), std::atoll(contacts[i - 1]->cid().c_str()) - 1);
        // Each entry comes with the pinyin and initials of its name.
        for (const auto& contact : contacts) {
            EXPECT_EQ(contact->pinyinName(), toPinyin(contact->fullname(), "")) << contact->fullname();
            EXPECT_EQ(contact->firstPinyin(), toPinyinFirstChar(contact->fullname())) << contact->fullname();
        }
        // 张三 is first and 欧阳 last in both readings, so these fixed spellings hold for each case.
        // They also guard against names and expected pinyin being wrong in the same way.
        EXPECT_EQ(contacts.front()->pinyinName(), "zhangsan");
        EXPECT_EQ(contacts.front()->firstPinyin(), "zs");
        EXPECT_EQ(contacts.back()->firstPinyin(), "oy");
    }
}

TEST_F(PhoneBookTest, SectionsOnlyWithPermission)
{
    // Both counts are 3 for different reasons: per number it is 张三 twice and 欧阳 once, per person
    // it is 张三, Alice and 欧阳. Without permission there are no sections at all, not a set of empty
    // ones.
    struct Case {
        AuthorizationStatus status;
        std::size_t sections;
        std::size_t perNumber;
        std::size_t perPerson;
    } cases[] = {
        { AuthorizationStatus::NotDetermined, 0, 0, 0 },
        { AuthorizationStatus::Denied, 0, 0, 0 },
        { AuthorizationStatus::Restricted, 0, 0, 0 },
        { AuthorizationStatus::Authorized, QZContactDoc::kSectionCount, 3, 3 },
    };
    for (const auto& c : cases) {
        AddressBook::setAuthorizationStatus(c.status);
        auto perNumber = loadSystemContactBySections();
        auto perPerson = loadCrmSystemContactBySections();
        // Starts with two sections, so a refused reading must clear what the caller passed in; an
        // untouched list would still have the size 2.
        QZContactDoc::Sections imported(2);
        getCrmContact(imported);
        EXPECT_EQ(perNumber.size(), c.sections) << int(c.status);
        EXPECT_EQ(QZContactDoc::getMemberCount(perNumber), c.perNumber) << int(c.status);
        EXPECT_EQ(perPerson.size(), c.sections) << int(c.status);
        EXPECT_EQ(QZContactDoc::getMemberCount(perPerson), c.perPerson) << int(c.status);
        EXPECT_EQ(imported.size(), c.sections) << int(c.status);
        // The contact book lists the phone-book group from the same reading.
        QZContactDoc::Sections listed;
        doc.getMemberSections(listed, *Contact::createWithSpecialGroup(Contact::kGroupSystem, std::nullopt));
        EXPECT_EQ(QZContactDoc::getMemberCount(listed), c.perNumber) << int(c.status);
    }
    // Nothing was asked of the user.
    EXPECT_EQ(AddressBook::pendingAccessRequests(), 0u);
}

TEST_F(PhoneBookTest, ActivationStateOfANumber)
{
    // The first member found with exactly this number decides, and only an activated one gives a
    // text. A number shared by two members therefore depends on their order, as the u2 and u6 rows
    // show.
    struct Case {
        const char* mobile;
        const char* status;
    } cases[] = {
        { "13800000001", "已激活" },      // me, activated
        { "13800000003", "" },            // blocked
        { "13800000004", "" },            // deleted
        { "13800000002", "" },            // not activated u2 comes before activated u5
        { "13800000006", "已激活" },      // activated u6 comes before blocked u10
        { "138 0000 0001", "" },          // only the exact number
        { "13900000000", "" },            // nobody's
        { "", "" },                       // colleagues without a mobile do not count
    };
    for (const auto& c : cases)
        EXPECT_EQ(getContactStatus(doc, c.mobile), c.status) << c.mobile;
}

TEST_F(PhoneBookTest, SavingColleaguesToThePhone)
{
    auto colleague = [](Json dict) { return std::make_shared<QPAddressBookUser>(dict); };
    // The three differ in what they lack: the first has both numbers and a birthday, the second no
    // number and an empty birthday, the third only a landline and a birthday that is not a number.
    const std::vector<std::shared_ptr<QPAddressBookUser>> users {
        colleague({ { "id", "u1" }, { "fullname", "张三" }, { "mobile", "13800000001" }, { "phone", "010-6666" },
                    { "birthday", "631152000000" } }),
        colleague({ { "id", "u2" }, { "fullname", "李四" }, { "birthday", "" } }),
        colleague({ { "id", "u3" }, { "fullname", "王五" }, { "phone", "021-8888" }, { "birthday", "soon" } }),
    };
    // Empties the device, so the people found later can only come from the saves below.
    AddressBook::seedPeople({});

    struct Refusal {
        const char* name;
        AuthorizationStatus status;
        bool deviceRefuses;
    } refusals[] = {
        { "not allowed", AuthorizationStatus::Denied, false },
        { "not asked yet", AuthorizationStatus::NotDetermined, false },
        { "device refuses", AuthorizationStatus::Authorized, true },
    };
    for (const auto& r : refusals) {
        // Permission and device refusal are both set on every round, so no round depends on the
        // one before.
        AddressBook::setAuthorizationStatus(r.status);
        AddressBook::setSaveFails(r.deviceRefuses);
        EXPECT_FALSE(saveContactToMobile(users)) << r.name;
        // A refused save must leave nobody behind, not just return false.
        EXPECT_TRUE(AddressBook::devicePeople().empty()) << r.name;
    }

    AddressBook::setAuthorizationStatus(AuthorizationStatus::Authorized);
    // The last refusal left the device refusing, so permission alone would not make the next save
    // work.
    AddressBook::setSaveFails(false);
    ASSERT_TRUE(saveContactToMobile(users));
    auto saved = AddressBook::devicePeople();
    // Stops here on a wrong count, since the lines below index the list.
    ASSERT_EQ(saved.size(), 3u);
    using Values = std::vector<platform::AddressBookLabeledValue>;
    // The full name goes into the last name unsplit, and the first name stays empty.
    EXPECT_EQ(saved[0].lastName(), "张三");
    EXPECT_EQ(saved[0].firstName(), "");
    // The record holds milliseconds as text and the device takes seconds: "631152000000" becomes
    // 631152000.0.
    EXPECT_EQ(saved[0].birthday(), std::optional<double>(631152000.0));
    // The mobile comes before the landline, each under its own label; a missing number adds no
    // entry.
    EXPECT_EQ(saved[0].phones(), (Values { { "手机", "13800000001" }, { "座机", "010-6666" } }));
    EXPECT_EQ(saved[1].lastName(), "李四");
    EXPECT_EQ(saved[1].birthday(), std::nullopt);
    EXPECT_TRUE(saved[1].phones().empty());
    // A birthday that is no number is left out rather than dated 1970.
    EXPECT_EQ(saved[2].birthday(), std::nullopt);
    EXPECT_EQ(saved[2].phones(), (Values { { "座机", "021-8888" } }));
}

} // namespace
