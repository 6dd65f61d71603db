/*
 * Groups a form's rows into sections and unfolds inline fields into forms of their own.
 * sectionsWithForm() walks the fields: an inline field with options becomes a GNOptionsForm, an
 * inline collection a GNTemplateForm, and their sections are spliced in by recursion. Those two
 * forms name their rows by position ("0", "1") and answer value reads and writes for these keys.
 * Edits to a template form's rows go through changeItems(), which changes the form first and then
 * rebuilds the section's fields from it.
 */
#include "crm/foundation/forms/GNFormSection.h"

#include <charconv>

#include "crm/foundation/forms/GNFormClasses.h"

namespace {

using namespace gnform;

// Used both to split a text value into choices and to join them again, so the two directions must
// share it.
constexpr const char* kSectionChoiceSeparator = "、";
constexpr const char* kSectionManagedObjectClass = "NSManagedObject";

// A row key's position; not found for a key that is no position.
std::uint64_t sectionPositionOfKey(const std::string& key)
{
    // The whole key must be a number: "12" gives 12, while "", "-1", "12a" and a number too large
    // for 64 bits give not found.
    std::uint64_t n = 0;
    auto r = std::from_chars(key.data(), key.data() + key.size(), n);
    if (r.ec != std::errc() || r.ptr != key.data() + key.size())
        return GNFormField::kNotFound;
    return n;
}

std::vector<std::string> splitSectionText(const std::string& text)
{
    std::vector<std::string> parts;
    const std::string sep = kSectionChoiceSeparator;
    std::size_t start = 0;
    while (true) {
        // "A、B" gives "A" and "B"; a text without the separator comes back whole, and an empty
        // text gives one empty part. The separator takes several bytes in UTF-8, so the search
        // resumes after its full size.
        auto at = text.find(sep, start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos)
            return parts;
        start = at + sep.size();
    }
}

} // namespace

// --- GNOptionsForm ---

const GNFieldTable& GNOptionsForm::fieldTable() const
{
    static const GNFieldTable table("GNOptionsForm", nullptr);
    return table;
}

// Builds one row per option position. All rows share one action, which looks up the choice field's
// own row in the controller and runs the choice's action with that row's cell. For multiple
// selection the current value is also turned into a set of selected positions.
std::shared_ptr<GNOptionsForm> GNOptionsForm::create(const std::shared_ptr<GNFormField>& field)
{
    auto form = std::make_shared<GNOptionsForm>();
    form->field_ = field;
    // Weak, so that the action stored in the rows doesn't keep the field alive; once the field is
    // gone the action does nothing.
    std::weak_ptr<GNFormField> weakField = field;
    // The choice row's action gets the choice row's own cell, not the option
    // cell that was tapped.
    auto optionAction = GNValue::action([weakField](const GNValue&) {
        auto choice = weakField.lock();
        if (!choice || !choice->action().asAction() || !choice->action().asAction()->run)
            return;
        auto controller = choice->formController();
        if (!controller)
            return;
        controller->enumerateFieldsWithBlock([&choice](const std::shared_ptr<GNFormField>& row, const GNValue& cell) {
            if (row->key() == choice->key())
                choice->action().asAction()->run(cell);
        });
    });
    auto addRow = [&](std::uint64_t position) {
        GNFieldDict row;
        row[kKey] = GNValue::text(std::to_string(position));
        row[kTitle] = GNValue::text(field->optionDescriptionAtIndex(position));
        row[kType] = GNValue::text(kTypeOption);
        row[kAction] = optionAction;
        row[kMultipleSelection] = GNValue::boolean(field->multipleSelection());
        form->fields_.push_back(GNValue::dictionary(std::move(row)));
    };
    const std::uint64_t count = field->optionCount();
    for (std::uint64_t p = 0; p < count; ++p)
        addRow(p);
    if (field->multipleSelection()) {
        GNValue v = field->value();
        GNValue::List elements;
        // A text value holds several choices joined by the separator; other values are read as a
        // list.
        if (v.isText())
            for (auto& part : splitSectionText(v.asText()))
                elements.push_back(GNValue::text(std::move(part)));
        else
            elements = v.asList();
        const auto& options = field->options();
        for (const auto& e : elements)
            for (std::size_t i = 0; i < options.size(); ++i)
                if (options[i].looselyEquals(e))
                    form->fieldsSelection_.insert(std::to_string(i));
    }
    return form;
}

