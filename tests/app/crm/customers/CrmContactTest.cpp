/*
 * Checks how contact records are read from JSON and turned into form rows, request objects and
 * copies, without a screen or server. The plain contact comes first, then the record filled from a
 * card, then the contact whose customer rows depend on the similar customers found. Most tests
 * walk a table of cases and print the case on failure. Forms are compared by the order of their
 * row keys, with single rows looked up for type, limit and action. Building a form is not a pure
 * read: fields() can append an empty phone to the record, so several tests build it twice.
 */
#include "crm/customers/CrmContact.h"

#include <nlohmann/json.hpp>
#include "crm/customers/CrmCustomer.h"
#include "crm/customers/CrmContactForCheck.h"
#include "platform/foundation/Utf16.h"

#include <gtest/gtest.h>

namespace {

// Splitting ",138,,010-1," at the commas gives five pieces, of which three are empty and dropped.
// In the other direction "139" and "" join to "139", with no trailing comma.
TEST(CrmContactTest, PhonesDropEmptyEntriesBothWays)
{
    CrmContact contact(Json::parse(R"({"id":3,"name":"赵六","title":"经理","phone":",138,,010-1,"})"));
    EXPECT_EQ(contact.contactId(), 3);
    EXPECT_EQ(contact.contactName(), "赵六");
    EXPECT_EQ(contact.duty(), "经理");
    EXPECT_EQ(contact.contactPhones(), std::vector<std::string>({ "138", "010-1" }));
    contact.setContactPhones({ "139", "" });
    EXPECT_EQ(contact.phones(), "139");
    EXPECT_TRUE(CrmContact(Json::parse(R"({"phone":""})")).contactPhones().empty());
}

// A customer list with entries decides first, and its last entry wins. Without one, a customer is
// made from customerName, which must not be empty. A customerId that is present but null or -1
// means no customer at all, while a missing key still gives one. An id sent as text, such as "6",
// is read as a number.
TEST(CrmContactTest, CustomerComesFromTheListOrFromNameAndId)
{
    struct Case {
        const char* json;
        // -1 stands both for no customer and for a customer without id, so hasCustomer is needed
        // to tell the two apart.
        std::int64_t customerId;
        std::string customerName;
        bool hasCustomer;
    } cases[] = {
        { R"({"customer":[{"id":1,"name":"甲"},{"id":2,"name":"乙"}]})", 2, "乙", true },
        { R"({"customer":[]})", -1, "", false },
        { R"({"customerName":"丙","customerId":5})", 5, "丙", true },
        { R"({"customerName":"丙","customerId":-1})", -1, "", false },
        { R"({"customerName":"丙","customerId":null})", -1, "", false },
        { R"({"customerName":"","customerId":5})", -1, "", false },
        // A name without id key gives a customer that has no id.
        { R"({"customerName":"丁"})", -1, "丁", true },
        { R"({"customer":null,"customerName":"戊","customerId":"6"})", 6, "戊", true },
    };
    for (const auto& c : cases) {
        CrmContact contact(Json::parse(c.json));
        EXPECT_EQ(contact.customerId(), c.customerId) << c.json;
        EXPECT_EQ(contact.customerName(), c.customerName) << c.json;
        EXPECT_EQ(contact.customer() != nullptr, c.hasCustomer) << c.json;
    }
}

} // namespace

