/*
 * Holds one customer and moves it between the server's JSON, the form rows and the parameters of a
 * save. Status, source, category and level are stored as codes with a display name beside each,
 * looked up in a dictionary that a replaceable hook supplies. Without a hook, or with one that
 * returns no object, codes still work and names are simply not filled in. Remarks combine a text,
 * files and images in one dictionary value, which reading, copying and saving each take apart by
 * the same three keys. Whether the customer has an id, and whether the user may edit it, decides
 * how the form is built.
 */
#include "crm/customers/CrmCustomer.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "crm/foundation/CrmJsonMembers.h"
#include "crm/foundation/CrmUtil.h"
#include "files/OAFileCenterRecord.h"

namespace {

using namespace gnform;

constexpr const char* kCustomerNoName = "无";

// An option id or a code as text: a number by its decimal digits.
std::string customerIdText(const Json& id)
{
    if (id.is_string())
        return id.get<std::string>();
    if (id.is_number_integer() || id.is_number_unsigned())
        return id.dump();
    if (id.is_number_float()) {
        // A whole number sent as a float must match the same integer code: 3.0 gives "3". 3.5
        // keeps its fraction and so matches no code.
        const double d = id.get<double>();
        if (d == static_cast<double>(static_cast<std::int64_t>(d)))
            return std::to_string(static_cast<std::int64_t>(d));
        return id.dump();
    }
    // Null, booleans and containers have no id text. In nameCodeFrom the empty result matches
    // nothing, as a code's digits are never empty.
    return {};
}

std::optional<std::int64_t> customerIntegerOf(const Json& value)
{
    // The reader works on a path, so the lone value is wrapped in an object to be converted by the
    // same rules as the record's own members.
    return jsonOptionalIntegerAtPath(Json { { "v", value } }, "v");
}

Json customerValueOf(const Json& dict, const char* key)
{
    // A missing key and a null value both come back as null; a caller that must tell them apart
    // has to look the key up itself, as the status does.
    auto it = dict.find(key);
    return it == dict.end() ? Json() : *it;
}

// The name the dictionary's list gives the code (the last match names it);
// `name` stays as it was when none does.
void nameCodeFrom(const Json& dic, const char* list, std::int64_t code, std::string& name)
{
    if (isAbsent(dic))
        return;
    // Compared as text because the list may write its ids either way: code 2 finds 2, "2" and 2.0.
    const std::string wanted = std::to_string(code);
    for (const auto& option : crmArrayAtPath(dic, list)) {
        if (!option.is_object())
            continue;
        const auto id = option.find("id");
        if (id != option.end() && customerIdText(*id) == wanted)
            name = jsonStringAtPath(option, "name");
    }
}

GNValue customerRemarks(std::string content, GNValue::List files, GNValue::List images)
{
    // All three keys are set even when empty, so that readers of the remarks find each with the
    // type they expect.
    GNValue::Dictionary remarks;
    remarks["content"] = GNValue::text(std::move(content));
    remarks["files"] = GNValue::list(std::move(files));
    remarks["images"] = GNValue::list(std::move(images));
    return GNValue::dictionary(std::move(remarks));
}

GNValue customerText(const std::string& text)
{
    return GNValue::text(text);
}

GNValue customerCode(const std::optional<std::int64_t>& code)
{
    // An unset code becomes a value of nothing, which keeps it apart from code 0.
    return code ? GNValue::integer(*code) : GNValue();
}

std::optional<std::int64_t> customerCodeFrom(const GNValue& v)
{
    if (v.isNothing())
        return std::nullopt;
    if (v.isText()) {
        const std::string& t = v.asText();
        // Empty text and text such as "3a" give no code instead of a number read from part of it;
        // "12" goes on to asInt64.
        if (t.empty() || t.find_first_not_of("-0123456789") != std::string::npos)
            return std::nullopt;
    }
    return v.asInt64();
}

} // namespace

std::function<Json()>& CrmCustomer::dictionaryHook()
{
    // One hook for the whole program, empty at first. The reference lets a caller assign it, and
    // the next lookup uses the new one.
    static std::function<Json()> hook;
    return hook;
}

