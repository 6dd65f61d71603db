/*
 * Exercises the customer, contact, opportunity and follow-up tables that LocalCache keeps in its
 * common database. Rows go in through the store's own save methods, or through plain SQL where a
 * test needs flags or column types that a save would not write, and query results are mostly
 * reduced to id lists so that content and order are compared at once. The fixture opens the common
 * database before each test, and direct SQL has to go through inDatabase. Besides fixed cases
 * there are two tests on random data, which compare the pinyin search with a model in the test and
 * with the SQL statement it stands for. The remaining tests cover wildcard signs and quotes in
 * search texts, very long value lists, malformed filters and a closed database.
 */
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/ServerEnvironment.h"
#include "crm/customers/CrmContact.h"
#include "crm/customers/CrmCustomer.h"
#include "crm/sales/CrmComment.h"
#include "crm/sales/CrmOpportunity.h"
#include "store/CrmPinyinColumn.h"
#include "store/LocalCache.h"
#include "store/LocalCacheCrmSql.h"
#include "store/SqlDatabase.h"
#include "support/TestHome.h"
#include "SignedInStoreTest.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <set>

using Database = LocalCache::Database;
using Ids = std::vector<std::int64_t>;

namespace {

// Most fields are derived from the id, so a swapped column or a wrong sort shows up: id 7 gets
// phone "010-7", owner 507 and creation time 1700000000007. Sorting by any of the three times
// gives the same order as sorting by id.
std::shared_ptr<CrmCustomer> makeCustomer(std::int64_t id, const std::string& name, std::int64_t status = 1)
{
    auto c = std::make_shared<CrmCustomer>();
    c->setCustomerId(id);
    c->setName(name);
    c->setPhone("010-" + std::to_string(id));
    c->setStatus(status);
    c->setSource(2);
    c->setCategory(3);
    c->setLevel(4);
    c->setOwnerId(500 + id);
    c->setCreatedAt(1700000000000 + id);
    c->setUpdatedAt(1710000000000 + id);
    c->setFollowupAt(1720000000000 + id);
    return c;
}

// Without a customerId the contact gets no customer object at all, which is the case the "no
// customer" queries look for.
std::shared_ptr<CrmContact> makeContact(std::int64_t id, const std::string& name, std::optional<std::int64_t> customerId,
    const std::string& customerName = "客户")
{
    auto c = std::make_shared<CrmContact>();
    c->setContactId(id);
    c->setContactName(name);
    c->setDuty("经理");
    // The empty entry must be dropped on the way to the table: the phone column holds
    // "13800000000,010-1" and two numbers are read back.
    c->setContactPhones({ "13800000000", "", "010-1" });
    c->setJsonContent("{\"id\":" + std::to_string(id) + "}");
    if (customerId) {
        auto customer = std::make_shared<CrmCustomer>();
        customer->setCustomerId(*customerId);
        customer->setName(customerName);
        c->setCustomer(customer);
    }
    return c;
}

// The customer object carries nothing but its id, which is what links the opportunity to a
// customer row.
std::shared_ptr<CrmOpportunity> makeOpportunity(std::int64_t id, std::int64_t customerId, std::int64_t progress)
{
    auto o = std::make_shared<CrmOpportunity>();
    o->setOpportunityId(id);
    o->setName("机会" + std::to_string(id));
    auto customer = std::make_shared<CrmCustomer>();
    customer->setCustomerId(customerId);
    o->setCustomer(customer);
    // The amount and the time below both end in .5, so a column or conversion that cuts them to
    // whole numbers fails the round trip.
    o->setExpectedAmount(12345.5);
    o->setExpectedTime(1772442000.5);
    o->setProgress(progress);
    o->setProgressName("阶段" + std::to_string(progress));
    return o;
}

// Keeps the order of the records, so comparing two id lists also checks the sorting. A record
// without an id becomes -999, which no test uses as an id.
Ids idsOf(const auto& records, auto id)
{
    Ids ids;
    for (const auto& r : records)
        ids.push_back(id(*r).value_or(-999));
    return ids;
}
Ids customerIds(const std::vector<std::shared_ptr<CrmCustomer>>& v) { return idsOf(v, [](auto& c) { return c.customerId(); }); }
Ids contactIds(const std::vector<std::shared_ptr<CrmContact>>& v) { return idsOf(v, [](auto& c) { return c.contactId(); }); }
Ids opportunityIds(const std::vector<std::shared_ptr<CrmOpportunity>>& v) { return idsOf(v, [](auto& o) { return o.opportunityId(); }); }
Ids commentIds(const std::vector<std::shared_ptr<CrmComment>>& v) { return idsOf(v, [](auto& c) { return c.commentId(); }); }

class CrmTablesTest : public SignedInStoreTest {
protected:
    void SetUp() override
    {
        SignedInStoreTest::SetUp();
        ASSERT_TRUE(store.openCommonDB());
    }

    std::int64_t count(const std::string& sql)
    {
        // Stays -1 if the query gives no value, so a failed count cannot be mistaken for an empty
        // table, which counts 0.
        std::int64_t n = -1;
        store.inDatabase(Database::Common, [&](SqlDatabase& db) { n = db.queryInt64(sql).value_or(-1); });
        return n;
    }

    // A customer row as the server's flags would have it (the store's own
    // save writes them as 0).
    void insertFlagged(std::int64_t id, const std::string& py, int isMine, int isJoint, int isSub, int status = 1)
    {
        // The text goes into both name and py, which skips the conversion to pinyin and lets a
        // test choose the sort key directly.
        store.inDatabase(Database::Common, [&](SqlDatabase& db) {
            ASSERT_TRUE(db.execute("INSERT INTO crmcustomer (id,name,py,isMine,isJoint,isSub,status) VALUES (?,?,?,?,?,?,?)",
                { id, py, py, isMine, isJoint, isSub, status }));
        });
    }

    // createDate is in seconds while the record's "createdAt" is in milliseconds, so 1700000001
    // becomes 1700000001000. The opportunity is handed over beside the record and not inside it;
    // without one the row stores -1.
    void insertComment(std::int64_t id, std::int64_t customerId, double createDate,
        std::optional<std::int64_t> opportunityId = std::nullopt)
    {
        Json dict = { { "id", id }, { "customerId", customerId },
            { "createdAt", static_cast<std::int64_t>(createDate) * 1000 } };
        auto comment = std::make_shared<CrmComment>(dict);
        // The record and its text come from the same dict. Reading a follow-up back depends on
        // this text, as the test with broken contents shows.
        store.insertCrmComment(comment, dict.dump(), opportunityId);
    }

};

TEST_F(CrmTablesTest, CustomerIsWrittenReadReplacedAndDeleted)
{
    store.saveCrmCustomer(makeCustomer(7, "张三"));
    auto read = store.CrmCustomerForCustomerId(7);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->name(), "张三");
    EXPECT_EQ(read->phone(), "010-7");
    EXPECT_EQ(read->status(), 1);
    EXPECT_EQ(read->source(), 2);
    EXPECT_EQ(read->category(), 3);
    EXPECT_EQ(read->level(), 4);
    EXPECT_EQ(read->ownerId(), 507);
    EXPECT_EQ(read->createdAt(), 1700000000007);
    EXPECT_EQ(read->updatedAt(), 1710000000007);
    EXPECT_EQ(read->followupAt(), 1720000000007);
    // The pinyin is derived from the name while saving. An owner name that was not set is stored
    // as an empty text rather than as null, and the flag is 0.
    EXPECT_EQ(count("select count(*) from crmcustomer where py='zhangsan' and isMine=0 and ownerName=''"), 1);

