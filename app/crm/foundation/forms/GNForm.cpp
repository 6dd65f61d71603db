/*
 * Reads and writes form models by key through per-class accessor tables, and derives default rows
 * and display text. A lookup starts at the model's own table and climbs the base links; the
 * accessor it finds runs on the model, and a key found nowhere goes to the undefined-key methods.
 * The row listing walks the same chain once and is then kept, so a table has to be filled before
 * its first listing. A separate fixed table ties row type names to an assumed value class and a
 * default cell name.
 */
#include "crm/foundation/forms/GNForm.h"

#include <set>

namespace {

// Read-only properties of the root object that are never rows.
const std::set<std::string, std::less<>>& gnRootPropertyNames()
{
    static const std::set<std::string, std::less<>> names = { "description", "debugDescription", "hash", "superclass" };
    return names;
}

// One row type with its assumed value class and default cell name. The pointers refer to string
// literals, so a row owns nothing.
struct GNTypeRow {
    const char* type;
    GNValueClass::Kind assumed;
    const char* cell;
};
// Kind None marks types whose name alone doesn't settle the value class, such as mutipleOption and
// datelabel.
constexpr GNTypeRow kGNTypes[] = {
    { gnform::kTypeDefault, GNValueClass::Kind::None, "GNFormDefaultCell" },
    { gnform::kTypeLabel, GNValueClass::Kind::Text, "GNFormDefaultCell" },
    { gnform::kTypeLabel2Edit, GNValueClass::Kind::Text, "GNFormLabel2EditCell" },
    { gnform::kTypeText, GNValueClass::Kind::Text, "GNFormTextFieldCell" },
    { gnform::kTypeLongText, GNValueClass::Kind::Text, "GNFormTextViewCell" },
    { gnform::kTypeURL, GNValueClass::Kind::URL, "GNFormTextFieldCell" },
    { gnform::kTypeEmail, GNValueClass::Kind::Text, "GNFormTextFieldCell" },
    { gnform::kTypePhone, GNValueClass::Kind::Text, "GNFormTextFieldCell" },
    { gnform::kTypePassword, GNValueClass::Kind::Text, "GNFormTextFieldCell" },
    { gnform::kTypeNumber, GNValueClass::Kind::Number, "GNFormTextFieldCell" },
    { gnform::kTypeInteger, GNValueClass::Kind::Number, "GNFormTextFieldCell" },
    { gnform::kTypeUnsigned, GNValueClass::Kind::Number, "GNFormTextFieldCell" },
    { gnform::kTypeFloat, GNValueClass::Kind::Number, "GNFormTextFieldCell" },
    { gnform::kTypeBitfield, GNValueClass::Kind::Number, "GNFormDefaultCell" },
    { gnform::kTypeBoolean, GNValueClass::Kind::Number, "GNFormSwitchCell" },
    { gnform::kTypeOption, GNValueClass::Kind::Number, "GNFormDefaultCell" },
    { gnform::kTypeMutipleOption, GNValueClass::Kind::None, "GNFormDefaultCell" },
    { gnform::kTypeDate, GNValueClass::Kind::Date, "GNFormDatePickerCell" },
    { gnform::kTypeDateLabel, GNValueClass::Kind::None, "GNFormDefaultCell" },
    { gnform::kTypeTime, GNValueClass::Kind::Date, "GNFormDatePickerCell" },
    { gnform::kTypeDateTime, GNValueClass::Kind::Date, "GNFormDatePickerCell" },
    { gnform::kTypeImage, GNValueClass::Kind::Image, "GNFormImagePickerCell" },
    { gnform::kTypeNote, GNValueClass::Kind::Dictionary, "GnFormNoteCell" },
};

// Scans the rows in order and compares text, not pointers. Case counts: "url" finds its row and
// "URL" finds none.
const GNTypeRow* gnTypeRow(std::string_view type)
{
    for (const auto& row : kGNTypes)
        if (type == row.type)
            return &row;
    return nullptr;
}

} // namespace

GNValueClass gnform::assumedClassOfType(std::string_view type)
{
    const auto* row = gnTypeRow(type);
    return row ? GNValueClass(row->assumed) : GNValueClass();
}