Json CrmCustomer::customerDictionary()
{
    auto& hook = dictionaryHook();
    Json dic = hook ? hook() : jsonAbsent();
    // Anything but an object is turned into the absent value, so callers need only the isAbsent
    // check before reading lists from it.
    return dic.is_object() ? dic : jsonAbsent();
}

CrmCustomer::CrmCustomer()
{
    const Json dic = customerDictionary();
    // Status 1 applies when there is no dictionary or it has no readable default; a statusDefault
    // of 3 makes a new customer start at 3.
    std::int64_t status = 1;
    if (!isAbsent(dic))
        if (auto d = customerIntegerOf(customerValueOf(dic, "statusDefault")))
            status = *d;
    // The setters are used rather than the fields because they also look up the display names. No
    // id is set, which is what makes formStyle() treat the record as new.
    setStatus(status);
    setLevel(1);
    setSource(1);
    setCategory(1);
    remarks_ = customerRemarks("", {}, {});
}

CrmCustomer::CrmCustomer(const Json& dict)
{
    // Anything but an object (the path readers would read an array by index)
    // gives a record with no values.
    if (!dict.is_object())
        return;
    initWithDictionary(dict);
}

void CrmCustomer::initWithDictionary(const Json& dict)
{
    if (!dict.is_object())
        return;
    CrmBaseModel::initWithDictionary(dict);
    // No "id": a customer not yet at the server, saved by a create (an id
    // of 0 would send an update of no customer).
    customerId_ = jsonOptionalIntegerAtPath(dict, "id");
    name_ = jsonStringAtPath(dict, "name");
    phone_ = jsonStringAtPath(dict, "phone");
    fax_ = jsonStringAtPath(dict, "fax");
    url_ = jsonStringAtPath(dict, "url");
    address_ = jsonStringAtPath(dict, "address");
    zipcode_ = jsonStringAtPath(dict, "zipcode");

    GNValue::List files;
    for (const auto& record : CrmUtil::toOAFileCenterRecord(jsonArrayAtPath(dict, "newAttachments")))
        files.push_back(GNValue::object(record));
    GNValue::List images;
    const std::string attachments = jsonStringAtPath(dict, "attachments");
    if (!attachments.empty()) {
        // Each comma ends one entry and empty entries are kept: "a,,b" gives "a", "" and "b", and
        // "a," gives "a" and "". The test for empty text above is needed, as this loop would turn
        // it into one empty image.
        std::size_t start = 0;
        while (true) {
            const auto at = attachments.find(',', start);
            images.push_back(GNValue::text(attachments.substr(start, at == std::string::npos ? std::string::npos : at - start)));
            if (at == std::string::npos)
                break;
            start = at + 1;
        }
    }
    remarks_ = customerRemarks(jsonStringAtPath(dict, "description"), std::move(files), std::move(images));

    // The dictionary read once for the record's four codes: a page of
    // customers asked for it (a copy each time) four times a customer.
    const Json dic = customerDictionary();
    const auto code = [&dic](const char* list, std::optional<std::int64_t>& field, std::string& name, std::int64_t v) {
        field = v;
        nameCodeFrom(dic, list, v, name);
    };
    // A missing or unreadable source, level or category becomes code 0, not the 1 that a new
    // customer gets.
    code("source", source_, sourceName_, jsonOptionalIntegerAtPath(dict, "source").value_or(0));
    code("level", level_, levelName_, jsonOptionalIntegerAtPath(dict, "level").value_or(0));
    code("category", category_, categoryName_, jsonOptionalIntegerAtPath(dict, "category").value_or(0));
    // Without the key the status stays unknown; a null status is the default one.
    if (auto status = dict.find("status"); status != dict.end()) {
        // With a statusDefault of 3, a null status gives 3; with no dictionary it gives 1; a value
        // that can't be read as an integer gives 0.
        if (status->is_null()) {
            std::int64_t fallback = 1;
            if (!isAbsent(dic))
                fallback = customerIntegerOf(customerValueOf(dic, "statusDefault")).value_or(1);
            code("status", status_, statusName_, fallback);
        } else {
            code("status", status_, statusName_, customerIntegerOf(*status).value_or(0));
        }
    }
    ownerId_ = jsonOptionalIntegerAtPath(dict, "owner");
    // "owner" wins when both keys are present; "ownerId" is read only if it gives no integer.
    if (!ownerId_)
        ownerId_ = jsonOptionalIntegerAtPath(dict, "ownerId");
    createdAt_ = jsonOptionalIntegerAtPath(dict, "createdAt");
    updatedAt_ = jsonOptionalIntegerAtPath(dict, "updatedAt");
    followupAt_ = jsonOptionalIntegerAtPath(dict, "followupAt");
    // The counts and the openseaId stay as raw JSON, so an absent one remains null instead of
    // turning into 0.
    contactCount_ = customerValueOf(dict, "contactCount");
    opportunityCount_ = customerValueOf(dict, "opportunityCount");
    jointCount_ = customerValueOf(dict, "jointCount");
    contractCount_ = customerValueOf(dict, "contractCount");
    openseaId_ = customerValueOf(dict, "openseaId");
    openseaName_ = jsonStringAtPath(dict, "openseaName");
}

