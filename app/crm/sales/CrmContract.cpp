/*
 * Carries one contract between the JSON of a reply, the JSON body sent to the server and the rows
 * of an editor form. Reading fills typed members in which a missing id or date stays an empty
 * optional, and writing turns such gaps into "". The form rows use the names registered in the
 * field table, whose getters and setters work directly on the same members, so an edited value is
 * what the next body contains. The style from formStyle decides which row types and actions
 * fields() hands out.
 */
#include "crm/sales/CrmContract.h"

#include <cmath>
#include <ctime>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/QZUser.h"
#include "contacts/Contact.h"
#include "contacts/QZContactDoc.h"
#include "crm/sales/CrmContractParts.h"
#include "crm/sales/CrmSalesIds.h"

// Named, not anonymous: the unity build joins this file with others.
namespace crmcontractfile {

using namespace gnform;
using crmcontract::row;

// Builds the number from decimal text instead of a double, so no binary rounding enters here. An
// absent discount becomes a nothing value, which discountText shows as an empty string, while a
// present 0 becomes a number and shows as kNoDiscount.
GNValue discountValue(const CrmAmount& discount)
{
    return discount.cents ? GNValue::decimal(crmmoney::shortText(*discount.cents)) : GNValue();
}

GNValue optionalInteger(const std::optional<std::int64_t>& v)
{
    return v ? GNValue::integer(*v) : GNValue();
}

// Nothing and an empty text both mean "no value" and are caught before the conversion. That
// matters for the pay type, where 0 is one of the offered codes and must not be confused with an
// unset field.
std::optional<std::int64_t> integerOf(const GNValue& v)
{
    if (v.isNothing())
        return std::nullopt;
    if (v.isText() && v.asText().empty())
        return std::nullopt;
    return v.asInt64();
}

} // namespace crmcontractfile

using namespace crmcontractfile;

CrmContract::CrmContract()
{
    // Dates are held as seconds in a double; toSearchParam passes them through millisecondsOrEmpty
    // when they are sent.
    signedDate_ = static_cast<double>(std::time(nullptr));
    // Only a numeric id above zero counts as a signer. Otherwise signedPerson_ stays empty, though
    // the name below is still filled in.
    if (auto me = crmIdNumber(QZUser::currentUser().userId()); me && *me > 0)
        signedPerson_ = me;
    signedPersonName_ = QZUser::currentUser().fullname();
    remarks_ = crmcontract::emptyRemarks();
}

// The virtual call made here runs CrmContract's own initWithDictionary even when a derived object
// is being built, because the derived part does not exist yet.
CrmContract::CrmContract(const Json& dict)
{
    // An object sets every field, the remarks too.
    if (dict.is_object())
        initWithDictionary(dict);
    else
        remarks_ = crmcontract::emptyRemarks();
}

std::shared_ptr<CrmBaseModel> CrmContract::makeEmpty() const
{
    // A null Json takes the non-object branch of the constructor. The default constructor would
    // not do, since it stamps the present time and the signed-in user on the record.
    return std::make_shared<CrmContract>(Json());
}