const char* gnform::defaultCellOfType(std::string_view type)
{
    const auto* row = gnTypeRow(type);
    // An empty text instead of null lets a caller build a std::string from the result without a
    // null check.
    return row ? row->cell : "";
}

// The base is held by plain pointer and not owned, so it has to outlive this table.
GNFieldTable::GNFieldTable(std::string className, const GNFieldTable* base)
    : className_(std::move(className))
    , base_(base)
{
}

GNFieldTable::GNFieldTable(std::string className, const GNFieldTable* base,
                           const std::function<void(GNFieldTable&)>& declare)
    : GNFieldTable(std::move(className), base)
{
    // The delegated constructor has finished the members by now, so the callback can add
    // properties and hooks. An empty function is allowed and leaves the table bare.
    if (declare)
        declare(*this);
}

GNFieldTable& GNFieldTable::addProperty(Property property)
{
    // Index first, push second: with two properties held, the new one is recorded as 2, the slot
    // push_back then fills. The name must also be read before the property is moved away.
    index_[property.name] = properties_.size();
    properties_.push_back(std::move(property));
    return *this;
}

const GNFieldTable::Property* GNFieldTable::find(std::string_view name) const
{
    // The nearest table wins, so a subclass property hides an ancestor's of the same name. The
    // result points into a vector, and adding a property later may move it.
    for (const auto* t = this; t; t = t->base_) {
        auto it = t->index_.find(std::string(name));
        if (it != t->index_.end())
            return &t->properties_[it->second];
    }
    return nullptr;
}

const GNFieldTable::Hooks* GNFieldTable::hooks(std::string_view key) const
{
    // The nearest class with an entry for the key supplies both hooks. They are not merged: a
    // subclass that sets only the field hook also hides an ancestor's description hook for that
    // key.
    for (const auto* t = this; t; t = t->base_) {
        if (t->hooks_.empty())
            continue;
        auto it = t->hooks_.find(std::string(key));
        if (it != t->hooks_.end())
            return &it->second;
    }
    return nullptr;
}

bool GNFieldTable::isKindOf(std::string_view name) const
{
    for (const auto* t = this; t; t = t->base_)
        if (t->className_ == name)
            return true;
    return false;
}

GNValueClass GNFieldTable::classOfKind(GNPropertyKind kind)
{
    // Without a default label, a compiler that warns about unhandled enumerators can point at a
    // newly added kind. The return after the switch covers values outside the enum.
    switch (kind) {
    case GNPropertyKind::Boolean: case GNPropertyKind::Integer: case GNPropertyKind::Unsigned: case GNPropertyKind::Float:
        return GNValueClass::Kind::Number;
    case GNPropertyKind::Text: return GNValueClass::Kind::Text;
    case GNPropertyKind::Date: return GNValueClass::Kind::Date;
    case GNPropertyKind::URL: return GNValueClass::Kind::URL;
    case GNPropertyKind::Image: return GNValueClass::Kind::Image;
    case GNPropertyKind::List: return GNValueClass::Kind::Array;
    case GNPropertyKind::Dictionary: return GNValueClass::Kind::Dictionary;
    case GNPropertyKind::Record: return GNValueClass::Kind::Object;
    case GNPropertyKind::Structure: return GNValueClass::Kind::ValueBox;
    }
    return {};
}

const char* GNFieldTable::typeOfKind(GNPropertyKind kind)
{
    // Kinds that fall to the default, such as Text, Date or Record, get no "type" entry in the
    // listing; their value class alone describes the row.
    switch (kind) {
    case GNPropertyKind::Boolean: return gnform::kTypeBoolean;
    case GNPropertyKind::Integer: return gnform::kTypeInteger;
    case GNPropertyKind::Unsigned: return gnform::kTypeUnsigned;
    case GNPropertyKind::Float: return gnform::kTypeFloat;
    case GNPropertyKind::Structure: return gnform::kTypeLabel;
    default: return "";
    }
}