    // Has the same id as the first customer, so it must replace that row instead of adding a
    // second one.
    auto second = makeCustomer(7, "李四", 3);
    store.saveCrmCustomer(second);
    EXPECT_EQ(count("select count(*) from crmcustomer"), 1);
    EXPECT_EQ(store.CrmCustomerForCustomerId(7)->name(), "李四");
    EXPECT_EQ(store.CrmCustomerForCustomerId(7)->status(), 3);

    store.saveCrmCustomer(std::make_shared<CrmCustomer>());  // no id: nothing to key it by
    store.saveCrmCustomer(nullptr);
    EXPECT_EQ(count("select count(*) from crmcustomer"), 1);

    store.deleteCrmCustomer(7);
    EXPECT_FALSE(store.CrmCustomerForCustomerId(7));
}

TEST_F(CrmTablesTest, SearchModesPickCustomersByTheirFlags)
{
    insertFlagged(1, "a", 1, 0, 0);
    insertFlagged(2, "b", 0, 1, 0);
    insertFlagged(3, "c", 0, 0, 1);
    insertFlagged(4, "d", 1, 1, 0);
    // Saved through the store and therefore without any flag, so just the modes that do not filter
    // can find it.
    store.saveCrmCustomer(makeCustomer(5, "e"));
    // Mode 1 takes customers with isMine or isJoint set, 2 takes isMine, 3 isJoint and 4 isSub.
    // Other values, negative ones included, do not restrict the result. Customer 4 has two flags
    // set and must still appear once in mode 1.
    struct Case {
        int mode;
        Ids ids;
    } cases[] = {
        { 0, { 1, 2, 3, 4, 5 } },
        { 1, { 1, 2, 4 } },
        { 2, { 1, 4 } },
        { 3, { 2, 4 } },
        { 4, { 3 } },
        { 5, { 1, 2, 3, 4, 5 } },
        { -7, { 1, 2, 3, 4, 5 } },
    };
    // The id search and the paged query must read the mode in the same way.
    for (const auto& c : cases) {
        EXPECT_EQ(store.queryCrmCustomerWithPY("", c.mode), c.ids) << c.mode;
        EXPECT_EQ(customerIds(store.queryCrmCustomerWithLimit(100, 0, c.mode)), c.ids) << c.mode;
    }
}

