#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <typeindex>
#include <variant>
#include <vector>

#include "platform/foundation/Json.h"

namespace platform {
class Image;
}
class GNForm;
class GNValue;

// What a form row's "class" names: the kind of value the row holds. Records
// that adopt GNForm and screens are named classes (`name`), resolved through
// the form class registry and the screen hook (GNFormClasses.h).
struct GNValueClass {
    enum class Kind {
        None,
        Object,        // the root class: any value
        Text,
        MutableText,
        Number,
        Date,
        URL,
        Image,
        Array,
        MutableArray,
        Set,
        OrderedSet,
        IndexSet,
        Dictionary,
        MutableDictionary,
        ValueBox,      // a boxed structure
        Named,         // a record class or a screen class, by name
    };
    Kind kind = Kind::None;
    std::string name;

    GNValueClass() = default;
    GNValueClass(Kind k) : kind(k) {}  // NOLINT: a kind is a class
    static GNValueClass named(std::string n) { GNValueClass c(Kind::Named); c.name = std::move(n); return c; }

    bool isNone() const { return kind == Kind::None; }
    bool isText() const { return kind == Kind::Text || kind == Kind::MutableText; }
    bool isCollection() const;
    bool isOrderedCollection() const;
    bool isArrayLike() const { return kind == Kind::Array || kind == Kind::MutableArray || kind == Kind::OrderedSet; }
    // The class name as the product writes it ("NSString", or the record's name).
    std::string className() const;
    // The class of a product class name ("NSArray", "NSMutableString", ...);
    // None for a name that is none of them.
    static GNValueClass fromBuiltinName(const std::string& name);
    bool operator==(const GNValueClass& o) const { return kind == o.kind && name == o.name; }
    bool operator!=(const GNValueClass& o) const { return !(*this == o); }
};

// A date as seconds since 1970.
struct GNDate {
    double seconds = 0;
    bool operator==(const GNDate& o) const { return seconds == o.seconds; }
};
// A web address.
struct GNURL {
    std::string text;
    bool operator==(const GNURL& o) const { return text == o.text; }
};
// The marker of an empty entry in a list (positions never shift for it).
struct GNNull {
    bool operator==(const GNNull&) const { return true; }
};
// A number as the user typed it (commas removed): kept as its decimal text,
// so that 16 digits or 19.99 reach the server exactly.
struct GNDecimal {
    std::string text;
    bool operator==(const GNDecimal& o) const { return text == o.text; }
};
// Any other object: a record, a file, a screen, a view; typed by its class.
struct GNObjectRef {
    std::shared_ptr<void> pointer;
    std::type_index type = typeid(void);
    std::shared_ptr<GNForm> form;  // set when the object adopts GNForm
    bool operator==(const GNObjectRef& o) const { return pointer == o.pointer; }
};
// A block taking the sender (a row's "action").
struct GNAction {
    std::function<void(const GNValue& sender)> run;
    bool operator==(const GNAction&) const { return false; }
};
// A block from value to display value (a row's "valueTransformer"), with the
// reverse when the transformer has one.
struct GNTransformer {
    std::function<GNValue(const GNValue&)> forward;
    std::function<GNValue(const GNValue&)> reverse;
    bool operator==(const GNTransformer&) const { return false; }
};

// The one value type of the form engine: what a model's property holds, what
// a field dictionary maps its keys to, and what rows read and write. Lists,
// dictionaries and index sets are shared until changed (copying is cheap).
class GNValue {
public:
    using List = std::vector<GNValue>;
    using Dictionary = std::map<std::string, GNValue, std::less<>>;
    using IndexSet = std::set<std::uint64_t>;

    enum class Kind {
        None, Null, Boolean, Integer, Unsigned, Float, Decimal, Text, Date, URL, Image,
        List, Dictionary, IndexSet, Object, Class, Action, Transformer,
    };

