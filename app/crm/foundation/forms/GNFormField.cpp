/*
 * Turns loosely written field dictionaries into rows that can read, write and describe one value
 * of a form. fieldsWithForm merges what the property table, the form's own list and its hooks say
 * about a key, completes the result with inferred class, type and title, and passes it to create,
 * which feeds it entry by entry to setAttribute. From then on the row keeps no value itself: value
 * and setValue go to the form under key_, converting on the way. The option methods share one row
 * numbering, in which a placeholder takes row 0 and moves the options up by one. Completion has to
 * come before create, since setAttribute stores what it is given and infers no class, type or
 * title.
 */
#include "crm/foundation/forms/GNFormField.h"

#include <cctype>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string_view>

#include "SDK/categories/StringDateDisplay.h"
#include "crm/foundation/forms/GNFormClasses.h"
#include "platform/foundation/TimeZone.h"

namespace {

using namespace gnform;

// Used both to split stored text in value() and to join chosen options again, so the two
// directions must keep the same separator.
constexpr const char* kFieldChoiceSeparator = "、";
constexpr const char* kFieldPopoverSegue = "UIStoryboardPopoverSegue";

// Rounds down to whole seconds before scaling, so 1.9 gives "1000" and -0.5 gives "-1000". The
// "%.0f" format keeps large values free of an exponent and of a decimal point.
std::string fieldMillisecondsText(double seconds)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0f", std::floor(seconds) * 1000);
    return buf;
}

// Gives back at least one part: a text without the separator, the empty text included, comes back
// whole. The separator must not be empty, because the search would then find a match at the same
// place again and the loop would not end.
std::vector<std::string> splitFieldText(const std::string& text, const std::string& separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        auto at = text.find(separator, start);
        if (at == std::string::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, at - start));
        // Advances by the separator's byte length, which for "、" is more than one byte in UTF-8.
        start = at + separator.size();
    }
}

// Drops commas wherever they stand and does not check grouping, so "1,234" and "12,34" both become
// "1234".
std::string fieldWithoutCommas(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != ',')
            out += c;
    return out;
}

// The leading decimal number of a text as typed (sign, digits, one point
// and the digits after it), "0" when the text starts with none; a trailing
// point is dropped. The digits stay as typed, so nothing is lost to binary.
std::string leadingDecimalText(const std::string& text)
{
    std::size_t i = 0;
    // The cast to unsigned char is needed because the character tests of the C library are
    // undefined for negative char values, which bytes of UTF-8 text can be.
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    std::string out;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        if (text[i] == '-')
            out += '-';
        ++i;
    }
    std::string digits;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
        digits += text[i++];
    std::string fraction;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
            fraction += text[i++];
    }
    // A lone sign or a lone point counts as no number at all. Text after the number is ignored, so
    // "12.50kg" gives "12.50" and "abc" gives "0".
    if (digits.empty() && fraction.empty())
        return "0";
    // Supplies the missing whole part: ".5" becomes "0.5" and "-.5" becomes "-0.5".
    if (digits.empty())
        digits = "0";
    out += digits;
    if (!fraction.empty())
        out += "." + fraction;
    // Only the plain "-0" loses its sign; "-0.0" stays as typed.
    if (out == "-0")
        return "0";
    return out;
}

// The kinds of property for which setValue replaces "no value" with a number before storing.
bool isScalarPropertyKind(GNPropertyKind kind)
{
    return kind == GNPropertyKind::Boolean || kind == GNPropertyKind::Integer || kind == GNPropertyKind::Unsigned
        || kind == GNPropertyKind::Float;
}

bool fieldBoolAttribute(const GNValue& v)
{
    return v.asBool();
}

// Accepts a class value as it stands or looks up a class name. Anything else, like a name
// classNamed cannot resolve, leaves a class that answers isNone.
GNValueClass fieldClassFromAttribute(const GNValue& v)
{
    if (const auto* c = v.asClass())
        return *c;
    if (v.isText())
        return GNFormClasses::classNamed(v.asText());
    return {};
}

// Adds the zone's offset and then breaks the sum down as UTC, which yields local clock fields:
// with an offset of 3600, second 0 reads 01:00:00. The tm is only good for its clock and calendar
// fields, as its zone information is that of UTC.
std::tm fieldBrokenDownLocal(double seconds)
{
    // Floor rather than a plain cast, which would round towards zero: -0.5 belongs to second -1,
    // not to second 0.
    const auto whole = static_cast<std::time_t>(std::floor(seconds));
    const std::time_t shifted = whole + platform::TimeZone::secondsFromGMT(seconds);
    std::tm tm {};
    gmtime_r(&shifted, &tm);
    return tm;
}

// The values index the slots of FieldSlots, so Count must stay last to give the array its size. A
// new attribute needs a value here, an entry in the names of fieldAttributeOf and a branch in
// setAttribute; without the name entry it is treated as cell configuration.
enum class FieldAttribute {
    Other, Key, Type, RealType, Title, Placeholder, MaxLength, ViewController, Class, Cell, Default, Inline,
    Sortable, ReadOnly, TitleUp, MultipleSelection, Template, Options, Header, Footer, ValueTransformer, Action, Segue,
    Count,
};

