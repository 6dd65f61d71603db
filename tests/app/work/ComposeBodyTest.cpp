/*
 * Checks both directions of the composer's JSON: fields built from files, mentions, customers and
 * votes, and objects restored from a stored draft. For files and votes the built JSON is passed
 * straight to the reader, so the two sides must agree on keys and value types. Customer, receipt
 * and scope drafts are written out by hand, which also allows malformed values. Empty input has no
 * single form: an empty file or vote list gives an absent value, while mentions give empty arrays.
 */
#include "work/ComposeBody.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/customViews/attachments/VoteModel.h"
#include "app/AppTest.h"
#include "contacts/Contact.h"
#include "crm/customers/CrmCustomer.h"
#include "files/OAFileCenterFile.h"
#include "files/OAFileCenterRecord.h"

namespace {

// Builds a contact from a dictionary, with the type passed as text. In these tests type 0 is a
// user, 1 a department and 2 a group.
std::shared_ptr<Contact> composeContact(const char* id, const char* name, int type)
{
    return Contact::fromDict({ { "id", id }, { "fullname", name }, { "type", std::to_string(type) } });
}

} // namespace

class ComposeBodyTest : public apptest::AppTest { };

TEST_F(ComposeBodyTest, FilesCarryTheirLengthAsTextInDraftsAndAsANumberInSends)
{
    // The length goes in as a number, so the text in the draft must come from the conversion and
    // not from the input.
    auto file = OAFileCenterFile::instanceFromDict(
        { { "id", "f1" }, { "name", "计划.docx" }, { "type", "docx" }, { "version", "2" }, { "length", 1024 } });
    ASSERT_TRUE(file);
    const std::vector<FileItem> files { file };

    const Json draft = composeFileList(files, ComposeMode::draft);
    ASSERT_EQ(draft.size(), 1u);
    EXPECT_EQ(draft[0]["length"], "1024");
    EXPECT_EQ(draft[0]["id"], "f1");
    EXPECT_EQ(draft[0]["name"], "计划.docx");
    EXPECT_EQ(draft[0]["version"], "2");
    EXPECT_EQ(draft[0]["type"], "docx");
    EXPECT_TRUE(draft[0].contains("url"));

    const Json send = composeFileList(files, ComposeMode::send);
    ASSERT_EQ(send.size(), 1u);
    EXPECT_TRUE(send[0]["length"].is_number());
    EXPECT_EQ(send[0]["length"], 1024);

    // No files gives an absent value rather than an empty array.
    EXPECT_TRUE(isAbsent(composeFileList({}, ComposeMode::send)));

    // A draft's files come back with their size.
    const auto restored = composeFilesFromDraft({ { "newAttachments", draft } });
    ASSERT_EQ(restored.size(), 1u);
    EXPECT_EQ(fileOfFileItem(restored[0])->fileSize(), 1024);
    EXPECT_EQ(fileOfFileItem(restored[0])->fileID(), "f1");
}

TEST_F(ComposeBodyTest, SendsOnlyMentionsStillNamedAndInsertsThemInTwoForms)
{
    const std::vector<std::shared_ptr<Contact>> users { composeContact("u2", "李四", 0), composeContact("u3", "王五", 0) };
    const std::vector<std::shared_ptr<Contact>> groups { composeContact("d1", "研发部", 1) };
    Json body = Json::object();
    // The text names only 李四, so u3 and the group d1 are dropped even though both were passed in.
    setComposeAtMembers(body, users, groups, "  \n@李四 请看\n");
    EXPECT_EQ(body["atUser"], Json::array({ "u2" }));
    EXPECT_EQ(body["atGroup"], Json::array());
    // The same body is used again: empty input must overwrite the earlier "u2" with an empty
    // array, not leave it in place.
    setComposeAtMembers(body, {}, {}, "");
    EXPECT_EQ(body["atUser"], Json::array());

    // The mention ends with a space in each case. It also gets one in front unless the text
    // already ends with a space; empty text and a line break still get it.
    struct Case {
        const char* before;
        const char* inserted;
    } cases[] = { { "", " @李四 " }, { "好的", " @李四 " }, { "好的 ", "@李四 " }, { "好的\n", " @李四 " } };
    for (const auto& c : cases)
        EXPECT_EQ(composeMentionInsertion(c.before, "李四"), c.inserted) << c.before;
}

