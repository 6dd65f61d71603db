/*
 * Adds to the shared payment the one amount that belongs to a plan alone, what has been paid so
 * far, and lays out the plan's form. The paid amount is read from the server's JSON, carried along
 * in copies and offered to the form read-only, but left out of the request body. The receivable is
 * the shared amount under the plan's own key.
 */
#include "crm/sales/CrmContractPaymentPlan.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "crm/sales/CrmContractParts.h"

// Named, not anonymous: the unity build joins this file with others.
namespace crmcontractpaymentplanfile {
using namespace gnform;
} // namespace crmcontractpaymentplanfile

using namespace crmcontractpaymentplanfile;

void CrmContractPaymentPlan::initWithDictionary(const Json& dict)
{
    // Anything but an object leaves the plan as it was.
    if (!dict.is_object())
        return;
    CrmContractPayment::initWithDictionary(dict);
    // A missing paid amount counts as 0 and also overwrites an earlier value.
    paidCents_ = CrmAmount::fromJson(jsonObjectAtPath(dict, "paidAmount")).cents.value_or(0);
}

void CrmContractPaymentPlan::copy(const CrmBaseModel& other)
{
    CrmContractPayment::copy(other);
    // Copying from another kind of model takes the shared fields only and keeps this paid amount.
    if (const auto* from = dynamic_cast<const CrmContractPaymentPlan*>(&other))
        paidCents_ = from->paidCents_;
}

std::shared_ptr<CrmBaseModel> CrmContractPaymentPlan::makeEmpty() const
{
    return std::make_shared<CrmContractPaymentPlan>();
}

std::shared_ptr<CrmContractPaymentPlan> CrmContractPaymentPlan::copyPlan() const
{
    // The static cast relies on the copy being a plan, which is why makeEmpty creates one.
    return std::static_pointer_cast<CrmContractPaymentPlan>(copyWithZone());
}

Json CrmContractPaymentPlan::toSearchParam(CrmParamFailure* failure) const
{
    Json body = Json::object();
    putShared(body, failure);
    return body;
}

const GNFieldTable& CrmContractPaymentPlan::classFieldTable()
{
    using K = GNPropertyKind;
    using P = CrmContractPaymentPlan;
    static const GNFieldTable table("CrmContractPaymentPlan", &CrmContractPayment::classFieldTable(), [](GNFieldTable& t) {
        t.add<P>("receivable", K::Float, [](const P& p) { return crmmoney::amountValue(p.amount()); },
            [](P& p, const GNValue& v) { p.setAmount(CrmAmount::fromValue(v)); });
        // No setter, unlike the receivable, so the form cannot write the paid amount.
        t.add<P>("paidAmount", K::Float, [](const P& p) { return crmmoney::amountValue(CrmAmount::ofCents(p.paidCents_)); });
    });
    return table;
}

const GNFieldTable& CrmContractPaymentPlan::fieldTable() const
{
    return classFieldTable();
}

std::optional<GNValue::List> CrmContractPaymentPlan::fields() const
{
    const auto s = formStyle();
    const std::string plain = formFieldType();
    GNValue::List rows;
    GNValue stage = stageRow();
    stage.set(kPlaceholder, GNValue::text(""));
    rows.push_back(std::move(stage));
    GNValue date = crmcontract::row("paidDate", "回款计划日期", s == 2 ? kTypeDateLabel : kTypeDate);
    date.set(kHeader, GNValue::text(""));
    rows.push_back(std::move(date));
    // A new plan takes the number type; in styles 1 and 2 the type comes from formFieldType().
    rows.push_back(amountRow("应收", s == 0 ? std::string(kTypeNumber) : plain));
    rows.push_back(ownerRow());
    rows.push_back(remarksRow());
    // Has to come last, as it adjusts the rows already built; false lets label rows keep their
    // options.
    finishRows(rows, false);
    return rows;
}
