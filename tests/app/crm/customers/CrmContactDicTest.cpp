/*
 * Checks the contact operations against a fake REST service: which request goes out, how the reply
 * is read, and which of the two blocks is called with what. A table drives it; each row runs one
 * operation, waits for its outcome and compares both the outcome and the traffic. The request
 * bodies are looked at once, after the table is done.
 */
#include "crm/customers/CrmContactDic.h"

#include <nlohmann/json.hpp>

#include "../../AppTest.h"
#include "../../FakeServer.h"
#include "SDK/NetClient/QZClient.h"
#include "crm/customers/CrmContact.h"
#include "crm/customers/CrmContactSearchParam.h"
#include "support/CrmRoutes.h"
#include "support/FakeRestService.h"

namespace {

using testsupport::CrmRoutes;
using testsupport::FakeRestReply;
using testsupport::FakeRestService;

// A signed-in client in front of the fake service, plus a recorder for the two callbacks. No
// screen or clock is needed.
class CrmContactDicTest : public apptest::AppTest {
protected:
    void SetUp() override
    {
        useFakeServer(service);
        QZClient::instance().setAccessToken("T1");
    }

    // What one operation's blocks got.
    struct Outcome {
        // Tells a finished operation from one still running; the two optionals alone would not say
        // when to stop waiting.
        bool done = false;
        std::optional<Json> success;
        std::optional<std::pair<std::string, std::string>> failure;
    };
    // The block keeps a reference, so the outcome has to live until the operation has answered.
    // The flag is set last, when the values are in place.
    CrmFailureBlock failureInto(Outcome& outcome)
    {
        return [&outcome](const std::string& message, const std::string& status) {
            outcome.failure = std::make_pair(message, status);
            outcome.done = true;
        };
    }

    FakeRestService service;
    CrmRoutes crm { service };
};

// The name is fixed, so that the bodies can be checked for it; the id alone decides between
// creating and updating.
CrmContact contactWithId(std::optional<std::int64_t> id)
{
    CrmContact contact;
    contact.setContactName("孙八");
    contact.setContactId(id);
    return contact;
}

// Rows with a null method are operations that must fail before anything is sent. They are checked
// by the number of requests staying the same.
TEST_F(CrmContactDicTest, EachOperationSendsItsRequestAndReadsItsReply)
{
    const Json granted = Json::array({ "CONTACT_ACCESS" });
    struct Case {
        const char* name;
        std::function<void(Outcome&, CrmFailureBlock)> run;
        const char* method;  // null: nothing is sent
        const char* path;
        FakeRestReply reply;
        std::optional<Json> success;  // what the success block got, as JSON
        std::optional<std::pair<std::string, std::string>> failure;
    };
    // Returns a runner that has the id copied into it, so the table can hold a runner for each id
    // after this call has returned.
    auto save = [](std::optional<std::int64_t> id) {
        return [id](Outcome& o, CrmFailureBlock failure) {
            CrmContactDic::saveContactToRemote(contactWithId(id), [&o](std::int64_t saved) {
                o.success = saved;
                o.done = true;
            }, std::move(failure));
        };
    };
    auto view = [](std::optional<std::int64_t> id) {
        return [id](Outcome& o, CrmFailureBlock failure) {
            CrmContactDic::contactForContactIdFromRemote(id, [&o](const std::shared_ptr<CrmContact>& c) {
                o.success = c->contactName();
                o.done = true;
            }, std::move(failure));
        };
    };
    auto search = [](Outcome& o, CrmFailureBlock failure) {
        CrmContactSearchParam param;
        param.searchString = "孙";
        CrmContactDic::contactsForParam(param, [&o](const auto& contacts) {
            o.success = contacts.size();
            o.done = true;
        }, std::move(failure));
    };
    // Creation reads the new id from the reply: the text "88" gives 88, and "x", which is no
    // number, gives 0. An update's reply is empty, so the success value 5 is the contact's own id.
    // A view takes the name from the inner item, "新", not from the outer object, and needs the
    // access right there: without it, the reply's message becomes the failure although the status
    // is "0".
    Case cases[] = {
        { "create", save(std::nullopt), "POST", "contact/create", CrmRoutes::success("88"), Json(88), std::nullopt },
        { "create with id 0", save(0), "POST", "contact/create", CrmRoutes::success("x"), Json(0), std::nullopt },
        { "update", save(5), "POST", "contact/5/update", CrmRoutes::success(nullptr), Json(5), std::nullopt },
        { "create refused", save(std::nullopt), "POST", "contact/create", CrmRoutes::failure("3", "姓名重复"),
          std::nullopt, std::make_pair("姓名重复", "3") },
        { "view", view(6), "GET", "contact/6/view",
          CrmRoutes::success({ { "name", "旧" }, { "item", { { "name", "新" }, { "operations", granted } } } }), Json("新"),
          std::nullopt },
        { "view without access", view(6), "GET", "contact/6/view",
          CrmRoutes::success({ { "message", "无权查看" }, { "item", { { "name", "新" } } } }), std::nullopt,
          std::make_pair("无权查看", "0") },
        { "view without data", view(6), "GET", "contact/6/view", FakeRestReply::json({ { "status", "0" } }), std::nullopt,
          std::make_pair("请求失败", "0") },
        { "view without id", view(std::nullopt), nullptr, "", CrmRoutes::success(nullptr), std::nullopt,
          std::make_pair("请求失败", "") },
        { "view with a negative id", view(-6), nullptr, "", CrmRoutes::success(nullptr), std::nullopt,
          std::make_pair("请求失败", "") },
        { "search", search, "POST", "contact/search/my",
          CrmRoutes::success({ { "items", { { { "id", 1 } }, { { "id", 2 } } } } }), Json(2), std::nullopt },
    };
    for (auto& c : cases) {
        if (c.method)
            crm.reply(c.method, c.path, c.reply);
        // The list of requests grows over the whole table, so each row is measured against the
        // count before it.
        const std::size_t before = crm.sent().size();
        Outcome outcome;
        c.run(outcome, failureInto(outcome));
        ASSERT_TRUE(testsupport::runUntil([&] { return outcome.done; })) << c.name;
        EXPECT_EQ(outcome.success, c.success) << c.name;
        EXPECT_EQ(outcome.failure, c.failure) << c.name;
        const auto sent = crm.sent();
        // Exactly one more request, or none. This also catches an operation that sends its request
        // twice.
        ASSERT_EQ(sent.size(), before + (c.method ? 1 : 0)) << c.name;
        if (!c.method)
            continue;
        EXPECT_EQ(sent.back().method, c.method) << c.name;
        EXPECT_EQ(sent.back().path, c.path) << c.name;
    }
    // The bodies: the contact's request object, the query's.
    std::map<std::string, Json> bodies;
    // Kept by path, so a later request replaces an earlier one. Of the three creations the last
    // body stays, which is enough because they send the same name.
    for (const auto& s : crm.sent())
        bodies[s.path] = s.body();
    EXPECT_EQ(bodies["contact/create"]["name"], "孙八");
    EXPECT_EQ(bodies["contact/5/update"]["name"], "孙八");
    // Only the search text was set, so the remaining fields show the parameter's defaults: the
    // first page, 20 entries from offset 0.
    EXPECT_EQ(bodies["contact/search/my"],
              Json({ { "contactType", 1 }, { "contactOrder", 2 }, { "term", "孙" }, { "offset", 0 }, { "limit", 20 } }));
}

} // namespace
