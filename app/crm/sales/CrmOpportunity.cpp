/*
 * Holds one sales opportunity and converts it between a JSON object, a request body and the rows
 * of an editor form. Stage and level are kept as ids and named on demand from one process-wide
 * dictionary, so the names follow once the dictionary arrives. dic() starts the load on the main
 * thread, oppLoad() fills the state from the cache or by a request, and the lookups by id read
 * only what is there. The mutex guards just the loaded JSON, so code that touches the scope, the
 * flags or the generation has to stay on one thread.
 */
#include "crm/sales/CrmOpportunity.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <mutex>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "crm/customers/CrmCustomer.h"
#include "crm/foundation/CrmUtil.h"
#include "crm/sales/CrmSalesIds.h"
#include "platform/foundation/RunLoop.h"

namespace {

using namespace gnform;

// The loaded dictionary and the scope it was loaded for. A reload bumps the
// generation, so that a reply for an earlier sign-in is dropped.
struct OppDictionaryState {
    // The store's queue reads names too: `loaded` is shared with it.
    std::mutex mutex;
    // Either {} or an object that passed oppIsDictionary(); a reply of another shape never
    // replaces it.
    Json loaded = Json::object();
    // The user-scoped key at the time of the load; dic() compares it with the current one to
    // notice a change of user or environment.
    std::string scope;
    // Set when a load begins, whatever it brings, so that repeated dic() calls do not send a
    // request each.
    bool known = false;
    // True from the sending of a request until its own reply or failure, or until resetDic().
    bool loading = false;
    int generation = 0;
};

OppDictionaryState& oppState()
{
    static OppDictionaryState s;
    return s;
}

// One of the two lists is enough; {} and values that are not objects fail, which makes oppLoad()
// ask the server.
bool oppIsDictionary(const Json& value)
{
    return value.is_object() && (value.contains("progress") || value.contains("level"));
}

// Takes the state's mutex itself, so a caller must not hold it: std::mutex cannot be locked twice
// by one thread.
void oppLoad()
{
    auto& s = oppState();
    s.scope = crmUserScopedKey(CrmOpportunity::kOppDicKey);
    s.known = true;
    const Json cached = CrmUtil::getValueforKey(CrmOpportunity::kOppDicKey);
    {
        std::lock_guard lock(s.mutex);
        s.loaded = oppIsDictionary(cached) ? cached : Json::object();
    }
    if (oppIsDictionary(cached))
        return;
    // Asked without waiting: a screen that needs the names meanwhile shows
    // them as unknown, and nothing turns the main loop inside another turn.
    s.loading = true;
    // Ties both callbacks to this request. If it carries 1, reloadDic() raises the counter to 2 in
    // resetDic(), and to 3 here if it has to ask again; the reply for 1 then matches neither and
    // changes nothing.
    const int generation = ++s.generation;
    crmGetRequest(CrmOpportunity::kDictionaryApi, Json::object(),
        [generation](const Json& reply) {
            auto& now = oppState();
            if (generation != now.generation)
                return;
            now.loading = false;
            const Json data = jsonObjectAtPath(reply, "data");
            // An unusable reply ends the loading but is not cached. As `known` stays true, dic()
            // asks again only after a reset or a change of scope.
            if (!oppIsDictionary(data))
                return;
            {
                // The lock ends with this block, so readers on other threads do not wait while the
                // value is stored in the cache.
                std::lock_guard lock(now.mutex);
                now.loaded = data;
            }
            CrmUtil::storeValue(data, CrmOpportunity::kOppDicKey);
        },
        [generation](const std::string&, const std::string&) {
            if (generation == oppState().generation)
                oppState().loading = false;
        });
}

// The first entry of the dictionary list whose "id" has the integer value.
Json oppEntryFor(const char* list, std::optional<std::int64_t> id)
{
    // Needed for more than speed: two empty optionals compare equal, so an absent id would match
    // the first entry that has no id of its own.
    if (!id)
        return jsonAbsent();
    // What is loaded only: a name asked for while rows are stored or drawn
    // never starts a request.
    Json loaded;
    {
        // Copies under the lock and searches afterwards, so the returned entry never refers to
        // JSON that a reply may replace.
        std::lock_guard lock(oppState().mutex);
        loaded = oppState().loaded;
    }
    for (const auto& entry : jsonArrayAtPath(loaded, list))
        if (entry.is_object() && jsonOptionalIntegerAtPath(entry, "id") == id)
            return entry;
    return jsonAbsent();
}

// "###,##0.00" in decimal style.
std::string oppGroupedAmount(double value)
{
    // The sign is set apart so that the grouping sees digits only. For -1234567.891 the buffer
    // holds "1234567.89" and the whole part has 7 digits; commas go in at 4 and then at 1, giving
    // "1,234,567", and the result is "-1,234,567.89". Working from the right keeps the positions
    // still to come valid.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f", std::fabs(value));
    std::string digits(buffer);
    const auto dot = digits.find('.');
    std::string whole = digits.substr(0, dot);
    for (int i = static_cast<int>(whole.size()) - 3; i > 0; i -= 3)
        whole.insert(static_cast<std::size_t>(i), ",");
    return (value < 0 ? "-" : "") + whole + digits.substr(dot);
}

GNValue oppRow(const char* key, const char* title, const std::string& type)
{
    GNFieldDict field;
    field[kKey] = GNValue::text(key);
    field[kTitle] = GNValue::text(title);
    field[kType] = GNValue::text(type);
    field[kTitleUp] = GNValue::boolean(true);
    return GNValue::dictionary(std::move(field));
}

// Keeps "no value" apart from 0, which could be a real id.
std::optional<std::int64_t> oppOptionalInteger(const GNValue& v)
{
    if (v.isNothing())
        return std::nullopt;
    return v.asInt64();
}

} // namespace

