#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "crm/foundation/forms/GNValue.h"
#include "platform/foundation/Json.h"

// One of the company's own fields of a CRM record, as the server defines it.
// Types: 1 text, 4 number, 7 date and time, 10 one option, 11 several
// options; any other type is kept as text.
class CrmCustomField {
public:
    static constexpr std::int64_t kTypeText = 1;
    static constexpr std::int64_t kTypeNumber = 4;
    static constexpr std::int64_t kTypeDateTime = 7;
    static constexpr std::int64_t kTypeOption = 10;
    static constexpr std::int64_t kTypeMultipleOption = 11;
    static constexpr const char* kNumberMessage = "请输入数字";

    CrmCustomField() = default;
    // Reads "id" (its text form), "type" and "orderIndex" (numbers or digit
    // texts), "name" and, for types 10 and 11, "optionList"/"optionItemList".
    // Option ids are kept as texts whatever the server sent, so that they
    // survive the joined text of a save.
    explicit CrmCustomField(const Json& dict);

    // The form row of the field for a form style (0 new, 1 editable, 2 read-only).
    GNFieldDict gnFormField(std::int64_t style) const;
    // The same row as a shared dictionary, made once per style and kept
    // until the definition changes: a record of hundreds of custom fields
    // lists its rows each time its form is shown. A form that changes a row
    // changes its own copy. Main thread, as every form.
    GNValue gnFormRow(std::int64_t style) const;
    std::string gnFormType(std::int64_t style) const;
    // 5000 for text, 16 for numbers, 0 (no limit) otherwise.
    std::int64_t maxLength() const;
    // A value as the server sent it, in the model's form; none when it
    // cannot be read (a date that is no millisecond text).
    GNValue objectForValue(const GNValue& value) const;
    // Whether a value may be saved; a number field with a value that is no
    // number shows "请输入数字" (through the message hook) and fails.
    bool validateValue(const GNValue& value) const;
    // The display text of a value (the option names, the date text).
    std::string displayText(const GNValue& value) const;
    static std::string displayText(std::int64_t type, const GNValue::List& options, const GNValue& value);

    // An id of a reply as text: texts as they are, whole numbers by their
    // digits; "" (no id) for anything else, and for a number past what a
    // double holds exactly, which could not be sent back unchanged.
    static std::string idText(const Json& id);

    // How the screen layer shows a short message (text, seconds).
    static std::function<void(const std::string& text, double seconds)>& messageHook();

    const std::string& fieldId() const { return fieldId_; }
    void setFieldId(std::string v) { fieldId_ = std::move(v); forgetRows(); }
    std::int64_t type() const { return type_; }
    void setType(std::int64_t v) { type_ = v; forgetRows(); }
    const std::string& name() const { return name_; }
    void setName(std::string v) { name_ = std::move(v); forgetRows(); }
    std::int64_t orderIndex() const { return orderIndex_; }
    void setOrderIndex(std::int64_t v) { orderIndex_ = v; }
    // Each {"id": text, "name": text}.
    const GNValue::List& options() const { return options_.asList(); }
    void setOptions(GNValue::List v) { options_ = GNValue::list(std::move(v)); forgetRows(); }

private:
    void forgetRows() { rows_ = {}; }

    std::string fieldId_;
    std::int64_t type_ = 0;
    std::string name_;
    std::int64_t orderIndex_ = 0;
    // A list value: shared, not copied, by the rows' transformers.
    GNValue options_ = GNValue::list({});
    // gnFormRow's rows by style (0 to 2).
    mutable std::array<GNValue, 3> rows_;
};
