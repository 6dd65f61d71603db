#pragma once
#include <string>

// Who the local store belongs to when a request leaves: the signed-in user,
// the organisation and the server. A reply that comes back after a sign-out
// or an organisation switch is written into nobody's store: its stamp no
// longer matches the one of the store now open.
class WorkSessionStamp {
public:
    static WorkSessionStamp current();
    bool isCurrent() const { return *this == current(); }
    bool operator==(const WorkSessionStamp& other) const = default;
    // The three as one text, for keys.
    std::string text() const { return userId_ + '\n' + organizationId_ + '\n' + apiBase_; }

private:
    std::string userId_;
    std::string organizationId_;
    std::string apiBase_;
};
