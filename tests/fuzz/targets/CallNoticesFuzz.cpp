// Calls as the coordinator meets them: a received call notice (the push's
// content) offered to ring, then the same notice as the call this device is
// in, and a message from another member of its channel naming people to
// ring. One input is three lines: the sender's id, the notice, the message.
#include "FuzzTarget.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/QZUser.h"
#include "calls/QRBVchatSession.h"
#include "calls/QRBVchatStore.h"

namespace {

constexpr const char* kMe = "1001";

bool isChatting(QRBVchatSession& session, const std::string& userId)
{
    const auto info = session.userInfoForUserIdMakeOneIfNil(userId, false);
    return info && info->state() == VchatUserStateChatting;
}

void fuzzCallNotices(std::string_view data)
{
    QZUser::currentUser().setUserId(std::string(kMe));
    const auto lines = fuzzLines(data, 3);
    const std::string sender(lines[0]);
    const Json notice = dictionaryWithJsonString(lines[1]);

    auto store = QRBVchatStore::currentStore();
    // Nobody of the directory sent it (there is none here): it never rings.
    store->launchRingerWithNotification(notice);
    fuzzCheck(!store->isRinging() && !store->onlineSession(), "a notice from a stranger neither rings nor joins");

    if (auto session = QRBModel::objectWithDictionary<QRBVchatSession>(notice)) {
        store->setOnlineSession(session);
        const auto before = session->allUserIds();
        const bool mayAdd = isChatting(*session, sender)
            || (sender == session->invitedById && !session->alreadyReceivedInitialMessageFromMyInviter);
        session->parseInRoomMessageWithData(std::string(lines[2]), sender);
        fuzzCheck(store->onlineSession() == session, "a message keeps the call");
        const auto after = session->allUserIds();
        fuzzCheck(mayAdd || after == before, "only a member in the call or its inviter adds people");
        for (const auto& id : before)
            fuzzCheck(std::find(after.begin(), after.end(), id) != after.end(), "a message removes nobody");
    }
    QRBVchatStore::resetEverythingStatic();
}

[[maybe_unused]] const bool registeredCallNotices = registerFuzzTarget("callnotices", fuzzCallNotices);

} // namespace