const std::vector<GNFieldDict>& GNFieldTable::propertyFieldDictionaries() const
{
    // Threads that arrive together wait for one build; afterwards the vectors are only read, so no
    // lock is needed.
    std::call_once(listed_, [this] {
        // Going from subclass to base puts the subclass's rows first. With name and phone here and
        // id and name in the base, the listing is name, phone, id.
        for (const auto* t = this; t; t = t->base_) {
            for (const auto& p : t->properties_) {
                // Only a read-only property is dropped: a model that declares a writable
                // "description" still gets a row for it.
                if (p.isReadOnly() && gnRootPropertyNames().count(p.name))
                    continue;
                if (listingIndex_.count(p.name))
                    continue;  // overridden in a subclass: listed there
                GNFieldDict dict;
                dict[gnform::kKey] = GNValue::text(p.name);
                if (!p.valueClass.isNone())
                    dict[gnform::kClass] = GNValue::valueClass(p.valueClass);
                if (const char* type = typeOfKind(p.kind); *type)
                    dict[gnform::kType] = GNValue::text(type);
                listingIndex_[p.name] = listing_.size();
                listing_.push_back(std::move(dict));
            }
        }
    });
    return listing_;
}

const GNFieldDict* GNFieldTable::propertyFieldDictionary(std::string_view key) const
{
    // Called for its effect: the index is empty until the listing has been built.
    propertyFieldDictionaries();
    auto it = listingIndex_.find(std::string(key));
    // The address stays good because the listing doesn't grow after its single build.
    return it == listingIndex_.end() ? nullptr : &listing_[it->second];
}

GNForm::~GNForm() = default;

GNValue GNForm::valueForKey(const std::string& key) const
{
    // The getter is called unchecked, so a property passed straight to addProperty must have one;
    // an empty function would throw.
    if (const auto* p = fieldTable().find(key))
        return p->get(*this);
    return valueForUndefinedKey(key);
}

void GNForm::setValueForKey(const std::string& key, const GNValue& value)
{
    if (const auto* p = fieldTable().find(key)) {
        if (p->set)
            p->set(*this, value);
        // Returns even without a setter, so a write to a read-only key doesn't slip into the
        // undefined-key store, where the property would hide it from reads.
        return;
    }
    setValueForUndefinedKey(key, value);
}

GNValue GNForm::valueForUndefinedKey(const std::string&) const
{
    return {};
}

void GNForm::setValueForUndefinedKey(const std::string&, const GNValue&)
{
}

GNFormController::~GNFormController() = default;

// Calls itself for elements, so nesting is flattened: a list of "a", "" and a list of "b" and "c"
// gives "a, b, c".
std::string fieldDescription(const GNValue& value)
{
    switch (value.kind()) {
    case GNValue::Kind::Text:
        return value.asText();
    case GNValue::Kind::Boolean: case GNValue::Kind::Integer: case GNValue::Kind::Unsigned:
    case GNValue::Kind::Float: case GNValue::Kind::Decimal: case GNValue::Kind::Date: case GNValue::Kind::URL:
        return value.textForm();
    case GNValue::Kind::List: case GNValue::Kind::Dictionary: case GNValue::Kind::IndexSet: {
        std::string out;
        auto append = [&out](const std::string& part) {
            if (part.empty())
                return;
            // The separator goes in only between two non-empty parts, which avoids leading and
            // doubled commas.
            if (!out.empty())
                out += ", ";
            out += part;
        };
        if (value.isList())
            for (const auto& e : value.asList())
                append(fieldDescription(e));
        else if (value.isDictionary())
            for (const auto& [k, v] : value.asDictionary())
                append(fieldDescription(v));
        else
            for (auto i : value.asIndexSet())
                append(std::to_string(i));
        return out;
    }
    default:
        return "";
    }
}

GNKeyboardType keyboardTypeForFieldType(std::string_view type)
{
    if (type == gnform::kTypeUnsigned)
        return GNKeyboardType::NumberPad;
    if (type == gnform::kTypeNumber || type == gnform::kTypeInteger || type == gnform::kTypeFloat)
        return GNKeyboardType::DecimalPad;
    if (type == gnform::kTypeEmail)
        return GNKeyboardType::EmailAddress;
    if (type == gnform::kTypePhone)
        return GNKeyboardType::NumbersAndPunctuation;
    if (type == gnform::kTypeURL)
        return GNKeyboardType::URL;
    // Types not named above, such as text and password, and unknown names end here.
    return GNKeyboardType::Default;
}
