#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "crm/foundation/forms/GNForm.h"

// One row of a form: reads and writes its model's value by key, converts
// typed texts to numbers, describes the value for display and manages option
// choices. Made from a completed field dictionary; holds its model strongly
// and its form controller weakly.
class GNFormField : public std::enable_shared_from_this<GNFormField> {
public:
    // Positions and counts of options; "not found" is the largest signed
    // 64-bit integer.
    static constexpr std::uint64_t kNotFound = static_cast<std::uint64_t>(INT64_MAX);

    // The rows of a model in order (raises GNFormsException for an entry
    // that is neither a text nor a field dictionary).
    static std::vector<std::shared_ptr<GNFormField>> fieldsWithForm(const std::shared_ptr<GNForm>& form,
        const std::weak_ptr<GNFormController>& controller);
    // A field from a completed dictionary.
    static std::shared_ptr<GNFormField> create(const std::shared_ptr<GNForm>& form,
        const std::weak_ptr<GNFormController>& controller, const GNFieldDict& attributes);
    static std::shared_ptr<GNFormField> create(const std::shared_ptr<GNForm>& form,
        const std::weak_ptr<GNFormController>& controller, GNFieldDict&& attributes);
    // Completes a field dictionary in place: multiple selection, the type
    // forced to "default" for choices and sub-forms, classes from names,
    // the inferred type, headers and footers, the template, the title.
    static void completeFieldDictionary(GNFieldDict& dict);
    // The title made from a key ("contactPhone" gives "Contact Phone").
    static std::string titleFromKey(const std::string& key);

    // --- Value ---
    GNValue value() const;
    void setValue(const GNValue& value);
    GNValue valueWithoutDefaultSubstitution() const;
    bool canReadValue() const;
    bool canWriteValue() const;

    // --- Display ---
    std::string fieldDescription() const;
    std::string valueDescription(const GNValue& value) const;

    // --- Kind ---
    bool isIndexedType() const;
    bool isCollectionType() const;
    bool isOrderedCollectionType() const;
    bool isSubform() const;
    bool isSortable() const;

    // --- Options (positions count the placeholder first) ---
    std::uint64_t optionCount() const;
    GNValue optionAtIndex(std::uint64_t index) const;
    std::uint64_t indexOfOption(const GNValue& option) const;
    std::string optionDescriptionAtIndex(std::uint64_t index) const;
    void setOptionSelected(bool selected, std::uint64_t index);
    bool isOptionSelectedAtIndex(std::uint64_t index) const;

    // --- Dictionary keys, as the field dictionary sets them ---
    // Named keys go to their properties (with the conversions of the
    // dictionary's keys), any other key to cellConfig.
    void setAttribute(const std::string& key, GNValue value);
    // An unknown key reads cellConfig's entry.
    GNValue attribute(const std::string& key) const;

    // --- Properties ---
    const std::shared_ptr<GNForm>& form() const { return form_; }
    const std::string& key() const { return key_; }
    void setKey(std::string key) { key_ = std::move(key); }
    const std::string& type() const { return type_; }
    const std::string& realType() const { return realType_; }
    const std::string& title() const { return title_; }
    const GNValue& placeholder() const { return placeholder_; }
    const GNValue& maxLength() const { return maxLength_; }
    const GNFieldDict& fieldTemplate() const { return fieldTemplate_; }
    bool hasTemplate() const { return hasTemplate_; }
    void setTemplate(const GNFieldDict& t) { fieldTemplate_ = t; hasTemplate_ = true; }
    void setSortable(bool on) { isSortable_ = on; }
    bool isInline() const { return isInline_; }
    void setInline(bool on) { isInline_ = on; }
    bool isTitleUp() const { return isTitleUp_; }
    void setTitleUp(bool on) { isTitleUp_ = on; }
    bool multipleSelection() const { return multipleSelection_; }
    void setMultipleSelection(bool on) { multipleSelection_ = on; }
    bool isReadOnly() const { return isReadOnly_; }
    void setReadOnly(bool on) { isReadOnly_ = on; }
    const GNValueClass& valueClass() const { return valueClass_; }
    void setValueClass(GNValueClass c) { valueClass_ = std::move(c); }
    const GNValue& viewController() const { return viewController_; }
    const GNValue& action() const { return action_; }
    // The selector name of an action given as text ("editForm:"); "" else.
    const std::string& actionName() const { return actionName_; }
    const GNValue& segue() const { return segue_; }
    std::shared_ptr<GNFormController> formController() const { return formController_.lock(); }
    void setFormController(std::weak_ptr<GNFormController> c) { formController_ = std::move(c); }
    const GNValueClass& cellClass() const { return cellClass_; }
    void setCellClass(GNValueClass c) { cellClass_ = std::move(c); }
    const GNValue::List& options() const { return options_.asList(); }
    static const GNValue& noOptions();
    void setOptions(GNValue::List options) { options_ = GNValue::list(std::move(options)); }
    const GNTransformer& valueTransformer() const { return valueTransformer_; }
    bool hasValueTransformer() const { return static_cast<bool>(valueTransformer_.forward); }
    bool hasReverseValueTransformer() const { return static_cast<bool>(valueTransformer_.reverse); }
    const GNValue& defaultValue() const { return defaultValue_; }
    void setDefaultValue(GNValue v) { defaultValue_ = std::move(v); }
    const GNValue& header() const { return header_; }
    void setHeader(GNValue v) { header_ = std::move(v); }
    const GNValue& footer() const { return footer_; }
    void setFooter(GNValue v) { footer_ = std::move(v); }
    const GNFieldDict& cellConfig() const { return cellConfig_; }

    // Use create().
    GNFormField(const std::shared_ptr<GNForm>& form, const std::weak_ptr<GNFormController>& controller);

private:
    bool hasPlaceholder() const { return !placeholder_.isNone(); }
    GNValue placeholderDescriptionValue() const;
    std::string placeholderDescription() const;
    const GNFieldTable::Property* modelProperty() const;
    GNValue emptyCollection() const;
    bool isOptionValue(const GNValue& v) const;
    std::uint64_t bitOfOption(std::uint64_t optionIndex) const;

    std::shared_ptr<GNForm> form_;
    std::string key_;
    std::string type_;
    std::string realType_;
    std::string title_;
    GNValue placeholder_;
    GNValue maxLength_;
    GNFieldDict fieldTemplate_;
    bool hasTemplate_ = false;
    bool isSortable_ = false;
    bool isInline_ = false;
    bool isTitleUp_ = false;
    bool multipleSelection_ = false;
    bool isReadOnly_ = false;
    GNValueClass valueClass_;
    GNValue viewController_;
    GNValue action_;
    std::string actionName_;
    GNValue segue_;
    std::weak_ptr<GNFormController> formController_;
    GNValueClass cellClass_;
    // Shared with the field dictionary, not copied; a field without options
    // shares one empty list, so that making a row allocates none.
    GNValue options_ = noOptions();
    GNTransformer valueTransformer_;
    GNValue defaultValue_;
    GNValue header_;
    GNValue footer_;
    GNFieldDict cellConfig_;
};

// Display texts of dates as the form rows show them, in the default time
// zone: "yyyy-M-d HH:mm", the medium date ("2016年3月7日") and the medium
// time ("09:05:00").
std::string gnDateTimeText(double seconds);
std::string gnMediumDateText(double seconds);
std::string gnMediumTimeText(double seconds);