// The attribute a field dictionary's key names. Every row of every form asks
// this of each of its keys: the names are told apart by length first, which
// leaves one or two to compare.
FieldAttribute fieldAttributeOf(std::string_view key)
{
    struct Name {
        std::string_view text;
        FieldAttribute attribute;
    };
    static constexpr Name names[] = {
        { kKey, FieldAttribute::Key }, { kType, FieldAttribute::Type }, { kRealType, FieldAttribute::RealType },
        { kTitle, FieldAttribute::Title }, { kPlaceholder, FieldAttribute::Placeholder },
        { kMaxLength, FieldAttribute::MaxLength }, { kViewController, FieldAttribute::ViewController },
        { kClass, FieldAttribute::Class }, { kCell, FieldAttribute::Cell }, { kDefault, FieldAttribute::Default },
        { kInline, FieldAttribute::Inline }, { kSortable, FieldAttribute::Sortable },
        { kReadOnly, FieldAttribute::ReadOnly }, { kTitleUp, FieldAttribute::TitleUp },
        { kMultipleSelection, FieldAttribute::MultipleSelection }, { kTemplate, FieldAttribute::Template },
        { kOptions, FieldAttribute::Options }, { kHeader, FieldAttribute::Header }, { kFooter, FieldAttribute::Footer },
        { kValueTransformer, FieldAttribute::ValueTransformer }, { kAction, FieldAttribute::Action },
        { kSegue, FieldAttribute::Segue },
    };
    // The length test guards memcmp, which reads key.size() bytes from both sides. The comparison
    // is exact, so a key that differs only in case comes back as Other and ends up in cellConfig_.
    for (const auto& name : names)
        if (name.text.size() == key.size() && std::memcmp(name.text.data(), key.data(), key.size()) == 0)
            return name.attribute;
    return FieldAttribute::Other;
}

// The entries of one field dictionary by attribute, found in one pass over
// it; map entries stay where they are while others are added, so the slots
// stay valid as long as every change goes through put and remove.
class FieldSlots {
public:
    // Holds a reference to the dictionary and pointers to its values, so the dictionary must
    // outlive this object and must not be moved or cleared while it is in use.
    explicit FieldSlots(GNFieldDict& dict) : dict_(dict)
    {
        for (auto& [k, v] : dict)
            if (auto a = fieldAttributeOf(k); a != FieldAttribute::Other)
                slots_[static_cast<std::size_t>(a)] = &v;
    }
    // A missing attribute yields a shared empty value, so the returned reference is valid either
    // way. It refers to the live entry: a later put for the same attribute changes what it shows,
    // and a remove leaves it dangling.
    const GNValue& get(FieldAttribute a) const
    {
        static const GNValue none;
        const GNValue* v = slots_[static_cast<std::size_t>(a)];
        return v ? *v : none;
    }
    void put(FieldAttribute a, const char* key, GNValue value)
    {
        // Bound by reference so that a newly added entry is recorded in the table as well; a later
        // get then finds it without another search.
        GNValue*& slot = slots_[static_cast<std::size_t>(a)];
        if (slot)
            *slot = std::move(value);
        else
            slot = &dict_.emplace(key, std::move(value)).first->second;
    }
    // The key must be the name that belongs to the attribute. The slot shows that such an entry
    // exists, which is what makes erasing the result of find valid; with a mismatched key, find
    // could return the end.
    void remove(FieldAttribute a, const char* key)
    {
        if (slots_[static_cast<std::size_t>(a)]) {
            dict_.erase(dict_.find(std::string_view(key)));
            slots_[static_cast<std::size_t>(a)] = nullptr;
        }
    }

private:
    GNFieldDict& dict_;
    std::array<GNValue*, static_cast<std::size_t>(FieldAttribute::Count)> slots_ {};
};

} // namespace

std::string gnDateTimeText(double seconds)
{
    return formatedDateStringStyleFull(fieldMillisecondsText(seconds));
}

std::string gnMediumDateText(double seconds)
{
    return formatedDateStringStyle02(fieldMillisecondsText(seconds));
}

