#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {
class ViewController;
}

// How the notification centre reaches the CRM, which sits beside it: the
// CRM fills this at start-up with its reads of a subject's record (405 a
// customer, 406 an opportunity, 407 a follow-up). Each reads the record
// once by its object id and answers with the screen made with that record,
// or with the message to show (the server's, or the CRM's own when the
// record may not be opened). Until it is filled the centre reads nothing
// through it. Main thread only.
class CrmSubjectHook {
public:
    using Done = std::function<void(std::shared_ptr<platform::ViewController> screen,
        const std::optional<std::string>& message)>;
    using Fetch = std::function<void(std::int64_t objectId, Done done)>;

    static CrmSubjectHook& shared();

    CrmSubjectHook() = default;
    CrmSubjectHook(const CrmSubjectHook&) = delete;
    CrmSubjectHook& operator=(const CrmSubjectHook&) = delete;

    Fetch customer;
    Fetch opportunity;
    Fetch comment;
};