// Replaces instead of merging: every field below is assigned again, so a key missing from the
// object does not leave the earlier value in place. Anything but an object returns before the
// first assignment and changes nothing.
void CrmContract::initWithDictionary(const Json& dict)
{
    if (!dict.is_object())
        return;
    CrmBaseModel::initWithDictionary(dict);
    using crmcontract::idAt;
    using crmcontract::secondsAt;
    contractId_ = idAt(dict, "id");
    name_ = jsonStringAtPath(dict, "name");
    customerId_ = idAt(dict, "customerId");
    customerName_ = jsonStringAtPath(dict, "customerName");
    opportunityId_ = idAt(dict, "opportunityId");
    opportunityName_ = jsonStringAtPath(dict, "opportunityName");
    customerOwnerId_ = jsonStringAtPath(dict, "customerOwnerId");
    customerOwnerName_ = jsonStringAtPath(dict, "customerOwnerIdInfo/fullname");
    const auto paid = CrmAmount::fromJson(jsonObjectAtPath(dict, "paidAmount"));
    // Held as a plain integer, so a reply without a paid amount cannot be told from one that says
    // 0.
    paidCents_ = paid.cents.value_or(0);
    totalAmount_ = CrmAmount::fromJson(jsonObjectAtPath(dict, "totalAmount"));
    // An absent total, like an absent discount below, is read as 0. A contract read from a reply
    // therefore sends 0 back, whereas one made by the default constructor keeps the amounts empty
    // and sends "" until they are set.
    if (totalAmount_.isEmpty())
        totalAmount_ = CrmAmount::ofCents(0);
    discount_ = CrmAmount::fromJson(jsonObjectAtPath(dict, "discount"));
    if (discount_.isEmpty())
        discount_ = CrmAmount::ofCents(0);
    signedDate_ = secondsAt(dict, "signedDate");
    signedPerson_ = idAt(dict, "signedPerson");
    signedPersonName_ = jsonStringAtPath(dict, "signedPersonName");
    customerSignedPerson_ = jsonStringAtPath(dict, "customerSignedPerson");
    payType_ = jsonIntegerAtPath(dict, "payType", 0);
    startDate_ = secondsAt(dict, "startDate");
    endDate_ = secondsAt(dict, "endDate");
    contractNum_ = jsonStringAtPath(dict, "contractNum");
    remarks_ = crmcontract::remarksFrom(dict);
    createdAt_ = secondsAt(dict, "createdAt").value_or(0);
}

Json CrmContract::toSearchParam(CrmParamFailure* failure) const
{
    using crmcontract::idOrEmpty;
    using crmcontract::millisecondsOrEmpty;
    Json body = CrmBaseModel::toSearchParam(failure);
    // Adding keys with operator[] throws on a JSON array or scalar, so any base result that is not
    // an object is replaced before the fields go in.
    if (!body.is_object())
        body = Json::object();
    body["customerId"] = idOrEmpty(customerId_);
    body["opportunityId"] = idOrEmpty(opportunityId_);
    body["name"] = name_;
    // The test is for presence, not for a non-zero value: 0 cents is sent as an amount, and ""
    // goes out only when there is none. The discount works the same way.
    body["totalAmount"] = totalAmount_.cents ? crmmoney::centsJson(*totalAmount_.cents) : Json("");
    body["discount"] = discount_.cents ? crmmoney::centsJson(*discount_.cents) : Json("");
    body["signedDate"] = millisecondsOrEmpty(signedDate_);
    body["signedPerson"] = idOrEmpty(signedPerson_);
    body["customerSignedPerson"] = customerSignedPerson_;
    // Code 0 is a real choice, so the optional is tested and not the number in it.
    body["payType"] = payType_ ? Json(*payType_) : Json("");
    body["startDate"] = millisecondsOrEmpty(startDate_);
    body["endDate"] = millisecondsOrEmpty(endDate_);
    body["contractNum"] = contractNum_;
    crmcontract::putRemarks(body, remarks_, failure);
    return body;
}

// The base part is copied even if the other model is not a contract; then the cast fails and the
// contract's own fields stay as they were. A member added to the class has to be added to this
// list as well, or copies lose it.
void CrmContract::copy(const CrmBaseModel& other)
{
    CrmBaseModel::copy(other);
    const auto* from = dynamic_cast<const CrmContract*>(&other);
    if (!from)
        return;
    contractId_ = from->contractId_;
    name_ = from->name_;
    customerId_ = from->customerId_;
    customerName_ = from->customerName_;
    opportunityId_ = from->opportunityId_;
    opportunityName_ = from->opportunityName_;
    customerOwnerId_ = from->customerOwnerId_;
    customerOwnerName_ = from->customerOwnerName_;
    paidCents_ = from->paidCents_;
    totalAmount_ = from->totalAmount_;
    discount_ = from->discount_;
    signedDate_ = from->signedDate_;
    signedPerson_ = from->signedPerson_;
    signedPersonName_ = from->signedPersonName_;
    customerSignedPerson_ = from->customerSignedPerson_;
    payType_ = from->payType_;
    startDate_ = from->startDate_;
    endDate_ = from->endDate_;
    contractNum_ = from->contractNum_;
    remarks_ = crmcontract::copyRemarks(from->remarks_);
    createdAt_ = from->createdAt_;
}