void CrmCustomer::setCode(const char* list, std::optional<std::int64_t>& code, std::string& name,
                          std::optional<std::int64_t> v)
{
    // Each call asks for the dictionary anew, which suits a single change. initWithDictionary goes
    // round this method to read it once for all four codes.
    code = v;
    if (v)
        nameCodeFrom(customerDictionary(), list, *v, name);
}

void CrmCustomer::setStatus(std::optional<std::int64_t> v)
{
    setCode("status", status_, statusName_, v);
}

void CrmCustomer::setSource(std::optional<std::int64_t> v)
{
    setCode("source", source_, sourceName_, v);
}

void CrmCustomer::setCategory(std::optional<std::int64_t> v)
{
    setCode("category", category_, categoryName_, v);
}

void CrmCustomer::setLevel(std::optional<std::int64_t> v)
{
    setCode("level", level_, levelName_, v);
}

Json CrmCustomer::toSearchParam(CrmParamFailure* failure) const
{
    Json param = CrmBaseModel::toSearchParam(failure);
    // Texts are sent even when empty, so clearing a field reaches the server, whereas a code is
    // left out when it is unset.
    param["name"] = name_;
    param["phone"] = phone_;
    param["fax"] = fax_;
    param["address"] = address_;
    param["url"] = url_;
    param["zipcode"] = zipcode_;
    param["description"] = remarks_["content"].asText();
    // The empty values passed along differ in type just as the two members do when read:
    // initWithDictionary takes attachments as one text and newAttachments as an array.
    param["attachments"] = crmParamFromValue(remarks_["images"], GNValue::text(""), failure);
    param["newAttachments"] = crmParamFromValue(remarks_["files"], GNValue::list({}), failure);
    if (source_)
        param["source"] = *source_;
    if (category_)
        param["category"] = *category_;
    if (level_)
        param["level"] = *level_;
    if (status_)
        param["status"] = *status_;
    return param;
}

std::shared_ptr<CrmBaseModel> CrmCustomer::makeEmpty() const
{
    // The tagged constructor is chosen because copy() sets the codes and names itself; default
    // codes looked up in the dictionary would only be overwritten.
    return std::shared_ptr<CrmCustomer>(new CrmCustomer(NoDefaults {}));
}

void CrmCustomer::copy(const CrmBaseModel& other)
{
    CrmBaseModel::copy(other);
    const auto* from = dynamic_cast<const CrmCustomer*>(&other);
    // A record of another type shares only the base part, which has been copied by now.
    if (!from)
        return;
    customerId_ = from->customerId_;
    name_ = from->name_;
    phone_ = from->phone_;
    fax_ = from->fax_;
    address_ = from->address_;
    url_ = from->url_;
    zipcode_ = from->zipcode_;
    // Codes and names are copied side by side without a lookup, so the copy shows the same names
    // even if the dictionary has changed since. A new field must be added to this list, or copies
    // lose it.
    source_ = from->source_;
    sourceName_ = from->sourceName_;
    category_ = from->category_;
    categoryName_ = from->categoryName_;
    level_ = from->level_;
    levelName_ = from->levelName_;
    status_ = from->status_;
    statusName_ = from->statusName_;
    ownerName_ = from->ownerName_;
    ownerId_ = from->ownerId_;
    createdAt_ = from->createdAt_;
    followupAt_ = from->followupAt_;
    updatedAt_ = from->updatedAt_;
    contactCount_ = from->contactCount_;
    opportunityCount_ = from->opportunityCount_;
    jointCount_ = from->jointCount_;
    contractCount_ = from->contractCount_;
    openseaId_ = from->openseaId_;
    openseaName_ = from->openseaName_;
    // New lists: changing the copy's remarks leaves these alone (the lists
    // are shared until changed).
    const GNValue& r = from->remarks_;
    remarks_ = customerRemarks(r["content"].asText(), r["files"].asList(), r["images"].asList());
}