TEST_F(CrmTablesTest, PinyinSearchFindsTheTextAnywhereInThePinyin)
{
    store.saveCrmCustomer(makeCustomer(1, "张三"));      // zhangsan
    store.saveCrmCustomer(makeCustomer(2, "王五"));      // wangwu
    store.saveCrmCustomer(makeCustomer(3, "李四"));      // lisi
    store.saveCrmCustomer(makeCustomer(4, "ABC公司", 2)); // abcgongsi
    // Ids are expected in pinyin order and not in id order: "an" is in wangwu and zhangsan, hence
    // 2 before 1. "ABC" matches without regard to case, an empty text matches everyone, and hanzi
    // match nothing because the pinyin is searched and not the name.
    struct Case {
        std::string text;
        Ids ids;
    } cases[] = {
        { "an", { 2, 1 } },
        { "zh", { 1 } },
        { "si", { 4, 3 } },
        { "ABC", { 4 } },
        { "", { 4, 3, 2, 1 } },
        { "张", {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ(store.queryCrmCustomerWithPY(c.text, 0), c.ids) << c.text;
    // The third argument may be a bare status or a filter. Of abcgongsi and lisi, which both hold
    // "si", customer 4 has status 2 and customer 3 has status 1.
    EXPECT_EQ(store.queryCrmCustomerWithPY("si", 0, std::int64_t(2)), Ids({ 4 }));
    const CrmCustomerFilter statusOne = { { CrmCustomerColumn::Status, CrmCompare::Equal, { std::int64_t(1) } } };
    EXPECT_EQ(store.queryCrmCustomerWithPY("si", 0, statusOne), Ids({ 3 }));
}

TEST_F(CrmTablesTest, HostileSearchTextMatchesOnlyLiterally)
{
    // Each special sign belongs to one name. Customer 7 is there for "a_b": if the underscore
    // acted as a wildcard, "aXb" would be found next to customer 2. In the same way "%" as a
    // wildcard would find all eight.
    const std::vector<std::pair<std::int64_t, std::string>> names = {
        { 1, "100%达标" }, { 2, "a_b" }, { 3, "O'Brien" }, { 4, "back\\slash" },
        { 5, "x; DROP TABLE crmcustomer;--" }, { 6, "say \"hi\"" }, { 7, "aXb" }, { 8, "plain" },
    };
    for (const auto& [id, name] : names) {
        store.saveCrmCustomer(makeCustomer(id, name));
        // Saved without a customer, so the name search below, which is limited to such contacts,
        // can find them.
        store.saveCrmContact(makeContact(id, name, std::nullopt));
    }
    struct Case {
        std::string text;
        Ids ids;  // in pinyin order
    } cases[] = {
        { "%", { 1 } },
        { "_", { 2 } },
        { "a_b", { 2 } },
        { "'", { 3 } },
        { "\\", { 4 } },
        { "; DROP TABLE crmcustomer;--", { 5 } },
        { "\"", { 6 } },
        { "%%", {} },
        { "' or '1'='1", {} },
    };
    // The same text takes five routes: pinyin search for customers and for contacts, name search,
    // and a Contains filter in both the paged query and the count. All must agree, and "%%" finds
    // nothing because no name has two percent signs in a row.
    for (const auto& c : cases) {
        EXPECT_EQ(store.queryCrmCustomerWithPY(c.text, 0), c.ids) << c.text;
        EXPECT_EQ(store.queryCrmContactWithPY(c.text, false), c.ids) << c.text;
        EXPECT_EQ(store.queryCrmContactWithName(c.text, true), c.ids) << c.text;
        const CrmCustomerFilter byName = { { CrmCustomerColumn::Name, CrmCompare::Contains, { c.text } } };
        EXPECT_EQ(customerIds(store.queryCrmCustomerWithLimit(100, 0, 0, byName, CrmCustomerOrder {})), c.ids) << c.text;
        EXPECT_EQ(store.countCrmCustomerWithParam(byName), std::int64_t(c.ids.size())) << c.text;
    }
    EXPECT_EQ(count("select count(*) from crmcustomer"), 8);
    EXPECT_EQ(count("select count(*) from crmcontact"), 8);
    // Counts the tables themselves, so a text that ran as SQL and dropped one would be noticed.
    // The four are those for customers, contacts, opportunities and follow-ups.
    EXPECT_EQ(count("select count(*) from sqlite_master where type='table' and name like 'crm%'"), 4);
}

TEST_F(CrmTablesTest, PagesFollowThePinyinOrder)
{
    // Ids fall while the pinyin rises: p01 has id 99 and p45 has id 55. A page sorted by id would
    // therefore come out in the wrong order. The two padded digits make text order equal number
    // order.
    for (int i = 1; i <= 45; ++i) {
        char py[8];
        std::snprintf(py, sizeof py, "p%02d", i);
        store.saveCrmCustomer(makeCustomer(100 - i, py, i % 2 ? 1 : 2));
        store.saveCrmContact(makeContact(100 - i, py, std::nullopt));
    }
    // Turns a range of positions in pinyin order into ids, so expected(41, 45) is 59, 58, 57, 56,
    // 55.
    auto expected = [](int first, int last) {
        Ids ids;
        for (int i = first; i <= last; ++i)
            ids.push_back(100 - i);
        return ids;
    };
    // With 45 rows, the third page of 20 is short and has five. An offset beyond the last row and
    // a limit of 0 both give an empty page.
    struct Case {
        std::int64_t limit, offset;
        Ids ids;
    } cases[] = {
        { 20, 0, expected(1, 20) },
        { 20, 20, expected(21, 40) },
        { 20, 40, expected(41, 45) },
        { 20, 60, {} },
        { 0, 0, {} },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(customerIds(store.queryCrmCustomerWithLimit(c.limit, c.offset, 0)), c.ids) << c.offset;
        EXPECT_EQ(contactIds(store.queryCrmContactWithLimit(c.limit, c.offset)), c.ids) << c.offset;
        EXPECT_EQ(contactIds(store.queryCrmContactNoCustomerWithLimit(c.limit, c.offset)), c.ids) << c.offset;
    }
    // Status 2 are the even ones: p02, p04, ...
    EXPECT_EQ(customerIds(store.queryCrmCustomerWithLimit(3, 1, 0, std::int64_t(2))), Ids({ 96, 94, 92 }));
}

TEST_F(CrmTablesTest, FilteredPagesCountsAndStatusHistogram)
{
    for (int i = 1; i <= 6; ++i)
        store.saveCrmCustomer(makeCustomer(i, "c" + std::to_string(i), i <= 3 ? 1 : (i <= 5 ? 2 : 3)));
    using Col = CrmCustomerColumn;
    // Conditions are joined by "and": a status other than 1 leaves 4, 5 and 6, an owner of at most
    // 504 leaves 1 to 4, so customer 4 remains. A filter with no conditions finds everything,
    // whereas an In condition with no values finds nothing.
    struct Case {
        const char* what;
        CrmCustomerFilter filter;
        std::optional<CrmCustomerOrder> order;
        Ids ids;
    } cases[] = {
        { "everything by id", {}, CrmCustomerOrder { Col::Id, true }, { 1, 2, 3, 4, 5, 6 } },
        { "status in 2,3, newest first", { { Col::Status, CrmCompare::In, { std::int64_t(2), std::int64_t(3) } } },
            CrmCustomerOrder { Col::CreatedAt, false }, { 6, 5, 4 } },
        { "status in nothing", { { Col::Status, CrmCompare::In, {} } }, std::nullopt, {} },
        { "two conditions", { { Col::Status, CrmCompare::NotEqual, { std::int64_t(1) } },
            { Col::OwnerId, CrmCompare::LessOrEqual, { std::int64_t(504) } } }, CrmCustomerOrder {}, { 4 } },
        { "updated after", { { Col::UpdatedAt, CrmCompare::Greater, { std::int64_t(1710000000004) } } },
            CrmCustomerOrder { Col::FollowupAt, false }, { 6, 5 } },
        { "phone holds", { { Col::Phone, CrmCompare::Contains, { std::string("-3") } } }, std::nullopt, { 3 } },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(customerIds(store.queryCrmCustomerWithLimit(20, 0, 0, c.filter, c.order)), c.ids) << c.what;
        // The count takes no page, so it equals the number of ids here because the limit of 20 is
        // above the six saved rows.
        EXPECT_EQ(store.countCrmCustomerWithParam(c.filter), std::int64_t(c.ids.size())) << c.what;
    }

    auto histogram = store.queryCrmCustomerStatusDicForSearchMode(0, {});
    ASSERT_EQ(histogram.size(), 3u);
    // The status comes back as text and the count as a number, in ascending order of status. Six
    // customers split into three, two and one.
    EXPECT_EQ(histogram[0], Json({ { "status", "1" }, { "count", 3 } }));
    EXPECT_EQ(histogram[1], Json({ { "status", "2" }, { "count", 2 } }));
    EXPECT_EQ(histogram[2], Json({ { "status", "3" }, { "count", 1 } }));
    EXPECT_TRUE(store.queryCrmCustomerStatusDicForSearchMode(2, {}).empty());  // saved customers are nobody's
}

TEST_F(CrmTablesTest, MalformedConditionsGiveEmptyResultsAndChangeNothing)
{
    store.saveCrmCustomer(makeCustomer(1, "a"));
    store.insertCrmOpportunity(makeOpportunity(10, 1, 1));
    using Col = CrmCustomerColumn;
    // Equal needs exactly one value, so none and two are both wrong; Contains needs a text; and a
    // column or comparison outside its enum is refused. An empty list is wrong for Equal but valid
    // for In.
    const CrmCustomerFilter bad[] = {
        { { Col::Status, CrmCompare::Equal, {} } },
        { { Col::Status, CrmCompare::Equal, { std::int64_t(1), std::int64_t(2) } } },
        { { Col::Name, CrmCompare::Contains, { std::int64_t(1) } } },
        { { static_cast<Col>(99), CrmCompare::Equal, { std::int64_t(1) } } },
        { { Col::Status, static_cast<CrmCompare>(99), { std::int64_t(1) } } },
    };
    // One customer is stored, so a query that merely ignored the bad condition would find it and
    // fail here. The whole query has to come back empty.
    for (const auto& filter : bad) {
        EXPECT_TRUE(store.queryCrmCustomerWithPY("", 0, filter).empty());
        EXPECT_TRUE(store.queryCrmCustomerWithLimit(20, 0, 0, filter, std::nullopt).empty());
        EXPECT_EQ(store.countCrmCustomerWithParam(filter), 0);
        EXPECT_TRUE(store.queryCrmCustomerStatusDicForSearchMode(0, filter).empty());
    }
    // An unknown sort column also empties the result, rather than giving the rows unsorted.
    EXPECT_TRUE(store.queryCrmCustomerWithLimit(20, 0, 0, {}, CrmCustomerOrder { static_cast<Col>(-1), true }).empty());
    const CrmOpportunityFilter badOpportunity = { { CrmOpportunityColumn::Progress, CrmCompare::Less, {} } };
    EXPECT_TRUE(store.queryCrmOpportunityForCondition(badOpportunity, 0).empty());
    EXPECT_TRUE(store.countCrmOpportunityProcessByParam(badOpportunity).empty());
    EXPECT_EQ(count("select count(*) from crmcustomer"), 1);
    EXPECT_EQ(count("select count(*) from crmopportunity"), 1);
}

// This SQLite binds at most 999 values to a statement: a longer "in" list must
// find what the same values find in a short list, in every query it reaches.
TEST_F(CrmTablesTest, InFilterOfThousandsOfValuesFindsWhatAShortOneFinds)
{
    // Customer i has status 1 + i % 4, is mine when i is odd and joint when i is divisible by 3.
    // Its opportunity has id 1000 + i and stage i % 5.
    for (int i = 1; i <= 40; ++i) {
        insertFlagged(i, "c" + std::to_string(100 + i), i % 2, i % 3 == 0, 0, 1 + i % 4);
        store.insertCrmOpportunity(makeOpportunity(1000 + i, i, i % 5));
    }
    // Whole numbers against the text column "status", as screens pass them:
    // the column's affinity must still decide, as with bound values.
    auto statusIn = [](std::vector<CrmValue> wanted, int padding) {
        // No customer has a status this high, so padding makes the list longer without changing
        // what it finds.
        for (int n = 0; n < padding; ++n)
            wanted.push_back(std::int64_t(100000 + n));
        return CrmCustomerFilter { { CrmCustomerColumn::Status, CrmCompare::In, wanted } };
    };
    using OCol = CrmOpportunityColumn;
    auto opportunityIn = [](int padding) {
        // These belong to customers 3, 20 and 33 with stages 3, 0 and 3, so all three also pass
        // the stage condition. Customer 20 is neither mine nor joint, so modes 1 and 2 keep the
        // other two.
        std::vector<CrmValue> wanted = { std::int64_t(1003), std::int64_t(1020), std::int64_t(1033) };
        for (int n = 0; n < padding; ++n)
            wanted.push_back(std::int64_t(500000 + n));
        return CrmOpportunityFilter { { OCol::Id, CrmCompare::In, wanted },
            { OCol::Progress, CrmCompare::In, { std::int64_t(0), std::int64_t(3) } } };
    };
    // Mixes numbers with a text, so both kinds have to match the status column, whether the list
    // is short or long.
    const std::vector<CrmValue> wanted = { std::int64_t(2), std::int64_t(4), std::string("3") };
    const auto shortFilter = statusIn(wanted, 0);
    const auto shortOpportunities = opportunityIn(0);
    // The comparisons below would also hold if both sides were empty, so it is checked first that
    // the short forms find something.
    ASSERT_FALSE(store.queryCrmCustomerWithPY("c1", 1, shortFilter).empty());
    ASSERT_FALSE(store.countCrmOpportunityProcessByParam(shortOpportunities).empty());
    // With the three wanted values, a padding of 996 makes 999 values in one list and 997 makes
    // 1000, the first count above the limit. The two larger paddings go well beyond it.
    for (int padding : { 996, 997, 1200, 5000 }) {
        const auto longFilter = statusIn(wanted, padding);
        // Two long lists in one statement, and one beside a short one.
        const CrmCustomerFilter twoLong = { longFilter[0],
            { CrmCustomerColumn::Id, CrmCompare::In, std::vector<CrmValue>(longFilter[0].values.size(), std::int64_t(7)) } };
        // The id list of the long form repeats 7 as often as the status list has values, and the
        // repeats must not repeat the row. Customer 7 has status 4 and is mine, so every mode
        // tried below finds it.
        const CrmCustomerFilter twoShort = { shortFilter[0], { CrmCustomerColumn::Id, CrmCompare::In, { std::int64_t(7) } } };
        for (int mode : { 0, 1, 2 }) {
            EXPECT_EQ(store.queryCrmCustomerWithPY("c1", mode, longFilter), store.queryCrmCustomerWithPY("c1", mode, shortFilter))
                << padding << " mode " << mode;
            EXPECT_EQ(customerIds(store.queryCrmCustomerWithLimit(100, 0, mode, longFilter, CrmCustomerOrder {})),
                customerIds(store.queryCrmCustomerWithLimit(100, 0, mode, shortFilter, CrmCustomerOrder {})))
                << padding << " mode " << mode;
            EXPECT_EQ(store.queryCrmCustomerStatusDicForSearchMode(mode, longFilter),
                store.queryCrmCustomerStatusDicForSearchMode(mode, shortFilter))
                << padding << " mode " << mode;
            EXPECT_EQ(store.queryCrmCustomerWithPY("", mode, twoLong), store.queryCrmCustomerWithPY("", mode, twoShort))
                << padding << " mode " << mode;
            EXPECT_EQ(opportunityIds(store.queryCrmOpportunityForCondition(opportunityIn(padding), mode)),
                opportunityIds(store.queryCrmOpportunityForCondition(shortOpportunities, mode)))
                << padding << " mode " << mode;
        }
        EXPECT_EQ(store.countCrmCustomerWithParam(longFilter), store.countCrmCustomerWithParam(shortFilter)) << padding;
        EXPECT_EQ(store.countCrmOpportunityProcessByParam(opportunityIn(padding)),
            store.countCrmOpportunityProcessByParam(shortOpportunities))
            << padding;
    }
    // The values of one query never reach the next.
    EXPECT_TRUE(store.queryCrmCustomerWithPY("", 0, statusIn({}, 1500)).empty());
}

// LIKE reads its pattern only up to a NUL: "zh\0ang" used to find every
// pinyin ending in "zh". A search text with a NUL finds nothing.
TEST_F(CrmTablesTest, SearchTextWithANulCharacterFindsNothing)
{
    // Ends in "zh", so a pattern cut off at the NUL would find this customer, and likewise contact
    // 3 below.
    insertFlagged(1, "abczh", 1, 0, 0);
    insertFlagged(2, "zhang", 1, 0, 0);
    store.saveCrmContact(makeContact(3, "zh", std::nullopt));
    store.saveCrmContact(makeContact(4, "zhang", std::nullopt));
    // The lengths are given because a string built from the bare literal would itself stop at the
    // NUL and lose the very part under test.
    for (const std::string& text : { std::string("zh\0ang", 6), std::string("\0", 1), std::string("zh\0", 3) }) {
        EXPECT_TRUE(store.queryCrmCustomerWithPY(text, 0).empty());
        EXPECT_TRUE(store.queryCrmCustomerWithPY(text, 0, std::int64_t(1)).empty());
        EXPECT_TRUE(store.queryCrmContactWithPY(text, false).empty());
        EXPECT_TRUE(store.queryCrmContactWithName(text, false).empty());
        const CrmCustomerFilter byName = { { CrmCustomerColumn::Py, CrmCompare::Contains, { text } } };
        EXPECT_TRUE(store.queryCrmCustomerWithLimit(100, 0, 0, byName, std::nullopt).empty());
        EXPECT_EQ(store.countCrmCustomerWithParam(byName), 0);
    }
    // The same texts without the NUL still find.
    EXPECT_EQ(store.queryCrmCustomerWithPY("zh", 0), Ids({ 1, 2 }));
    EXPECT_EQ(store.queryCrmContactWithName("zh", false), Ids({ 3, 4 }));
}

// The pinyin search against a plain model of what it promises: the customers
// of the mode (and filter) whose pinyin holds the text, letters compared
// without case, in pinyin order. Random pinyin, texts, modes and filters.
TEST_F(CrmTablesTest, PinyinSearchMatchesAModelOnRandomCustomers)
{
    // The model's own copy of each row, from which the expected result is worked out without
    // asking the database.
    struct Customer {
        std::int64_t id;
        std::string py;
        int isMine, isJoint, isSub, status;
        std::int64_t ownerId;
    };
    // A fixed seed gives the same rows and searches on every run, so a failing round can be
    // repeated. Adding or moving a draw changes everything drawn after it.
    std::mt19937 random(20260302);
    // Joined pieces give pinyin such as "zhang", with capitals to test the comparison without
    // case, LIKE's own signs to test escaping, and letters outside ASCII.
    const std::vector<std::string> pieces = { "zh", "ang", "wei", "Li", "SI", "a", "n", "g", "%", "_", "\\", "张", "ü", "'", "x" };
    auto randomText = [&](int maxPieces) {
        std::string text;
        // Can also give an empty text, which as a search must match every customer of the mode.
        for (int n = static_cast<int>(random() % (maxPieces + 1)); n > 0; --n)
            text += pieces[random() % pieces.size()];
        return text;
    };
    std::vector<Customer> customers;
    for (std::int64_t id = 1; id <= 400; ++id) {
        Customer c { id, randomText(5), int(random() % 2), int(random() % 2), int(random() % 2), int(1 + random() % 4),
            std::int64_t(1000 + random() % 6) };
        customers.push_back(c);
        store.inDatabase(Database::Common, [&](SqlDatabase& db) {
            ASSERT_TRUE(db.execute("INSERT INTO crmcustomer (id,name,py,isMine,isJoint,isSub,status,ownerId) VALUES "
                                   "(?,?,?,?,?,?,?,?)",
                { c.id, c.py, c.py, c.isMine, c.isJoint, c.isSub, c.status, c.ownerId }));
        });
    }
    // Folds just A to Z and leaves the bytes of other letters alone, as SQLite's LIKE does by
    // default.
    auto lower = [](std::string text) {
        for (auto& ch : text)
            if (ch >= 'A' && ch <= 'Z')
                ch = static_cast<char>(ch - 'A' + 'a');
        return text;
    };
    // The model's reading of the search modes. Modes 0 and 5, which the rounds also draw, fall to
    // the default and take everyone.
    auto inMode = [](const Customer& c, int mode) {
        switch (mode) {
        case 1: return c.isMine == 1 || c.isJoint == 1;
        case 2: return c.isMine == 1;
        case 3: return c.isJoint == 1;
        case 4: return c.isSub == 1;
        default: return true;
        }
    };
    for (int round = 0; round < 300; ++round) {
        const auto text = randomText(2);
        const int mode = static_cast<int>(random() % 6);
        std::vector<std::int64_t> owners;
        // About a third of the rounds use 1100 owners, more than one statement can bind; the
        // others use none to three. Values run from 1000 to 1007 while customers have owners up to
        // 1005, so some match nobody and long lists are full of repeats.
        for (int n = static_cast<int>(random() % 3 == 0 ? 1100 : random() % 4); n > 0; --n)
            owners.push_back(1000 + random() % 8);
        const std::optional<int> status = random() % 2 ? std::optional<int>(1 + random() % 4) : std::nullopt;
        CrmCustomerFilter filter;
        // No owners means no condition here. An In condition with an empty list would instead find
        // nothing, and the model below would disagree.
        if (!owners.empty())
            filter.push_back({ CrmCustomerColumn::OwnerId, CrmCompare::In, std::vector<CrmValue>(owners.begin(), owners.end()) });
        if (status)
            filter.push_back({ CrmCustomerColumn::Status, CrmCompare::Equal, { std::int64_t(*status) } });

        std::vector<const Customer*> expected;
        for (const auto& c : customers)
            if (inMode(c, mode) && lower(c.py).find(lower(text)) != std::string::npos
                && (owners.empty() || std::find(owners.begin(), owners.end(), c.ownerId) != owners.end())
                && (!status || c.status == *status))
                expected.push_back(&c);
        const auto found = store.queryCrmCustomerWithPY(text, mode, filter);
        // A multiset ignores the order but still catches a customer that is returned twice.
        std::multiset<std::int64_t> expectedIds, foundIds(found.begin(), found.end());
        for (const auto* c : expected)
            expectedIds.insert(c->id);
        ASSERT_EQ(foundIds, expectedIds) << "text \"" << text << "\" mode " << mode << " owners " << owners.size();
        // In pinyin order (customers of equal pinyin in any order).
        std::map<std::int64_t, std::string> pyOf;
        for (const auto& c : customers)
            pyOf[c.id] = c.py;
        // Matching ignores case but the order does not: bytes are compared, so "SI" comes before
        // "a".
        for (std::size_t i = 1; i < found.size(); ++i)
            ASSERT_LE(pyOf[found[i - 1]], pyOf[found[i]]) << "text \"" << text << "\"";
        if (!owners.empty() && !status) {
            // The status form gives the same as a filter of that status.
            const auto byStatus = store.queryCrmCustomerWithPY(text, mode, std::int64_t(2));
            const CrmCustomerFilter statusTwo = { { CrmCustomerColumn::Status, CrmCompare::Equal, { std::int64_t(2) } } };
            ASSERT_EQ(byStatus, store.queryCrmCustomerWithPY(text, mode, statusTwo));
        }
    }
}

// The pinyin search answers from a column held in memory: it must give
// exactly what the search statement gives (same ids, same order among equal
// pinyin), whatever the stored values' types and bytes, and stay exact as
// rows are written, the table emptied and the file opened again.
TEST_F(CrmTablesTest, PinyinSearchGivesExactlyWhatTheStatementGivesAsTheTableChanges)
{
    std::mt19937 random(20261214);
    // Stored values of every kind: texts of mixed case, LIKE's own signs,
    // hanzi, bytes that are no UTF-8, U+FFFE, a NUL inside, no pinyin at all.
    const std::vector<std::string> pieces = { "zh", "ang", "Wei", "LI", "a", "n", "%", "_", "\\", "张", "ü",
        "\xE5\xBC", "\xFF", "\xC0\xAF", "\xEF\xBF\xBE", "\xEF\xBF\xBD", std::string("a\0zh", 4) };
    // The pieces from "\xE5\xBC" on are no plain UTF-8 (U+FFFD is).
    auto isPlain = [&](std::size_t piece) { return piece < 11 || piece == 15; };
    // Set by each call of randomText: whether the text it returned was made of plain pieces alone.
    // The next call overwrites it, so it must be copied straight after the call it belongs to.
    // isPlain goes by position in pieces, so a change to that list has to be matched there.
    bool lastPlain = true;
    auto randomText = [&](int maxPieces) {
        std::string text;
        lastPlain = true;
        for (int n = static_cast<int>(random() % (maxPieces + 1)); n > 0; --n) {
            const auto piece = random() % pieces.size();
            text += pieces[piece];
            lastPlain = lastPlain && isPlain(piece);
        }
        return text;
    };
    // The same value is stored in several types, such as 1, "1" and 1.5, or 2, "2", "02" and a
    // blob. The test states no expected match for them; what the SQL statement finds is the
    // measure.
    const std::vector<SqlValue> flags = { 0, 1, 1, "1", 1.5, 2, nullptr };
    const std::vector<SqlValue> statuses = { 1, 2, 3, "2", "02", "x", -7, nullptr, SqlValue::Blob { "2" } };
    const std::vector<SqlValue> owners = { 1000, 1001, 1002, 1003, "1001", "abc", nullptr };
    // Keeps rising across all stages and is not set back by deletions or the rollback, so no later
    // insert meets an id that is still in the table.
    std::int64_t nextId = 1;
    auto insertRandom = [&](SqlDatabase& db, int rows) {
        for (int i = 0; i < rows; ++i) {
            // About one row in fifteen has a null pinyin. Null is not like any pattern, so such a
            // row must stay out even when the search text is empty.
            const SqlValue py = random() % 15 == 0 ? SqlValue() : SqlValue(randomText(4));
            ASSERT_TRUE(db.execute("INSERT INTO crmcustomer (id,name,py,isMine,isJoint,isSub,status,ownerId) VALUES "
                                   "(?,?,?,?,?,?,?,?)",
                { nextId++, "n", py, flags[random() % flags.size()], flags[random() % flags.size()],
                    flags[random() % flags.size()], statuses[random() % statuses.size()],
                    owners[random() % owners.size()] }));
        }
    };
    // One draw in six gives no condition at all. The others cover a single status, a short owner
    // list, a very long list with a second condition, an empty list and a text value.
    auto randomFilter = [&] {
        CrmCustomerFilter filter;
        switch (random() % 6) {
        case 1: filter.push_back({ CrmCustomerColumn::Status, CrmCompare::Equal, { std::int64_t(1 + random() % 3) } }); break;
        case 2: filter.push_back({ CrmCustomerColumn::OwnerId, CrmCompare::In, { std::int64_t(1001), std::int64_t(1003) } }); break;
        case 3: {
            std::vector<CrmValue> many;
            // Fills 1200 values with the numbers 900 to 1099, each six times. The list is longer
            // than a statement can bind and still contains the owners 1000 to 1003.
            for (int n = 0; n < 1200; ++n)
                many.push_back(std::int64_t(900 + n % 200));
            filter.push_back({ CrmCustomerColumn::OwnerId, CrmCompare::In, many });
            filter.push_back({ CrmCustomerColumn::Status, CrmCompare::In, { std::int64_t(2), std::int64_t(-7) } });
            break;
        }
        case 4: filter.push_back({ CrmCustomerColumn::Status, CrmCompare::In, {} }); break;
        // Not one the column answers: the statement does.
        case 5: filter.push_back({ CrmCustomerColumn::Status, CrmCompare::Equal, { std::string("2") } }); break;
        default: break;
        }
        return filter;
    };
    // What the search statement alone gives.
    auto statementIds = [&](SqlDatabase& db, const std::string& text, int mode, const CrmCustomerFilter& filter) {
        auto where = crmsql::whereOf(filter);
        std::string sql = std::string("select id from crmcustomer where ") + LocalCacheCrm::searchParamForSearchMode(mode)
            + " and py like ?" + crmsql::kEscape + (where.sql.empty() ? "" : " and " + where.sql) + " order by py asc";
        // The pattern comes first because its placeholder stands before those of the filter in the
        // statement. It is taken without a check, so the text must be one that has a pattern.
        SqlArgs args { *crmsql::containsPattern(text) };
        args.insert(args.end(), where.args.begin(), where.args.end());
        Ids ids;
        EXPECT_TRUE(crmsql::withLists(db, where, [&] {
            EXPECT_TRUE(db.query(sql, args, [&](const SqlRow& row) {
                ids.push_back(row.int64(0));
                return true;
            }));
        }));
        return ids;
    };
    auto compareRounds = [&](int rounds, const char* stage) {
        // This column starts empty at each stage and then serves all its rounds. The store's own
        // search runs on the same store object through all stages, so the comparison with the
        // store is what would reveal data left over from before a change.
        CrmPinyinColumn column;
        for (int round = 0; round < rounds; ++round) {
            std::string text = randomText(2);
            // Copied at once, before anything else can call randomText and overwrite it.
            bool plainText = lastPlain;
            // LIKE would cut such a text at the NUL, while the store finds nothing for it, so the
            // two could not be compared. A plain text takes its place.
            if (text.find('\0') != std::string::npos) {
                text = "zh";
                plainText = true;
            }
            const int mode = static_cast<int>(random() % 6);
            const auto filter = randomFilter();
            // Looking at the first value is enough: the one filter with two conditions has whole
            // numbers in both, and the text filter stands alone. A filter with an empty list can
            // be answered without looking at a value.
            const bool answerable = filter.empty() || filter[0].values.empty()
                || std::holds_alternative<std::int64_t>(filter[0].values[0]);
            const CrmCustomerFilter statusTwo = { { CrmCustomerColumn::Status, CrmCompare::Equal, { std::int64_t(2) } } };
            Ids expected, expectedStatusTwo;
            std::optional<Ids> fromColumn;
            // The two statements and the column run inside one call, on the same connection and
            // the same state of the table.
            store.inDatabase(Database::Common, [&](SqlDatabase& db) {
                expected = statementIds(db, text, mode, filter);
                expectedStatusTwo = statementIds(db, text, mode, statusTwo);
                fromColumn = column.search(db, text, mode, filter);
            });
            // A search text that is not plain UTF-8 goes to the statement.
            EXPECT_EQ(fromColumn.has_value(), answerable && plainText) << stage << " text \"" << text << "\"";
            if (fromColumn) {
                EXPECT_EQ(*fromColumn, expected) << stage << " text \"" << text << "\" mode " << mode;
            }
            // Holds whether or not the column could answer: for a text filter or a text that is
            // not plain UTF-8, the store must still give the statement's ids in the statement's
            // order.
            ASSERT_EQ(store.queryCrmCustomerWithPY(text, mode, filter), expected) << stage << " text \"" << text << "\"";
            ASSERT_EQ(store.queryCrmCustomerWithPY(text, mode, std::int64_t(2)), expectedStatusTwo) << stage;
        }
    };

    store.inDatabase(Database::Common, [&](SqlDatabase& db) { insertRandom(db, 300); });
    compareRounds(150, "first");
    // Rows added, changed and deleted on the store's connection, one by one
    // and in a transaction rolled back.
    store.inDatabase(Database::Common, [&](SqlDatabase& db) {
        insertRandom(db, 20);
        // Gives many rows the same pinyin at once, which also tests the order among equals. The
        // capitals must be found by lower case searches.
        ASSERT_TRUE(db.execute("update crmcustomer set py = ? where id % 7 = 0", { std::string("ZHANGwei") }));
        ASSERT_TRUE(db.execute("delete from crmcustomer where id % 11 = 0"));
        ASSERT_TRUE(db.beginTransaction());
        insertRandom(db, 5);
        // The five rows just added are gone again and must not turn up in a later search.
        ASSERT_TRUE(db.rollback());
    });
    // Here the change comes through the store's own methods instead of plain SQL: one customer is
    // written and then those with isSub set are removed.
    store.saveCrmCustomer(makeCustomer(5, "张伟"));
    store.deleteAllCrmCustomer(1);
    compareRounds(60, "after writes");
    // The whole table emptied in one step, then filled again.
    store.deleteAllCrmCustomer();
    compareRounds(5, "emptied");
    store.inDatabase(Database::Common, [&](SqlDatabase& db) { insertRandom(db, 200); });
    compareRounds(60, "filled again");
    // Another connection to the same file.
    store.closeDB();
    ASSERT_TRUE(store.openCommonDB());
    compareRounds(60, "reopened");
}

TEST_F(CrmTablesTest, DeletingAllCustomersOrOnlySubordinatesOnes)
{
    insertFlagged(1, "a", 1, 0, 0);
    insertFlagged(2, "b", 0, 0, 1);
    insertFlagged(3, "c", 0, 0, 1);
    // The argument 1 limits the deletion to rows with isSub set, here 2 and 3. Without an argument
    // the whole table is emptied.
    store.deleteAllCrmCustomer(1);
    EXPECT_EQ(store.queryCrmCustomerWithPY("", 0), Ids({ 1 }));
    store.deleteAllCrmCustomer();
    EXPECT_EQ(count("select count(*) from crmcustomer"), 0);
}

TEST_F(CrmTablesTest, ContactIsWrittenReadAndKeptWithOrWithoutCustomer)
{
    store.saveCrmContact(makeContact(1, "赵六", 42, "甲公司"));
    store.saveCrmContact(makeContact(2, "钱七", std::nullopt));
    // Shares customer 42 with contact 1, so the query by customer has two rows to put in pinyin
    // order: sunba before zhaoliu.
    store.saveCrmContact(makeContact(3, "孙八", 42, "甲公司"));

    auto read = store.CrmContactForContactId(1);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->contactName(), "赵六");
    EXPECT_EQ(read->duty(), "经理");
    EXPECT_EQ(read->contactPhones(), std::vector<std::string>({ "13800000000", "010-1" }));
    EXPECT_EQ(read->customerId(), 42);
    EXPECT_EQ(read->customerName(), "甲公司");
    EXPECT_EQ(read->jsonContent(), "{\"id\":1}");
    EXPECT_EQ(count("select count(*) from crmcontact where id=1 and py='zhaoliu' and phone='13800000000,010-1'"), 1);

    auto lone = store.CrmContactForContactId(2);
    ASSERT_TRUE(lone);
    // In the table a missing customer is the id -1 with an empty name, and reading turns that back
    // into no customer object rather than one with id -1.
    EXPECT_FALSE(lone->customer());
    EXPECT_EQ(count("select count(*) from crmcontact where id=2 and customerId=-1 and customerName=''"), 1);
    // The second argument set to true limits the search to contacts without a customer. That is
    // why "a", which is in all three pinyin, finds contact 2 alone with true and all three with
    // false.
    EXPECT_EQ(store.queryCrmContactWithPY("qian", true), Ids({ 2 }));
    EXPECT_EQ(store.queryCrmContactWithName("钱", true), Ids({ 2 }));
    EXPECT_EQ(store.queryCrmContactWithPY("a", true), Ids({ 2 }));
    EXPECT_EQ(store.queryCrmContactWithPY("a", false), Ids({ 2, 3, 1 }));  // qianqi, sunba, zhaoliu
    EXPECT_EQ(contactIds(store.queryCrmContactNoCustomerWithLimit(20, 0)), Ids({ 2 }));
    EXPECT_EQ(contactIds(store.queryCrmContactForCustomerId(42)), Ids({ 3, 1 }));

    // Saving contact 1 again without its customer must undo the link, not keep the old one.
    // Customer 42 is then left with contact 3.
    store.saveCrmContact(makeContact(1, "赵六", std::nullopt));
    EXPECT_EQ(count("select count(*) from crmcontact where id=1"), 1);
    EXPECT_EQ(contactIds(store.queryCrmContactForCustomerId(42)), Ids({ 3 }));
    store.deleteCrmContact(3);
    EXPECT_FALSE(store.CrmContactForContactId(3));
    store.deleteAllCrmContact();
    EXPECT_EQ(count("select count(*) from crmcontact"), 0);
}

TEST_F(CrmTablesTest, OpportunityRoundTripKeepsAmountAndExpectedTime)
{
    store.insertCrmOpportunity(makeOpportunity(10, 1, 2));
    auto read = store.queryCrmOpportunityForOpportunityId(10);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->name(), "机会10");
    EXPECT_EQ(read->customerId(), 1);
    EXPECT_DOUBLE_EQ(read->expectedAmount(), 12345.5);
    ASSERT_TRUE(read->expectedTime());
    EXPECT_DOUBLE_EQ(*read->expectedTime(), 1772442000.5);
    EXPECT_EQ(read->progress(), 2);
    // The stage name has no check through the object here, so it is read from the table. The
    // record was built without content, which is stored as null.
    EXPECT_EQ(count("select count(*) from crmopportunity where progressName='阶段2' and content is null"), 1);

    auto replaced = makeOpportunity(10, 1, 3);
    // Replacing must clear the time stored before. If the write left out missing values, the old
    // time would still be read back.
    replaced->setExpectedTime(std::nullopt);
    store.insertCrmOpportunity(replaced);
    EXPECT_EQ(count("select count(*) from crmopportunity"), 1);
    EXPECT_EQ(store.queryCrmOpportunityForOpportunityId(10)->progress(), 3);
    EXPECT_FALSE(store.queryCrmOpportunityForOpportunityId(10)->expectedTime());

    // Without an id there is nothing to store the opportunity under, so neither this one nor the
    // null pointer adds a row.
    store.insertCrmOpportunity(std::make_shared<CrmOpportunity>());
    store.insertCrmOpportunity(nullptr);
    EXPECT_EQ(count("select count(*) from crmopportunity"), 1);
    EXPECT_FALSE(store.queryCrmOpportunityForOpportunityId(11));
    store.removeCrmOpportunity(10);
    EXPECT_TRUE(store.allCrmOpportunity().empty());
}

TEST_F(CrmTablesTest, OpportunityQueriesFollowTheirCustomerAndStage)
{
    insertFlagged(1, "a", 1, 0, 0);
    insertFlagged(2, "b", 0, 1, 0);
    store.insertCrmOpportunity(makeOpportunity(10, 1, 1));
    store.insertCrmOpportunity(makeOpportunity(11, 1, 2));
    store.insertCrmOpportunity(makeOpportunity(12, 2, 2));
    store.insertCrmOpportunity(makeOpportunity(13, 99, 3));  // customer not cached
    using Col = CrmOpportunityColumn;
    // Opportunity 13 belongs to a customer without a row, so it is absent even in mode 0 and
    // although its name also holds the searched text. The mode looks at the flags of the customer,
    // not at the opportunity.
    struct Case {
        const char* what;
        CrmOpportunityFilter condition;
        int mode;
        Ids ids;
    } cases[] = {
        { "no condition, all customers", {}, 0, { 10, 11, 12 } },
        { "mine", {}, 2, { 10, 11 } },
        { "joint", {}, 3, { 12 } },
        { "subordinates'", {}, 4, {} },
        { "stage 2", { { Col::Progress, CrmCompare::Equal, { std::int64_t(2) } } }, 1, { 11, 12 } },
        { "name holds", { { Col::Name, CrmCompare::Contains, { std::string("会1") } } }, 0, { 10, 11, 12 } },
        { "hostile name", { { Col::Name, CrmCompare::Contains, { std::string("%' or 1=1 --") } } }, 0, {} },
    };
    for (const auto& c : cases) {
        auto ids = opportunityIds(store.queryCrmOpportunityForCondition(c.condition, c.mode));
        // Sorted because this loop checks which opportunities are found and not the order they
        // come in.
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(ids, c.ids) << c.what;
    }
    EXPECT_EQ(opportunityIds(store.queryCrmOpportunityForCustomerId(1)), Ids({ 10, 11 }));
    // Unlike the queries by condition, listing everything includes opportunity 13, whose customer
    // is not stored. The stage counts below include it too, as the one entry of stage 3.
    EXPECT_EQ(store.allCrmOpportunity().size(), 4u);

    auto stages = store.countCrmOpportunityProcessByParam({});
    ASSERT_EQ(stages.size(), 3u);
    // The stage is a number here, unlike the text status in the customer histogram, and the
    // entries come in ascending order.
    EXPECT_EQ(stages[0], Json({ { "progress", 1 }, { "count", 1 } }));
    EXPECT_EQ(stages[1], Json({ { "progress", 2 }, { "count", 2 } }));
    EXPECT_EQ(stages[2], Json({ { "progress", 3 }, { "count", 1 } }));
    auto ofCustomer = store.countCrmOpportunityProcessByParam(
        { { Col::CustomerId, CrmCompare::Equal, { std::int64_t(2) } } });
    EXPECT_EQ(ofCustomer, std::vector<Json>({ Json({ { "progress", 2 }, { "count", 1 } }) }));

    store.removeAllCrmOpportunity();
    EXPECT_EQ(count("select count(*) from crmopportunity"), 0);
}

TEST_F(CrmTablesTest, FollowUpsKeepTheNewestHundred)
{
    // Times rise with the id, so the 101st insert pushes out the oldest follow-up, which is id 1.
    for (int i = 1; i <= 101; ++i)
        insertComment(i, 7, 1700000000 + i);
    EXPECT_EQ(count("select count(*) from crmcomment"), 100);
    EXPECT_EQ(count("select count(*) from crmcomment where id=1"), 0);
    EXPECT_EQ(count("select count(*) from crmcomment where id=101 and opportunityId=-1"), 1);

    // Replacing one keeps one row for its id.
    insertComment(50, 7, 1800000000);
    EXPECT_EQ(count("select count(*) from crmcomment where id=50"), 1);
    // The replaced follow-up now has the latest time and therefore comes before 101, which was the
    // newest until then.
    EXPECT_EQ(commentIds(store.queryCrmCommentForCustomerId(7, 0, 2)), Ids({ 50, 101 }));

    // Creation times compare as numbers, not as their texts.
    insertComment(200, 7, 999999999);
    // As text "999999999" would sort after "1700000000" and be kept as the newest. As a number it
    // is the oldest, so it is dropped as soon as it goes in over the hundred.
    EXPECT_EQ(count("select count(*) from crmcomment where id=200"), 0);

    store.insertCrmComment(nullptr, "{}", std::nullopt);
    store.insertCrmComment(std::make_shared<CrmComment>(), "{}", std::nullopt);
    EXPECT_EQ(count("select count(*) from crmcomment"), 100);
}

TEST_F(CrmTablesTest, FollowUpPagesAreNewestFirstPerCustomerOrOpportunity)
{
    // Follow-up 7 gets the time 999999999 and follow-up 8 gets 1000000000. If times were compared
    // as texts, the first seven would wrongly come out as the newest.
    for (int i = 1; i <= 15; ++i)
        insertComment(i, 7, 1000000000 - 8 + i);  // crosses from 9 to 10 digits
    insertComment(30, 8, 1700000000, 77);
    insertComment(31, 8, 1700000001, 77);
    // The offset comes before the limit in these queries, the other way round from the customer
    // and contact pages. From offset 10, a page of ten gets just the five rows that are left.
    struct Case {
        std::int64_t offset, limit;
        Ids ids;
    } cases[] = {
        { 0, 3, { 15, 14, 13 } },
        { 10, 10, { 5, 4, 3, 2, 1 } },
        { 15, 10, {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ(commentIds(store.queryCrmCommentForCustomerId(7, c.offset, c.limit)), c.ids) << c.offset;
    EXPECT_EQ(commentIds(store.queryCrmCommentForOpportunityId(77, 0, 10)), Ids({ 31, 30 }));
    EXPECT_TRUE(store.queryCrmCommentForOpportunityId(78, 0, 10).empty());

    // A stored text that is no JSON object is skipped, not fatal.
    store.inDatabase(Database::Common, [](SqlDatabase& db) {
        db.execute("update crmcomment set content=? where id=15", { "{broken" });
        db.execute("update crmcomment set content=null where id=14");
        db.execute("update crmcomment set content=? where id=13", { "[1,2]" });
    });
    // The unreadable rows still count towards the page: 15, 14 and 13 fill the first three places,
    // so the page is empty instead of moving on to 12. A limit of four reaches one readable row.
    EXPECT_EQ(commentIds(store.queryCrmCommentForCustomerId(7, 0, 3)), Ids({}));
    EXPECT_EQ(commentIds(store.queryCrmCommentForCustomerId(7, 0, 4)), Ids({ 12 }));

    store.removeCrmComment(12);
    store.removeCrmCommentForOpportunityId(77);
    // Of 17 rows, follow-up 12 went by its id and 30 and 31 with their opportunity, which leaves
    // 14.
    EXPECT_EQ(count("select count(*) from crmcomment"), 14);
    store.removeCrmCommentForCustomerId(7);
    // Removing by customer goes by the column and not by the content, so the three rows that
    // cannot be read are deleted as well.
    EXPECT_EQ(count("select count(*) from crmcomment"), 0);
    insertComment(40, 9, 1700000000);
    store.removeAllCrmComment();
    EXPECT_EQ(count("select count(*) from crmcomment"), 0);
}

TEST_F(CrmTablesTest, ClosedDatabaseGivesEmptyResultsAndWritesNothing)
{
    store.saveCrmCustomer(makeCustomer(1, "a"));
    store.saveCrmContact(makeContact(1, "a", std::nullopt));
    store.insertCrmOpportunity(makeOpportunity(1, 1, 1));
    insertComment(1, 1, 1700000000, 1);
    store.closeDB();

    // These writes with the id 2 must be dropped, not kept back until the database opens again;
    // the checks after reopening would find them.
    store.saveCrmCustomer(makeCustomer(2, "b"));
    store.saveCrmContact(makeContact(2, "b", std::nullopt));
    store.insertCrmOpportunity(makeOpportunity(2, 1, 1));
    insertComment(2, 1, 1700000001);
    EXPECT_TRUE(store.queryCrmCustomerWithPY("", 0).empty());
    EXPECT_TRUE(store.queryCrmCustomerWithLimit(20, 0, 0).empty());
    EXPECT_TRUE(store.queryCrmCustomerWithLimit(20, 0, 0, {}, std::nullopt).empty());
    EXPECT_EQ(store.countCrmCustomerWithParam({}), 0);
    EXPECT_TRUE(store.queryCrmCustomerStatusDicForSearchMode(0, {}).empty());
    EXPECT_FALSE(store.CrmCustomerForCustomerId(1));
    EXPECT_TRUE(store.queryCrmContactWithPY("", false).empty());
    EXPECT_TRUE(store.queryCrmContactWithLimit(20, 0).empty());
    EXPECT_FALSE(store.CrmContactForContactId(1));
    EXPECT_TRUE(store.allCrmOpportunity().empty());
    EXPECT_TRUE(store.queryCrmOpportunityForCondition({}, 0).empty());
    EXPECT_TRUE(store.countCrmOpportunityProcessByParam({}).empty());
    EXPECT_FALSE(store.queryCrmOpportunityForOpportunityId(1));
    EXPECT_TRUE(store.queryCrmCommentForCustomerId(1, 0, 10).empty());
    // Deleting while closed must leave the file alone as well, otherwise the rows with id 1 would
    // be missing below.
    store.deleteAllCrmCustomer();
    store.deleteAllCrmContact();
    store.removeAllCrmOpportunity();
    store.removeAllCrmComment();

    ASSERT_TRUE(store.openCommonDB());
    // Each table has exactly the row written before closing: nothing was added and nothing deleted
    // in between.
    EXPECT_EQ(store.queryCrmCustomerWithPY("", 0), Ids({ 1 }));
    EXPECT_EQ(store.queryCrmContactWithPY("", false), Ids({ 1 }));
    EXPECT_EQ(opportunityIds(store.allCrmOpportunity()), Ids({ 1 }));
    EXPECT_EQ(commentIds(store.queryCrmCommentForOpportunityId(1, 0, 10)), Ids({ 1 }));
}

} // namespace