// The cast is unchecked, so it relies on the copy being a CrmContract, the type makeEmpty creates.
// A subclass that overrides makeEmpty must return something derived from this class.
std::shared_ptr<CrmContract> CrmContract::copyContract() const
{
    return std::static_pointer_cast<CrmContract>(copyWithZone());
}

// Looks the name up on first need and stores it in a mutable member, so a const call can change
// the object. If the directory has no such contact the name stays empty and the next call looks
// again. setSignedPerson does not touch a held name, so code that changes the signer must set or
// clear the name too.
const std::string& CrmContract::signedPersonName() const
{
    if (signedPersonName_.empty() && signedPerson_) {
        if (auto contact = QZContactDoc::instance().getContactWithId(std::to_string(*signedPerson_)))
            signedPersonName_ = contact->fullname();
    }
    return signedPersonName_;
}

// --- Texts ---

std::string CrmContract::discountText(const GNValue& discount)
{
    if (discount.isNothing())
        return {};
    if (discount.isText() && discount.asText().empty())
        return kNoDiscount;
    if (discount.isNumber()) {
        // Compares whole hundredths, not floating point numbers: 10 becomes 1000 and 0 stays 0,
        // both shown as kNoDiscount, while 8.5 becomes 850 and is shown as a number.
        const auto amount = CrmAmount::fromValue(discount);
        if (amount.cents && (*amount.cents == 0 || *amount.cents == 1000))
            return kNoDiscount;
        if (amount.cents)
            return crmmoney::shortText(*amount.cents);
    }
    // Reached by a non-empty text and by a number that gave no amount; both are shown as they
    // came.
    return discount.textForm();
}

// Takes the same route as the form's discount row, so a label and the editor show the same
// wording.
std::string CrmContract::discountText() const
{
    return discountText(discountValue(discount_));
}

// --- GNForm ---