// Clock time in the local zone, 24-hour and zero-padded, such as "09:05:00".
std::string gnMediumTimeText(double seconds)
{
    const auto tm = fieldBrokenDownLocal(seconds);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

GNFormField::GNFormField(const std::shared_ptr<GNForm>& form, const std::weak_ptr<GNFormController>& controller)
    : form_(form)
    , formController_(controller)
{
}

// One static empty list serves all callers, so the returned reference stays valid after the call.
const GNValue& GNFormField::noOptions()
{
    static const GNValue none = GNValue::list({});
    return none;
}

// Puts a space before a capital only where the preceding character was not one, which keeps runs
// of capitals together: "firstName" gives "First Name" and "homeURL" gives "Home URL".
std::string GNFormField::titleFromKey(const std::string& key)
{
    std::string out;
    // Starts as true so that no space can come before the first letter.
    bool previousUpper = true;
    for (std::size_t i = 0; i < key.size(); ++i) {
        char c = key[i];
        // Drops the colons of a selector, so that a title can be made from an action's name:
        // "saveForm:" gives "Save Form".
        if (c == ':')
            continue;
        if (i == 0) {
            out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            previousUpper = true;
            continue;
        }
        const bool upper = std::isupper(static_cast<unsigned char>(c));
        if (upper && !previousUpper)
            out += ' ';
        out += c;
        previousUpper = upper;
    }
    return out;
}

// Fills in what a definition leaves out, in place. The order matters: options decide the class,
// the class decides the type, and each step reads what earlier ones stored through the slots.
// Values already present mostly stand, but step 2 can replace a given type.
void GNFormField::completeFieldDictionary(GNFieldDict& dict)
{
    using A = FieldAttribute;
    FieldSlots slots(dict);
    auto get = [&slots](A a) -> const GNValue& { return slots.get(a); };
    // The type as the definition gave it. A multiple-option row that also lists options first gets
    // its selection flag in step 1 and then the default type in step 2, so the flag is what keeps
    // the choice of several options.
    const std::string givenType = get(A::Type).asText();
    // 1.
    if (givenType == kTypeMutipleOption)
        slots.put(A::MultipleSelection, kMultipleSelection, GNValue::boolean(true));
    // 2.
    if ((get(A::Options) || get(A::ViewController) || get(A::Template)) && givenType != kTypeBitfield
        && !get(A::Inline).asBool())
        slots.put(A::Type, kType, GNValue::text(kTypeDefault));
    // 3.
    if (get(A::Class).isText()) {
        auto resolved = GNFormClasses::classNamed(get(A::Class).asText());
        // A name that resolves to nothing is removed rather than kept, so that the block below can
        // infer the class as if none had been given.
        if (resolved.isNone())
            slots.remove(A::Class, kClass);
        else
            slots.put(A::Class, kClass, GNValue::valueClass(resolved));
    }
    if (!get(A::Class)) {
        const auto& options = get(A::Options);
        if (options.isList() && !options.asList().empty()) {
            // Only the first option is looked at, so a mixed list takes the class of its first
            // entry. Number options make a Number class whose value is the option itself; see
            // isIndexedType for the other case.
            const auto& first = options.asList().front();
            GNValueClass c;
            switch (first.kind()) {
            case GNValue::Kind::Text: c = GNValueClass::Kind::Text; break;
            case GNValue::Kind::Date: c = GNValueClass::Kind::Date; break;
            case GNValue::Kind::URL: c = GNValueClass::Kind::URL; break;
            case GNValue::Kind::List: c = GNValueClass::Kind::Array; break;
            case GNValue::Kind::Dictionary: c = GNValueClass::Kind::Dictionary; break;
            default: c = first.isNumber() ? GNValueClass(GNValueClass::Kind::Number) : GNValueClass(GNValueClass::Kind::Object);
            }
            slots.put(A::Class, kClass, GNValue::valueClass(c));
        } else if (get(A::Type).isText()) {
            auto assumed = assumedClassOfType(get(A::Type).asText());
            if (!assumed.isNone())
                slots.put(A::Class, kClass, GNValue::valueClass(assumed));
        }
    }
    // 4. Inferring the type.
    if (!get(A::Type).isText() || get(A::Type).asText().empty()) {
        // Reads the class after step 3, so a type can follow from the options or from a class name
        // that was resolved there.
        GNValueClass c = get(A::Class).asClass() ? *get(A::Class).asClass() : GNValueClass();
        std::string type;
        if (c.kind == GNValueClass::Kind::URL)
            type = kTypeURL;
        else if (c.kind == GNValueClass::Kind::Number)
            type = kTypeNumber;
        else if (c.kind == GNValueClass::Kind::Date)
            type = kTypeDate;
        else if (c.kind == GNValueClass::Kind::Image)
            type = kTypeImage;
        else {
            // A row with neither class, action nor segue is taken to be a text field. A row with
            // an action or a segue keeps its empty class and falls through to the default type
            // below, which makes it a button row.
            if (c.isNone() && !get(A::Action) && !get(A::Segue)) {
                c = GNValueClass::Kind::Text;
                slots.put(A::Class, kClass, GNValue::valueClass(c));
            }
            if (c.isText()) {
                std::string key = get(A::Key).asText();
                for (auto& ch : key)
                    ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
                // Matches the end of the lower-cased key only: "workEmail" becomes an email row,
                // while "emailList" stays plain text.
                auto endsWith = [&key](std::string_view s) {
                    return key.size() >= s.size() && key.compare(key.size() - s.size(), s.size(), s) == 0;
                };
                if (endsWith("password"))
                    type = kTypePassword;
                else if (endsWith("email") || endsWith("emailaddress"))
                    type = kTypeEmail;
                else if (endsWith("phone") || endsWith("phonenumber"))
                    type = kTypePhone;
                else if (endsWith("url") || endsWith("link"))
                    type = kTypeURL;
                else
                    type = kTypeText;
            } else {
                type = kTypeDefault;
            }
        }
        slots.put(A::Type, kType, GNValue::text(type));
    }
    // 5. Cells and screens by name: an unknown name is a definition error
    // once the layer with views has said which names exist.
    for (auto [a, k] : { std::pair { A::Cell, kCell }, std::pair { A::ViewController, kViewController } }) {
        const auto& v = get(a);
        if (!v.isText())
            continue;
        // Copied, because the put below overwrites the entry that v refers to.
        const std::string name = v.asText();
        const bool known = a == A::Cell ? GNFormClasses::isCellClass(name) : GNFormClasses::isScreenClass(name);
        // Without a resolver, names cannot be checked, so an unknown one is accepted and stored as
        // a named class.
        if (!known && GNFormClasses::hasViewResolver())
            throw GNFormsException(std::string("Unknown ") + k + " class: " + name);
        slots.put(a, k, GNValue::valueClass(GNValueClass::named(name)));
    }
    // 6.
    for (auto [a, k] : { std::pair { A::Header, kHeader }, std::pair { A::Footer, kFooter } }) {
        const auto& v = get(a);
        if (v.isNone())
            continue;
        // An explicit null becomes empty text, which keeps it apart from a header or footer that
        // was not given. Text that names no view class stays text.
        if (v.isNull())
            slots.put(a, k, GNValue::text(""));
        else if (v.isText() && GNFormClasses::isViewClass(v.asText()))
            slots.put(a, k, GNValue::valueClass(GNValueClass::named(v.asText())));
    }
    // 7.
    if (get(A::Template).isDictionary()) {
        // Worked on as a copy with slots of its own, then put back whole. The recursion goes as
        // deep as templates are nested inside templates.
        GNFieldDict t = get(A::Template).asDictionary();
        completeFieldDictionary(t);
        slots.put(A::Template, kTemplate, GNValue::dictionary(std::move(t)));
    }
    // 8.
    if (!get(A::Title)) {
        std::string from = get(A::Key).asText();
        // A row without a key, such as a button, takes its title from the action's name. If that
        // gives nothing either, the row is left without a title entry.
        if (from.empty() && get(A::Action).isText())
            from = get(A::Action).asText();
        std::string title = titleFromKey(from);
        if (!title.empty())
            slots.put(A::Title, kTitle, GNValue::text(title));
    }
}

// Works in two passes: the first merges and completes every entry that is not excluded, the second
// creates the rows. An exception for a bad definition in the first pass therefore leaves before
// any row exists.
std::vector<std::shared_ptr<GNFormField>> GNFormField::fieldsWithForm(const std::shared_ptr<GNForm>& form,
    const std::weak_ptr<GNFormController>& controller)
{
    std::vector<std::shared_ptr<GNFormField>> out;
    if (!form)
        return out;
    const auto& table = form->fieldTable();
    GNValue::List entries;
    // A list from the form replaces the table's properties altogether, even when it is empty;
    // without one, each listed property contributes its key. Extra fields are appended in both
    // cases, and exclusion applies to them too.
    if (auto fields = form->fields()) {
        entries = std::move(*fields);
    } else {
        for (const auto& dict : table.propertyFieldDictionaries())
            entries.push_back(dict.at(kKey));
    }
    if (auto extra = form->extraFields())
        entries.insert(entries.end(), extra->begin(), extra->end());
    const auto excluded = form->excludedFields();

    std::vector<GNFieldDict> completed(entries.size());
    std::vector<bool> kept(entries.size(), true);
    // Runs from the last entry to the first, so hooks are called in that order. Results are stored
    // by index, and the second loop gives the rows in the order of the entries.
    for (std::size_t n = entries.size(); n-- > 0;) {
        auto& entry = entries[n];
        GNFieldDict textEntry;
        if (entry.isText())
            textEntry[kKey] = entry;
        else if (!entry.isDictionary())
            throw GNFormsException("Unsupported field type: " + std::to_string(static_cast<int>(entry.kind())));
        // Refers to the entry's own dictionary when it has one. The move further down empties that
        // dictionary, so this reference must not be read after the merge.
        const GNFieldDict& given = entry.isText() ? textEntry : entry.asDictionary();
        auto keyEntry = given.find(kKey);
        const std::string key = keyEntry != given.end() ? keyEntry->second.asText() : std::string();
        bool isExcluded = false;
        for (const auto& e : excluded)
            if (e == key)
                isExcluded = true;
        if (isExcluded) {
            kept[n] = false;
            continue;
        }
        GNFieldDict merged;
        // Later sources win: the table's attributes come first, the entry's override them, and the
        // hook's override both. Completion runs last so that it infers only from the combined
        // result.
        if (const auto* listed = table.propertyFieldDictionary(key)) {
            merged = *listed;
            for (const auto& [k, v] : given)
                merged[k] = v;
        } else if (entry.isDictionary()) {
            // The list is this call's own: a dictionary no one else holds is
            // taken over rather than copied.
            merged = std::move(entry.mutableDictionary());
        } else {
            merged = given;
        }
        if (const auto* hooks = table.hooks(key); hooks && hooks->field)
            for (auto& [k, v] : hooks->field(*form))
                merged[k] = v;
        completeFieldDictionary(merged);
        completed[n] = std::move(merged);
    }
    out.reserve(entries.size());
    // An excluded entry still has its place in completed, left empty, which is why kept must be
    // tested before a row is made.
    for (std::size_t n = 0; n < entries.size(); ++n)
        if (kept[n])
            out.push_back(create(form, controller, std::move(completed[n])));
    return out;
}

// Copies the attribute values, leaving the caller's dictionary as it was; the overload below moves
// them out instead.
std::shared_ptr<GNFormField> GNFormField::create(const std::shared_ptr<GNForm>& form,
    const std::weak_ptr<GNFormController>& controller, const GNFieldDict& attributes)
{
    // The row must belong to a shared_ptr before its attributes are set, because an action given
    // by name takes weak_from_this.
    auto field = std::make_shared<GNFormField>(form, controller);
    for (const auto& [k, v] : attributes)
        field->setAttribute(k, v);
    return field;
}

std::shared_ptr<GNFormField> GNFormField::create(const std::shared_ptr<GNForm>& form,
    const std::weak_ptr<GNFormController>& controller, GNFieldDict&& attributes)
{
    auto field = std::make_shared<GNFormField>(form, controller);
    // The attributes may arrive in any order, since no branch of setAttribute depends on what
    // another has stored.
    for (auto& [k, v] : attributes)
        field->setAttribute(k, std::move(v));
    return field;
}

namespace {

// A row of the option list: the placeholder's row (nothing chosen) comes
// first where the field has one, so the option's index is one less. False
// when the row names no option at all.
bool optionOfRow(std::uint64_t& index, bool& none, bool placeholder, std::size_t optionCount)
{
    none = false;
    // With a placeholder and two options, rows 0, 1 and 2 become none, option 0 and option 1; row
    // 3 becomes index 2 and is refused. The index is changed in place, so afterwards it counts
    // options and not rows.
    if (placeholder) {
        if (index == 0)
            none = true;
        else
            --index;
    }
    return none || index < optionCount;
}

} // namespace

// Takes the value by copy or move, so branches may move from it. Throws GNFormsException for an
// unknown transformer name and for the popover segue.
void GNFormField::setAttribute(const std::string& key, GNValue v)
{
    const FieldAttribute attribute = fieldAttributeOf(key);
    // Unrecognised keys are kept under their own name for the cell, and attribute() reads them
    // back. It does not find the recognised ones, which go to members.
    if (attribute == FieldAttribute::Other) {
        cellConfig_[key] = std::move(v);
        return;
    }
    if (attribute == FieldAttribute::Key) {
        key_ = v.asText();
    } else if (attribute == FieldAttribute::Type) {
        type_ = v.asText();
    } else if (attribute == FieldAttribute::RealType) {
        realType_ = v.asText();
    } else if (attribute == FieldAttribute::Title) {
        title_ = v.isText() ? v.asText() : v.textForm();
    } else if (attribute == FieldAttribute::Placeholder) {
        placeholder_ = v;
    } else if (attribute == FieldAttribute::MaxLength) {
        maxLength_ = v;
    } else if (attribute == FieldAttribute::ViewController) {
        viewController_ = v;
    } else if (attribute == FieldAttribute::Class) {
        valueClass_ = fieldClassFromAttribute(v);
    } else if (attribute == FieldAttribute::Cell) {
        cellClass_ = fieldClassFromAttribute(v);
        // Falls back to a class known only by its name, so that a cell name the class lookup does
        // not resolve is not lost.
        if (cellClass_.isNone() && v.isText())
            cellClass_ = GNValueClass::named(v.asText());
    } else if (attribute == FieldAttribute::Default) {
        defaultValue_ = v;
    } else if (attribute == FieldAttribute::Inline) {
        isInline_ = fieldBoolAttribute(v);
    } else if (attribute == FieldAttribute::Sortable) {
        isSortable_ = fieldBoolAttribute(v);
    } else if (attribute == FieldAttribute::ReadOnly) {
        isReadOnly_ = fieldBoolAttribute(v);
    } else if (attribute == FieldAttribute::TitleUp) {
        isTitleUp_ = fieldBoolAttribute(v);
    } else if (attribute == FieldAttribute::MultipleSelection) {
        multipleSelection_ = fieldBoolAttribute(v);
    } else if (attribute == FieldAttribute::Template) {
        fieldTemplate_ = v.asDictionary();
        hasTemplate_ = v.isDictionary();
    } else if (attribute == FieldAttribute::Options) {
        // Anything but a list is replaced by the empty one, so options_ holds a list after this.
        options_ = v.isList() ? std::move(v) : noOptions();
    } else if (attribute == FieldAttribute::Header) {
        header_ = v;
    } else if (attribute == FieldAttribute::Footer) {
        footer_ = v;
    } else if (attribute == FieldAttribute::ValueTransformer) {
        if (const auto* t = v.asTransformer()) {
            // `v` is this call's own copy: its blocks are moved, not copied.
            valueTransformer_ = std::move(*const_cast<GNTransformer*>(t));
        } else if (v.isText() || v.asClass()) {
            // Here a class value serves only for its name, which is looked up among the registered
            // transformers. A value that is no transformer, text or class leaves the row's
            // transformer untouched.
            const std::string name = v.isText() ? v.asText() : v.asClass()->className();
            const auto* t = GNFormClasses::transformer(name);
            if (!t)
                throw GNFormsException("Unknown value transformer: " + name);
            valueTransformer_ = *t;
        }
    } else if (attribute == FieldAttribute::Action) {
        if (v.isText()) {
            const std::string selector = v.asText();
            actionName_ = selector;
            // The row stores this block, so a strong pointer in it would keep the row alive for
            // good. The controller is looked up when the action runs, not when the row is made.
            std::weak_ptr<GNFormField> weakField = weak_from_this();
            action_ = GNValue::action([weakField, selector](const GNValue& sender) {
                auto field = weakField.lock();
                if (!field)
                    return;
                // An action nobody answers is a fault of the form's
                // definition, which the forms' own test finds; a user's tap
                // on such a row does nothing rather than end the app.
                auto controller = field->formController();
                if (controller && !controller->performAction(selector, sender))
                    std::fprintf(stderr, "GNFormsException: No object in the responder chain responds to the selector %s\n",
                        selector.c_str());
            });
        } else {
            action_ = v;
        }
    } else if (attribute == FieldAttribute::Segue) {
        // Text and class values are both reduced to a name for this check only; the segue is then
        // stored in the form it was given.
        const std::string name = v.isText() ? v.asText() : (v.asClass() ? v.asClass()->className() : "");
        if (name == kFieldPopoverSegue)
            throw GNFormsException("Unfortunately displaying subcontrollers using UIStoryboardPopoverSegue is not "
                                   "supported, as doing so would require calling private methods. To display using a "
                                   "popover, create a custom UIStoryboard subclass instead.");
        segue_ = v;
    } else {
        cellConfig_[key] = v;
    }
}

GNValue GNFormField::attribute(const std::string& key) const
{
    auto it = cellConfig_.find(key);
    return it == cellConfig_.end() ? GNValue() : it->second;
}

const GNFieldTable::Property* GNFormField::modelProperty() const
{
    return form_ ? form_->fieldTable().find(key_) : nullptr;
}

// A row without a key, such as a button, has no value to read. Keys outside the property table are
// readable only if the form says it handles undefined keys.
bool GNFormField::canReadValue() const
{
    if (key_.empty() || !form_)
        return false;
    return modelProperty() || form_->readsUndefinedKeys();
}

bool GNFormField::canWriteValue() const
{
    if (key_.empty() || !form_)
        return false;
    return modelProperty() || form_->writesUndefinedKeys();
}

// Compares with looselyEquals, as the other option lookups do, so that they agree on what counts
// as the same option.
bool GNFormField::isOptionValue(const GNValue& v) const
{
    for (const auto& o : options())
        if (o.looselyEquals(v))
            return true;
    return false;
}

// Reads the value without storing a default, unlike value(), so that asking which options are
// chosen does not change the form. A single choice that is not among the options reads as no
// value.
GNValue GNFormField::valueWithoutDefaultSubstitution() const
{
    if (!canReadValue())
        return {};
    GNValue v = form_->valueForKey(key_);
    if (v.isNone() || options().empty())
        return v;
    // The valid indexes include the placeholder's row: with a placeholder and three options, 0 to
    // 3 pass. The INT64_MAX that marks "none chosen" fails the range test and so reads as no
    // value.
    if (isIndexedType())
        return v.isNumber() && v.asUInt64() < optionCount() ? v : GNValue();
    if (isCollectionType() || type_ == kTypeBitfield)
        return v;
    return isOptionValue(v) ? v : GNValue();
}

// Can write to the form even though it is const: when the form holds nothing usable and there is a
// default, the default is stored. Callers that only want to look should use
// valueWithoutDefaultSubstitution.
GNValue GNFormField::value() const
{
    // Without a readable key the default is returned but not stored.
    if (!canReadValue())
        return defaultValue_;
    GNValue v = form_->valueForKey(key_);
    if (!v.isNone() && !options().empty()) {
        if (isIndexedType()) {
            if (!(v.isNumber() && v.asUInt64() < optionCount()))
                v = GNValue();
        } else if (isCollectionType() || type_ == kTypeBitfield) {
            return v;
        } else if (!v.isText() && !v.isList()) {
            return v;
        } else {
            // Text may hold several choices in one string. With options A and B, the stored text
            // "A、X、B" comes back as "A、B". If no part matches, the result is empty text, not a
            // missing value, so the default below is not used.
            GNValue::List parts;
            if (v.isText())
                for (auto& part : splitFieldText(v.asText(), kFieldChoiceSeparator))
                    parts.push_back(GNValue::text(std::move(part)));
            else
                parts = v.asList();
            std::string joined;
            for (const auto& part : parts) {
                if (!isOptionValue(part))
                    continue;
                if (!joined.empty())
                    joined += kFieldChoiceSeparator;
                joined += part.textForm();
            }
            return GNValue::text(joined);
        }
    }
    if (!v.isNone())
        return v;
    if (!defaultValue_.isNone()) {
        const_cast<GNFormField*>(this)->setValue(defaultValue_);
        return defaultValue_;
    }
    return {};
}

// Converts what a cell hands over into what the model stores. The order of the cases matters: a
// reverse transformer takes precedence and receives even text unparsed, and only without one is
// text read according to the row's type or class.
void GNFormField::setValue(const GNValue& given)
{
    if (!canWriteValue())
        return;
    // Clearing a row that has a default puts the default back; the conversions below then apply to
    // it as to any other value.
    GNValue v = given.isNone() ? defaultValue_ : given;
    if (hasReverseValueTransformer()) {
        v = valueTransformer_.reverse(v);
    } else if (v.isText()) {
        if (type_ == kTypeNumber || type_ == kTypeFloat) {
            // "1,234.50" loses its comma and is handed over as the decimal text "1234.50", not as
            // a double, so its digits are kept. Empty text means that the row was cleared, while
            // text without a number gives 0.
            const std::string text = fieldWithoutCommas(v.asText());
            v = text.empty() ? GNValue() : GNValue::decimal(leadingDecimalText(text));
        } else if (type_ == kTypeInteger || type_ == kTypeUnsigned) {
            // Typed thousands separators are dropped: "1,234" is 1234, not 1.
            const std::string text = fieldWithoutCommas(v.asText());
            if (text.empty())
                v = GNValue();
            else if (type_ == kTypeUnsigned && !text.empty() && text[0] != '-')
                v = GNValue::unsignedInteger(static_cast<std::uint64_t>(GNValue::text(text).asInt64()));
            else
                v = GNValue::integer(GNValue::text(text).asInt64());
        } else if (valueClass_.kind == GNValueClass::Kind::URL) {
            v = GNValue::url(v.asText());
        }
    } else if (!v.isNone() && valueClass_.isText() && !v.isNull()) {
        v = GNValue::text(::fieldDescription(v));
    }
    // Runs after the conversions, because cleared number text becomes "no value" only there.
    // Properties of other kinds, and keys outside the table, receive the missing value itself.
    if (v.isNone()) {
        if (const auto* p = modelProperty(); p && isScalarPropertyKind(p->kind)) {
            // The largest integer marks "none chosen" of option rows only; a
            // cleared number row holds 0.
            const bool optionRow = isIndexedType() && !options().empty();
            v = optionRow ? GNValue::integer(INT64_MAX) : GNValue::integer(0);
        }
    }
    form_->setValueForKey(key_, v);
}

// True when the model stores the position of the choice and not the choice itself. With a Number
// class, the options "Low" and "High" are stored as positions, while 10 and 20 are stored as
// themselves. It is also true when there are no options, so callers check for options as well.
bool GNFormField::isIndexedType() const
{
    if (valueClass_.kind != GNValueClass::Kind::Number || type_ == kTypeBitfield)
        return false;
    return options().empty() || !options().front().isNumber();
}

bool GNFormField::isCollectionType() const
{
    return valueClass_.isCollection();
}

bool GNFormField::isOrderedCollectionType() const
{
    return valueClass_.isOrderedCollection();
}

// The flag alone is not enough: the value's class must be one of the three that keep an order.
bool GNFormField::isSortable() const
{
    return isSortable_
        && (valueClass_.kind == GNValueClass::Kind::Array || valueClass_.kind == GNValueClass::Kind::MutableArray
            || valueClass_.kind == GNValueClass::Kind::OrderedSet);
}

// The label type overrules everything else. Otherwise a named form or screen class, options, a
// collection value or a screen of its own makes the row lead to a further screen.
bool GNFormField::isSubform() const
{
    if (type_ == kTypeLabel)
        return false;
    if (valueClass_.kind == GNValueClass::Kind::Named
        && (GNFormClasses::isFormClass(valueClass_.name) || GNFormClasses::isScreenClass(valueClass_.name)))
        return true;
    return !options().empty() || isCollectionType() || !viewController_.isNone();
}

// Counts rows, including the placeholder's: two options and a placeholder make 3. Without options
// the count is 0 even if a placeholder is set.
std::uint64_t GNFormField::optionCount() const
{
    if (options().empty())
        return 0;
    return options().size() + (hasPlaceholder() ? 1 : 0);
}

// Takes a row number, not an index into the options, and gives an empty value past the end.
GNValue GNFormField::optionAtIndex(std::uint64_t index) const
{
    if (hasPlaceholder()) {
        if (index == 0)
            return placeholder_;
        --index;
    }
    return index < options().size() ? options()[index] : GNValue();
}

// The reverse of optionAtIndex, returning a row number. An unknown option gives the placeholder's
// row if there is one, otherwise kNotFound, which must be tested before it is used as an index.
std::uint64_t GNFormField::indexOfOption(const GNValue& option) const
{
    for (std::size_t i = 0; i < options().size(); ++i)
        if (options()[i].looselyEquals(option))
            return i + (hasPlaceholder() ? 1 : 0);
    return hasPlaceholder() ? 0 : kNotFound;
}

GNValue GNFormField::placeholderDescriptionValue() const
{
    return placeholder_;
}

std::string GNFormField::placeholderDescription() const
{
    return ::fieldDescription(placeholder_);
}

std::string GNFormField::optionDescriptionAtIndex(std::uint64_t index) const
{
    // The placeholder is described directly, without passing through the value transformer or the
    // date formats that options get.
    if (index == 0 && hasPlaceholder())
        return placeholderDescription();
    return valueDescription(optionAtIndex(index));
}

GNValue GNFormField::emptyCollection() const
{
    switch (valueClass_.kind) {
    case GNValueClass::Kind::IndexSet: return GNValue::indexSet({});
    case GNValueClass::Kind::Dictionary: case GNValueClass::Kind::MutableDictionary: return GNValue::dictionary({});
    default: return GNValue::list({});
    }
}

// A number option carries its own mask; any other stands for the bit at its position, so option 3
// is 8. Positions from 64 on give 0, because shifting by the full width is undefined. The index
// must be below the number of options, which the callers ensure.
std::uint64_t GNFormField::bitOfOption(std::uint64_t optionIndex) const
{
    const auto& option = options()[optionIndex];
    if (option.isNumber())
        return option.asUInt64();
    return optionIndex < 64 ? (std::uint64_t { 1 } << optionIndex) : 0;
}

void GNFormField::setOptionSelected(bool selected, std::uint64_t index)
{
    bool none = false;
    // From here on the index counts options without the placeholder. It means nothing when none is
    // set, so each branch below deals with none before using it.
    if (!optionOfRow(index, none, hasPlaceholder(), options().size()))
        return;  // no such option: nothing to choose
    if (isCollectionType()) {
        if (none) {
            setValue(GNValue());
            return;
        }
        GNValue current = valueWithoutDefaultSubstitution();
        // Starts from an empty collection of the row's own kind when the form holds none, so that
        // the insertions below have something to work on.
        GNValue result = current.isCollection() ? current : emptyCollection();
        const auto& option = options()[index];
        if (valueClass_.kind == GNValueClass::Kind::IndexSet) {
            auto& set = result.mutableIndexSet();
            // Number options are entered by value and others by position; isOptionSelectedAtIndex
            // and fieldDescription use the same rule and must change with it.
            const std::uint64_t n = option.isNumber() ? option.asUInt64() : index;
            if (selected)
                set.insert(n);
            else
                set.erase(n);
        } else if (valueClass_.kind == GNValueClass::Kind::Dictionary
                   || valueClass_.kind == GNValueClass::Kind::MutableDictionary) {
            // Entries are keyed by the option's position as text, so removing uses that key,
            // whereas isOptionSelectedAtIndex compares the values.
            if (selected)
                result.set(std::to_string(index), option);
            else
                result.erase(std::to_string(index));
        } else {
            // The list is rebuilt from the options, so it follows their order and not the order of
            // tapping: with options A, B, C and C chosen, adding A gives A, C. Stored entries that
            // match no option are dropped.
            GNValue::List kept;
            for (std::size_t i = 0; i < options().size(); ++i) {
                bool wasIn = false;
                for (const auto& e : current.asList())
                    if (e.looselyEquals(options()[i]))
                        wasIn = true;
                const bool isTheOne = i == index;
                if ((isTheOne && selected) || (wasIn && !(isTheOne && !selected)))
                    kept.push_back(options()[i]);
            }
            result = GNValue::list(std::move(kept));
        }
        setValue(result);
        return;
    }
    if (type_ == kTypeBitfield) {
        if (none) {
            setValue(GNValue::integer(0));
            return;
        }
        // With a current value of 5, choosing the option of bit 2 gives 7, and unchoosing the one
        // of bit 4 gives 1.
        const std::uint64_t bit = bitOfOption(index);
        const std::uint64_t current = valueWithoutDefaultSubstitution().asUInt64();
        // Unchoosing clears the bit: an option not chosen stays unchosen.
        const std::uint64_t next = selected ? (current | bit) : (current & ~bit);
        setValue(GNValue::integer(static_cast<std::int64_t>(next)));
        return;
    }
    if (isIndexedType()) {
        if (none) {
            setValue(GNValue::integer(INT64_MAX));
            return;
        }
        // The placeholder is added back because the model stores the row number: with a
        // placeholder, row 2 is option 1 and is stored as 2. Unchoosing does nothing here; another
        // option or the placeholder has to be chosen instead.
        if (selected)
            setValue(GNValue::integer(static_cast<std::int64_t>(index + (hasPlaceholder() ? 1 : 0))));
        return;
    }
    if (none) {
        // Written straight to the form, because setValue would put the default in place of the
        // missing value.
        if (canWriteValue())
            form_->setValueForKey(key_, GNValue());
        return;
    }
    if (selected)
        setValue(options()[index]);
}

// Mirrors the encodings that setOptionSelected writes, so the two must be changed together. A row
// beyond the options counts as not selected.
bool GNFormField::isOptionSelectedAtIndex(std::uint64_t index) const
{
    bool none = false;
    if (!optionOfRow(index, none, hasPlaceholder(), options().size()))
        return false;
    const GNValue v = valueWithoutDefaultSubstitution();
    if (isCollectionType()) {
        // The placeholder's row shows as chosen when the collection is empty.
        if (none)
            return v.count() == 0;
        const auto& option = options()[index];
        if (v.isIndexSet())
            return v.asIndexSet().count(option.isNumber() ? option.asUInt64() : index) > 0;
        if (v.isDictionary()) {
            for (const auto& [k, e] : v.asDictionary())
                if (e.looselyEquals(option))
                    return true;
            return false;
        }
        for (const auto& e : v.asList())
            if (e.looselyEquals(option))
                return true;
        return false;
    }
    if (type_ == kTypeBitfield) {
        if (none)
            return v.asUInt64() == 0;
        return (v.asUInt64() & bitOfOption(index)) != 0;
    }
    if (isIndexedType()) {
        // Both INT64_MAX and an index out of range have already been turned into no value, so this
        // one test covers them.
        if (none)
            return v.isNone();
        return !v.isNone() && v.asUInt64() == index + (hasPlaceholder() ? 1 : 0);
    }
    if (none)
        return v.isNothing();
    return options()[index].looselyEquals(v);
}

// A transformer takes precedence over the date formats, even for a date.
std::string GNFormField::valueDescription(const GNValue& v) const
{
    if (hasValueTransformer())
        return ::fieldDescription(valueTransformer_.forward(v));
    if (v.isDate()) {
        if (type_ == kTypeDate || type_ == kTypeDateLabel)
            return gnMediumDateText(v.asDateSeconds());
        if (type_ == kTypeTime)
            return gnMediumTimeText(v.asDateSeconds());
        return gnDateTimeText(v.asDateSeconds());
    }
    return ::fieldDescription(v);
}

// The text a row shows for its value. A description hook of the form overrides everything else;
// without one the value is read through value(), so merely describing a row may store its default.
std::string GNFormField::fieldDescription() const
{
    if (form_) {
        if (const auto* hooks = form_->fieldTable().hooks(key_); hooks && hooks->description)
            return hooks->description(*form_);
    }
    const GNValue v = value();
    if (!options().empty()) {
        // An indexed value is a row number, so it goes to optionDescriptionAtIndex unchanged, and
        // row 0 gives the placeholder's text where there is one.
        if (isIndexedType()) {
            if (v.isNone())
                return placeholderDescription();
            return optionDescriptionAtIndex(v.asUInt64());
        }
        if (isCollectionType()) {
            std::string out;
            // Skips empty descriptions so that no separator is left without text beside it.
            auto append = [&out](const std::string& part) {
                if (part.empty())
                    return;
                if (!out.empty())
                    out += kFieldChoiceSeparator;
                out += part;
            };
            if (v.isIndexSet()) {
                // Goes through the options and not the set, so the text follows the options' order
                // and numbers that belong to no option are left out. A list, in contrast, is
                // described in its own order.
                for (std::size_t i = 0; i < options().size(); ++i) {
                    const std::uint64_t n = options()[i].isNumber() ? options()[i].asUInt64() : i;
                    if (v.asIndexSet().count(n))
                        append(valueDescription(options()[i]));
                }
                return out;
            }
            if (v.isList()) {
                for (const auto& e : v.asList())
                    append(valueDescription(e));
                return out;
            }
            std::string own = ::fieldDescription(v);
            return own.empty() ? placeholderDescription() : own;
        }
        if (type_ == kTypeBitfield) {
            std::string out;
            const std::uint64_t bits = v.asUInt64();
            for (std::size_t i = 0; i < options().size(); ++i) {
                // Options whose bit is 0 are passed over here, since the test cannot succeed for
                // them.
                if (!(bits & bitOfOption(i)))
                    continue;
                std::string d = valueDescription(options()[i]);
                if (d.empty())
                    continue;
                if (!out.empty())
                    out += ", ";
                out += d;
            }
            return out.empty() ? placeholderDescription() : out;
        }
        // A value that matches no option shows the placeholder's text if there is one; without a
        // placeholder the value is described as it stands.
        if (hasPlaceholder() && !isOptionValue(v))
            return placeholderDescription();
    }
    return valueDescription(v);
}