// Restoring is lenient about value types. A receipt is on for the text "1" and the number 2, and
// off for "0", "x" and null, so unreadable values count as off.
TEST_F(ComposeBodyTest, RestoresCustomerVoteReceiptAndScopeFromADraft)
{
    // Customer: the first one, its draft form only with a name.
    auto named = std::make_shared<CrmCustomer>();
    named->setCustomerId(12);
    named->setName("华为");
    auto nameless = std::make_shared<CrmCustomer>();
    nameless->setCustomerId(13);
    Json body = Json::object();
    // Two customers go in and only the first is used. Its numeric id 12 is written as the text
    // "12".
    setComposeCustomer(body, { named, nameless });
    EXPECT_EQ(body["customerId"], "12");
    EXPECT_EQ(body["associateCustomer"], (Json { { "id", "12" }, { "name", "华为" } }));
    // Starts from a fresh object, because the whole body is compared and keys left from the named
    // customer would break the match.
    body = Json::object();
    setComposeCustomer(body, { nameless });
    EXPECT_EQ(body, (Json { { "customerId", "13" } }));
    auto customer = composeCustomerFromDraft({ { "associateCustomer", { { "id", "12" }, { "name", "华为" } } } });
    ASSERT_TRUE(customer);
    EXPECT_EQ(customer->customerId(), 12);
    // A customer is restored only with both an id and a name; an empty id or a missing name gives
    // null.
    EXPECT_FALSE(composeCustomerFromDraft({ { "associateCustomer", { { "id", "" }, { "name", "华为" } } } }));
    EXPECT_FALSE(composeCustomerFromDraft({ { "associateCustomer", { { "id", "12" } } } }));

    // Vote.
    const Json elements = composeVoteElements({ VoteModel("v1", "聚餐"), VoteModel("v2", "旅游") });
    // Only the first of the two votes is written, yet still inside an array, so reading it back
    // gives one vote.
    EXPECT_EQ(elements, (Json { { "voteList", { { { "id", "v1" }, { "title", "聚餐" } } } } }));
    EXPECT_TRUE(isAbsent(composeVoteElements({})));
    const auto votes = composeVotesFromDraft({ { "elementsObject", elements } });
    ASSERT_EQ(votes.size(), 1u);
    EXPECT_EQ(votes[0].voteId(), "v1");
    EXPECT_TRUE(composeVotesFromDraft({ { "elementsObject", "x" } }).empty());

    // Receipt.
    for (const auto& [value, on] : std::vector<std::pair<Json, bool>> { { "1", true }, { "0", false }, { 2, true }, { "x", false }, { nullptr, false } })
        EXPECT_EQ(composeReceiptFromDraft({ { "receiptRequired", value } }), on) << value.dump();

    // Scope: groups and departments back to their own lists, the group scope as stored.
    const Json draft { { "userScopeInfo", { { { "id", "u2" }, { "fullname", "李四" }, { "type", "0" } } } },
        { "groupScopeInfo",
            { { { "id", "g1" }, { "fullname", "项目群" }, { "type", "2" } }, { { "id", "d1" }, { "fullname", "研发部" }, { "type", "1" } } } } };
    // The mixed group list is split by type, "2" to groups and "1" to departments, while
    // groupAndDepartments keeps both in their stored order, g1 before d1.
    const auto scope = composeScopeFromDraft(draft);
    ASSERT_EQ(scope.users.size(), 1u);
    ASSERT_EQ(scope.departments.size(), 1u);
    EXPECT_EQ(scope.departments[0]->cid(), "d1");
    ASSERT_EQ(scope.groups.size(), 1u);
    EXPECT_EQ(scope.groups[0]->cid(), "g1");
    EXPECT_EQ(Contact::toIds(scope.groupAndDepartments), Json::array({ "g1", "d1" }));
}