const GNFieldTable& CrmContract::classFieldTable()
{
    using K = GNPropertyKind;
    using C = CrmContract;
    using crmcontract::dateOf;
    using crmcontract::dateValue;
    using crmcontract::textOf;
    // The static local is built on the first call and then shared by all contracts, so the lambdas
    // must work on the contract passed to them and hold no state of their own.
    static const GNFieldTable table("CrmContract", &CrmBaseModel::classFieldTable(), [](GNFieldTable& t) {
        t.add<C>("name", K::Text, [](const C& c) { return GNValue::text(c.name_); },
            [](C& c, const GNValue& v) { c.name_ = textOf(v); });
        // Registered without a setter, like opportunityName and signedPersonName. Their rows carry
        // a choose action instead, and the names change through the class's own set methods.
        t.add<C>("customerName", K::Text, [](const C& c) { return GNValue::text(c.customerName_); });
        t.add<C>("opportunityName", K::Text, [](const C& c) { return GNValue::text(c.opportunityName_); });
        t.add<C>("totalAmount", K::Float, [](const C& c) { return crmmoney::amountValue(c.totalAmount_); },
            [](C& c, const GNValue& v) { c.totalAmount_ = CrmAmount::fromValue(v); });
        t.add<C>("discount", K::Float, [](const C& c) { return discountValue(c.discount_); },
            [](C& c, const GNValue& v) { c.discount_ = CrmAmount::fromValue(v); });
        t.add<C>("signedDate", K::Date, [](const C& c) { return dateValue(c.signedDate_); },
            [](C& c, const GNValue& v) { c.signedDate_ = dateOf(v); });
        // Calls the accessor and not the member, so that an empty name is filled from the
        // directory when the form reads it.
        t.add<C>("signedPersonName", K::Text, [](const C& c) { return GNValue::text(c.signedPersonName()); });
        t.add<C>("customerSignedPerson", K::Text, [](const C& c) { return GNValue::text(c.customerSignedPerson_); },
            [](C& c, const GNValue& v) { c.customerSignedPerson_ = textOf(v); });
        t.add<C>("payType", K::Integer, [](const C& c) { return optionalInteger(c.payType_); },
            [](C& c, const GNValue& v) { c.payType_ = integerOf(v); });
        t.add<C>("startDate", K::Date, [](const C& c) { return dateValue(c.startDate_); },
            [](C& c, const GNValue& v) { c.startDate_ = dateOf(v); });
        t.add<C>("endDate", K::Date, [](const C& c) { return dateValue(c.endDate_); },
            [](C& c, const GNValue& v) { c.endDate_ = dateOf(v); });
        t.add<C>("contractNum", K::Text, [](const C& c) { return GNValue::text(c.contractNum_); },
            [](C& c, const GNValue& v) { c.contractNum_ = textOf(v); });
        // Any value that is not a dictionary is swapped for empty remarks, so clearing the field
        // cannot leave a text or a nothing value in remarks_.
        t.add<C>("remarks", K::Dictionary, [](const C& c) { return c.remarks_; },
            [](C& c, const GNValue& v) { c.remarks_ = v.isDictionary() ? v : crmcontract::emptyRemarks(); });
    });
    return table;
}

const GNFieldTable& CrmContract::fieldTable() const
{
    return classFieldTable();
}

// Style 0 gives direct inputs, 1 gives rows that open an editor when tapped, and 2 gives display
// only. For a record without an id, operations() separates one that came from a reply (2) from a
// new one (0).
std::int64_t CrmContract::formStyle() const
{
    if (!contractId_)
        return operations() ? 2 : 0;
    return hasAuthorization(kEditCode) ? 1 : 2;
}

std::string CrmContract::formFieldType() const
{
    return crmcontract::plainFieldType(formStyle());
}

