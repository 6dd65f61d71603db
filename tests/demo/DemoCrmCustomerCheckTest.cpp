/*
 * Runs the app's duplicate check for a company name and compares the names that come back, with
 * their match marks, and who holds each customer. check() turns the callback request into a plain
 * return value, which is an empty list when the request fails.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <map>

#include "crm/customers/CrmCustomer.h"
#include "crm/customers/CrmCustomerDic.h"
#include "crm/customers/CrmCustomerSearchParam.h"
#include "demo/DemoSignedInTest.h"

namespace democrmcustomerchecktest {

using testsupport::runUntil;

// The duplicate check over the repository's world, signed in as 王小明.
class DemoCrmCustomerCheckTest : public demotest::SignedInDemoTest {
protected:
    std::vector<std::shared_ptr<CrmCustomer>> check(const std::string& term)
    {
        CrmCustomerSearchParam param;
        param.searchString = term;
        std::vector<std::shared_ptr<CrmCustomer>> found;
        bool done = false;
        CrmCustomerDic::customerCheckForParam(param,
            [&](const std::vector<std::shared_ptr<CrmCustomer>>& customers) {
                found = customers;
                done = true;
            },
            [&](const std::string&, const std::string&) { done = true; });
        EXPECT_TRUE(runUntil([&] { return done; })) << console.str();
        return found;
    }
};

TEST_F(DemoCrmCustomerCheckTest, TheCompanySearchMarksWhatMatchedAndKeepsEveryOtherCharacter)
{
    std::map<std::string, std::string> owners;
    // Customers without an owner id lie in an open sea, so the sea's name stands in for the
    // owner's, with a suffix that tells the two apart.
    for (const auto& c : check("精密"))
        owners[c->name()] = c->ownerId() ? c->ownerName() : c->openseaName() + "(公海)";
    // The & and the angle brackets belong to the names and must come back unescaped beside the
    // added <hl> tags.
    EXPECT_EQ(owners, (std::map<std::string, std::string> {
        { "华东<hl>精密</hl>制造有限公司", "王小明" },
        { "星辰 & <hl>精密</hl>科技有限公司", "华东公海(公海)" },
        { "<星辰> <hl>精密</hl>仪器厂", "华北公海(公海)" },
        { "博雅<hl>精密</hl>设计工作室", "华东公海(公海)" },
    }));
    EXPECT_TRUE(check("").empty()) << "no term, no customers";
}

} // namespace democrmcustomerchecktest