// With multiple selection the answer comes from this form's own set, otherwise straight from the
// field, so a single choice has no second copy to keep in step.
GNValue GNOptionsForm::valueForUndefinedKey(const std::string& key) const
{
    if (field_->multipleSelection())
        return GNValue::boolean(fieldsSelection_.count(key) > 0);
    return GNValue::boolean(field_->isOptionSelectedAtIndex(sectionPositionOfKey(key)));
}

void GNOptionsForm::setValueForUndefinedKey(const std::string& key, const GNValue& value)
{
    // Ticks of a multiple selection change the set alone and leave the field as it was;
    // selectedValue() turns the set into a value.
    if (field_->multipleSelection()) {
        if (value.asBool())
            fieldsSelection_.insert(key);
        else
            fieldsSelection_.erase(key);
        return;
    }
    const auto position = sectionPositionOfKey(key);
    if (position != GNFormField::kNotFound)
        field_->setOptionSelected(value.asBool(), position);
}

// Goes through the options and not the set, so the result follows option order whatever the order
// of ticks. Selecting C and then A gives "A、C" for a text field and the list A, C otherwise;
// nothing selected gives an empty text or an empty list.
GNValue GNOptionsForm::selectedValue() const
{
    const auto& options = field_->options();
    GNValue::List chosen;
    for (std::size_t i = 0; i < options.size(); ++i)
        if (fieldsSelection_.count(std::to_string(i)))
            chosen.push_back(options[i]);
    if (field_->valueClass().isText()) {
        std::string joined;
        for (const auto& c : chosen) {
            if (!joined.empty())
                joined += kSectionChoiceSeparator;
            joined += c.textForm();
        }
        return GNValue::text(joined);
    }
    return GNValue::list(std::move(chosen));
}

// --- GNTemplateForm ---

const GNFieldTable& GNTemplateForm::fieldTable() const
{
    static const GNFieldTable table("GNTemplateForm", nullptr);
    return table;
}

std::shared_ptr<GNTemplateForm> GNTemplateForm::create(const std::shared_ptr<GNFormField>& field)
{
    auto form = std::make_shared<GNTemplateForm>();
    form->field_ = field;
    // Must follow the assignment of field_, which updateFields() reads.
    form->updateFields();
    return form;
}

std::optional<GNValue::List> GNTemplateForm::fields() const
{
    GNValue::List out;
    out.reserve(fields_.size());
    for (const auto& f : fields_)
        out.push_back(GNValue::dictionary(f));
    return out;
}

GNFieldDict GNTemplateForm::newFieldDictionary() const
{
    GNFieldDict dict = field_->fieldTemplate();
    // Completion also sets a title, so the title is overwritten afterwards: an item shows the
    // template's own text or none.
    GNFormField::completeFieldDictionary(dict);
    const auto& title = field_->fieldTemplate().count(kTitle) ? field_->fieldTemplate().at(kTitle) : GNValue();
    dict[kTitle] = title.isText() ? title : GNValue::text("");
    return dict;
}

// The last row, whose action asks the controller to add an item. It has no key, because it stands
// for no element of the collection.
GNFieldDict GNTemplateForm::addRowDictionary() const
{
    GNFieldDict dict;
    const auto& t = field_->fieldTemplate();
    auto it = t.find(kTitle);
    dict[kTitle] = it != t.end() && it->second.isText() ? it->second : GNValue::text("Add Item");
    dict[kCell] = GNValue::valueClass(GNValueClass::named("GNFormDefaultCell"));
    dict["textLabel.textAlignment"] = GNValue::integer(0);
    std::weak_ptr<GNFormField> weakField = field_;
    dict[kAction] = GNValue::action([weakField](const GNValue& sender) {
        auto field = weakField.lock();
        if (auto controller = field ? field->formController() : nullptr)
            controller->addItemForAddRowCell(sender);
    });
    return dict;
}