namespace {

using namespace gnform;

// A row without a key is listed by its cell name in brackets, such as
// "[CrmContactAddCustomerCell]", so one comparison covers the order of both kinds of row.
std::vector<std::string> keysOf(const GNValue::List& rows)
{
    std::vector<std::string> keys;
    for (const auto& row : rows)
        keys.push_back(row[kKey].isNothing() ? "[" + row[kCell].textForm() + "]" : row[kKey].textForm());
    return keys;
}

// The result points into rows, so the list must outlive it and a temporary must not be passed in.
// An unknown key gives a static empty value, which stays valid, and with repeated keys the first
// row wins.
const GNValue& rowOf(const GNValue::List& rows, const std::string& key)
{
    static const GNValue none;
    for (const auto& row : rows)
        if (row[kKey].textForm() == key)
            return row;
    return none;
}

// A contact built without JSON gets the form for a new one, CONTACT_EDIT gives the editable form,
// and CONTACT_ACCESS alone gives plain labels. Forms that can be edited end their phones with an
// empty row, so "138" yields phone0 and phone1, while the read-only record without phones has no
// phone row.
TEST(CrmContactFormTest, FormsPerStyle)
{
    struct Case {
        const char* name;
        const char* json;  // null: a new contact
        bool fixedCustomer;
        std::vector<std::string> keys;
        const char* textType;
        const char* phoneAction;
        const char* customerType;
    } cases[] = {
        { "new", nullptr, false,
          { "contactName", "customerName", "department", "duty", "phone0", "email", "address", "remark" },
          "longtext", "phoneChanged:", "label2edit" },
        { "new with its customer fixed", nullptr, true,
          { "contactName", "customerName", "department", "duty", "phone0", "email", "address", "remark" },
          "longtext", "phoneChanged:", "label" },
        { "editable", R"({"id":4,"phone":"138","card":"C1","operations":["CONTACT_EDIT"]})", false,
          { "contactName", "customerName", "department", "duty", "phone0", "phone1", "email", "address", "card", "remark" },
          "label2edit", "editForm:", "label2edit" },
        { "read-only", R"({"id":4,"operations":["CONTACT_ACCESS"]})", false,
          { "contactName", "customerName", "department", "duty", "email", "address", "remark" },
          "label", "", "label" },
    };
    for (const auto& c : cases) {
        CrmContact contact = c.json ? CrmContact(Json::parse(c.json)) : CrmContact();
        contact.setFixedCustomer(c.fixedCustomer);
        const auto rows = contact.fields().value_or(GNValue::List {});
        EXPECT_EQ(keysOf(rows), c.keys) << c.name;
        EXPECT_EQ(rowOf(rows, "contactName")[kType].textForm(), c.textType) << c.name;
        EXPECT_EQ(rowOf(rows, "contactName")[kMaxLength].asInt64(), 100) << c.name;
        EXPECT_EQ(rowOf(rows, "customerName")[kType].textForm(), c.customerType) << c.name;
        // The customer row has its own rule: fixing the customer of a new contact turns this row
        // into a label without an action, while its text rows stay "longtext".
        const bool customerLabel = std::string(c.customerType) == "label";
        EXPECT_EQ(rowOf(rows, "customerName")[kAction].textForm(), customerLabel ? "" : "chooseCustomer") << c.name;
        // The read-only form has no phone0, so there is no action to compare.
        if (std::find(c.keys.begin(), c.keys.end(), "phone0") != c.keys.end()) {
            EXPECT_EQ(rowOf(rows, "phone0")[kAction].textForm(), c.phoneAction) << c.name;
        }
        // Inline editing: every text row edits its own field; a label does nothing.
        EXPECT_EQ(rowOf(rows, "email")[kAction].textForm(), std::string(c.textType) == "label2edit" ? "editForm:" : "")
            << c.name;
    }
}

// Starting from "1,2", phone2 is the index just past the end and appends "3". phone5 would leave a
// gap and is ignored, and phone0 overwrites the first entry.
TEST(CrmContactFormTest, PhoneKeysReadAndWriteTheList)
{
    CrmContact contact(Json::parse(R"({"phone":"1,2"})"));
    contact.setValueForUndefinedKey("phone2", GNValue::text("3"));
    contact.setValueForUndefinedKey("phone5", GNValue::text("9"));
    contact.setValueForUndefinedKey("phone0", GNValue::text("0"));
    EXPECT_EQ(contact.contactPhones(), std::vector<std::string>({ "0", "2", "3" }));
    EXPECT_EQ(contact.valueForUndefinedKey("phone1").textForm(), "2");
    // An index past the end and a key without a number both read as nothing.
    EXPECT_TRUE(contact.valueForUndefinedKey("phone7").isNothing());
    EXPECT_TRUE(contact.valueForUndefinedKey("phones").isNothing());
    // The form's empty typing row is added once, however often it is built.
    contact.fields();
    contact.fields();
    // The typing row is stored in the record itself, so contactPhones() ends with an empty entry
    // after a form was built. phones() leaves it out, which keeps it away from the text that is
    // sent.
    EXPECT_EQ(contact.contactPhones(), std::vector<std::string>({ "0", "2", "3", "" }));
    EXPECT_EQ(contact.phones(), "0,2,3");
}

// The whole object is compared, so a key too many fails as well: neither owner nor operations is
// sent back. The customer here has only a name, which is not sent either.
TEST(CrmContactFormTest, RequestObjectAndCopies)
{
    CrmContact contact(Json::parse(R"({"id":8,"name":"钱七","title":"总监","email":"q@x.cn","description":"老朋友",
        "department":"采购部","address":"上海","phone":"1,2","card":"CARD9","owner":"1001",
        "customerName":"丁","operations":["CONTACT_EDIT"]})"));
    contact.setFixedCustomer(true);
    EXPECT_EQ(contact.toSearchDic(), Json({ { "name", "钱七" }, { "phone", "1,2" }, { "title", "总监" }, { "email", "q@x.cn" },
                                           { "description", "老朋友" }, { "department", "采购部" }, { "address", "上海" },
                                           { "card", "CARD9" } }))
        << "a customer without id sends no customerId; a card text is sent as it is";
    EXPECT_EQ(contact.ownerId(), "1001");
    const auto copied = std::dynamic_pointer_cast<CrmContact>(contact.copyWithZone());
    ASSERT_TRUE(copied);
    // The flag was set on the original above, so this shows that a copy starts without it.
    EXPECT_FALSE(copied->fixedCustomer());
    EXPECT_EQ(copied->toSearchDic(), contact.toSearchDic());
    // The style follows from CONTACT_EDIT in the JSON, so the copy keeps what the user may do with
    // the contact.
    EXPECT_EQ(copied->formStyle(), 1);
    copied->setContactPhones({ "5" });
    EXPECT_EQ(contact.phones(), "1,2") << "the copy has its own phones";

    // The same customer name, now with an id, is enough to bring customerId into the request.
    contact.setCustomer(std::make_shared<CrmCustomer>(Json { { "id", 12 }, { "name", "丁" } }));
    EXPECT_EQ(contact.toSearchDic()["customerId"], 12);
}

// Repeats whole characters, so lengths can be given in characters although one like "名" takes
// three bytes in UTF-8.
std::string repeated(const std::string& piece, std::size_t times)
{
    std::string text;
    for (std::size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

// No phones give one empty row and two phones give three. A list that already ends with an empty
// entry gets no second one, so "138" and "" stay at two rows.
TEST(CrmContactForCheckTest, TheCheckFormEndsItsPhonesWithOneEmptyRow)
{
    struct Case {
        std::vector<std::string> phones;
        std::vector<std::string> phoneKeys;
    } cases[] = {
        { {}, { "phone0" } },
        { { "138", "010-1" }, { "phone0", "phone1", "phone2" } },
        { { "138", "" }, { "phone0", "phone1" } },
    };
    for (const auto& c : cases) {
        CrmContactForCheck::Card card;
        card.name = "周九";
        card.phones = c.phones;
        const auto record = CrmContactForCheck::fromCard(card);
        ASSERT_TRUE(record->isForCheck());
        std::vector<std::string> keys { "contactName", "department", "duty" };
        keys.insert(keys.end(), c.phoneKeys.begin(), c.phoneKeys.end());
        keys.insert(keys.end(), { "organization", "fax", "address", "url", "email", "zipcode", "cardImage", "remark" });
        const auto rows = record->fields().value_or(GNValue::List {});
        EXPECT_EQ(keysOf(rows), keys) << c.phones.size();
        // The first form already put the empty phone into the record, so the second has to
        // recognise it and not add another.
        EXPECT_EQ(keysOf(record->fields().value_or(GNValue::List {})), keys) << "a second form adds no phone row";
        for (const auto& row : rows) {
            const std::string key = row[kKey].textForm();
            if (key.rfind("phone", 0) == 0) {
                EXPECT_EQ(row[kType].textForm(), "phone");
                EXPECT_EQ(row[kMaxLength].asInt64(), 30);
                EXPECT_EQ(row[kAction].textForm(), "phoneChanged:");
            }
        }
        // Sections start at the department, the card picture and the remark.
        EXPECT_TRUE(rows[1].contains(kHeader));
        // These positions rely on the key order checked above: the row before the last is
        // cardImage, which is read-only, and the last is remark.
        EXPECT_TRUE(rows[rows.size() - 2][kReadOnly].asBool());
        EXPECT_TRUE(rows.back().contains(kHeader));
    }
}

// Each field is cut on its own and each phone separately, so the 40 digits shrink to 30 while
// "139" stays whole. The zipcode is below its limit and comes through unchanged.
TEST(CrmContactForCheckTest, ACardsFieldsAreCutToTheirRowsLimits)
{
    CrmContactForCheck::Card card;
    card.name = repeated("名", 150);
    card.department = repeated("部", 101);
    card.phones = { repeated("1", 40), "139" };
    card.address = repeated("路", 600);
    card.remark = repeated("记", 999) + "😀" + "尾";  // the emoji straddles the limit
    card.organization = repeated("公", 250);
    card.zipcode = "200000";
    const auto record = CrmContactForCheck::fromCard(card);
    // Limits count UTF-16 units. In the remark the emoji would take units 1000 and 1001, so a cut
    // at 1000 would split its surrogate pair. It is dropped whole together with the character
    // after it, which leaves 999.
    struct Case {
        std::string value;
        std::size_t units;
    } cases[] = {
        { record->contactName(), 100 }, { record->department(), 100 }, { record->contactPhones()[0], 30 },
        { record->contactPhones()[1], 3 }, { record->address(), 500 }, { record->remark(), 999 },
        { record->organization(), 200 }, { record->zipcode(), 6 },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::utf16Length(c.value), c.units) << c.value.substr(0, 12);
        // The length alone would not reveal a cut through the middle of a character, so the bytes
        // are checked as well.
        EXPECT_TRUE(platform::isValidUtf8(c.value));
    }
}

// copyWithZone() keeps the record a check record, while contactForCreate() returns a separate
// contact with the flag off and the card's organization and fax still in it. The source record
// stays as it was.
TEST(CrmContactForCheckTest, ACopyForCreationIsAnOrdinaryCardContact)
{
    CrmContactForCheck::Card card;
    card.name = "吴十";
    card.organization = "华东精密";
    card.fax = "021-1";
    const auto record = CrmContactForCheck::fromCard(card);
    const auto copied = std::dynamic_pointer_cast<CrmContactForCheck>(record->copyWithZone());
    ASSERT_TRUE(copied);
    EXPECT_TRUE(copied->isForCheck());
    const auto forCreate = record->contactForCreate();
    EXPECT_FALSE(forCreate->isForCheck());
    EXPECT_TRUE(record->isForCheck());
    EXPECT_EQ(forCreate->organization(), "华东精密");
    EXPECT_EQ(forCreate->fax(), "021-1");
    // The second row tells the two forms apart: the check form has department there, the ordinary
    // one customerName.
    EXPECT_EQ(keysOf(forCreate->fields().value_or(GNValue::List {}))[1], "customerName");
}

// Exactly one similar customer becomes the contact's customer. The update cell joins it only if
// the data differs and the customer may be edited. Several similar ones replace the customer row
// with likeCustomerNum and choose none.
TEST(CrmContactWithOrgInfoTest, SimilarCustomersDecideTheCustomerRows)
{
    // Name and organization data are the same in each case, so fax alone makes a customer match or
    // differ from the contact, whose fax is "021-1".
    auto customer = [](std::int64_t id, const char* fax, bool editable) {
        Json json { { "id", id }, { "name", "华东精密" }, { "fax", fax } };
        if (editable)
            json["operations"] = { "CUSTOMER_EDIT" };
        return std::make_shared<CrmCustomer>(json);
    };
    using Customers = std::vector<std::shared_ptr<CrmCustomer>>;
    struct Case {
        const char* name;
        // No value means no search has been made, and an empty list means one found nothing. Only
        // the latter offers the cell for adding a customer.
        std::optional<Customers> similar;
        std::vector<std::string> keysAfterDuty;  // from the second row on, up to the department
        std::int64_t customerId;
    } cases[] = {
        { "not searched yet", std::nullopt, { "customerName" }, -1 },
        { "none similar", Customers {}, { "customerName", "[CrmContactAddCustomerCell]" }, -1 },
        { "one, the same data", Customers { customer(3, "021-1", true) }, { "customerName" }, 3 },
        { "one, other data, editable", Customers { customer(3, "021-2", true) },
          { "customerName", "[CrmContactUpdateCustomerCell]" }, 3 },
        { "one, other data, not editable", Customers { customer(3, "021-2", false) }, { "customerName" }, 3 },
        { "three", Customers { customer(3, "", true), customer(4, "", true), customer(5, "", true) },
          { "likeCustomerNum" }, -1 },
    };
    for (const auto& c : cases) {
        CrmContactWithOrgInfo contact;
        contact.setFax("021-1");
        contact.setLikeCustomers(c.similar);
        const auto keys = keysOf(contact.fields().value_or(GNValue::List {}));
        const auto department = std::find(keys.begin(), keys.end(), "department");
        // Skips contactName, the first row, and stops before department, so just the rows about
        // the customer are compared.
        EXPECT_EQ(std::vector<std::string>(keys.begin() + 1, department), c.keysAfterDuty) << c.name;
        EXPECT_EQ(contact.customerId(), c.customerId) << c.name;
        // The count is 0 both before a search and after one without matches, so it cannot tell
        // these two states apart.
        EXPECT_EQ(contact.likeCustomerNum(), c.similar ? std::int64_t(c.similar->size()) : 0) << c.name;
    }
}

} // namespace
