#pragma once

// The CRM customers, contacts, opportunities and follow-ups of the Common database.
class LocalCacheCrm {
protected:
    LocalCacheCrm() = default;
    ~LocalCacheCrm() = default;
};
