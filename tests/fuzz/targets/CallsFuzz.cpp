// Calls: a received call notice's content read into a session, and an
// in-room message from another member of the channel.
#include "FuzzTarget.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "calls/QRBVchatSession.h"

namespace {

// Checks what the session passes on from an in-room message; a message the session drops reaches
// no check here and is accepted.
class Listener : public QRBVchatSessionDelegate {
public:
    void vchatSessionDidReceiveInRoomMessageOfType(QRBVchatSession&, const std::string& type, const Json&, const std::string& sender) override
    {
        fuzzCheck(!type.empty(), "a message reaches the observers only with a type");
        // Must equal the literal given to parseInRoomMessageWithData below, so a sender claimed
        // inside the message text cannot take its place.
        fuzzCheck(sender == "2002", "the sender is the engine's");
    }
};

void fuzzCalls(std::string_view data)
{
    const Json parsed = dictionaryWithJsonString(data);
    if (auto session = QRBModel::objectWithDictionary<QRBVchatSession>(parsed)) {
        for (const auto& info : session->allUserInfos())
            fuzzCheck(!info->userId().empty() && info->state() == VchatUserStateRinging, "every listed member rings");
        fuzzCheck(session->onlineUserIds().size() == session->allUserIds().size(), "nobody listed is offline");
        (void)session->serializedDictionary().dump(-1, ' ', false, Json::error_handler_t::replace);
    }
    // A fresh session, so the raw bytes are tried as a message even when they gave no session as a
    // notice.
    auto session = std::make_shared<QRBVchatSession>();
    auto listener = std::make_shared<Listener>();
    session->addDelegate(listener);
    session->parseInRoomMessageWithData(std::string(data), "2002");
}

// The constant exists for its initialiser, which registers the target at start-up.
[[maybe_unused]] const bool registeredCalls = registerFuzzTarget("calls", fuzzCalls);

} // namespace