const GNFieldTable& CrmCustomer::classFieldTable()
{
    using K = GNPropertyKind;
    // Built once, on the first call, and linked to the base class's table; the form reads and
    // writes the record through these entries by key.
    static const GNFieldTable table("CrmCustomer", &CrmBaseModel::classFieldTable(), [](GNFieldTable& t) {
        auto text = [&t](const char* key, std::string CrmCustomer::*member) {
            t.add<CrmCustomer>(key, K::Text, [member](const CrmCustomer& c) { return customerText(c.*member); },
                [member](CrmCustomer& c, const GNValue& v) { c.*member = v.isText() ? v.asText() : v.textForm(); });
        };
        text("name", &CrmCustomer::name_);
        text("phone", &CrmCustomer::phone_);
        text("fax", &CrmCustomer::fax_);
        text("url", &CrmCustomer::url_);
        text("address", &CrmCustomer::address_);
        text("zipcode", &CrmCustomer::zipcode_);
        // The four codes are written through their setters, so that the display name follows an
        // edit made in the form. Assigning the field directly would leave the old name beside the
        // new code.
        t.add<CrmCustomer>("status", K::Integer, [](const CrmCustomer& c) { return customerCode(c.status_); },
            [](CrmCustomer& c, const GNValue& v) { c.setStatus(customerCodeFrom(v)); });
        t.add<CrmCustomer>("source", K::Integer, [](const CrmCustomer& c) { return customerCode(c.source_); },
            [](CrmCustomer& c, const GNValue& v) { c.setSource(customerCodeFrom(v)); });
        t.add<CrmCustomer>("category", K::Integer, [](const CrmCustomer& c) { return customerCode(c.category_); },
            [](CrmCustomer& c, const GNValue& v) { c.setCategory(customerCodeFrom(v)); });
        t.add<CrmCustomer>("level", K::Integer, [](const CrmCustomer& c) { return customerCode(c.level_); },
            [](CrmCustomer& c, const GNValue& v) { c.setLevel(customerCodeFrom(v)); });
        // A write replaces the whole dictionary, so the new value has to bring content, files and
        // images with it.
        t.add<CrmCustomer>("remarks", K::Dictionary, [](const CrmCustomer& c) { return c.remarks_; },
            [](CrmCustomer& c, const GNValue& v) { c.remarks_ = v; });
        t.add<CrmCustomer>("ownerName", K::Text, [](const CrmCustomer& c) { return customerText(c.ownerName_); },
            [](CrmCustomer& c, const GNValue& v) { c.ownerName_ = v.isText() ? v.asText() : v.textForm(); });
    });
    return table;
}

const GNFieldTable& CrmCustomer::fieldTable() const
{
    return classFieldTable();
}

std::int64_t CrmCustomer::formStyle() const
{
    // 0 is a customer without an id, 1 one the user may edit, 2 one shown read-only. Only the
    // presence of the id counts, not its value.
    if (!customerId_)
        return 0;
    return hasAuthorization(kEditCode) ? 1 : 2;
}

