#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "crm/foundation/forms/GNValue.h"

class GNForm;

// Raised only for errors in form definitions (an entry that is no field, a
// name no registry knows), never for what a user types or a server sends.
class GNFormsException : public std::runtime_error {
public:
    explicit GNFormsException(const std::string& reason) : std::runtime_error(reason) {}
    static constexpr const char* kName = "GNFormsException";
    const char* name() const { return kName; }
};

// What a model property holds, which decides the row made for it when a
// model lists no rows of its own.
enum class GNPropertyKind { Boolean, Integer, Unsigned, Float, Text, Date, URL, Image, List, Dictionary, Record, Structure };

// The accessors of one form-model class: each class builds one static table,
// chained to its base class's table, once per process. A property has a
// name, a kind, a value class, and a getter and setter over GNValue (no
// setter: read-only). The optional per-key hooks stand for the product's
// "<key>Field" (entries laid over that row's field dictionary) and
// "<key>FieldDescription" (the text shown for the row's value).
class GNFieldTable {
public:
    using Getter = std::function<GNValue(const GNForm&)>;
    using Setter = std::function<void(GNForm&, const GNValue&)>;
    struct Property {
        std::string name;
        GNPropertyKind kind = GNPropertyKind::Text;
        GNValueClass valueClass;
        Getter get;
        Setter set;
        bool isReadOnly() const { return !set; }
    };
    struct Hooks {
        std::function<GNFieldDict(const GNForm&)> field;
        std::function<std::string(const GNForm&)> description;
    };

    GNFieldTable(std::string className, const GNFieldTable* base);
    // The table filled by `declare` (its properties and hooks), as a class
    // builds its one static table:
    //   static const GNFieldTable table("CrmCustomer", &CrmBaseModel::classFieldTable(),
    //       [](GNFieldTable& t) { t.add<CrmCustomer>("name", GNPropertyKind::Text, ...); });
    GNFieldTable(std::string className, const GNFieldTable* base, const std::function<void(GNFieldTable&)>& declare);
    GNFieldTable(const GNFieldTable&) = delete;
    GNFieldTable& operator=(const GNFieldTable&) = delete;

    // Declares a property of model class M (in declaration order). The
    // getter takes `const M&`, the setter `M&` and the value; no setter makes
    // the property read-only. The value class is the kind's own unless given.
    template<class M, class G, class S = std::nullptr_t>
    GNFieldTable& add(std::string name, GNPropertyKind kind, G getter, S setter = nullptr, GNValueClass valueClass = {})
    {
        Property p;
        p.name = std::move(name);
        p.kind = kind;
        p.valueClass = valueClass.isNone() ? classOfKind(kind) : std::move(valueClass);
        p.get = [getter](const GNForm& form) -> GNValue { return getter(static_cast<const M&>(form)); };
        if constexpr (!std::is_same_v<S, std::nullptr_t>)
            p.set = [setter](GNForm& form, const GNValue& v) { setter(static_cast<M&>(form), v); };
        addProperty(std::move(p));
        return *this;
    }
    template<class M, class F>
    GNFieldTable& fieldHook(const std::string& key, F hook)
    {
        hooks_[key].field = [hook](const GNForm& form) { return hook(static_cast<const M&>(form)); };
        return *this;
    }
    template<class M, class F>
    GNFieldTable& descriptionHook(const std::string& key, F hook)
    {
        hooks_[key].description = [hook](const GNForm& form) { return hook(static_cast<const M&>(form)); };
        return *this;
    }
    GNFieldTable& addProperty(Property property);

    const std::string& className() const { return className_; }
    const GNFieldTable* base() const { return base_; }
    // The property of that name in this class or an ancestor (the nearest).
    const Property* find(std::string_view name) const;
    const Hooks* hooks(std::string_view key) const;
    // Whether this class or an ancestor is (or derives from) the named class.
    bool isKindOf(std::string_view className) const;

    // One field dictionary per listed property, subclass properties before
    // those of its ancestors: "key", and "class" and "type" when known.
    // Worked out once per class.
    const std::vector<GNFieldDict>& propertyFieldDictionaries() const;
    // The same, indexed by key.
    const GNFieldDict* propertyFieldDictionary(std::string_view key) const;

    static GNValueClass classOfKind(GNPropertyKind kind);
    // The row type a property kind gives ("boolean", "integer", "unsigned",
    // "float", "label"), or "" when the type is inferred from the class.
    static const char* typeOfKind(GNPropertyKind kind);

private:
    std::string className_;
    const GNFieldTable* base_ = nullptr;
    std::vector<Property> properties_;
    std::unordered_map<std::string, std::size_t> index_;
    std::unordered_map<std::string, Hooks> hooks_;
    mutable std::once_flag listed_;
    mutable std::vector<GNFieldDict> listing_;
    mutable std::unordered_map<std::string, std::size_t> listingIndex_;
};

class GNFormController;
class GNFormField;

// A form model: a record (or an options or template form) that describes its
// own form as rows. Key-value access goes through the class's accessor table;
// a key the table lacks goes to the undefined-key store of models that have
// one.
class GNForm : public std::enable_shared_from_this<GNForm> {
public:
    virtual ~GNForm();