// Builds the rows in display order, choosing each type by style, and settles the actions in one
// pass at the end. A row is moved into the list once complete, so its local variable must not be
// used afterwards.
std::optional<GNValue::List> CrmContract::fields() const
{
    const std::int64_t s = formStyle();
    const std::string plain = formFieldType();
    GNValue::List rows;

    GNValue nameRow = row("name", "标题", plain);
    nameRow.set(kPlaceholder, GNValue::text(""));
    nameRow.set(kMaxLength, GNValue::integer(30));
    rows.push_back(std::move(nameRow));

    // A new contract that already has a customer shows it as a fixed label; without one the
    // customer can be chosen. With style 1 it stays choosable even when set, and with style 2 it
    // is a label.
    const char* customerType = s == 0 ? (customerId_ ? kTypeLabel : kTypeLabel2Edit) : s == 1 ? kTypeLabel2Edit : kTypeLabel;
    GNValue customer = row("customerName", "客户", customerType);
    customer.set(kHeader, GNValue::text(""));
    customer.set(kAction, GNValue::text("chooseCustomer"));
    rows.push_back(std::move(customer));

    GNValue opportunity = row("opportunityName", "机会(选填)", s == 2 ? kTypeLabel : kTypeLabel2Edit);
    opportunity.set(kAction, GNValue::text("chooseOpportunity"));
    rows.push_back(std::move(opportunity));

    // For a new contract the plain type is long text, so the amount and the discount ask for the
    // number type instead.
    GNValue total = row("totalAmount", "合同金额", s == 0 ? std::string(kTypeNumber) : plain);
    total.set(kPlaceholder, GNValue::text("0.00"));
    total.set(kValueTransformer, crmmoney::amountTransformer());
    rows.push_back(std::move(total));

    GNValue discount = row("discount", "折扣", s == 0 ? std::string(kTypeNumber) : plain);
    discount.set(kMaxLength, GNValue::integer(500));
    discount.set(kPlaceholder, GNValue::text(kNoDiscount));
    // The lambda captures nothing and calls the static discountText, so the row does not depend on
    // this contract staying alive.
    discount.set(kValueTransformer,
        GNValue::transformer([](const GNValue& v) { return GNValue::text(discountText(v)); }));
    rows.push_back(std::move(discount));

    GNValue signedDate = row("signedDate", "签约日期", s == 2 ? kTypeDateLabel : kTypeDate);
    signedDate.set(kHeader, GNValue::text(""));
    rows.push_back(std::move(signedDate));

    GNValue signer = row("signedPersonName", "我方签约人", s == 2 ? kTypeLabel : kTypeLabel2Edit);
    signer.set(kAction, GNValue::text("chooseUser"));
    rows.push_back(std::move(signer));

    GNValue customerSigner = row("customerSignedPerson", "客户签约人(选填)", plain);
    customerSigner.set(kMaxLength, GNValue::integer(30));
    rows.push_back(std::move(customerSigner));

    GNValue payType = row("payType", "付款方式", s == 2 ? kTypeLabel : kTypeOption);
    // The options are the bare codes 0 to kCount - 1. The transformer below supplies their names,
    // so payType_ keeps storing a code and never a text.
    GNValue::List codes;
    for (int code = 0; code < crmpaytype::kCount; ++code)
        codes.push_back(GNValue::integer(code));
    payType.set(kOptions, GNValue::list(std::move(codes)));
    payType.set(kValueTransformer, GNValue::transformer([](const GNValue& v) {
        // An unset pay type is handled before the conversion, so that it shows as blank and not as
        // the name of some code.
        return GNValue::text(v.isNothing() ? std::string() : crmpaytype::nameOf(v.asInt64()));
    }));
    payType.set(kMaxLength, GNValue::integer(1000));
    rows.push_back(std::move(payType));

    GNValue start = row("startDate", "开始日期(选填)", s == 2 ? kTypeDateLabel : kTypeDate);
    start.set(kHeader, GNValue::text(""));
    rows.push_back(std::move(start));
    rows.push_back(row("endDate", "结束时间(选填)", s == 2 ? kTypeDateLabel : kTypeDate));

    GNValue number = row("contractNum", "合同编号(选填)", plain);
    number.set(kMaxLength, GNValue::integer(50));
    rows.push_back(std::move(number));

    // Placing the custom fields at the current end puts them after the contract number and ahead
    // of the remarks. It also has to happen before the closing loop, which then treats them like
    // the built-in rows.
    insertCustomFieldsWithStyle(s, rows, rows.size());

    GNValue remarks = row("remarks", "备注(选填)", kTypeNote);
    remarks.set(kHeader, GNValue::text(""));
    remarks.set(kReadOnly, GNValue::boolean(contractId_.has_value() || s != 0));
    remarks.set(kMaxLength, GNValue::integer(1000));
    rows.push_back(std::move(remarks));

    // Plain labels lose their action and options, so the types chosen above decide what can be
    // tapped. With style 1, rows without an action of their own get the general editor: "name"
    // receives editForm:, while "customerName" keeps chooseCustomer.
    for (auto& field : rows) {
        if (field[kType].textForm() == kTypeLabel) {
            field.erase(kAction);
            field.erase(kOptions);
        } else if (s == 1 && !field.contains(kAction)) {
            field.set(kAction, GNValue::text("editForm:"));
        }
    }
    return rows;
}
