#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Json.h"

// One receiver of the carrier a file was shared in (a user, department or
// chat group), as the document centre lists it.
class OAFileCenterRecordScope {
public:
    // From a scope object: "scopeId", "scopeName", "scopeType" (missing 0,
    // null -1). Nothing unless a non-empty dictionary.
    static std::shared_ptr<OAFileCenterRecordScope> instanceFromDict(const Json& dict);
    // Non-dictionaries skipped; nothing at all for an empty or absent array.
    static std::optional<std::vector<std::shared_ptr<OAFileCenterRecordScope>>> instancesFromArray(const Json& array);

    Json dict() const;
    std::string jsonText() const;

    const std::string& Id() const { return Id_; }
    void setId(std::string v) { Id_ = std::move(v); }
    // The directory's current full name of the id (a user or department)
    // when it knows one, else the name as stored.
    std::string name() const;
    void setName(std::string v) { name_ = std::move(v); }
    std::int64_t type() const { return type_; }
    void setType(std::int64_t v) { type_ = v; }

private:
    std::string Id_;
    std::string name_;
    std::int64_t type_ = 0;
};
