#pragma once
#include <string>
#include <vector>

#include "SDK/NetClient/ApiTypes.h"

// Who was invited to an event and how each answered ("schedule/<id>/invite"),
// grouped as both invitee screens show them. The creator is never listed.
// Main thread.
class OAEventInvitees {
public:
    struct Section {
        std::string title;  // "已拒绝(n)", "未处理(n)" or "已接受(n)"
        std::vector<std::string> userIds;
    };

    // Reads "singleInvited" in order: an entry without a user id, or the
    // creator's, is left out; "inviteStatus" 1 is accepted and 2 refused,
    // as numbers or as texts of those digits; anything else, absent
    // included, is not answered yet.
    static OAEventInvitees fromReply(const Json& data, const std::string& creatorId);
    // The creator of the event as the local store has it; "" when it has no
    // such event, and then nobody is left out.
    static std::string creatorIdOfStoredEvent(const std::string& eventId);
    // GET "schedule/<id>/invite" with the id as one encoded segment; an empty
    // id sends nothing and answers false.
    static bool requestInvitees(const std::string& eventId, ApiCompletion completion);

    // Refused, not answered, accepted: each only when someone is in it.
    std::vector<Section> sections() const;

    std::vector<std::string> refused;
    std::vector<std::string> unknownStatus;
    std::vector<std::string> accepted;
};
