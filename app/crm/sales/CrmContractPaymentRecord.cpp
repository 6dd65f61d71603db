/*
 * Holds one received payment as a contract model that can be read from JSON, copied, edited
 * through a form and turned into a request body. The pay type and invoice flag live here, while
 * the date, stage, amount, owner and remarks come from CrmContractPayment. The field table
 * connects named form rows to these values through getter and setter lambdas, and fields() lists
 * the rows under those names, so the two have to agree. The pay type is optional throughout, which
 * keeps "not chosen" apart from code 0.
 */
#include "crm/sales/CrmContractPaymentRecord.h"

#include <ctime>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "crm/sales/CrmContractParts.h"

// Named, not anonymous: the unity build joins this file with others.
namespace crmcontractpaymentrecordfile {
using namespace gnform;

// The index is the stored invoice value: 0 gives kNotInvoiced and 1 gives kInvoiced.
const char* const kInvoiceNames[] = { CrmContractPaymentRecord::kNotInvoiced, CrmContractPaymentRecord::kInvoiced };

} // namespace crmcontractpaymentrecordfile

using namespace crmcontractpaymentrecordfile;

CrmContractPaymentRecord::CrmContractPaymentRecord()
{
    // std::time counts whole seconds since 1970, so paid dates are in seconds here, not
    // milliseconds.
    setPaidDate(static_cast<double>(std::time(nullptr)));
}

CrmContractPaymentRecord::CrmContractPaymentRecord(const Json& dict)
{
    // Owner and paid date are emptied before the dictionary is read, so this constructor does not
    // start from today's date as the default one does.
    setOwner(std::nullopt);
    setPaidDate(std::nullopt);
    initWithDictionary(dict);
}

void CrmContractPaymentRecord::initWithDictionary(const Json& dict)
{
    // A null or other non-object value leaves the fields as they stand; makeEmpty() relies on
    // this.
    if (!dict.is_object())
        return;
    CrmContractPayment::initWithDictionary(dict);
    payType_ = jsonIntegerAtPath(dict, "payType", 0);
    const Json invoice = jsonObjectAtPath(dict, "isInvoice");
    // The flag is accepted as a boolean, a number or a string. Nonzero numbers count as true, so 1
    // and 2 both do, and so does the text "true" or text that reads as a nonzero integer. A
    // missing key or any other kind gives false.
    isInvoice_ = invoice.is_boolean() ? invoice.get<bool>()
        : invoice.is_number()         ? invoice.get<double>() != 0
        : invoice.is_string()         ? (invoice.get<std::string>() == "true" || GNValue::text(invoice.get<std::string>()).asInt64() != 0)
                                      : false;
}

void CrmContractPaymentRecord::copy(const CrmBaseModel& other)
{
    CrmContractPayment::copy(other);
    // When the source is another kind of model, the cast gives null and the pay type and invoice
    // flag keep their values.
    if (const auto* from = dynamic_cast<const CrmContractPaymentRecord*>(&other)) {
        payType_ = from->payType_;
        isInvoice_ = from->isInvoice_;
    }
}

std::shared_ptr<CrmBaseModel> CrmContractPaymentRecord::makeEmpty() const
{
    // Json() is null, so the dictionary constructor yields a record without a paid date; the
    // default constructor would stamp the current time on it.
    return std::make_shared<CrmContractPaymentRecord>(Json());
}

std::shared_ptr<CrmContractPaymentRecord> CrmContractPaymentRecord::copyRecord() const
{
    // The cast is unchecked: it holds as long as copyWithZone() returns an object of the class
    // that makeEmpty() creates.
    return std::static_pointer_cast<CrmContractPaymentRecord>(copyWithZone());
}

std::string CrmContractPaymentRecord::payTypeName() const
{
    return crmpaytype::nameOf(payType_);
}

Json CrmContractPaymentRecord::toSearchParam(CrmParamFailure* failure) const
{
    Json body = Json::object();
    putShared(body, failure);
    // An unchosen pay type is sent as an empty string so that the key is still present; code 0 is
    // a real choice and goes out as 0.
    body["payType"] = payType_ ? Json(*payType_) : Json("");
    body["isInvoice"] = isInvoice_ ? 1 : 0;
    return body;
}