CrmOpportunity::CrmOpportunity(const Json& dict)
{
    initWithDictionary(dict);
}

std::shared_ptr<CrmOpportunity> CrmOpportunity::createNew()
{
    auto record = std::make_shared<CrmOpportunity>();
    record->expectedAmount_ = 1;
    record->expectedTime_ = static_cast<double>(std::time(nullptr));
    // On the main thread this may start the load. Until the dictionary is there, both paths find
    // nothing and the record stays without level and stage.
    const Json dictionary = dic();
    record->setLevel(jsonOptionalIntegerAtPath(dictionary, "level/0/id"));
    record->setProgress(jsonOptionalIntegerAtPath(dictionary, "progress/0/id"));
    return record;
}

std::shared_ptr<CrmBaseModel> CrmOpportunity::makeEmpty() const
{
    return createNew();
}

// Meant for a fresh record: the plain fields are overwritten even when their key is missing, while
// the expected time, stage and level keep their earlier value if the object has none.
void CrmOpportunity::initWithDictionary(const Json& dict)
{
    if (!dict.is_object())
        return;
    CrmBaseModel::initWithDictionary(dict);
    ownerName_ = jsonStringAtPath(dict, "ownerInfo/fullname");
    // Checked first because operator[] on a const Json requires the key to exist. The id is kept
    // as delivered, number or string.
    opportunityId_ = dict.contains("id") ? dict["id"] : jsonAbsent();
    name_ = jsonStringAtPath(dict, "name");
    Json customer = Json::object();
    const Json customerId = jsonObjectAtPath(dict, "customerId");
    customer["id"] = isAbsent(customerId) || customerId.is_null() ? Json("0") : customerId;
    customer["name"] = jsonStringAtPath(dict, "customerName");
    customer_ = std::make_shared<CrmCustomer>(customer);
    expectedAmount_ = jsonDoubleAtPath(dict, "expectedAmount", 0);
    // Milliseconds become seconds: 1500000000000 is kept as 1500000000. Zero, the default for a
    // missing key, must not turn into a date in 1970.
    const auto expected = jsonIntegerAtPath(dict, "expectedTime", 0);
    if (expected > 0)
        expectedTime_ = static_cast<double>(expected) / 1000;
    setProgress(jsonOptionalIntegerAtPath(dict, "progress"));
    setLevel(jsonOptionalIntegerAtPath(dict, "level"));
    remark_ = jsonStringAtPath(dict, "description");
    ownerId_ = dict.contains("owner") ? dict["owner"] : jsonAbsent();
}

