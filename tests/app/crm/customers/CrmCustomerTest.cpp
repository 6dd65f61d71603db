/*
 * Checks how a customer record is read from JSON and turned into remarks, request parameters and
 * form rows. The first and last tests walk tables of cases, build a customer from each and compare
 * what its accessors return. The middle test follows one record into its remarks and search
 * parameters, then edits a copy to show that the original stays as it was.
 */
#include "crm/customers/CrmCustomer.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace {

using Id = std::optional<std::int64_t>;

TEST(CrmCustomerTest, ReadsTheStoredFieldsFromReplyOrRow)
{
    // Expected values follow the JSON in member order: customerId, status, level, ownerId,
    // createdAt, name, phone. std::nullopt means unknown, which differs from a default such as
    // level 0 for an object without that key.
    struct Case {
        const char* json;
        Id customerId, status, level, ownerId, createdAt;
        std::string name, phone;
    } cases[] = {
        { R"({"id":7,"name":"张三","phone":13800000000,"status":"3","level":2,"owner":9,"ownerId":8,"createdAt":1700000000000})",
            7, 3, 2, 9, 1700000000000, "张三", "13800000000" },
        // Rows keep codes as texts and the owner under "ownerId".
        { R"({"id":"12","name":null,"status":"2","level":"4","ownerId":8})", 12, 2, 4, 8, std::nullopt, "", "" },
        // No id: a new customer; a null status is the default status; no status key leaves it unknown.
        { R"({"status":null})", std::nullopt, 1, 0, std::nullopt, std::nullopt, "", "" },
        { R"({})", std::nullopt, std::nullopt, 0, std::nullopt, std::nullopt, "", "" },
        // No object: no values at all.
        { R"([1,2])", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, "", "" },
    };
    for (const auto& c : cases) {
        CrmCustomer customer(Json::parse(c.json));
        EXPECT_EQ(customer.customerId(), c.customerId) << c.json;
        EXPECT_EQ(customer.status(), c.status) << c.json;
        EXPECT_EQ(customer.level(), c.level) << c.json;
        EXPECT_EQ(customer.ownerId(), c.ownerId) << c.json;
        EXPECT_EQ(customer.createdAt(), c.createdAt) << c.json;
        EXPECT_EQ(customer.name(), c.name) << c.json;
        EXPECT_EQ(customer.phone(), c.phone) << c.json;
    }
}

TEST(CrmCustomerTest, RemarksOwnerAndRequestObject)
{
    // customField is JSON inside a string, hence the second layer of escaped quotes; toSearchParam
    // gives it back as an object under customValueList. Both owner keys are present so that the
    // check below proves 9 under "owner" wins over 8 under "ownerId".
    CrmCustomer customer(Json::parse(R"({"id":12,"name":"甲","attachments":"http://a/1.jpg,http://a/2.jpg",
        "description":"说明","ownerInfo":{"fullname":"李娜"},"owner":9,"ownerId":8,"contractCount":3,
        "customFieldList":[{"id":70,"type":4,"name":"金额"}],"customField":"{\"customValueItemList\":[{\"id\":70,\"value\":\"3.5\"}]}"})"));
    EXPECT_EQ(customer.ownerName(), "李娜");
    EXPECT_EQ(customer.ownerId(), 9);
    EXPECT_EQ(customer.remarks()["images"].count(), 2u);
    const Json param = customer.toSearchParam();
    EXPECT_EQ(param["attachments"], "http://a/1.jpg,http://a/2.jpg");
    EXPECT_EQ(param["description"], "说明");
    EXPECT_EQ(param["newAttachments"], Json::array());
    EXPECT_EQ(param["customValueList"]["customValueItemList"][0]["value"], "3.5");
    EXPECT_FALSE(param.contains("status"));

    // A copy's remarks are its own.
    auto copied = std::static_pointer_cast<CrmCustomer>(customer.copyWithZone());
    EXPECT_EQ(copied->contractCount(), 3);
    auto remarks = copied->remarks();
    remarks.set("content", GNValue::text("改了"));
    // Emptying the nested list, not just replacing a text, proves that inner lists are separate
    // too: with a shared list the original would count 0 images instead of 2.
    remarks.mutableDictionary()["images"].mutableList().clear();
    copied->setRemarks(remarks);
    EXPECT_EQ(customer.remarks()["content"].asText(), "说明");
    EXPECT_EQ(customer.remarks()["images"].count(), 2u);

    // No attachments give no pictures.
    EXPECT_EQ(CrmCustomer(Json { { "attachments", "" } }).remarks()["images"].count(), 0u);
}

TEST(CrmCustomerTest, FormsPerStyle)
{
    struct Case {
        Json dict;
        std::int64_t style;
        const char* textType;
        bool codeOptions;
    } cases[] = {
        { nullptr, 0, "longtext", true },
        { { { "id", 3 }, { "operations", { "CUSTOMER_EDIT" } } }, 1, "label2edit", true },
        { { { "id", 3 } }, 2, "label", false },
    };
    for (const auto& c : cases) {
        // A null dict stands for the default constructor and gives style 0. An id together with
        // CUSTOMER_EDIT gives style 1, and an id alone gives style 2.
        CrmCustomer customer = c.dict.is_null() ? CrmCustomer() : CrmCustomer(c.dict);
        EXPECT_EQ(customer.formStyle(), c.style);
        const auto rows = *customer.fields();
        // Six texts, four codes, the remarks.
        ASSERT_EQ(rows.size(), 11u) << c.style;
        EXPECT_EQ(rows[0]["key"].asText(), "name");
        EXPECT_EQ(rows[0]["type"].asText(), c.textType);
        EXPECT_EQ(rows[0]["maxLength"].asInt64(), 100);
        EXPECT_EQ(rows[6]["key"].asText(), "status");
        EXPECT_EQ(rows[6]["title"].asText(), "客户状态");
        EXPECT_TRUE(rows[6].contains("header"));
        EXPECT_EQ(rows[6].contains("options"), c.codeOptions);
        EXPECT_EQ(rows[9]["key"].asText(), "level");
        EXPECT_EQ(rows[10]["key"].asText(), "remarks");
        EXPECT_EQ(rows[10]["type"].asText(), "note");
        // Only the form without a record has editable remarks; in style 1 they stay read-only
        // although row 3 carries the editForm: action.
        EXPECT_EQ(rows[10]["readOnly"].asBool(), c.style != 0);
        EXPECT_EQ(rows[3]["action"].asText(), c.style == 1 ? "editForm:" : "");
        // Without a dictionary a code shows nothing.
        EXPECT_EQ(rows[6]["valueTransformer"].asTransformer()->forward(GNValue::integer(1)).asText(), "");
    }
}

} // namespace