// Rebuilds rows and values from the field's current value, dropping changes not yet written to it.
// fields_ holds the item rows followed by the add row, while values_ holds the elements alone:
// three list elements give four rows and three values.
void GNTemplateForm::updateFields()
{
    fields_.clear();
    values_.clear();
    const GNValue v = field_->value();
    const std::size_t count = v.count();
    for (std::size_t i = 0; i < count; ++i) {
        GNFieldDict item = newFieldDictionary();
        item[kKey] = GNValue::text(std::to_string(i));
        fields_.push_back(std::move(item));
    }
    fields_.push_back(addRowDictionary());
    if (v.isIndexSet())
        for (auto n : v.asIndexSet())
            values_.push_back(GNValue::unsignedInteger(n));
    else if (v.isList())
        values_ = v.asList();
    else if (v.isDictionary())
        for (const auto& [k, e] : v.asDictionary())
            values_.push_back(e);
}

GNValue GNTemplateForm::valueForUndefinedKey(const std::string& key) const
{
    const auto position = sectionPositionOfKey(key);
    if (position == GNFormField::kNotFound || position >= values_.size())
        return {};
    const auto& v = values_[position];
    // A null marks an item still without a value; the row sees it as no value at all.
    return v.isNull() ? GNValue() : v;
}

void GNTemplateForm::setValueForUndefinedKey(const std::string& key, const GNValue& value)
{
    const auto position = sectionPositionOfKey(key);
    // The reverse of the read: no value is stored as null, so the item keeps its place and later
    // items keep their positions.
    GNValue stored = value.isNone() ? GNValue::null() : value;
    if (position < values_.size())
        values_[position] = std::move(stored);
    else
        values_.push_back(std::move(stored));
    updateFormValue();
}

// Writes the whole collection back in the form the field's value class asks for. An index set
// leaves out items without a value and merges equal numbers; a dictionary gets positions as keys,
// so values x, y become "0": x, "1": y; other classes get a list, nulls included.
void GNTemplateForm::updateFormValue()
{
    GNValue collection;
    switch (field_->valueClass().kind) {
    case GNValueClass::Kind::IndexSet: {
        auto& set = collection.mutableIndexSet();
        for (const auto& v : values_)
            if (!v.isNothing())
                set.insert(v.asUInt64());
        break;
    }
    case GNValueClass::Kind::Dictionary: case GNValueClass::Kind::MutableDictionary: {
        auto& dict = collection.mutableDictionary();
        for (std::size_t i = 0; i < values_.size(); ++i)
            dict[std::to_string(i)] = values_[i];
        break;
    }
    default:
        collection = GNValue::list(values_);
    }
    field_->setValue(collection);
}

void GNTemplateForm::renumberFrom(std::size_t start)
{
    // Stops before the last row, the add row, which must stay without a key. Writing i + 1 on the
    // left avoids subtracting from an unsigned size, which would wrap at zero.
    for (std::size_t i = start; i + 1 < fields_.size(); ++i)
        fields_[i][kKey] = GNValue::text(std::to_string(i));
}

// Adds an empty item without writing to the field; the item enters the collection at the next
// updateFormValue(). Calling updateFields() before that would lose it.
void GNTemplateForm::addNewField()
{
    const std::size_t position = values_.size();
    GNFieldDict item = newFieldDictionary();
    item[kKey] = GNValue::text(std::to_string(position));
    // The minimum keeps the new row in front of the add row, so fields_ must not be empty here.
    fields_.insert(fields_.begin() + static_cast<std::ptrdiff_t>(std::min(position, fields_.size() - 1)), std::move(item));
    values_.push_back(GNValue::null());
}

void GNTemplateForm::removeFieldAtIndex(std::uint64_t index)
{
    // The second test protects the add row, which is last in fields_ and can't be removed.
    if (index >= values_.size() || index + 1 >= fields_.size())
        return;
    fields_.erase(fields_.begin() + static_cast<std::ptrdiff_t>(index));
    values_.erase(values_.begin() + static_cast<std::ptrdiff_t>(index));
    // Keys are positions, so rows after the gap must be renumbered before they are read again:
    // removing 1 from "0", "1", "2" turns "2" into "1".
    renumberFrom(index);
    updateFormValue();
}