// Values that are not set go out as empty strings, so the keys are present in every body. The time
// is turned back into whole milliseconds.
Json CrmOpportunity::toSearchDic() const
{
    Json body = Json::object();
    body["name"] = name_;
    body["customerId"] = customerId() ? Json(*customerId()) : Json("");
    body["expectedAmount"] = expectedAmount_;
    body["expectedTime"] = expectedTime_ ? Json(static_cast<std::int64_t>(*expectedTime_ * 1000)) : Json("");
    body["level"] = level_ ? Json(*level_) : Json("");
    body["progress"] = progress_ ? Json(*progress_) : Json("");
    body["description"] = remark_;
    return body;
}

void CrmOpportunity::copy(const CrmBaseModel& other)
{
    CrmBaseModel::copy(other);
    // A record of another type contributes only its base part. The customer copied below is the
    // same object, not a clone, so a change to it shows in both records.
    const auto* from = dynamic_cast<const CrmOpportunity*>(&other);
    if (!from)
        return;
    opportunityId_ = from->opportunityId_;
    name_ = from->name_;
    customer_ = from->customer_;
    expectedAmount_ = from->expectedAmount_;
    expectedTime_ = from->expectedTime_;
    // The setters ignore an absent value, so what this record already had stays when the other has
    // no level or stage.
    setLevel(from->level_);
    setProgress(from->progress_);
    progressName_ = from->progressName_;
    remark_ = from->remark_;
    ownerId_ = from->ownerId_;
}

// --- GNForm ---

const GNFieldTable& CrmOpportunity::classFieldTable()
{
    using K = GNPropertyKind;
    // Built once, on first use, on top of the base class's table. The accessors take the record as
    // an argument and capture nothing, so one table serves all instances.
    static const GNFieldTable table("CrmOpportunity", &CrmBaseModel::classFieldTable(), [](GNFieldTable& t) {
        t.add<CrmOpportunity>("name", K::Text, [](const CrmOpportunity& o) { return GNValue::text(o.name_); },
            [](CrmOpportunity& o, const GNValue& v) { o.name_ = v.isText() ? v.asText() : v.textForm(); });
        // Has no setter: the form can show the customer's name but not write it.
        t.add<CrmOpportunity>("customerName", K::Text,
            [](const CrmOpportunity& o) { return GNValue::text(o.customerName()); });
        t.add<CrmOpportunity>("expectedAmount", K::Float,
            [](const CrmOpportunity& o) { return GNValue::number(o.expectedAmount_); },
            [](CrmOpportunity& o, const GNValue& v) { o.expectedAmount_ = v.isNothing() ? 0 : v.asDouble(); });
        t.add<CrmOpportunity>("expectedTime", K::Date,
            [](const CrmOpportunity& o) { return o.expectedTime_ ? GNValue::date(*o.expectedTime_) : GNValue(); },
            [](CrmOpportunity& o, const GNValue& v) {
                o.expectedTime_ = v.isNothing() ? std::nullopt : std::optional<double>(v.asDateSeconds());
            });
        // Clearing this row or the level row leaves the old id, because the setters skip an absent
        // value; a cleared amount becomes 0 and a cleared date becomes unset.
        t.add<CrmOpportunity>("progress", K::Integer,
            [](const CrmOpportunity& o) { return o.progress_ ? GNValue::integer(*o.progress_) : GNValue(); },
            [](CrmOpportunity& o, const GNValue& v) { o.setProgress(oppOptionalInteger(v)); });
        t.add<CrmOpportunity>("level", K::Integer,
            [](const CrmOpportunity& o) { return o.level_ ? GNValue::integer(*o.level_) : GNValue(); },
            [](CrmOpportunity& o, const GNValue& v) { o.setLevel(oppOptionalInteger(v)); });
        t.add<CrmOpportunity>("remark", K::Text, [](const CrmOpportunity& o) { return GNValue::text(o.remark_); },
            [](CrmOpportunity& o, const GNValue& v) { o.remark_ = v.isText() ? v.asText() : v.textForm(); });
    });
    return table;
}

const GNFieldTable& CrmOpportunity::fieldTable() const
{
    return classFieldTable();
}

