#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "crm/foundation/CrmCustomField.h"
#include "crm/foundation/CrmRequest.h"
#include "crm/foundation/forms/GNForm.h"

// The base of every CRM record: the operations the server grants on it, the
// company's custom fields with their values, properties filled from paths
// of the record's JSON, the custom fields as form rows, their check before a
// save and their part of the request. Custom values live in the record's
// undefined-key store by field id, so the form engine reads and writes them
// like properties.
class CrmBaseModel : public GNForm {
public:
    CrmBaseModel() = default;
    ~CrmBaseModel() override;

    // A record of class M read from its JSON (initWithDictionary).
    template<class M>
    static std::shared_ptr<M> createWithDictionary(const Json& dict)
    {
        auto record = std::make_shared<M>();
        record->initWithDictionary(dict);
        return record;
    }
    // An empty record of class M with these definitions (a new record).
    template<class M>
    static std::shared_ptr<M> initWithCustomFields(const std::vector<std::shared_ptr<CrmCustomField>>& fields)
    {
        auto record = std::make_shared<M>();
        record->setCustomFields(fields);
        return record;
    }

    // Reads the operations, the custom fields and the propertyDic paths, in
    // this order. Subclasses call it first, then read their own keys.
    virtual void initWithDictionary(const Json& dict);
    // Property name and "/"-separated JSON path, filled on reading; none in
    // the base.
    virtual std::vector<std::pair<std::string, std::string>> propertyDic() const { return {}; }
    void setDataByPropertyDicWithDic(const Json& dict);
    void setOperationsWithDic(const Json& dict);
    bool hasAuthorization(const std::string& code) const;
    void setCustomFieldsWithDic(const Json& dict);

    // The custom fields as form rows, inserted at `index` in definition order;
    // the first opens a section of its own (an empty "header").
    void insertCustomFieldsWithStyle(std::int64_t style, GNValue::List& fields, std::size_t index) const;
    // False at the first custom value that may not be saved.
    bool validateCustomFieldValue() const;

    // A new record of the same class (makeEmpty) that took over this one
    // (copy): copies of the lists, the definitions and values in them shared.
    virtual std::shared_ptr<CrmBaseModel> copyWithZone() const;
    // Takes over another record's operations, definitions and values;
    // subclasses extend it with their own fields.
    virtual void copy(const CrmBaseModel& other);

    // The request dictionary: "customValueList" when any custom value is set.
    // A picture that fails to upload is noted in `failure`.
    virtual Json toSearchParam(CrmParamFailure* failure = nullptr) const;

    // --- GNForm ---
    const GNFieldTable& fieldTable() const override;
    static const GNFieldTable& classFieldTable();
    GNValue valueForUndefinedKey(const std::string& key) const override;
    void setValueForUndefinedKey(const std::string& key, const GNValue& value) override;
    bool readsUndefinedKeys() const override { return true; }
    bool writesUndefinedKeys() const override { return true; }

    // --- Accessors ---
    const GNValue::Dictionary& customFieldValues() const { return customFieldValues_; }
    void setCustomFieldValues(GNValue::Dictionary v) { customFieldValues_ = std::move(v); }
    const std::vector<std::shared_ptr<CrmCustomField>>& customFields() const { return customFields_; }
    void setCustomFields(std::vector<std::shared_ptr<CrmCustomField>> v) { customFields_ = std::move(v); }
    // Nothing when the record was not read from JSON.
    const std::optional<std::vector<std::string>>& operations() const { return operations_; }
    void setOperations(std::optional<std::vector<std::string>> v) { operations_ = std::move(v); }

    // The "customField" key of a record's JSON: a text holding JSON.
    static constexpr const char* kCustomFieldKey = "customField";

protected:
    // Makes an empty record of the receiver's class (for copyWithZone).
    virtual std::shared_ptr<CrmBaseModel> makeEmpty() const { return std::make_shared<CrmBaseModel>(); }

private:
    const CrmCustomField* definition(const std::string& fieldId) const;

    GNValue::Dictionary customFieldValues_;
    std::vector<std::shared_ptr<CrmCustomField>> customFields_;
    std::optional<std::vector<std::string>> operations_;
};
