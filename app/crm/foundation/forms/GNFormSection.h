#pragma once
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "crm/foundation/forms/GNFormField.h"

// The rows of one choice row as a form of their own: one option row per
// option (the placeholder first), keyed by position. A single choice is
// written through at once; a multiple choice is kept in fieldsSelection
// until the options screen confirms it.
class GNOptionsForm : public GNForm {
public:
    static std::shared_ptr<GNOptionsForm> create(const std::shared_ptr<GNFormField>& field);

    const GNFieldTable& fieldTable() const override;
    std::optional<GNValue::List> fields() const override { return fields_; }
    GNValue valueForUndefinedKey(const std::string& key) const override;
    void setValueForUndefinedKey(const std::string& key, const GNValue& value) override;
    bool readsUndefinedKeys() const override { return true; }
    bool writesUndefinedKeys() const override { return true; }

    const std::shared_ptr<GNFormField>& field() const { return field_; }
    const GNValue::List& optionFields() const { return fields_; }
    const std::set<std::string>& fieldsSelection() const { return fieldsSelection_; }
    void setFieldsSelection(std::set<std::string> s) { fieldsSelection_ = std::move(s); }
    // The value a confirmed multiple choice writes to the choice row: the
    // chosen options in the order of the options, as a list for a list row
    // and as their texts joined with "、" for a text row (the separator the
    // row reads).
    GNValue selectedValue() const;

private:
    std::shared_ptr<GNFormField> field_;
    GNValue::List fields_;
    std::set<std::string> fieldsSelection_;
};

// The items of one list-valued row as a form of their own: one row per
// item, keyed by position, then the add row.
class GNTemplateForm : public GNForm {
public:
    static std::shared_ptr<GNTemplateForm> create(const std::shared_ptr<GNFormField>& field);

    const GNFieldTable& fieldTable() const override;
    std::optional<GNValue::List> fields() const override;
    GNValue valueForUndefinedKey(const std::string& key) const override;
    void setValueForUndefinedKey(const std::string& key, const GNValue& value) override;
    bool readsUndefinedKeys() const override { return true; }
    bool writesUndefinedKeys() const override { return true; }

    GNFieldDict newFieldDictionary() const;
    void updateFields();
    void updateFormValue();
    void addNewField();
    void removeFieldAtIndex(std::uint64_t index);
    void moveFieldAtIndex(std::uint64_t from, std::uint64_t to);

    const std::shared_ptr<GNFormField>& field() const { return field_; }
    const std::vector<GNFieldDict>& itemFields() const { return fields_; }
    const GNValue::List& values() const { return values_; }

private:
    GNFieldDict addRowDictionary() const;
    void renumberFrom(std::size_t start);

    std::shared_ptr<GNFormField> field_;
    std::vector<GNFieldDict> fields_;  // the items, then the add row
    GNValue::List values_;
};

// One table section of a form.
class GNFormSection {
public:
    static std::vector<std::shared_ptr<GNFormSection>> sectionsWithForm(const std::shared_ptr<GNForm>& form,
        const std::weak_ptr<GNFormController>& controller);

    // The changes of a template section's items; the rows are made anew.
    void addNewField();
    void removeFieldAtIndex(std::uint64_t index);
    void moveFieldAtIndex(std::uint64_t from, std::uint64_t to);

    const std::shared_ptr<GNForm>& form() const { return form_; }
    void setForm(std::shared_ptr<GNForm> f) { form_ = std::move(f); }
    const GNValue& header() const { return header_; }
    void setHeader(GNValue v) { header_ = std::move(v); }
    const GNValue& footer() const { return footer_; }
    void setFooter(GNValue v) { footer_ = std::move(v); }
    std::vector<std::shared_ptr<GNFormField>>& fields() { return fields_; }
    const std::vector<std::shared_ptr<GNFormField>>& fields() const { return fields_; }
    void setFields(std::vector<std::shared_ptr<GNFormField>> f) { fields_ = std::move(f); }
    bool isSortable() const { return isSortable_; }
    void setIsSortable(bool on) { isSortable_ = on; }

private:
    template<class Change>
    void changeItems(Change change);

    std::shared_ptr<GNForm> form_;
    GNValue header_;
    GNValue footer_;
    std::vector<std::shared_ptr<GNFormField>> fields_;
    bool isSortable_ = false;
};
