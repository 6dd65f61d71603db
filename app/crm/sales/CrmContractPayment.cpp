/*
 * Carries the shared part of a payment record: it is filled from a reply, checks stage and amount,
 * writes the shared body entries and builds the shared form rows. amountKey() names the amount
 * when it is read, sent and shown, so the three stay in step. formStyle() decides how rows behave:
 * 0 for free entry, 1 for editing in place, 2 for showing. Rows are built first and pass through
 * finishRows last, because it drops or adds actions by what they already hold.
 */
#include "crm/sales/CrmContractPayment.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/QZUser.h"
#include "crm/sales/CrmContractParts.h"
#include "crm/sales/CrmSalesIds.h"

// Named, not anonymous: the unity build joins this file with others.
namespace crmcontractpaymentfile {
using namespace gnform;
} // namespace crmcontractpaymentfile

using namespace crmcontractpaymentfile;

CrmContractPayment::CrmContractPayment()
{
    // A new record belongs to the signed-in user if that id is a number above 0; otherwise it has
    // no owner.
    if (auto me = crmIdNumber(QZUser::currentUser().userId()); me && *me > 0)
        owner_ = me;
    remarks_ = crmcontract::emptyRemarks();
}

void CrmContractPayment::initWithDictionary(const Json& dict)
{
    // A reply that is no object leaves the record as it was. An object replaces all fields set
    // below, so one without an owner clears the owner the constructor chose.
    if (!dict.is_object())
        return;
    CrmBaseModel::initWithDictionary(dict);
    paymentId_ = crmcontract::idAt(dict, "id");
    contractId_ = crmcontract::idAt(dict, "contractId");
    const Json stage = jsonObjectAtPath(dict, "stage");
    // A number is kept as its text, 3 as "3", and a stage of another kind becomes empty.
    stage_ = stage.is_string() ? stage.get<std::string>() : stage.is_number() ? jsonDescription(stage) : std::string();
    amount_ = CrmAmount::fromJson(jsonObjectAtPath(dict, amountKey()));
    // A missing amount turns into 0. An invalid one does not count as empty and stays invalid, so
    // checkStageAndAmount still refuses it.
    if (amount_.isEmpty())
        amount_ = CrmAmount::ofCents(0);
    owner_ = crmcontract::idAt(dict, "owner");
    ownerName_ = jsonStringAtPath(dict, "ownerInfo/fullname");
    paidDate_ = crmcontract::secondsAt(dict, "paidDate");
    remarks_ = crmcontract::remarksFrom(dict);
}

void CrmContractPayment::copy(const CrmBaseModel& other)
{
    CrmBaseModel::copy(other);
    const auto* from = dynamic_cast<const CrmContractPayment*>(&other);
    // From a model of another type just the base part is taken, and the fields below keep their
    // values.
    if (!from)
        return;
    paymentId_ = from->paymentId_;
    contractId_ = from->contractId_;
    stage_ = from->stage_;
    amount_ = from->amount_;
    owner_ = from->owner_;
    ownerName_ = from->ownerName_;
    paidDate_ = from->paidDate_;
    remarks_ = crmcontract::copyRemarks(from->remarks_);
}

// paymentId_ tells a stored record from a new one. A new one has style 0 unless operations() is
// set, which makes it 2; a stored one has 1 with the right that editCode() names and 2 without it.
std::int64_t CrmContractPayment::formStyle() const
{
    if (!paymentId_)
        return operations() ? 2 : 0;
    return hasAuthorization(editCode()) ? 1 : 2;
}

std::string CrmContractPayment::formFieldType() const
{
    return crmcontract::plainFieldType(formStyle());
}

// The stage comes first, so its message wins when both are wrong. An empty amount is set to 0 in
// the record itself, which is why this method is not const.
std::optional<std::string> CrmContractPayment::checkStageAndAmount(const char* amountMessage)
{
    if (!crmcontract::validStage(stage_))
        return std::string("期数必须在1～30之间");
    if (amount_.isEmpty())
        amount_ = CrmAmount::ofCents(0);
    // Both ends are allowed: 0 and 999999999999.99 pass, one cent more does not.
    if (amount_.invalid || !amount_.cents || *amount_.cents > kCrmMaxAmountCents || *amount_.cents < 0)
        return std::string(amountMessage);
    return std::nullopt;
}

