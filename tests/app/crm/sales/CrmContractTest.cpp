/*
 * Checks the contract, payment plan and payment record models along the path their data takes:
 * reply JSON is parsed into ids, exact cents and seconds, shown as form rows, then written back as
 * a request body. The money, stage and pay type helpers are tested on their own with tables of
 * inputs. A record's form style, derived from its id and its allowed operations, decides which
 * rows offer an action, options or a plain value. New records also draw on the current user, which
 * the fixture sets before a test builds any model.
 */
#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include "../../AppTest.h"
#include "SDK/NetClient/QZUser.h"
#include "crm/foundation/forms/GNForm.h"
#include "crm/sales/CrmContract.h"
#include "crm/sales/CrmContractMoney.h"
#include "crm/sales/CrmContractParts.h"
#include "crm/sales/CrmContractPaymentPlan.h"
#include "crm/sales/CrmContractPaymentRecord.h"

namespace crmcontracttest {

using namespace gnform;

// Gives the tests a known signed-in user and a way to look up one form row by its key, so that a
// test does not depend on row positions.
class CrmContractTest : public apptest::AppTest {
protected:
    void SetUp() override
    {
        // The current user is shared state that a new contract or payment record reads when it is
        // constructed, so it has to be set before the test body runs. The id is given as text here
        // and comes back from the models as the number 501.
        QZUser::currentUser().setUserId(std::string("501"));
        QZUser::currentUser().setFullname(std::string("王小明"));
    }
    // The row of `key` in a record's form, or nothing.
    static GNValue rowOf(const GNForm& form, const char* key)
    {
        // Holds what fields() returned for as long as the loop runs. The matching row is returned
        // by value, so the caller may keep it after the form's rows are gone.
        const auto rows = form.fields();
        for (const auto& row : *rows)
            if (row[kKey].textForm() == key)
                return row;
        return {};
    }
};

TEST_F(CrmContractTest, ReadsEveryFieldWithSixtyFourBitIdsExactCentsAndWholeSeconds)
{
    // Values chosen to expose lossy reading. 9007199254740993 is 2^53 + 1, which a double cannot
    // hold, and 0.29 * 100 in doubles falls just below 29, so truncating it would give 28 cents.
    // Ids, amounts and dates come both as numbers and as quoted text, and both forms must be
    // accepted.
    const CrmContract contract(Json::parse(R"({"id":9007199254740993,"name":"年框","customerId":"3000000001",
        "customerName":"星河","opportunityId":12,"opportunityName":"一期","customerOwnerId":77,
        "customerOwnerIdInfo":{"fullname":"李娜"},"paidAmount":0.29,"totalAmount":"999999999999.99","discount":8.5,
        "signedDate":"1456790400999","signedPerson":3000000002,"signedPersonName":"王小明","customerSignedPerson":"赵总",
        "payType":3,"startDate":1456790400000,"contractNum":"HT-1","description":"备注",
        "attachments":"http://a/1.png,http://a/2.png","createdAt":"1456790400000","operations":["CONTRACT_EDIT"]})"));
    EXPECT_EQ(contract.contractId(), 9007199254740993);
    EXPECT_EQ(contract.customerId(), 3000000001);
    EXPECT_EQ(contract.opportunityId(), 12);
    // The owner id is kept as text although the reply sends a number, unlike the customer and
    // opportunity ids, which are compared as integers.
    EXPECT_EQ(contract.customerOwnerId(), "77");
    EXPECT_EQ(contract.customerOwnerName(), "李娜");
    EXPECT_EQ(contract.paidCents(), 29);
    EXPECT_EQ(contract.totalAmount().cents, 99999999999999);
    EXPECT_EQ(contract.discount().cents, 850);
    // Dates go from milliseconds to whole seconds: 1456790400999 loses its last 999 ms rather than
    // rounding up to 1456790401.
    EXPECT_EQ(contract.signedDate(), 1456790400.0);
    EXPECT_EQ(contract.signedPerson(), 3000000002);
    EXPECT_EQ(contract.payType(), 3);
    EXPECT_EQ(contract.startDate(), 1456790400.0);
    EXPECT_EQ(contract.endDate(), std::nullopt);
    EXPECT_EQ(contract.remarks()["content"].asText(), "备注");
    EXPECT_EQ(contract.remarks()["images"].count(), 2u);
    EXPECT_EQ(contract.createdAt(), 1456790400.0);
    // Style 1 needs both a usable id and the CONTRACT_EDIT operation; the cases in the next test
    // lack one or both and get 2.
    EXPECT_EQ(contract.formStyle(), 1);
}

TEST_F(CrmContractTest, MissingEntriesGiveNoIdsAndEmptyValues)
{
    struct Case {
        const char* json;
        std::int64_t style;
    } cases[] = {
        // Read from a reply without an id: shown, never sent as ".../0/...".
        { R"({"operations":["CONTRACT_EDIT"]})", 2 },
        { R"({"id":0,"customerId":0,"operations":[]})", 2 },
        { R"({"id":"12abc"})", 2 },
    };
    // An id of 0 counts as no id, and "12abc" is rejected whole instead of being read as 12. The
    // fallbacks differ by field: a missing signed date is nullopt, while a missing creation time
    // or total reads as 0.
    for (const auto& c : cases) {
        const CrmContract contract(Json::parse(c.json));
        EXPECT_EQ(contract.contractId(), std::nullopt) << c.json;
        EXPECT_EQ(contract.customerId(), std::nullopt) << c.json;
        EXPECT_EQ(contract.signedDate(), std::nullopt) << c.json;
        EXPECT_EQ(contract.createdAt(), 0) << c.json;
        EXPECT_EQ(contract.totalAmount().cents, 0) << c.json;
        EXPECT_EQ(contract.remarks()["content"].asText(), "") << c.json;
        EXPECT_EQ(contract.remarks()["images"].count(), 0u) << c.json;
        EXPECT_EQ(contract.formStyle(), c.style) << c.json;
    }
    // Style 0 belongs to a contract built without JSON. One parsed from a reply gets 1 or 2, even
    // when the reply holds no id.
    EXPECT_EQ(CrmContract().formStyle(), 0);
    EXPECT_EQ(CrmContract(Json::parse(R"({"id":5})")).formStyle(), 2);
}

// Remarks gather three reply entries into one dictionary: description becomes content, attachments
// becomes images and newAttachments becomes files.
TEST_F(CrmContractTest, RemarksOfEveryShapeAndOneRecordsEditReachesNoOther)
{
    struct Case {
        const char* json;
        const char* content;
        std::size_t images;
        std::size_t files;
    } cases[] = {
        { R"({"id":1})", "", 0, 0 },
        { R"({"id":1,"description":"","attachments":"","newAttachments":[]})", "", 0, 0 },
        { R"({"id":1,"description":"备注"})", "备注", 0, 0 },
        { R"({"id":1,"attachments":"http://a/1.png"})", "", 1, 0 },
        { R"({"id":1,"attachments":"http://a/1.png,,http://a/2.png"})", "", 3, 0 },
        { R"({"id":1,"newAttachments":[{"fileName":"a.pdf","recordId":4},7,"x"]})", "", 0, 1 },
        { R"({"id":1,"newAttachments":{"fileName":"a.pdf"},"description":12})", "12", 0, 0 },
    };
    for (const auto& c : cases) {
        const CrmContract contract(Json::parse(c.json));
        const GNValue& remarks = contract.remarks();
        ASSERT_TRUE(remarks.isDictionary()) << c.json;
        // The three keys are present whatever the reply held, so form code can read them without
        // testing for absence. The image text is split at commas and empty pieces count, so
        // "1.png,,2.png" gives 3 images, while empty text gives none. Files are taken from an
        // array and limited to its objects: of the three entries in the a.pdf case, 7 and "x" are
        // dropped.
        EXPECT_EQ(remarks.count(), 3u) << c.json;
        EXPECT_EQ(remarks["content"].asText(), c.content) << c.json;
        EXPECT_EQ(remarks["images"].asList().size(), c.images) << c.json;
        EXPECT_EQ(remarks["files"].asList().size(), c.files) << c.json;
    }

    // Records read without remarks start out alike; a change to one
    // record's remarks, or to a copy taken from them, stays there.
    CrmContract first(Json::parse(R"({"id":1})"));
    const CrmContract second(Json::parse(R"({"id":2})"));
    const CrmContract notAnObject(Json::array());
    EXPECT_EQ(first.remarks(), second.remarks());
    // The copy is changed at two depths, the dictionary itself and the list nested inside it,
    // because a copy that shared its inner list would pass the first change and fail the second.
    GNValue taken = second.remarks();
    taken.mutableDictionary()["content"] = GNValue::text("改了");
    taken.mutableDictionary()["images"].mutableList().push_back(GNValue::text("http://a/3.png"));
    GNValue edited = first.remarks();
    edited.mutableDictionary()["content"] = GNValue::text("首份");
    first.setValueForKey("remarks", edited);
    EXPECT_EQ(first.remarks()["content"].asText(), "首份");
    // These two are built after the edits, so they would show a changed value if the edits had
    // reached a default that new records start from.
    const CrmContract fresh;
    const CrmContract later(Json::parse(R"({"id":3})"));
    for (const GNValue* untouched : { &second.remarks(), &notAnObject.remarks(), &fresh.remarks(), &later.remarks() }) {
        EXPECT_EQ((*untouched)["content"].asText(), "");
        EXPECT_EQ((*untouched)["images"].asList().size(), 0u);
        EXPECT_EQ((*untouched)["files"].asList().size(), 0u);
    }
}

TEST_F(CrmContractTest, NewContractIsSignedNowByTheUserAndSendsEmptyTextsForEmptyFields)
{
    CrmContract contract;
    EXPECT_EQ(contract.signedPerson(), 501);
    EXPECT_EQ(contract.signedPersonName(), "王小明");
    ASSERT_TRUE(contract.signedDate());
    // The half second must vanish from the body: 1456790400.5 is sent as 1456790400000, not
    // 1456790400500.
    contract.setSignedDate(1456790400.5);
    contract.setName("框架");
    contract.setCustomerId(3000000001);
    contract.setTotalAmount(CrmAmount::fromText("0.29"));
    // The comparison covers the whole body, so a key added to or dropped from toSearchParam()
    // fails here. Unset numbers and dates go as "" rather than null or 0, and the file list goes
    // as an empty array.
    const Json body = contract.toSearchParam();
    const Json expected = { { "customerId", 3000000001 }, { "opportunityId", "" }, { "name", "框架" },
        { "totalAmount", 0.29 }, { "discount", "" }, { "signedDate", 1456790400000 }, { "signedPerson", 501 },
        { "customerSignedPerson", "" }, { "payType", "" }, { "startDate", "" }, { "endDate", "" },
        { "contractNum", "" }, { "description", "" }, { "attachments", "" }, { "newAttachments", Json::array() } };
    EXPECT_EQ(body, expected);
    // The amount goes as the decimal typed.
    EXPECT_NE(body.dump().find("\"totalAmount\":0.29"), std::string::npos) << body.dump();

    contract.setTotalAmount(CrmAmount::fromText("999999999999.99"));
    EXPECT_NE(contract.toSearchParam().dump().find("\"totalAmount\":999999999999.99"), std::string::npos);
    contract.setTotalAmount(CrmAmount::fromText("120"));
    // JSON numbers compare by value across integer and floating kinds, so this accepts 120 as well
    // as 120.0.
    EXPECT_EQ(contract.toSearchParam()["totalAmount"], 120);
}

// Separates three outcomes: a value in cents, nothing entered ("" or null), and input that is not
// a usable amount. The last two both leave cents unset, so callers need the invalid flag to tell
// them apart.
TEST_F(CrmContractTest, AmountsReadAsExactCents)
{
    struct Case {
        Json value;
        std::optional<std::int64_t> cents;
        bool invalid;
    } cases[] = {
        { 0.29, 29, false },
        { "0.29", 29, false },
        { 1234.56, 123456, false },
        { "999999999999.99", 99999999999999, false },
        { 1e12, 100000000000000, false },
        { "1e12", 100000000000000, false },
        { -0.01, -1, false },
        { "0.005", 1, false },
        { 7, 700, false },
        { "", std::nullopt, false },
        { nullptr, std::nullopt, false },
        { "abc", std::nullopt, true },
        { "1.2.3", std::nullopt, true },
        { "1e400", std::nullopt, true },
        { "99999999999999999999", std::nullopt, true },
    };
    // Half a cent rounds away from zero, so "0.005" gives 1. Twenty nines parse as a number, yet
    // the cents would not fit in 64 bits, so the amount is invalid instead of wrapping around.
    for (const auto& c : cases) {
        const auto amount = CrmAmount::fromJson(c.value);
        EXPECT_EQ(amount.cents, c.cents) << c.value.dump();
        EXPECT_EQ(amount.invalid, c.invalid) << c.value.dump();
    }
    EXPECT_EQ(crmmoney::groupedText(123456789012), "1,234,567,890.12");
    EXPECT_EQ(crmmoney::groupedText(-5), "-0.05");
    // From ten thousand up the amount is shown in units of 万 (10,000) and digits past the second
    // decimal are cut: 1234500 cents is 12345.00, or 1.2345万, shown as 1.23万. Small amounts keep
    // their plain form.
    EXPECT_EQ(crmmoney::bigMoneyText(1234500), "1.23万");
    EXPECT_EQ(crmmoney::bigMoneyText(29), "0.29");
}

TEST_F(CrmContractTest, AmountsWrittenWithAFractionReadAsTheDecimalTheReplyPrints)
{
    // A number with a fraction is read as the shortest decimal that gives
    // the same double back, the text the reply itself prints: amounts near
    // half a cent and at the limits of a double included.
    std::vector<double> values = { 0.29, 0.005, 0.015, 1.005, 2.675, -0.015, 1234.565, 9.5, 8.5, 0.1 + 0.2,
        999999999999.995, 99999999999.994999, 1e-7, 5e-324, 2.2250738585072014e-308, 1.7976931348623157e308,
        1e15 + 0.3, 123456789.125, -999999999999.99, 0.0, -0.0 };
    // Adds 8000 values in four series. The last one steps through amounts written with half a
    // cent, such as 0.005 and 0.015, where the nearest double may lie on either side of the half.
    for (int i = 0; i < 2000; ++i) {
        values.push_back(100000 + i * 37.5);
        values.push_back(1000 + i * 12.29);
        values.push_back(i / 1000.0);
        values.push_back(i * 0.01 + 0.005);
    }
    for (const double d : values) {
        const Json value = d;
        const auto amount = CrmAmount::fromJson(value);
        // The printed text is the reference because it carries the decimal that was meant. The
        // double nearest to -0.015 is slightly closer to zero than -0.015, so rounding its exact
        // value would give -1 cent, while rounding the decimal gives -2.
        EXPECT_EQ(amount, CrmAmount::fromText(value.dump())) << value.dump();
        const auto record = CrmContract(Json { { "totalAmount", d }, { "paidAmount", d }, { "discount", d } });
        // A record replaces an empty amount with zero cents, so the expected value has to make the
        // same replacement before comparing.
        EXPECT_EQ(record.discount(), amount.isEmpty() ? CrmAmount::ofCents(0) : amount) << value.dump();
    }
    EXPECT_EQ(CrmAmount::fromJson(Json(0.29)).cents, 29);
    EXPECT_EQ(CrmAmount::fromJson(Json(0.005)).cents, 1);
    EXPECT_EQ(CrmAmount::fromJson(Json(-0.015)).cents, -2);
    EXPECT_EQ(CrmAmount::fromJson(Json(1.7976931348623157e308)).invalid, true);
}

// Rounding down keeps an unfinished payment from looking larger than it is: 2 of 3 is 66.66%, not
// 66.67%. Exactly 100 of 100 is still a normal share; more than the total, or a zero or missing
// total, is reported as over 100%, which also avoids dividing by zero.
TEST_F(CrmContractTest, PaidShareComesFromCentsRoundedDown)
{
    using Band = crmmoney::PaidShare::Band;
    struct Case {
        std::int64_t paid;
        std::optional<std::int64_t> total;
        const char* text;
        Band band;
    } cases[] = {
        { 30, 100, "30.00%", Band::Low },
        { 50, 100, "50.00%", Band::Middle },
        { 1000, 3000, "33.33%", Band::Middle },
        { 2, 3, "66.66%", Band::High },
        { 100, 100, "100.00%", Band::High },
        { 120, 100, "超100%", Band::High },
        { 5, 0, "超100%", Band::High },
        { 0, std::nullopt, "超100%", Band::High },
        { 0, 100, "0.00%", Band::Low },
    };
    for (const auto& c : cases) {
        const auto share = crmmoney::paidShare(c.paid, c.total);
        EXPECT_EQ(share.over, std::string(c.text) == "超100%") << c.paid;
        EXPECT_EQ(crmmoney::paidShareText(share), c.text) << c.paid;
        // The rows pin the bands at these points: 30.00% is still low, 33.33% and 50.00% are
        // middle, and 66.66% is high.
        EXPECT_EQ(share.band, c.band) << c.paid;
    }
    EXPECT_EQ(crmmoney::paidShareColor(crmmoney::paidShare(1000, 3000)), platform::Color::rgb(255, 192, 99));
}

TEST_F(CrmContractTest, DiscountAndPayTypeNames)
{
    struct Case {
        GNValue value;
        const char* text;
    } discounts[] = {
        { GNValue::integer(10), "无折扣" },
        { GNValue::integer(0), "无折扣" },
        { GNValue::decimal("10.00"), "无折扣" },
        { GNValue::text(""), "无折扣" },
        { GNValue(), "" },
        { GNValue::number(8.5), "8.5" },
        { GNValue::text("九折"), "九折" },
    };
    // Both 10 and 0 mean no discount, also when 10 arrives as the decimal 10.00. Empty text counts
    // as no discount too, but a value that is absent altogether gives an empty string. Other text
    // passes through unchanged.
    for (const auto& c : discounts)
        EXPECT_EQ(CrmContract::discountText(c.value), c.text) << c.value.textForm();

    // Code 0 is a real pay type, so a missing one must be nullopt and not 0. Codes outside 0 to 6
    // give an empty name.
    const std::pair<std::optional<std::int64_t>, const char*> payTypes[] = { { 0, "银行转账" }, { 1, "现金" },
        { 2, "汇款" }, { 3, "电汇" }, { 4, "支票" }, { 5, "本票" }, { 6, "其他" }, { 7, "" }, { -1, "" },
        { std::nullopt, "" } };
    // The -99 serves just to label the missing code in a failure message, since -1 is itself a
    // case.
    for (const auto& [code, name] : payTypes)
        EXPECT_EQ(crmpaytype::nameOf(code), name) << code.value_or(-99);
}

TEST_F(CrmContractTest, FormRowsFollowTheStyle)
{
    CrmContract fresh;
    auto rows = *fresh.fields();
    std::vector<std::string> titles;
    for (const auto& row : rows)
        titles.push_back(row[kTitle].textForm());
    // Compares the titles as one ordered list, so moving, adding or renaming a row in the form
    // fails here.
    EXPECT_EQ(titles, (std::vector<std::string> { "标题", "客户", "机会(选填)", "合同金额", "折扣", "签约日期", "我方签约人",
                          "客户签约人(选填)", "付款方式", "开始日期(选填)", "结束时间(选填)", "合同编号(选填)", "备注(选填)" }));
    EXPECT_EQ(rowOf(fresh, "customerName")[kType].textForm(), kTypeLabel2Edit);
    EXPECT_EQ(rowOf(fresh, "totalAmount")[kType].textForm(), kTypeNumber);
    // Seven options match the pay type codes 0 to 6.
    EXPECT_EQ(rowOf(fresh, "payType")[kOptions].count(), 7u);
    // A new contract of one customer shows it as a fixed label.
    fresh.setCustomerId(8);
    EXPECT_EQ(rowOf(fresh, "customerName")[kType].textForm(), kTypeLabel);
    EXPECT_FALSE(rowOf(fresh, "customerName").contains(kAction));

    const CrmContract editable(Json::parse(R"({"id":1,"operations":["CONTRACT_EDIT"]})"));
    EXPECT_EQ(rowOf(editable, "name")[kAction].textForm(), "editForm:");
    EXPECT_EQ(rowOf(editable, "signedPersonName")[kAction].textForm(), "chooseUser");
    // The remarks row stays read-only even on a contract that may be edited.
    EXPECT_TRUE(rowOf(editable, "remarks")[kReadOnly].asBool());

    const CrmContract readOnly(Json::parse(R"({"id":1,"payType":6})"));
    const auto readOnlyRows = readOnly.fields();
    for (const auto& row : *readOnlyRows)
        EXPECT_FALSE(row.contains(kAction)) << row[kKey].textForm();
    // A read-only row has no options to look the code up in, so its transformer has to turn the
    // stored 6 into the name.
    const auto payRow = rowOf(readOnly, "payType");
    EXPECT_FALSE(payRow.contains(kOptions));
    EXPECT_EQ(payRow[kValueTransformer].asTransformer()->forward(GNValue::integer(6)).textForm(), "其他");
}

TEST_F(CrmContractTest, StagesAreOneToThirtyInDigitsAndTheNextIsOneAboveTheHighest)
{
    const std::pair<const char*, std::optional<std::int64_t>> stages[] = { { "0", std::nullopt }, { "1", 1 },
        { "30", 30 }, { "31", std::nullopt }, { "1.5", std::nullopt }, { "2-", std::nullopt }, { "3a", std::nullopt },
        { "", std::nullopt }, { "-1", std::nullopt } };
    // The whole text must be digits: "1.5", "2-" and "3a" are refused instead of being read as 1,
    // 2 and 3. The range includes both ends, 1 and 30.
    for (const auto& [text, stage] : stages)
        EXPECT_EQ(crmcontract::validStage(text), stage) << text;

    EXPECT_EQ(crmcontract::proposedStage({ "1", "2", "5" }), 6);
    EXPECT_EQ(crmcontract::proposedStage({}), 1);
    EXPECT_EQ(crmcontract::proposedStage({ "0" }), 1);
    // The highest stage counts, not the last in the list, so {"5", "2"} proposes 6 and not 3. Gaps
    // are not filled either: {"1", "2", "5"} above also gives 6.
    EXPECT_EQ(crmcontract::proposedStage({ "5", "2" }), 6);
}

// The stage is checked before the amount: stage "31" with amount -0.01 breaks both rules and
// yields the stage message. The amount message is passed in by the caller.
TEST_F(CrmContractTest, PaymentChecksRunInOrder)
{
    struct Case {
        const char* stage;
        const char* amount;  // nullptr: none
        const char* message; // nullptr: passes
    } cases[] = {
        { "1", "0", nullptr },
        { "30", "999999999999.99", nullptr },
        { "3", nullptr, nullptr },
        { "0", "5", "期数必须在1～30之间" },
        { "31", "-0.01", "期数必须在1～30之间" },
        { "", "5", "期数必须在1～30之间" },
        { "1.5", "5", "期数必须在1～30之间" },
        { "2", "-0.01", "应收金额整数位不能超过12位，小数保留两位" },
        { "2", "1000000000000", "应收金额整数位不能超过12位，小数保留两位" },
        { "2", "abc", "应收金额整数位不能超过12位，小数保留两位" },
    };
    for (const auto& c : cases) {
        CrmContractPaymentPlan plan;
        plan.setStage(c.stage);
        plan.setAmount(c.amount ? CrmAmount::fromText(c.amount) : CrmAmount {});
        const auto message = plan.checkStageAndAmount("应收金额整数位不能超过12位，小数保留两位");
        EXPECT_EQ(message.value_or(""), c.message ? c.message : "") << c.stage << " " << (c.amount ? c.amount : "-");
        // The check also changes the plan: an amount left empty passes and is set to zero cents,
        // so a body built afterwards has a number to send.
        if (!c.amount && !message) {
            EXPECT_EQ(plan.amount().cents, 0);
        }
    }
}

TEST_F(CrmContractTest, PlanAndRecordReadingAndBodies)
{
    // Ids above 2147483647 show that they are not squeezed into 32 bits.
    const CrmContractPaymentPlan plan(Json::parse(R"({"id":3000000005,"contractId":3000000001,"stage":"3",
        "receivable":"3000","paidAmount":1000,"owner":3000000002,"ownerInfo":{"fullname":"李娜"},
        "paidDate":"1462233600000","operations":["CONTRACT_PLAN_EDIT"]})"));
    EXPECT_EQ(plan.paymentId(), 3000000005);
    EXPECT_EQ(plan.stage(), "3");
    EXPECT_EQ(plan.amount().cents, 300000);
    EXPECT_EQ(plan.paidCents(), 100000);
    EXPECT_EQ(plan.ownerName(), "李娜");
    EXPECT_EQ(plan.formStyle(), 1);
    // The stage is held as text but sent as the number 3. The paid amount is read from the reply
    // yet is not part of a plan's body.
    EXPECT_EQ(plan.toSearchParam(), (Json { { "contractId", 3000000001 }, { "stage", 3 }, { "receivable", 3000 },
                                        { "owner", 3000000002 }, { "paidDate", 1462233600000 }, { "description", "" },
                                        { "attachments", "" }, { "newAttachments", Json::array() } }));

    // The id, contract id and owner start at 2147483648, the first value past a signed 32-bit
    // integer. Pay type 7 is unknown and must give an empty name without spoiling the rest of the
    // record.
    const CrmContractPaymentRecord record(Json::parse(R"({"id":2147483648,"contractId":2147483649,"stage":2,
        "paidAmount":0.29,"payType":7,"isInvoice":true,"owner":2147483650})"));
    EXPECT_EQ(record.paymentId(), 2147483648);
    EXPECT_EQ(record.contractId(), 2147483649);
    EXPECT_EQ(record.owner(), 2147483650);
    EXPECT_EQ(record.payTypeName(), "");
    EXPECT_TRUE(record.isInvoice());
    EXPECT_EQ(record.formStyle(), 2);
    const Json body = record.toSearchParam();
    EXPECT_EQ(body["paidAmount"], 0.29);
    // The invoice flag is read as a boolean but sent as the number 1.
    EXPECT_EQ(body["isInvoice"], 1);
    EXPECT_EQ(body["owner"], 2147483650);
    EXPECT_EQ(body["stage"], 2);

    CrmContractPaymentRecord fresh;
    EXPECT_EQ(fresh.formStyle(), 0);
    // A new record leaves the pay type open, because 0 would already mean a bank transfer, while
    // its date and owner are filled in.
    EXPECT_EQ(fresh.payType(), std::nullopt);
    EXPECT_TRUE(fresh.paidDate());
    EXPECT_EQ(fresh.owner(), 501);
    EXPECT_FALSE(CrmContractPaymentRecord(Json::parse("{}")).isInvoice());
}

TEST_F(CrmContractTest, RecordRowsListNamesWhenEditableAndShowThemWhenNot)
{
    CrmContractPaymentRecord fresh;
    // While the row offers options it needs no transformer, as the names are in the list itself;
    // the read-only row further down has it the other way round.
    auto invoice = rowOf(fresh, "isInvoice");
    EXPECT_EQ(invoice[kType].textForm(), kTypeOption);
    EXPECT_FALSE(invoice.contains(kValueTransformer));
    EXPECT_EQ(invoice[kOptions].asList().back().textForm(), "已开票");

    const CrmContractPaymentRecord editable(Json::parse(R"({"id":1,"operations":["CONTRACT_RECORD_EDIT"]})"));
    const auto amount = rowOf(editable, "paidAmount");
    EXPECT_EQ(amount[kType].textForm(), kTypeLabel);
    EXPECT_EQ(amount[kAction].textForm(), "editForm:");

    // The flag comes as the number 1 here and as true in the test above, so both forms occur in
    // the replies being read.
    const CrmContractPaymentRecord readOnly(Json::parse(R"({"id":1,"payType":6,"isInvoice":1})"));
    const auto pay = rowOf(readOnly, "payType");
    EXPECT_FALSE(pay.contains(kOptions));
    EXPECT_EQ(pay[kValueTransformer].asTransformer()->forward(GNValue::integer(6)).textForm(), "其他");
    EXPECT_EQ(rowOf(readOnly, "isInvoice")[kValueTransformer].asTransformer()->forward(GNValue::integer(1)).textForm(),
        "已开票");
}

} // namespace crmcontracttest
