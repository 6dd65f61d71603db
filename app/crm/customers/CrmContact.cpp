/*
 * Carries a contact between the server's JSON, its own fields and the editor form. Reading a reply
 * fills the fields; fields() then describes rows whose keys lead back to the values, fixed keys
 * through the field table and phone rows through the undefined-key methods. Form keys differ from
 * the server's names, such as "duty" for "title" and "remark" for "description". toSearchDic()
 * gathers the edited values into a request body, where the empty phone entries kept for typing are
 * dropped.
 */
#include "crm/customers/CrmContact.h"

#include <charconv>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "crm/customers/CrmCustomer.h"

namespace {

using namespace gnform;

// Walks from comma to comma. For "1,,2" it keeps 0 to 1, skips the empty span at 2 and keeps 3 to
// 4; start then becomes 5, past the size of 4, and the loop ends. Empty text gives an empty list.
std::vector<std::string> nonEmptyPieces(const std::string& text)
{
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= text.size()) {
        auto end = text.find(',', start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

// The index of a phone row's key ("phone0", "phone12"); none for any other
// key.
std::optional<std::size_t> phoneIndex(std::string_view key)
{
    const std::string_view prefix = CrmContact::kPhoneKeyPrefix;
    if (key.size() <= prefix.size() || key.substr(0, prefix.size()) != prefix)
        return std::nullopt;
    std::size_t index = 0;
    const char* begin = key.data() + prefix.size();
    const char* end = key.data() + key.size();
    const auto read = std::from_chars(begin, end, index);
    // The digits must run to the end of the key and fit the index: "phone1x" stops early,
    // "phone-1" fails because the index is unsigned, and too large a number reports an error.
    if (read.ec != std::errc() || read.ptr != end)
        return std::nullopt;
    return index;
}

std::string textOf(const GNValue& v)
{
    return v.isText() ? v.asText() : (v.isNothing() ? std::string() : v.textForm());
}

} // namespace

CrmContact::CrmContact(const Json& dict)
{
    if (dict.is_object())
        initWithDictionary(dict);
}

void CrmContact::initWithDictionary(const Json& dict)
{
    if (!dict.is_object())
        return;
    CrmBaseModel::initWithDictionary(dict);
    contactId_ = jsonOptionalIntegerAtPath(dict, "id");
    contactName_ = jsonStringAtPath(dict, "name");
    contactPhones_ = nonEmptyPieces(jsonStringAtPath(dict, "phone"));
    duty_ = jsonStringAtPath(dict, "title");
    email_ = jsonStringAtPath(dict, "email");
    remark_ = jsonStringAtPath(dict, "description");
    card_ = jsonStringAtPath(dict, "card");
    address_ = jsonStringAtPath(dict, "address");
    department_ = jsonStringAtPath(dict, "department");
    ownerId_ = jsonStringAtPath(dict, "owner");

    // Dropped first, so that a contact read a second time does not keep its earlier customer. A
    // "customer" that is neither a list, absent nor null matches no branch below and leaves it
    // null.
    customer_ = nullptr;
    const Json customers = jsonObjectAtPath(dict, "customer");
    if (customers.is_array()) {
        for (const auto& element : customers)
            if (element.is_object())
                customer_ = std::make_shared<CrmCustomer>(element);
    } else if (isAbsent(customers) || customers.is_null()) {
        const auto name = jsonStringAtPath(dict, "customerName");
        const Json idValue = jsonObjectAtPath(dict, "customerId");
        // A null id reads -1 (no customer); a missing one counts as 0 and
        // gives a customer without id.
        std::optional<std::int64_t> id;
        if (idValue.is_null())
            id = -1;
        else if (!isAbsent(idValue))
            id = jsonOptionalIntegerAtPath(dict, "customerId").value_or(0);
        // With a name, a present id that gives no integer has become 0 and yields a customer with
        // id 0, while an id of -5 yields none.
        if (!name.empty() && id.value_or(0) >= 0) {
            customer_ = std::make_shared<CrmCustomer>();
            customer_->setName(name);
            customer_->setCustomerId(id);
        }
    }
}

Json CrmContact::toSearchDic(CrmParamFailure* failure) const
{
    Json param = Json::object();
    param["name"] = contactName_;
    param["phone"] = phones();
    param["title"] = duty_;
    param["email"] = email_;
    param["description"] = remark_;
    param["department"] = department_;
    param["address"] = address_;
    if (customer_ && customer_->customerId())
        param["customerId"] = *customer_->customerId();
    // A stored card wins over a photographed one: the picture is sent only while card_ is empty.
    if (!card_.empty()) {
        param["card"] = card_;
    } else if (cardImage_) {
        const Json uploaded = crmParamFromValue(GNValue::image(cardImage_), GNValue(), failure);
        if (uploaded.is_string() && !uploaded.get_ref<const std::string&>().empty())
            param["card"] = uploaded;
    }
    return param;
}

void CrmContact::copy(const CrmBaseModel& other)
{
    CrmBaseModel::copy(other);
    const auto* from = dynamic_cast<const CrmContact*>(&other);
    // Another kind of model hands over only its base part; the contact's own fields stay as they
    // were.
    if (!from)
        return;
    contactId_ = from->contactId_;
    contactName_ = from->contactName_;
    department_ = from->department_;
    duty_ = from->duty_;
    email_ = from->email_;
    address_ = from->address_;
    remark_ = from->remark_;
    card_ = from->card_;
    // Pictures never change once made: sharing one is a copy.
    cardImage_ = from->cardImage_;
    ownerId_ = from->ownerId_;
    contactPhones_ = from->contactPhones_;
    // Both contacts now share one customer object: a change made to it through either shows in
    // both.
    customer_ = from->customer_;
    jsonContent_ = from->jsonContent_;
    fixedCustomer_ = false;
}

const GNFieldTable& CrmContact::classFieldTable()
{
    using K = GNPropertyKind;
    // Built once, on the first call. The accessors outlive this block, so they capture the member
    // pointer by value and leave `t` alone.
    static const GNFieldTable table("CrmContact", &CrmBaseModel::classFieldTable(), [](GNFieldTable& t) {
        auto text = [&t](const char* key, std::string CrmContact::*member) {
            t.add<CrmContact>(key, K::Text, [member](const CrmContact& c) { return GNValue::text(c.*member); },
                [member](CrmContact& c, const GNValue& v) { c.*member = textOf(v); });
        };
        text("contactName", &CrmContact::contactName_);
        text("department", &CrmContact::department_);
        text("duty", &CrmContact::duty_);
        text("email", &CrmContact::email_);
        text("address", &CrmContact::address_);
        text("remark", &CrmContact::remark_);
        text("card", &CrmContact::card_);
        t.add<CrmContact>("customerName", K::Text, [](const CrmContact& c) { return GNValue::text(c.customerName()); });
        t.add<CrmContact>("cardImage", K::Image,
            [](const CrmContact& c) { return c.cardImage_ ? GNValue::image(c.cardImage_) : GNValue(); },
            [](CrmContact& c, const GNValue& v) { c.cardImage_ = v.asImage(); });
    });
    return table;
}

const GNFieldTable& CrmContact::fieldTable() const
{
    return classFieldTable();
}

std::int64_t CrmContact::formStyle() const
{
    if (!contactId_)
        return 0;
    return hasAuthorization(kEditCode) ? 1 : 2;
}

std::string CrmContact::formFieldType() const
{
    switch (formStyle()) {
    case 0: return kTypeLongText;
    case 1: return kTypeLabel2Edit;
    default: return kTypeLabel;
    }
}

GNValue CrmContact::textRow(const char* key, const char* title, const std::string& type, std::int64_t maxLength)
{
    GNFieldDict field;
    field[kKey] = GNValue::text(key);
    field[kTitle] = GNValue::text(title);
    field[kType] = GNValue::text(type);
    field[kTitleUp] = GNValue::boolean(true);
    if (maxLength > 0)
        field[kMaxLength] = GNValue::integer(maxLength);
    return GNValue::dictionary(std::move(field));
}

// Const because fields() calls it while describing the form. Repeated calls add nothing: {"1"}
// becomes {"1", ""}, and the next call finds the empty entry already last.
void CrmContact::keepOneEmptyPhone() const
{
    if (contactPhones_.empty() || !contactPhones_.back().empty())
        contactPhones_.emplace_back();
}

void CrmContact::appendPhoneRows(GNValue::List& rows, const char* type, const char* action, bool editable) const
{
    if (editable)
        keepOneEmptyPhone();
    // The number in each key is the entry's index, by which the undefined-key methods find it
    // again. Empty entries in the middle get a row too, so that the numbers stay in step.
    for (std::size_t i = 0; i < contactPhones_.size(); ++i) {
        GNValue row = textRow((std::string(kPhoneKeyPrefix) + std::to_string(i)).c_str(), "电话", type, 30);
        row.set(kPlaceholder, GNValue::text("添加新电话"));
        if (action)
            row.set(kAction, GNValue::text(action));
        rows.push_back(std::move(row));
    }
}

std::optional<GNValue::List> CrmContact::fields() const
{
    const std::int64_t style = formStyle();
    const std::string type = formFieldType();
    GNValue::List rows;
    GNValue name = textRow("contactName", "姓名", type, 100);
    name.set(kPlaceholder, GNValue::text("必填"));
    rows.push_back(std::move(name));

    // A fixed customer matters only for a new contact: with an id and the edit right the row stays
    // choosable whatever fixedCustomer_ says.
    const bool customerLabel = style == 2 || (style == 0 && fixedCustomer_);
    GNValue customerRow = textRow("customerName", "客户", customerLabel ? kTypeLabel : kTypeLabel2Edit, 0);
    customerRow.set(kPlaceholder, GNValue::text("选择已有的客户"));
    customerRow.set(kHeader, GNValue::text(""));
    customerRow.set(kAction, GNValue::text("chooseCustomer"));
    rows.push_back(std::move(customerRow));

    GNValue department = textRow("department", "部门", type, 100);
    department.set(kHeader, GNValue::text(""));
    rows.push_back(std::move(department));
    rows.push_back(textRow("duty", "职位", type, 100));
    // In the read-only style the phone rows get "editForm:" here too; the last loop removes it
    // because their type is a label.
    appendPhoneRows(rows, type.c_str(), style == 0 ? "phoneChanged:" : "editForm:", style != 2);
    rows.push_back(textRow("email", "邮箱", type, 200));
    rows.push_back(textRow("address", "联系地址", type, 500));
    if (!card_.empty()) {
        GNValue cardRow = textRow("card", "名片", kTypeImage, 0);
        cardRow.erase(kTitleUp);
        cardRow.set(kReadOnly, GNValue::boolean(true));
        cardRow.set(kHeader, GNValue::text(""));
        rows.push_back(std::move(cardRow));
    }
    GNValue remark = textRow("remark", "备注", type, 1000);
    remark.set(kHeader, GNValue::text(""));
    rows.push_back(std::move(remark));

    // A label does nothing when tapped; in the inline-edit style every other
    // row without an action edits its one field.
    for (auto& row : rows) {
        // The row's own type is tested, not the form's, so a fixed customer's row loses
        // "chooseCustomer" in a new contact while the rows around it stay editable.
        if (row[kType].textForm() == kTypeLabel) {
            row.erase(kAction);
            row.erase(kOptions);
        } else if (type == kTypeLabel2Edit && row[kAction].isNothing()) {
            row.set(kAction, GNValue::text("editForm:"));
        }
    }
    return rows;
}

GNValue CrmContact::valueForUndefinedKey(const std::string& key) const
{
    // A phone key past the end, such as "phone5" with two entries, gives an empty value and does
    // not reach the base class.
    if (const auto index = phoneIndex(key))
        return *index < contactPhones_.size() ? GNValue::text(contactPhones_[*index]) : GNValue();
    return CrmBaseModel::valueForUndefinedKey(key);
}

void CrmContact::setValueForUndefinedKey(const std::string& key, const GNValue& value)
{
    if (const auto index = phoneIndex(key)) {
        // With two entries, "phone1" overwrites, "phone2" appends and "phone3" is ignored, so a
        // write leaves no gap in the list. Clearing a number keeps its entry as "", and the later
        // rows keep their keys.
        if (*index < contactPhones_.size())
            contactPhones_[*index] = textOf(value);
        else if (*index == contactPhones_.size())
            contactPhones_.push_back(textOf(value));
        return;
    }
    CrmBaseModel::setValueForUndefinedKey(key, value);
}

std::string CrmContact::phones() const
{
    std::string joined;
    for (const auto& phone : contactPhones_) {
        if (phone.empty())
            continue;
        // The test is on the joined text, not on the position, so {"", "1", "", "2"} gives "1,2"
        // with no leading or double comma.
        if (!joined.empty())
            joined += ',';
        joined += phone;
    }
    return joined;
}

std::int64_t CrmContact::customerId() const
{
    return customer_ && customer_->customerId() ? *customer_->customerId() : -1;
}

std::string CrmContact::customerName() const
{
    return customer_ ? customer_->name() : std::string();
}

Json CrmContact::toSearchParam(CrmParamFailure* failure) const
{
    return toSearchDic(failure);
}
