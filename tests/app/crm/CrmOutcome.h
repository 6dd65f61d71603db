#pragma once
#include <string>

#include "crm/foundation/CrmRequest.h"

// What one CRM request's blocks got: how often each ran, the last reply and
// the last failure's message and status.
struct CrmOutcome {
    int successes = 0;
    int failures = 0;
    Json reply;
    std::string message;
    std::string status;
    CrmSuccessBlock success()
    {
        return [this](const Json& r) {
            ++successes;
            reply = r;
        };
    }
    CrmFailureBlock failure()
    {
        return [this](const std::string& m, const std::string& s) {
            ++failures;
            message = m;
            status = s;
        };
    }
    int calls() const { return successes + failures; }
};