void CrmCustomer::addOption(GNValue::List& fields, const std::string& key, const std::string& name) const
{
    const std::int64_t style = formStyle();
    const Json dic = customerDictionary();
    const Json options = isAbsent(dic) ? Json::array() : jsonArrayAtPath(dic, key);
    GNFieldDict field;
    field[kKey] = GNValue::text(key);
    field[kTitle] = GNValue::text(name);
    field[kType] = GNValue::text(style == 2 ? kTypeLabel : kTypeOption);
    field[kTitleUp] = GNValue::boolean(true);
    // The options are captured by value: the form may call this long after the method returned,
    // and it goes on naming codes from the list the row was built with.
    field[kValueTransformer] = GNValue::transformer([options](const GNValue& code) {
        const std::string wanted = code.textForm();
        for (const auto& option : options) {
            if (!option.is_object() || customerIdText(customerValueOf(option, "id")) != wanted)
                continue;
            // An option found but nameless shows "无", while a code that no option has shows an
            // empty text.
            const std::string optionName = jsonStringAtPath(option, "name");
            return GNValue::text(optionName.empty() ? kCustomerNoName : optionName);
        }
        return GNValue::text("");
    });
    // A read-only row gets no choices. For the others, an option whose id is not readable as an
    // integer is left out, since its code could not be stored.
    if (style != 2) {
        GNValue::List ids;
        for (const auto& option : options)
            if (option.is_object())
                if (auto id = customerIntegerOf(customerValueOf(option, "id")))
                    ids.push_back(GNValue::integer(*id));
        field[kOptions] = GNValue::list(std::move(ids));
    }
    if (key == "status")
        field[kHeader] = GNValue::text("");
    // Inserted before the last row, which fields() has made the remarks. Repeated calls therefore
    // keep their order: status, then source, both ahead of the remarks.
    const std::size_t at = fields.empty() ? 0 : fields.size() - 1;
    fields.insert(fields.begin() + static_cast<std::ptrdiff_t>(at), GNValue::dictionary(std::move(field)));
}

std::optional<GNValue::List> CrmCustomer::fields() const
{
    const std::int64_t style = formStyle();
    const char* textType = style == 0 ? kTypeLongText : (style == 1 ? kTypeLabel2Edit : kTypeLabel);
    GNValue::List rows;
    struct Row {
        const char* key;
        const char* title;
        std::int64_t maxLength;
        bool required;
    };
    static constexpr Row textRows[] = {
        { "name", "客户名称", 100, true }, { "phone", "电话", 30, false }, { "fax", "传真", 100, false },
        { "url", "网址", 200, false }, { "address", "地址", 500, false }, { "zipcode", "邮编", 100, false },
    };
    for (const auto& r : textRows) {
        GNFieldDict field;
        field[kKey] = GNValue::text(r.key);
        field[kTitle] = GNValue::text(r.title);
        field[kType] = GNValue::text(textType);
        if (r.required)
            field[kPlaceholder] = GNValue::text("必填");
        field[kMaxLength] = GNValue::integer(r.maxLength);
        field[kTitleUp] = GNValue::boolean(true);
        rows.push_back(GNValue::dictionary(std::move(field)));
    }
    GNFieldDict remarks;
    remarks[kKey] = GNValue::text("remarks");
    remarks[kTitle] = GNValue::text("备注");
    remarks[kType] = GNValue::text("note");
    remarks[kMaxLength] = GNValue::integer(1000);
    remarks[kTitleUp] = GNValue::boolean(true);
    remarks[kHeader] = GNValue::text("");
    // The remarks can be typed only while the customer is new; once it has an id the row is
    // read-only, even for a user who may edit the rest.
    remarks[kReadOnly] = GNValue::boolean(customerId_.has_value());
    rows.push_back(GNValue::dictionary(std::move(remarks)));

    const Json dic = customerDictionary();
    auto title = [&dic](const char* key, const char* fallback) {
        // The dictionary can rename these rows; a missing or empty title falls back to the
        // built-in one.
        const std::string t = isAbsent(dic) ? std::string() : jsonStringAtPath(dic, key);
        return t.empty() ? std::string(fallback) : t;
    };
    addOption(rows, "status", title("statusName", "客户状态"));
    addOption(rows, "source", title("sourceName", "客户来源"));
    addOption(rows, "category", title("categoryName", "客户分类"));
    addOption(rows, "level", title("levelName", "客户级别"));
    // Six text rows, four option rows and the remarks make eleven, so the index passed is 10, the
    // place of the remarks. The remarks must have been added before this, and before addOption,
    // for both to count from them.
    insertCustomFieldsWithStyle(style, rows, rows.size() - 1);
    // Done last, so that the option rows and any custom rows get the edit action as well.
    if (style == 1)
        for (auto& row : rows)
            row.set(kAction, GNValue::text("editForm:"));
    return rows;
}
