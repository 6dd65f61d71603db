// Expense claims and sub-forms as the server brings them: a stored claim
// ("reimburse/{id}") or a category tree read into groups, totalled in fen
// and packed into the save body, and a sub-form's template and records
// totalled by its formula. The amounts of the body never carry more than two
// decimals.
#include "FuzzTarget.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "approvals/QZSingleReimItem.h"
#include "approvals/ReimClaimRules.h"
#include "approvals/ReimItem.h"
#include "approvals/ReimMoney.h"
#include "approvals/ReviewSubformMath.h"

namespace {

bool hasAtMostTwoDecimals(const Json& number)
{
    const std::string text = number.dump();
    auto point = text.find('.');
    return point == std::string::npos || text.size() - point - 1 <= 2 || text.find('e') != std::string::npos;
}

void fuzzExpenseClaim(std::string_view data)
{
    const std::int64_t fen = reimmoney::fenFromText(data);
    fuzzCheck(fen >= -reimmoney::kMaximumFen && fen <= reimmoney::kMaximumFen, "an amount stays within the limit");
    fuzzCheck(reimmoney::fenFromText(reimmoney::text(fen)) == fen, "an amount's text reads back as it");

    const Json claim = dictionaryWithJsonString(data);
    std::vector<reimclaim::Group> groups;
    for (const auto& big : jsonArrayAtPath(claim, "categories/0/children"))
        for (auto& item : QZSingleReimItem::instancesFromMultiItemsDictionary(big))
            reimclaim::addItem(groups, item);
    for (const auto& big : jsonArrayAtPath(claim, "children"))
        reimclaim::addItem(groups, std::make_shared<QZSingleReimItem>(big));
    const Json body = reimclaim::saveBody(jsonStringAtPath(claim, "id"), groups, false);
    fuzzCheck(hasAtMostTwoDecimals(body["amount"]), "the claim total has at most two decimals");
    for (const auto& group : body["children"])
        fuzzCheck(hasAtMostTwoDecimals(group["amount"]), "a group total has at most two decimals");
    jsonStringFromObject(body);
    reimclaim::filterSourceData(claim);
    reimclaim::isCategoryTree(claim);
    ReimItem flat(claim);

    Json templateFields = jsonArrayAtPath(claim, "children/0/children");
    if (auto formula = subformmath::findFormulaField(templateFields, jsonStringAtPath(claim, "properties/formula"))) {
        fuzzCheck(formula->index < templateFields.size(), "the formula names a template field");
        subformmath::totalText(subformmath::total(jsonArrayAtPath(claim, "children"), *formula), formula->unit);
    }
}

[[maybe_unused]] const bool registeredExpenseClaim = registerFuzzTarget("expenseclaim", fuzzExpenseClaim);

} // namespace