    GNValue() = default;
    static GNValue null() { return GNValue(GNNull {}); }
    static GNValue boolean(bool v) { return GNValue(v); }
    static GNValue integer(std::int64_t v) { return GNValue(v); }
    static GNValue unsignedInteger(std::uint64_t v) { return GNValue(v); }
    static GNValue number(double v) { return GNValue(v); }
    static GNValue decimal(std::string text) { return GNValue(GNDecimal { std::move(text) }); }
    static GNValue text(std::string v) { return GNValue(std::move(v)); }
    static GNValue date(double seconds) { return GNValue(GNDate { seconds }); }
    static GNValue url(std::string v) { return GNValue(GNURL { std::move(v) }); }
    static GNValue image(std::shared_ptr<platform::Image> v);
    static GNValue list(List v) { return GNValue(std::make_shared<List>(std::move(v))); }
    static GNValue dictionary(Dictionary v) { return GNValue(std::make_shared<Dictionary>(std::move(v))); }
    static GNValue indexSet(IndexSet v) { return GNValue(std::make_shared<IndexSet>(std::move(v))); }
    static GNValue valueClass(GNValueClass c) { return GNValue(std::move(c)); }
    static GNValue action(std::function<void(const GNValue& sender)> run) { return GNValue(GNAction { std::move(run) }); }
    static GNValue transformer(std::function<GNValue(const GNValue&)> forward,
                               std::function<GNValue(const GNValue&)> reverse = nullptr)
    {
        return GNValue(GNTransformer { std::move(forward), std::move(reverse) });
    }
    template<class T>
    static GNValue object(std::shared_ptr<T> pointer)
    {
        if (!pointer)
            return {};
        GNObjectRef ref { pointer, typeid(T), nullptr };
        if constexpr (std::is_base_of_v<GNForm, T>)
            ref.form = pointer;
        return GNValue(std::move(ref));
    }
    // A JSON value as the form engine holds it: texts, numbers, booleans,
    // lists and objects; null is the null marker, an absent value none.
    static GNValue fromJson(const Json& value);

    Kind kind() const;
    bool isNone() const { return kind() == Kind::None; }
    bool isNull() const { return kind() == Kind::Null; }
    // None or the null marker.
    bool isNothing() const { return isNone() || isNull(); }
    bool isNumber() const;
    bool isText() const { return kind() == Kind::Text; }
    bool isDate() const { return kind() == Kind::Date; }
    bool isList() const { return kind() == Kind::List; }
    bool isDictionary() const { return kind() == Kind::Dictionary; }
    bool isIndexSet() const { return kind() == Kind::IndexSet; }
    bool isCollection() const { return isList() || isDictionary() || isIndexSet(); }
    explicit operator bool() const { return !isNone(); }

    // Readers: the value, or the stated empty value for another kind.
    const std::string& asText() const;
    bool asBool() const;
    std::int64_t asInt64() const;       // numbers truncated, texts read as integers
    std::uint64_t asUInt64() const;
    double asDouble() const;            // numbers, texts read as decimals
    double asDateSeconds() const;
    const std::string& asURL() const;
    std::shared_ptr<platform::Image> asImage() const;
    const List& asList() const;
    const Dictionary& asDictionary() const;
    const IndexSet& asIndexSet() const;
    const GNValueClass* asClass() const;
    const GNAction* asAction() const;
    const GNTransformer* asTransformer() const;
    const GNObjectRef* asObject() const;
    std::shared_ptr<GNForm> asForm() const;
    template<class T>
    std::shared_ptr<T> objectAs() const
    {
        const auto* o = asObject();
        if (!o || o->type != typeid(T))
            return nullptr;
        return std::static_pointer_cast<T>(o->pointer);
    }

    // Writers of collections: the own copy of the list, dictionary or index
    // set (made when shared). A value of another kind becomes an empty one.
    List& mutableList();
    Dictionary& mutableDictionary();
    IndexSet& mutableIndexSet();

    // Number of elements of a collection; 0 for anything else.
    std::size_t count() const;
    // The dictionary's entry, or none.
    const GNValue& operator[](std::string_view key) const;
    bool contains(std::string_view key) const;
    void set(std::string key, GNValue value) { mutableDictionary()[std::move(key)] = std::move(value); }
    void erase(std::string_view key);

    // The text that "%@" would print: texts as they are, numbers in their
    // shortest exact form (integral numbers without a fraction), booleans 1
    // and 0, dates as seconds, URLs as their text; "" for nothing.
    std::string textForm() const;
    // The value as JSON: dates as seconds, decimal numbers as numbers, none
    // as absent; objects, classes and blocks as absent.
    Json toJson() const;

    // Same kind and same contents; lists and dictionaries element-wise.
    bool operator==(const GNValue& o) const;
    bool operator!=(const GNValue& o) const { return !(*this == o); }
    // As ==, and a number equals a text of the same text form (5 equals "5"):
    // option ids come as either from the server.
    bool looselyEquals(const GNValue& o) const;

private:
    using Storage = std::variant<std::monostate, GNNull, bool, std::int64_t, std::uint64_t, double, GNDecimal, std::string,
                                 GNDate, GNURL, std::shared_ptr<platform::Image>, std::shared_ptr<List>,
                                 std::shared_ptr<Dictionary>, std::shared_ptr<IndexSet>, GNObjectRef, GNValueClass,
                                 GNAction, GNTransformer>;
    template<class T>
    explicit GNValue(T v) : storage_(std::move(v)) {}
    Storage storage_;
};

// A field dictionary: one form row's description (keys of the form engine).
using GNFieldDict = GNValue::Dictionary;