std::int64_t CrmOpportunity::formStyle() const
{
    // Tests the delivered JSON rather than opportunityId(), so what matters is whether an id is
    // there, not whether it reads as a number.
    if (isAbsent(opportunityId_) || opportunityId_.is_null())
        return 0;
    return hasAuthorization(kEditCode) ? 1 : 2;
}

std::optional<GNValue::List> CrmOpportunity::fields() const
{
    const std::int64_t style = formStyle();
    const std::string type = style == 0 ? kTypeLongText : style == 1 ? kTypeLabel2Edit : kTypeLabel;
    GNValue::List rows;

    GNValue nameRow = oppRow("name", "机会名称", type);
    nameRow.set(kPlaceholder, GNValue::text("必填"));
    nameRow.set(kMaxLength, GNValue::integer(20));
    rows.push_back(std::move(nameRow));

    // The customer can be chosen only for a new opportunity that has none yet. Testing for more
    // than 0 lets a customer with id 0 count as none.
    const bool customerFixed = style != 0 || (customerId() && *customerId() > 0);
    GNValue customerRow = oppRow("customerName", "客户", customerFixed ? kTypeLabel : kTypeLabel2Edit);
    customerRow.set(kHeader, GNValue::text(""));
    customerRow.set(kAction, GNValue::text("chooseCustomer"));
    rows.push_back(std::move(customerRow));

    GNValue amount = oppRow("expectedAmount", "预计成交金额", style == 0 ? std::string(kTypeNumber) : type);
    amount.set(kHeader, GNValue::text(""));
    amount.set(kMaxLength, GNValue::integer(14));
    amount.set(kValueTransformer, GNValue::transformer([](const GNValue& v) {
        return v.isNumber() ? GNValue::text(oppGroupedAmount(v.asDouble())) : GNValue::text(v.textForm());
    }));
    rows.push_back(std::move(amount));

    rows.push_back(oppRow("expectedTime", "预计成交时间", style == 2 ? kTypeDateLabel : kTypeDate));

    GNValue remark = oppRow("remark", "备注", type);
    remark.set(kHeader, GNValue::text(""));
    remark.set(kMaxLength, GNValue::integer(500));
    rows.push_back(std::move(remark));

    // The order of the two calls matters. The five rows so far end with time at 3 and remark at 4;
    // the stage goes in at 4 and pushes the remark to 5, then the level goes in at 5, giving time,
    // stage, level, remark.
    addOption(rows, "progress", "销售进度", std::string(), 4);
    addOption(rows, "level", "机会级别", std::nullopt, 5);

    // Runs after all rows are in, so the option rows get the edit action too. Dropping the action
    // from label rows comes last and also removes "chooseCustomer" when the customer is fixed.
    for (auto& field : rows) {
        if (style == 1 && field[kKey].textForm() != "customerName")
            field.set(kAction, GNValue::text("editForm:"));
        if (field[kType].textForm() == kTypeLabel)
            field.erase(kAction);
    }
    return rows;
}

void CrmOpportunity::addOption(GNValue::List& fields, const std::string& key, const std::string& name,
    const std::optional<std::string>& header, std::size_t index) const
{
    GNValue field = oppRow(key.c_str(), name.c_str(), formStyle() == 2 ? kTypeLabel : kTypeOption);
    if (header)
        field.set(kHeader, GNValue::text(*header));
    // Captures the key by value because the transformer outlives this call. It looks the name up
    // each time it runs, so a dictionary that arrives later is used.
    field.set(kValueTransformer, GNValue::transformer([key](const GNValue& v) {
        const auto id = oppOptionalInteger(v);
        if (key == "progress")
            return GNValue::text(progressFullNameForProgress(id));
        if (key == "level")
            return GNValue::text(levelNameForLevel(id));
        return GNValue::text("");
    }));
    if (formStyle() != 2) {
        GNValue::List options;
        // The choices are a snapshot: if dic() has only just started a load the list is empty, and
        // the rows must be built again once it has arrived. Entries without an id are left out.
        for (const auto& entry : jsonArrayAtPath(dic(), key))
            if (auto id = jsonOptionalIntegerAtPath(entry, "id"))
                options.push_back(GNValue::integer(*id));
        field.set(kOptions, GNValue::list(std::move(options)));
    }
    // An index past the end appends, since an iterator beyond end() would be invalid.
    fields.insert(fields.begin() + static_cast<std::ptrdiff_t>(std::min(index, fields.size())), std::move(field));
}

