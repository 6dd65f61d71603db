/*
 * Implements the form engine's variant value: building it from JSON, reading it as another type,
 * changing collections, comparing, and turning it into text or JSON. Readers fall back to an empty
 * result when the kind does not fit, so callers can chain them without checking first. Collections
 * sit behind shared pointers: copies of a value share one until a writer detaches its own. The
 * class-name table near the top maps between product class names and kinds. Kinds are derived from
 * the variant's index, which ties the enum in the header to the storage type.
 */
#include "crm/foundation/forms/GNValue.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "SDK/categories/StringToNumber.h"

namespace {

// Readers that return a reference need something that outlives the call when the kind does not
// match; these constants serve all such misses.
const std::string kGNEmptyText;
const GNValue::List kGNEmptyList;
const GNValue::Dictionary kGNEmptyDictionary;
const GNValue::IndexSet kGNEmptyIndexSet;
const GNValue kGNNoValue;

// Merges several lambdas into one visitor for std::visit. A lambda naming the exact type beats the
// generic const auto& one, so the generic lambda catches just the alternatives not listed.
template<class... F>
struct GNOverload : F... {
    using F::operator()...;
};
template<class... F>
GNOverload(F...) -> GNOverload<F...>;

std::string gnDoubleText(double v)
{
    if (!std::isfinite(v))
        return std::isnan(v) ? "nan" : (v > 0 ? "inf" : "-inf");
    // Integral values print without fraction or exponent: 5.0 gives "5". Below 1e21 that is at
    // most 21 digits plus a sign, which fits the buffer.
    if (v == std::trunc(v) && std::fabs(v) < 1e21) {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.0f", v);
        return buf;
    }
    char buf[64];
    // Gives the shortest text that reads back to the same double, so 19.99 stays "19.99". to_chars
    // writes no terminator, hence the length taken from r.ptr.
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

} // namespace

bool GNValueClass::isCollection() const
{
    switch (kind) {
    case Kind::Array: case Kind::MutableArray: case Kind::Set: case Kind::OrderedSet: case Kind::IndexSet:
    case Kind::Dictionary: case Kind::MutableDictionary:
        return true;
    default:
        return false;
    }
}

bool GNValueClass::isOrderedCollection() const
{
    // An index set counts as ordered here, since it is kept sorted, although isArrayLike() leaves
    // it out.
    return kind == Kind::Array || kind == Kind::MutableArray || kind == Kind::OrderedSet || kind == Kind::IndexSet;
}

namespace {
struct GNBuiltinName {
    const char* name;
    GNValueClass::Kind kind;
};
// Order matters where two names share a kind: className() returns the first match, so a class read
// from "NSMutableIndexSet" is written back as "NSIndexSet". None and Named have no entry.
constexpr GNBuiltinName kGNBuiltinNames[] = {
    { "NSObject", GNValueClass::Kind::Object },
    { "NSString", GNValueClass::Kind::Text },
    { "NSMutableString", GNValueClass::Kind::MutableText },
    { "NSNumber", GNValueClass::Kind::Number },
    { "NSDate", GNValueClass::Kind::Date },
    { "NSURL", GNValueClass::Kind::URL },
    { "UIImage", GNValueClass::Kind::Image },
    { "NSArray", GNValueClass::Kind::Array },
    { "NSMutableArray", GNValueClass::Kind::MutableArray },
    { "NSSet", GNValueClass::Kind::Set },
    { "NSOrderedSet", GNValueClass::Kind::OrderedSet },
    { "NSIndexSet", GNValueClass::Kind::IndexSet },
    { "NSMutableIndexSet", GNValueClass::Kind::IndexSet },
    { "NSDictionary", GNValueClass::Kind::Dictionary },
    { "NSMutableDictionary", GNValueClass::Kind::MutableDictionary },
    { "NSValue", GNValueClass::Kind::ValueBox },
};
} // namespace

std::string GNValueClass::className() const
{
    if (kind == Kind::Named)
        return name;
    for (const auto& b : kGNBuiltinNames)
        if (b.kind == kind)
            return b.name;
    return "";
}

GNValueClass GNValueClass::fromBuiltinName(const std::string& n)
{
    // The match is exact and case-sensitive. A record or screen name yields None, so the caller
    // has to make a named class itself.
    for (const auto& b : kGNBuiltinNames)
        if (n == b.name)
            return GNValueClass(b.kind);
    return {};
}

GNValue GNValue::image(std::shared_ptr<platform::Image> v)
{
    // A null picture becomes None, so callers can test the value itself instead of the pointer
    // inside.
    if (!v)
        return {};
    return GNValue(std::move(v));
}

GNValue GNValue::fromJson(const Json& value)
{
    // Recurses through lists and objects and keeps the number type of the JSON. nlohmann parses 5
    // as unsigned and -5 as signed, so the two get different kinds; operator== evens that out for
    // equal numbers.
    switch (value.type()) {
    case Json::value_t::null:
        // The marker, not None, holds the place: [1,null,2] stays three elements long.
        return null();
    case Json::value_t::boolean:
        return boolean(value.get<bool>());
    case Json::value_t::number_integer:
        return integer(value.get<std::int64_t>());
    case Json::value_t::number_unsigned:
        return unsignedInteger(value.get<std::uint64_t>());
    case Json::value_t::number_float:
        return number(value.get<double>());
    case Json::value_t::string:
        return text(value.get<std::string>());
    case Json::value_t::array: {
        List items;
        items.reserve(value.size());
        for (const auto& e : value)
            items.push_back(fromJson(e));
        return list(std::move(items));
    }
    case Json::value_t::object: {
        Dictionary entries;
        // Default nlohmann objects iterate in key order, so the end is the right hint; a wrong
        // hint would cost time, not correctness.
        for (auto it = value.begin(); it != value.end(); ++it)
            entries.emplace_hint(entries.end(), it.key(), fromJson(it.value()));
        return dictionary(std::move(entries));
    }
    default:
        return {};
    }
}

GNValue::Kind GNValue::kind() const
{
    // Works because Kind lists its members in the same order as the alternatives of Storage. Add,
    // remove or move one in both places, or each later kind is misread.
    return static_cast<Kind>(storage_.index());
}

bool GNValue::isNumber() const
{
    // Booleans count as numbers, so true equals integer 1. Dates do not, even though asDouble()
    // can read them.
    switch (kind()) {
    case Kind::Boolean: case Kind::Integer: case Kind::Unsigned: case Kind::Float: case Kind::Decimal:
        return true;
    default:
        return false;
    }
}

const std::string& GNValue::asText() const
{
    if (auto* s = std::get_if<std::string>(&storage_))
        return *s;
    return kGNEmptyText;
}

bool GNValue::asBool() const
{
    if (auto* b = std::get_if<bool>(&storage_))
        return *b;
    if (isNumber())
        return asDouble() != 0;
    if (isText())
        return boolValue(asText());
    return false;
}

std::int64_t GNValue::asInt64() const
{
    // Out-of-range numbers are clamped instead of wrapped: an unsigned value above INT64_MAX reads
    // as INT64_MAX. Dates and collections read as 0.
    return std::visit(GNOverload {
        [](bool b) -> std::int64_t { return b ? 1 : 0; },
        [](std::int64_t i) -> std::int64_t { return i; },
        [](std::uint64_t u) -> std::int64_t { return u > static_cast<std::uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<std::int64_t>(u); },
        [](double d) -> std::int64_t {
            // Casting NaN or an out-of-range double to an integer is undefined behaviour, so those
            // cases leave first. The limit is 2^63, one more than INT64_MAX, hence >=. What
            // remains is cut towards zero: -2.7 gives -2.
            if (std::isnan(d))
                return 0;
            if (d >= 9.2233720368547758e18)
                return INT64_MAX;
            if (d <= -9.2233720368547758e18)
                return INT64_MIN;
            return static_cast<std::int64_t>(d);
        },
        [](const GNDecimal& t) -> std::int64_t { return longLongValue(t.text); },
        [](const std::string& t) -> std::int64_t { return longLongValue(t); },
        [](const auto&) -> std::int64_t { return 0; },
    }, storage_);
}

std::uint64_t GNValue::asUInt64() const
{
    // Read directly, because going through asInt64() would clamp the upper half of the range. For
    // other kinds a negative number wraps: -1 becomes 18446744073709551615.
    if (auto* u = std::get_if<std::uint64_t>(&storage_))
        return *u;
    return static_cast<std::uint64_t>(asInt64());
}

double GNValue::asDouble() const
{
    // Unlike asInt64(), this also reads a date, as its seconds. Integers beyond 2^53 may be
    // rounded.
    return std::visit(GNOverload {
        [](bool b) -> double { return b ? 1 : 0; },
        [](std::int64_t i) -> double { return static_cast<double>(i); },
        [](std::uint64_t u) -> double { return static_cast<double>(u); },
        [](double d) -> double { return d; },
        [](const GNDecimal& t) -> double { return doubleValue(t.text); },
        [](const std::string& t) -> double { return doubleValue(t); },
        [](const GNDate& d) -> double { return d.seconds; },
        [](const auto&) -> double { return 0; },
    }, storage_);
}

double GNValue::asDateSeconds() const
{
    if (auto* d = std::get_if<GNDate>(&storage_))
        return d->seconds;
    return 0;
}

const std::string& GNValue::asURL() const
{
    if (auto* u = std::get_if<GNURL>(&storage_))
        return u->text;
    return kGNEmptyText;
}

std::shared_ptr<platform::Image> GNValue::asImage() const
{
    if (auto* i = std::get_if<std::shared_ptr<platform::Image>>(&storage_))
        return *i;
    return nullptr;
}

const GNValue::List& GNValue::asList() const
{
    // The pointer is dereferenced unchecked, as list() and mutableList() always create one. A
    // moved-from value keeps its kind but loses the pointer, so assign to it before reading it
    // again. The same holds for dictionaries and index sets.
    if (auto* l = std::get_if<std::shared_ptr<List>>(&storage_))
        return **l;
    return kGNEmptyList;
}

const GNValue::Dictionary& GNValue::asDictionary() const
{
    if (auto* d = std::get_if<std::shared_ptr<Dictionary>>(&storage_))
        return **d;
    return kGNEmptyDictionary;
}

const GNValue::IndexSet& GNValue::asIndexSet() const
{
    if (auto* s = std::get_if<std::shared_ptr<IndexSet>>(&storage_))
        return **s;
    return kGNEmptyIndexSet;
}

const GNValueClass* GNValue::asClass() const { return std::get_if<GNValueClass>(&storage_); }
const GNAction* GNValue::asAction() const { return std::get_if<GNAction>(&storage_); }
const GNTransformer* GNValue::asTransformer() const { return std::get_if<GNTransformer>(&storage_); }
const GNObjectRef* GNValue::asObject() const { return std::get_if<GNObjectRef>(&storage_); }

std::shared_ptr<GNForm> GNValue::asForm() const
{
    const auto* o = asObject();
    // The form pointer is filled by object<T>() from the static type T. A record passed in as a
    // pointer to a type not derived from GNForm gives null here, even if the object itself is a
    // form.
    return o ? o->form : nullptr;
}

GNValue::List& GNValue::mutableList()
{
    // Copy on write: after b = a, b.mutableList() clones the vector first, so a keeps its
    // contents. The clone is shallow, and nested collections stay shared until their own writer is
    // called. Do not hold the returned reference while copying the value, since later writes
    // through it would show in both.
    auto* l = std::get_if<std::shared_ptr<List>>(&storage_);
    if (!l) {
        storage_ = std::make_shared<List>();
        l = std::get_if<std::shared_ptr<List>>(&storage_);
    } else if (l->use_count() > 1) {
        *l = std::make_shared<List>(**l);
    }
    return **l;
}

GNValue::Dictionary& GNValue::mutableDictionary()
{
    auto* d = std::get_if<std::shared_ptr<Dictionary>>(&storage_);
    // set() passes through here, so setting a key on a text value drops the text and leaves a
    // dictionary with that one entry.
    if (!d) {
        storage_ = std::make_shared<Dictionary>();
        d = std::get_if<std::shared_ptr<Dictionary>>(&storage_);
    } else if (d->use_count() > 1) {
        *d = std::make_shared<Dictionary>(**d);
    }
    return **d;
}

GNValue::IndexSet& GNValue::mutableIndexSet()
{
    auto* s = std::get_if<std::shared_ptr<IndexSet>>(&storage_);
    if (!s) {
        storage_ = std::make_shared<IndexSet>();
        s = std::get_if<std::shared_ptr<IndexSet>>(&storage_);
    } else if (s->use_count() > 1) {
        *s = std::make_shared<IndexSet>(**s);
    }
    return **s;
}

std::size_t GNValue::count() const
{
    switch (kind()) {
    case Kind::List: return asList().size();
    case Kind::Dictionary: return asDictionary().size();
    case Kind::IndexSet: return asIndexSet().size();
    default: return 0;
    }
}

const GNValue& GNValue::operator[](std::string_view key) const
{
    const auto& d = asDictionary();
    auto it = d.find(key);
    // A missing key yields the shared None value and inserts nothing, so v["a"]["b"] is None when
    // "a" is absent or not a dictionary.
    return it == d.end() ? kGNNoValue : it->second;
}

bool GNValue::contains(std::string_view key) const
{
    const auto& d = asDictionary();
    return d.find(key) != d.end();
}

void GNValue::erase(std::string_view key)
{
    // Checked before asking for write access, which would turn another kind into an empty
    // dictionary or clone a shared one for nothing.
    if (!isDictionary() || !contains(key))
        return;
    auto& d = mutableDictionary();
    // Looked up in the map just returned, because detaching may have replaced the one searched
    // above.
    auto it = d.find(key);
    if (it != d.end())
        d.erase(it);
}

std::string GNValue::textForm() const
{
    // The null marker prints as "<null>", not as empty text, so test isNothing() before showing a
    // value. Decimals keep the typed text: "19.90" stays "19.90".
    return std::visit(GNOverload {
        [](std::monostate) -> std::string { return ""; },
        [](GNNull) -> std::string { return "<null>"; },
        [](bool b) -> std::string { return b ? "1" : "0"; },
        [](std::int64_t i) -> std::string { return std::to_string(i); },
        [](std::uint64_t u) -> std::string { return std::to_string(u); },
        [](double d) -> std::string { return gnDoubleText(d); },
        [](const GNDecimal& t) -> std::string { return t.text; },
        [](const std::string& t) -> std::string { return t; },
        [](const GNDate& d) -> std::string { return gnDoubleText(d.seconds); },
        [](const GNURL& u) -> std::string { return u.text; },
        [](const std::shared_ptr<List>&) -> std::string { return ""; },
        [](const std::shared_ptr<Dictionary>&) -> std::string { return ""; },
        [](const GNValueClass& c) -> std::string { return c.className(); },
        [](const auto&) -> std::string { return ""; },
    }, storage_);
}

Json GNValue::toJson() const
{
    // A discarded Json stands for "absent". Nested ones are dropped below, but for a top-level
    // None, object or block the caller receives it and must test is_discarded().
    return std::visit(GNOverload {
        [](std::monostate) -> Json { return Json(Json::value_t::discarded); },
        [](GNNull) -> Json { return nullptr; },
        [](bool b) -> Json { return b; },
        [](std::int64_t i) -> Json { return i; },
        [](std::uint64_t u) -> Json { return u; },
        [](double d) -> Json { return d; },
        [](const GNDecimal& t) -> Json {
            std::int64_t i = 0;
            auto r = std::from_chars(t.text.data(), t.text.data() + t.text.size(), i);
            // Becomes an integer when the whole text parses as one, which keeps 16 digits exact.
            // "19.99" stops at the point and a number too big for 64 bits reports an error, so
            // both go out as doubles.
            if (r.ec == std::errc() && r.ptr == t.text.data() + t.text.size())
                return i;
            return doubleValue(t.text);
        },
        [](const std::string& t) -> Json { return t; },
        [](const GNDate& d) -> Json { return d.seconds; },
        [](const GNURL& u) -> Json { return u.text; },
        [](const std::shared_ptr<List>& l) -> Json {
            Json out = Json::array();
            for (const auto& e : *l) {
                Json j = e.toJson();
                // Dropping an absent element moves the later ones up: [None, 5] becomes [5]. A
                // null marker would keep its place as null.
                if (!j.is_discarded())
                    out.push_back(std::move(j));
            }
            return out;
        },
        [](const std::shared_ptr<Dictionary>& d) -> Json {
            Json out = Json::object();
            for (const auto& [k, v] : *d) {
                Json j = v.toJson();
                if (!j.is_discarded())
                    out[k] = std::move(j);
            }
            return out;
        },
        [](const std::shared_ptr<IndexSet>& s) -> Json {
            Json out = Json::array();
            for (auto i : *s)
                out.push_back(i);
            return out;
        },
        [](const auto&) -> Json { return Json(Json::value_t::discarded); },
    }, storage_);
}

bool GNValue::operator==(const GNValue& o) const
{
    // Decimals are left out of the cross-kind comparison and match another decimal by text: "1.0"
    // and "1" differ, and decimal 5 is not equal to integer 5 here.
    if (storage_.index() != o.storage_.index()) {
        // Numbers of different storage compare by value.
        if (isNumber() && o.isNumber() && kind() != Kind::Decimal && o.kind() != Kind::Decimal)
            return asDouble() == o.asDouble();
        return false;
    }
    // Collections are compared by contents, because the variant's own == would compare their
    // shared pointers. Images are equal when they are the same object. Actions and transformers
    // are unequal even to themselves.
    switch (kind()) {
    case Kind::List: return asList() == o.asList();
    case Kind::Dictionary: return asDictionary() == o.asDictionary();
    case Kind::IndexSet: return asIndexSet() == o.asIndexSet();
    case Kind::Image: return asImage() == o.asImage();
    default: return storage_ == o.storage_;
    }
}

bool GNValue::looselyEquals(const GNValue& o) const
{
    if (*this == o)
        return true;
    // Pairs with a number on at least one side are compared by text form: 5 matches "5" and
    // decimal "5", but not the text "5.0". Two differing texts stay unequal.
    const bool mixed = (isNumber() && o.isText()) || (isText() && o.isNumber())
        || (isNumber() && o.isNumber());
    return mixed && !isNothing() && textForm() == o.textForm();
}