void GNTemplateForm::moveFieldAtIndex(std::uint64_t from, std::uint64_t to)
{
    if (from >= values_.size() || from + 1 >= fields_.size())
        return;
    GNFieldDict item = std::move(fields_[from]);
    GNValue value = std::move(values_[from]);
    fields_.erase(fields_.begin() + static_cast<std::ptrdiff_t>(from));
    values_.erase(values_.begin() + static_cast<std::ptrdiff_t>(from));
    // The target counts positions after the removal, and one past the end is taken as the end.
    // Moving 0 to 2 in a, b, c first leaves b, c and then gives b, c, a.
    const std::size_t place = to < values_.size() ? to : values_.size();
    fields_.insert(fields_.begin() + static_cast<std::ptrdiff_t>(place), std::move(item));
    values_.insert(values_.begin() + static_cast<std::ptrdiff_t>(place), std::move(value));
    // The rows before the smaller of the two positions haven't moved, so numbering starts there.
    renumberFrom(std::min<std::size_t>(from, place));
    updateFormValue();
}

// --- GNFormSection ---

std::vector<std::shared_ptr<GNFormSection>> GNFormSection::sectionsWithForm(const std::shared_ptr<GNForm>& form,
    const std::weak_ptr<GNFormController>& controller)
{
    std::vector<std::shared_ptr<GNFormSection>> sections;
    std::shared_ptr<GNFormSection> current;
    auto templateForm = std::dynamic_pointer_cast<GNTemplateForm>(form);
    const bool sortableForm = templateForm && templateForm->field()->isSortable();
    for (auto& field : GNFormField::fieldsWithForm(form, controller)) {
        std::shared_ptr<GNForm> subform;
        // Options are tested before the collection type, so an inline collection with options
        // lists its options, not its items.
        if (!field->options().empty() && field->isInline()) {
            subform = GNOptionsForm::create(field);
        } else if (field->isCollectionType() && field->isInline()) {
            subform = GNTemplateForm::create(field);
        } else if (field->isInline() && field->valueClass().kind == GNValueClass::Kind::Named
                   && GNFormClasses::isFormClass(field->valueClass().name)) {
            subform = field->value().asForm();
            if (!subform && field->valueClass().name != kSectionManagedObjectClass) {
                if (auto made = GNFormClasses::makeForm(field->valueClass().name)) {
                    field->setValue(GNValue::object(made));
                    // Read back from the field instead of using the new form directly: if the
                    // field doesn't hold it, there is no subform and the field stays an ordinary
                    // row.
                    subform = field->value().asForm();
                }
            }
        }
        if (subform) {
            auto nested = sectionsWithForm(subform, controller);
            if (!nested.empty()) {
                auto& first = nested.front();
                // A header set inside the subform wins, then the field's own header, then its
                // title.
                if (first->header().isNone())
                    first->setHeader(field->header().isNone() ? GNValue::text(field->title()) : field->header());
                first->setIsSortable(field->isSortable());
            }
            sections.insert(sections.end(), nested.begin(), nested.end());
            // Rows after the unfolded sections need a new section, or they would join the one
            // above and appear out of order.
            current = nullptr;
            continue;
        }
        if (!current || !field->header().isNone()) {
            current = std::make_shared<GNFormSection>();
            current->form_ = form;
            current->header_ = field->header();
            current->isSortable_ = sortableForm;
            sections.push_back(current);
        }
        current->fields_.push_back(field);
        if (!field->footer().isNone()) {
            current->footer_ = field->footer();
            current = nullptr;
        }
    }
    return sections;
}

// Does nothing for a section whose form isn't a GNTemplateForm. Otherwise it applies the change
// and makes all fields anew, since their keys may have been renumbered.
template<class Change>
void GNFormSection::changeItems(Change change)
{
    auto templateForm = std::dynamic_pointer_cast<GNTemplateForm>(form_);
    if (!templateForm)
        return;
    std::weak_ptr<GNFormController> controller;
    // Taken before the change, because the old fields are about to be replaced and the new ones
    // need the same controller.
    if (!fields_.empty())
        controller = fields_.back()->formController();
    change(*templateForm);
    fields_ = GNFormField::fieldsWithForm(form_, controller);
}

void GNFormSection::addNewField()
{
    changeItems([](GNTemplateForm& f) { f.addNewField(); });
}

void GNFormSection::removeFieldAtIndex(std::uint64_t index)
{
    changeItems([index](GNTemplateForm& f) { f.removeFieldAtIndex(index); });
}

// The target position counts the items left once the moved one has been taken out.
void GNFormSection::moveFieldAtIndex(std::uint64_t from, std::uint64_t to)
{
    changeItems([from, to](GNTemplateForm& f) { f.moveFieldAtIndex(from, to); });
}