void CrmContractPayment::putShared(Json& body, CrmParamFailure* failure) const
{
    body["contractId"] = crmcontract::idOrEmpty(contractId_);
    const auto stage = crmcontract::validStage(stage_);
    // A valid stage goes out as a number, "3" as 3; another text goes out as it stands.
    body["stage"] = stage ? Json(*stage) : Json(stage_);
    // An amount without cents, whether empty or invalid, is sent as an empty text; 123450 cents go
    // out as 1234.5.
    body[amountKey()] = amount_.cents ? crmmoney::centsJson(*amount_.cents) : Json("");
    body["owner"] = crmcontract::idOrEmpty(owner_);
    body["paidDate"] = crmcontract::millisecondsOrEmpty(paidDate_);
    crmcontract::putRemarks(body, remarks_, failure);
}

GNValue CrmContractPayment::stageRow() const
{
    const auto s = formStyle();
    // Style 0 takes the unsigned type here, since formFieldType() would give a long text row for
    // it.
    GNValue stage = crmcontract::row("stage", "期数", s == 0 ? std::string(kTypeUnsigned) : formFieldType());
    stage.set(kRealType, GNValue::text("integer"));
    // The stage reaches the record as typed, so that "1.5" or "3a" is
    // refused by the check rather than cut to a whole number on the way.
    stage.set(kValueTransformer, GNValue::transformer([](const GNValue& v) { return GNValue::text(v.textForm()); },
        [](const GNValue& v) { return GNValue::text(v.textForm()); }));
    return stage;
}

GNValue CrmContractPayment::amountRow(const char* title, const std::string& type) const
{
    GNValue amount = crmcontract::row(amountKey(), title, type);
    amount.set(kPlaceholder, GNValue::text("0.00"));
    amount.set(kRealType, GNValue::text("number"));
    amount.set(kValueTransformer, crmmoney::amountTransformer());
    return amount;
}

GNValue CrmContractPayment::ownerRow() const
{
    // The owner is picked and not typed, so style 0 uses the in-place type as well. The action is
    // set even on a label; finishRows takes it off again.
    GNValue owner = crmcontract::row("ownerName", "负责人", formStyle() == 2 ? kTypeLabel : kTypeLabel2Edit);
    owner.set(kAction, GNValue::text("chooseUser"));
    return owner;
}

GNValue CrmContractPayment::remarksRow() const
{
    GNValue remarks = crmcontract::row("remarks", "备注(选填)", kTypeNote);
    remarks.set(kHeader, GNValue::text(""));
    // Remarks can be typed here just for a new record of style 0. A stored one stays read-only
    // even in style 1, where finishRows gives the row "editForm:" instead.
    remarks.set(kReadOnly, GNValue::boolean(paymentId_.has_value() || formStyle() != 0));
    remarks.set(kMaxLength, GNValue::integer(1000));
    return remarks;
}

void CrmContractPayment::finishRows(GNValue::List& rows, bool labelsLoseOptions) const
{
    const bool editsInPlace = formFieldType() == kTypeLabel2Edit;
    for (auto& field : rows) {
        const std::string type = field[kType].textForm();
        if (type == kTypeOption)
            field.erase(kValueTransformer);
        if (type == kTypeLabel) {
            field.erase(kAction);
            if (labelsLoseOptions)
                field.erase(kOptions);
        }
        // Comes after the removals above, as it looks at whether an action is left. A row with its
        // own, such as "chooseUser" on an in-place owner row, keeps it.
        if (editsInPlace && !field.contains(kAction))
            field.set(kAction, GNValue::text("editForm:"));
    }
}

const GNFieldTable& CrmContractPayment::classFieldTable()
{
    using K = GNPropertyKind;
    using P = CrmContractPayment;
    // Built once, at the first call, on top of the base model's table, and shared by all records.
    static const GNFieldTable table("CrmContractPayment", &CrmBaseModel::classFieldTable(), [](GNFieldTable& t) {
        t.add<P>("stage", K::Text, [](const P& p) { return p.stage_.empty() ? GNValue() : GNValue::text(p.stage_); },
            [](P& p, const GNValue& v) { p.stage_ = crmcontract::textOf(v); });
        // Has a getter alone, so writing a row cannot change the name apart from the owner id.
        t.add<P>("ownerName", K::Text, [](const P& p) { return GNValue::text(p.ownerName_); });
        t.add<P>("paidDate", K::Date, [](const P& p) { return crmcontract::dateValue(p.paidDate_); },
            [](P& p, const GNValue& v) { p.paidDate_ = crmcontract::dateOf(v); });
        // A value that is no dictionary is replaced by the empty remarks, so copyRemarks and
        // putRemarks still find a dictionary to look into.
        t.add<P>("remarks", K::Dictionary, [](const P& p) { return p.remarks_; },
            [](P& p, const GNValue& v) { p.remarks_ = v.isDictionary() ? v : crmcontract::emptyRemarks(); });
    });
    return table;
}

const GNFieldTable& CrmContractPayment::fieldTable() const
{
    return classFieldTable();
}