    virtual const GNFieldTable& fieldTable() const = 0;
    // 0 a new record, 1 an existing record that may be edited, 2 shown
    // read-only. The engine never reads it.
    virtual std::int64_t formStyle() const { return 0; }
    // The rows in order: field dictionaries, or texts standing for {"key"}.
    // Nothing: one row per listed property.
    virtual std::optional<GNValue::List> fields() const { return std::nullopt; }
    virtual std::optional<GNValue::List> extraFields() const { return std::nullopt; }
    virtual std::vector<std::string> excludedFields() const { return {}; }

    // The value under the key: the property's, else valueForUndefinedKey.
    virtual GNValue valueForKey(const std::string& key) const;
    // Sets the property; a read-only property ignores it; an unknown key
    // goes to setValueForUndefinedKey.
    virtual void setValueForKey(const std::string& key, const GNValue& value);
    virtual GNValue valueForUndefinedKey(const std::string& key) const;
    virtual void setValueForUndefinedKey(const std::string& key, const GNValue& value);
    // Whether the model answers keys its table lacks (a generic lookup or an
    // undefined-key store); the engine then reads and writes any key.
    virtual bool readsUndefinedKeys() const { return false; }
    virtual bool writesUndefinedKeys() const { return false; }
};

// The table controller that shows a form's sections (built above this
// layer). Fields hold it weakly; actions named by text go to it.
class GNFormController {
public:
    virtual ~GNFormController();
    // Performs the named action with the sender (a cell). False when the
    // controller knows no such action.
    virtual bool performAction(const std::string& selector, const GNValue& sender) = 0;
    // Every row shown, with its cell (none when not on screen), in order.
    using FieldVisitor = std::function<void(const std::shared_ptr<GNFormField>& field, const GNValue& cell)>;
    virtual void enumerateFieldsWithBlock(const FieldVisitor& visitor) { (void)visitor; }
    // The add row of a list-valued row was chosen (sender: its cell): the
    // controller adds an item to that row's section and starts editing it.
    virtual void addItemForAddRowCell(const GNValue& sender) { (void)sender; }
};

// Display text of any value: texts, numbers and dates their text; lists,
// sets and dictionaries' values the non-empty descriptions of their
// elements joined with ", "; anything else "".
std::string fieldDescription(const GNValue& value);

// The keyboard a text editor uses for a field type.
enum class GNKeyboardType { Default, NumberPad, DecimalPad, EmailAddress, NumbersAndPunctuation, URL };
GNKeyboardType keyboardTypeForFieldType(std::string_view type);

// Field dictionary keys and type names.
namespace gnform {
constexpr const char* kKey = "key";
constexpr const char* kType = "type";
constexpr const char* kRealType = "realType";
constexpr const char* kClass = "class";
constexpr const char* kCell = "cell";
constexpr const char* kTitle = "title";
constexpr const char* kPlaceholder = "placeholder";
constexpr const char* kMaxLength = "maxLength";
constexpr const char* kDefault = "default";
constexpr const char* kOptions = "options";
constexpr const char* kMultipleSelection = "multipleSelection";
constexpr const char* kTemplate = "template";
constexpr const char* kValueTransformer = "valueTransformer";
constexpr const char* kAction = "action";
constexpr const char* kSegue = "segue";
constexpr const char* kHeader = "header";
constexpr const char* kFooter = "footer";
constexpr const char* kInline = "inline";
constexpr const char* kSortable = "sortable";
constexpr const char* kViewController = "viewController";
constexpr const char* kTitleUp = "titleUp";
constexpr const char* kReadOnly = "readOnly";

constexpr const char* kTypeDefault = "default";
constexpr const char* kTypeLabel = "label";
constexpr const char* kTypeLabel2Edit = "label2edit";
constexpr const char* kTypeText = "text";
constexpr const char* kTypeLongText = "longtext";
constexpr const char* kTypeURL = "url";
constexpr const char* kTypeEmail = "email";
constexpr const char* kTypePhone = "phone";
constexpr const char* kTypePassword = "password";
constexpr const char* kTypeNumber = "number";
constexpr const char* kTypeInteger = "integer";
constexpr const char* kTypeUnsigned = "unsigned";
constexpr const char* kTypeFloat = "float";
constexpr const char* kTypeBitfield = "bitfield";
constexpr const char* kTypeBoolean = "boolean";
constexpr const char* kTypeOption = "option";
constexpr const char* kTypeMutipleOption = "mutipleOption";
constexpr const char* kTypeDate = "date";
constexpr const char* kTypeDateLabel = "datelabel";
constexpr const char* kTypeTime = "time";
constexpr const char* kTypeDateTime = "datetime";
constexpr const char* kTypeImage = "image";
constexpr const char* kTypeNote = "note";

// The assumed value class and default cell class name of a type; None and
// "" for a name that is no type.
GNValueClass assumedClassOfType(std::string_view type);
const char* defaultCellOfType(std::string_view type);
} // namespace gnform