// --- The dictionary ---

Json CrmOpportunity::dic()
{
    // The thread test comes first, so other threads never read `known` or the scope. oppLoad() has
    // to finish before the lock below, as it locks the same mutex.
    auto& s = oppState();
    // Another user or environment has its own stages and levels.
    if (platform::RunLoop::isMainThread() && (!s.known || s.scope != crmUserScopedKey(kOppDicKey)))
        oppLoad();
    std::lock_guard lock(s.mutex);
    return s.loaded;
}

void CrmOpportunity::reloadDic()
{
    // Clears first, so that lookups show unknown names rather than the previous user's until the
    // new dictionary is in.
    resetDic();
    oppLoad();
}

bool CrmOpportunity::isLoadingDic()
{
    return oppState().loading;
}

void CrmOpportunity::resetDic()
{
    auto& s = oppState();
    {
        std::lock_guard lock(s.mutex);
        s.loaded = Json::object();
    }
    s.known = false;
    s.loading = false;
    s.scope.clear();
    // Makes a request still under way stale; otherwise its reply would fill the state that was
    // just emptied.
    ++s.generation;
}

std::string CrmOpportunity::progressNameForProgress(std::optional<std::int64_t> progress)
{
    const Json stage = oppEntryFor("progress", progress);
    return isAbsent(stage) ? kNoStage : jsonStringAtPath(stage, "name");
}

std::string CrmOpportunity::progressFullNameForProgress(std::optional<std::int64_t> progress)
{
    const Json stage = oppEntryFor("progress", progress);
    // Returns early so that an unknown stage reads as the bare placeholder, without "(%)". A stage
    // "A" with percentage "30" reads "A(30%)".
    if (isAbsent(stage))
        return kNoStage;
    return jsonStringAtPath(stage, "name") + "(" + jsonStringAtPath(stage, "percentage") + "%)";
}

std::optional<std::int64_t> CrmOpportunity::progressPercentForProgress(std::optional<std::int64_t> progress)
{
    const Json stage = oppEntryFor("progress", progress);
    // Nothing means the stage is unknown; a known stage without a percentage gives 0.
    if (isAbsent(stage))
        return std::nullopt;
    return jsonIntegerAtPath(stage, "percentage", 0);
}

std::string CrmOpportunity::levelNameForLevel(std::optional<std::int64_t> level)
{
    const Json entry = oppEntryFor("level", level);
    return isAbsent(entry) ? std::string() : jsonStringAtPath(entry, "name");
}

// --- Fields ---

std::optional<std::int64_t> CrmOpportunity::opportunityId() const { return crmIdNumber(opportunityId_); }

// Passing nothing makes the record new again for formStyle(), and with it the form.
void CrmOpportunity::setOpportunityId(std::optional<std::int64_t> v)
{
    opportunityId_ = v ? Json(*v) : jsonAbsent();
}

std::optional<std::int64_t> CrmOpportunity::customerId() const
{
    return customer_ ? customer_->customerId() : std::nullopt;
}

std::string CrmOpportunity::customerName() const
{
    return customer_ ? customer_->name() : std::string();
}

void CrmOpportunity::setLevel(std::optional<std::int64_t> v)
{
    if (v)
        level_ = v;
}

void CrmOpportunity::setProgress(std::optional<std::int64_t> v)
{
    if (v)
        progress_ = v;
}

std::string CrmOpportunity::progressName() const
{
    // The dictionary wins over the stored name as soon as it knows the stage, so a renamed stage
    // shows its new name. With neither, the result is kNoStage.
    if (progressName_.empty() || !isAbsent(oppEntryFor("progress", progress_)))
        return progressNameForProgress(progress_);
    return progressName_;
}

std::optional<std::int64_t> CrmOpportunity::ownerId() const { return crmIdNumber(ownerId_); }
