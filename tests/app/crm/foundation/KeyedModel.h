#pragma once
#include <string>

#include "crm/foundation/forms/GNForm.h"

namespace crmtest {

// A form model whose values are kept by key, as option lists, chart
// settings and search parameters hold theirs; it lists the given rows.
class KeyedModel : public GNForm {
public:
    explicit KeyedModel(GNValue::List rows = {}) : rows_(std::move(rows)) {}
    const GNFieldTable& fieldTable() const override
    {
        static const GNFieldTable table("KeyedModel", nullptr);
        return table;
    }
    std::optional<GNValue::List> fields() const override { return rows_; }
    GNValue valueForUndefinedKey(const std::string& key) const override
    {
        auto it = values.find(key);
        return it == values.end() ? GNValue() : it->second;
    }
    void setValueForUndefinedKey(const std::string& key, const GNValue& value) override { values[key] = value; }
    bool readsUndefinedKeys() const override { return true; }
    bool writesUndefinedKeys() const override { return true; }
    GNValue::Dictionary values;

private:
    GNValue::List rows_;
};

} // namespace crmtest
