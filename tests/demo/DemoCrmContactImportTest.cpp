/*
 * Posts address-book entries to the demo service and checks which of them become contacts.
 * import() sends a list and returns the reply; unlinkedNames() then asks through the app's contact
 * search whether the accepted names turned up. Both wait on a flag that their callbacks set, so
 * the test reads as a plain sequence.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/RequestFunctions.h"
#include "crm/customers/CrmContact.h"
#include "crm/customers/CrmContactDic.h"
#include "crm/customers/CrmContactSearchParam.h"
#include "demo/DemoSignedInTest.h"

namespace democrmcontactimporttest {

using testsupport::runUntil;

// The address-book import against the repository's world, signed in as
// 王小明 (whose contact 王建国 has 13971278919).
class DemoCrmContactImportTest : public demotest::SignedInDemoTest {
protected:
    struct Answer {
        Json data;
        std::optional<std::string> message;
    };
    // The items go out as given, even when they are not a list, so that a malformed body can be
    // tested too.
    Answer import(const Json& items)
    {
        Answer answer;
        bool done = false;
        apiRequest("contact/import", ApiRequestMethod::POST, Json { { "items", items } },
            [&](const Json& data, const std::optional<std::string>& message, const std::optional<std::string>&) {
                answer = { data, message };
                done = true;
            });
        EXPECT_TRUE(runUntil([&] { return done; }));
        return answer;
    }
    std::vector<std::string> unlinkedNames()
    {
        std::vector<std::string> names;
        bool done = false;
        CrmContactSearchParam param;
        param.searchMode = 3;
        // The names come from a single page, so a contact beyond the first hundred would be
        // missed.
        param.limit = 100;
        CrmContactDic::contactsForParam(param,
            [&](const std::vector<std::shared_ptr<CrmContact>>& contacts) {
                for (const auto& c : contacts)
                    names.push_back(c->contactName());
                done = true;
            },
            [&](const std::string&, const std::string&) { done = true; });
        EXPECT_TRUE(runUntil([&] { return done; }));
        return names;
    }
    // The contactId carries the entry's position in the import, and the reply names accepted
    // entries by it.
    static Json item(const std::string& name, const std::string& phone, const std::string& position)
    {
        return { { "name", name }, { "phone", phone }, { "title", "" }, { "description", "" }, { "contactId", position } };
    }
};

TEST_F(DemoCrmContactImportTest, NamedNewNumbersAreTakenAndListedAsUnlinkedContacts)
{
    // Entry 1 has no name and entry 2 repeats 王建国's number, which leaves positions 0 and 3. Entry
    // 3 also shows that two numbers may share one phone field, parted by a comma.
    const auto answer = import(Json::array({ item("周杰", "13712340001", "0"), item("", "13712340002", "1"),
        item("王建国", "13971278919", "2"), item("吴敏", "13712340003,01088886666", "3") }));
    ASSERT_FALSE(answer.message);
    EXPECT_EQ(answer.data, Json::array({ "0", "3" })) << "no name, and a number already a contact's, are not taken";
    const auto names = unlinkedNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "周杰"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "吴敏"), names.end());

    // The same number now belongs to the contact made above, so the reply is an empty list.
    EXPECT_EQ(import(Json::array({ item("周杰", "13712340001", "0") })).data, Json::array())
        << "an entry imported once is not imported again";
    EXPECT_TRUE(import(Json::object()).message) << "a body without a list of items is refused";
}

} // namespace democrmcontactimporttest