const GNFieldTable& CrmContractPaymentRecord::classFieldTable()
{
    using K = GNPropertyKind;
    using R = CrmContractPaymentRecord;
    static const GNFieldTable table("CrmContractPaymentRecord", &CrmContractPayment::classFieldTable(), [](GNFieldTable& t) {
        // The form's name for the amount kept by the base class; there is no separate member
        // behind it.
        t.add<R>("paidAmount", K::Float, [](const R& r) { return crmmoney::amountValue(r.amount()); },
            [](R& r, const GNValue& v) { r.setAmount(CrmAmount::fromValue(v)); });
        t.add<R>("payType", K::Integer, [](const R& r) { return r.payType_ ? GNValue::integer(*r.payType_) : GNValue(); },
            [](R& r, const GNValue& v) {
                // Nothing and empty text both clear the pay type. Without this test a cleared row
                // would go through asInt64() and could end up as a code.
                r.payType_ = v.isNothing() || (v.isText() && v.asText().empty()) ? std::nullopt
                                                                                    : std::optional<std::int64_t>(v.asInt64());
            });
        t.add<R>("isInvoice", K::Integer, [](const R& r) { return GNValue::integer(r.isInvoice_ ? 1 : 0); },
            [](R& r, const GNValue& v) { r.isInvoice_ = !v.isNothing() && v.asInt64() == 1; });
    });
    return table;
}

const GNFieldTable& CrmContractPaymentRecord::fieldTable() const
{
    return classFieldTable();
}

std::optional<GNValue::List> CrmContractPaymentRecord::fields() const
{
    // Style 2 makes the date, invoice and pay type rows labels. The amount takes number input in
    // style 0 alone, so style 1 shows a label for the amount beside a selectable date, invoice
    // state and pay type.
    const auto s = formStyle();
    GNValue::List rows;
    GNValue date = crmcontract::row("paidDate", "实际日期", s == 2 ? kTypeDateLabel : kTypeDate);
    date.set(kHeader, GNValue::text(""));
    rows.push_back(std::move(date));
    rows.push_back(stageRow());

    GNValue invoice = crmcontract::row("isInvoice", "是否开票", s == 2 ? kTypeLabel : kTypeOption);
    invoice.set(kHeader, GNValue::text(""));
    // The order has to match kInvoiceNames and the 0 and 1 that the field table exchanges for
    // "isInvoice".
    invoice.set(kOptions, GNValue::list({ GNValue::text(kNotInvoiced), GNValue::text(kInvoiced) }));
    invoice.set(kValueTransformer, GNValue::transformer([](const GNValue& v) {
        // Nothing becomes -1, so an unset value shows as empty text, not as "not invoiced". The
        // range test also keeps other numbers from indexing past the two names.
        const auto i = v.isNothing() ? -1 : v.asInt64();
        return GNValue::text(i == 0 || i == 1 ? kInvoiceNames[i] : "");
    }));
    rows.push_back(std::move(invoice));

    rows.push_back(amountRow("金额", s == 0 ? std::string(kTypeNumber) : std::string(kTypeLabel)));

    GNValue payType = crmcontract::row("payType", "付款方式", s == 2 ? kTypeLabel : kTypeOption);
    payType.set(kMaxLength, GNValue::integer(1000));
    GNValue::List names;
    for (const char* name : crmpaytype::kNames)
        names.push_back(GNValue::text(name));
    payType.set(kOptions, GNValue::list(std::move(names)));
    payType.set(kValueTransformer, GNValue::transformer([](const GNValue& v) {
        return GNValue::text(v.isNothing() ? std::string() : crmpaytype::nameOf(v.asInt64()));
    }));
    rows.push_back(std::move(payType));

    rows.push_back(ownerRow());
    rows.push_back(remarksRow());
    finishRows(rows, true);
    return rows;
}
