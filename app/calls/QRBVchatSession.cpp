/*
 * Holds the model of one call: reads it from and writes it to JSON, keeps a list with one record
 * per participant, and answers who is in which state. The JSON reader, the invitations and the
 * engine-number lookup get their records through userInfoForUserIdMakeOneIfNil, so a second
 * request for an id finds the first record. The queries filter that list and hand out shared
 * pointers, so a caller that changes a record changes the session. Ring limits and the call's
 * duration are worked out on the main run loop's clock.
 */
#include "calls/QRBVchatSession.h"

#include <cstdio>
#include <limits>

#include "SDK/NetClient/AppGlue.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/categories/StringToNumber.h"
#include "calls/QRBAgora.h"
#include "calls/QRBVchatSettings.h"
#include "chat/Thread.h"
#include "platform/foundation/RunLoop.h"

namespace {

double now() { return platform::RunLoop::main().now(); }

// Checked up front because reading a non-text element as a string would throw. An empty array
// passes.
bool allTexts(const Json& array)
{
    if (!array.is_array())
        return false;
    for (const auto& e : array)
        if (!e.is_string())
            return false;
    return true;
}

} // namespace

std::optional<std::uint32_t> engineUidForUserId(const std::string& userId)
{
    const long long value = integerValue(userId);
    // 0 is refused because the engine uses it for the current user. 4294967295 still passes, while
    // 4294967296 gives none instead of wrapping round to 0 in the cast.
    if (value <= 0 || value > static_cast<long long>(std::numeric_limits<std::uint32_t>::max()))
        return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

QRBVchatSession::QRBVchatSession() = default;

QRBVchatSession::~QRBVchatSession()
{
    auto& loop = platform::RunLoop::main();
    // These names must match the ones noticeDelegateUserStateUpdated and reportAudioIndication
    // schedule under, or the timers outlive the session.
    loop.cancel(platform::timerKey(this, "noticeDelegateUserStateUpdated"));
    loop.cancel(platform::timerKey(this, "reportAudioIndication"));
    if (joinTimeOut_)
        loop.cancel(joinTimeOut_);
}

// --- Model ---

bool QRBVchatSession::isValid(const std::shared_ptr<QRBVchatSession>& session)
{
    return session && !session->objectId().empty() && integerValue(session->objectId()) > 0;
}

bool QRBVchatSession::isEqualToSession(const std::shared_ptr<QRBVchatSession>& other) const
{
    // Checking the other session is enough, since an equal id makes this one valid too.
    return isValid(other) && other->objectId() == objectId();
}

void QRBVchatSession::setSerializedDictionary(const Json& dict)
{
    setDebugRequestData(dict);
    setObjectId(jsonStringAtPath(dict, "sessionId"));
    createdById = jsonStringAtPath(dict, "createdById");
    invitedById = jsonStringAtPath(dict, "invitedById");
    invitationMessage = jsonStringAtPath(dict, "message");
    // Clamped before the cast, which would turn -1 into a huge unsigned number.
    type = static_cast<unsigned>(std::max<long long>(0, integerValue(jsonStringAtPath(dict, "sessionType"))));
    const std::string chatId = jsonStringAtPath(dict, "chatId");
    // Without a chat id, a thread set earlier stays in place.
    if (!chatId.empty()) {
        thread = std::make_shared<Thread>();
        thread->setTargetId(chatId);
        thread->setTargetType(jsonStringAtPath(dict, "chatType"));
    }
    const Json* ids = dict.is_object() && dict.contains("userIds") ? &dict.at("userIds") : nullptr;
    // The list is taken whole or not at all: one element that is not text leaves the participants
    // as they were. Members already on record but not listed are kept.
    if (ids && allTexts(*ids)) {
        for (const auto& id : *ids) {
            if (auto info = userInfoForUserIdMakeOneIfNil(id.get<std::string>(), true)) {
                info->setState(VchatUserStateRinging);
                info->setRingTimeOut(now());
            }
        }
    }
}

Json QRBVchatSession::serializedDictionary() const
{
    Json dict = Json::object();
    if (!objectId().empty())
        dict["sessionId"] = objectId();
    if (!invitedById.empty())
        dict["invitedById"] = invitedById;
    if (thread && !thread->targetId().empty())
        dict["chatId"] = thread->targetId();
    // Written even when nobody is on record, unlike the keys above, which are left out when empty.
    dict["userIds"] = allUserIds();
    return dict;
}

QRBVchatSession::UserInfo QRBVchatSession::userInfoForUserIdMakeOneIfNil(const std::string& userId, bool make)
{
    // An empty id gets no record even when make is true, so callers must check for null.
    if (userId.empty())
        return nullptr;
    for (const auto& info : userInfos_)
        if (info->userId() == userId)
            return info;
    if (!make)
        return nullptr;
    auto info = QRBVchatSessionUserInfo::create(userId);
    userInfos_.push_back(info);
    return info;
}

QRBVchatSession::UserInfo QRBVchatSession::vcsh_userInfoForUid(std::uint32_t uid)
{
    return userInfoForUserIdMakeOneIfNil(uid == 0 ? currentUserId() : std::to_string(uid), true);
}

void QRBVchatSession::prepareCurrentUserInfoIfNeeded(const std::function<void(QRBVchatSessionUserInfo&)>& block)
{
    // The block runs on each call, also when the record already existed, and not only when it is
    // first made.
    if (auto info = userInfoForUserIdMakeOneIfNil(currentUserId(), true); info && block)
        block(*info);
}

QRBVchatSession::UserInfo QRBVchatSession::currentUserInfo() const
{
    const std::string me = currentUserId();
    for (const auto& info : userInfos_)
        if (!me.empty() && info->userId() == me)
            return info;
    return nullptr;
}

std::vector<std::string> QRBVchatSession::allUserIds() const
{
    return QRBVchatSessionUserInfo::userIdsForUserInfos(userInfos_);
}

std::vector<QRBVchatSession::UserInfo> QRBVchatSession::queryUserInfosForState(VchatUserState state) const
{
    std::vector<UserInfo> out;
    for (const auto& info : userInfos_)
        if (!info->userId().empty() && info->state() == state)
            out.push_back(info);
    return out;
}

std::vector<QRBVchatSession::UserInfo> QRBVchatSession::onlineUserInfos() const
{
    // The order matters to callers that show the list: chatting members first, then ringing, then
    // dialing.
    auto out = queryUserInfosForState(VchatUserStateChatting);
    for (auto state : { VchatUserStateRinging, VchatUserStateDialing }) {
        auto more = queryUserInfosForState(state);
        out.insert(out.end(), more.begin(), more.end());
    }
    return out;
}

std::vector<std::string> QRBVchatSession::queryUserIdsForState(VchatUserState state) const
{
    return QRBVchatSessionUserInfo::userIdsForUserInfos(queryUserInfosForState(state));
}

std::vector<std::string> QRBVchatSession::onlineUserIds() const
{
    return QRBVchatSessionUserInfo::userIdsForUserInfos(onlineUserInfos());
}

void QRBVchatSession::insertNewMembersIntoSessionAsMembersBeingCalled(const std::vector<std::string>& userIds)
{
    for (const auto& id : userIds) {
        auto info = userInfoForUserIdMakeOneIfNil(id, true);
        // Only offline members are called, so someone chatting or ringing keeps state and
        // deadline. An id listed twice is called once, as the first pass has already made it
        // ringing.
        if (!info || info->state() != VchatUserStateOffline)
            continue;
        info->setUserId(id);
        info->setState(VchatUserStateRinging);
        info->setRingTimeOut(now() + QRBVchatSessionUserInfo::kRingTimeOutSeconds);
    }
}

std::vector<QRBVchatSession::UserInfo> QRBVchatSession::inactiveMembersToRemove() const
{
    std::vector<UserInfo> out;
    for (const auto& info : userInfos_)
        if (!info->userId().empty() && info->state() == VchatUserStateRinging && info->notPickingUpDaPhone())
            out.push_back(info);
    return out;
}

double QRBVchatSession::durationSinceJoin() const
{
    return joinDate ? now() - *joinDate : 0;
}

std::optional<std::string> QRBVchatSession::sessionDurationDescription() const
{
    if (!joinDate)
        return std::nullopt;
    return stringFromTimeInterval(durationSinceJoin());
}

std::string QRBVchatSession::stringFromTimeInterval(double seconds)
{
    // Fractions are cut and negatives become 0: 125.9 gives 02:05, 3725 gives 01:02:05. Hours do
    // not wrap at 24.
    const long s = seconds > 0 ? static_cast<long>(seconds) : 0;
    char buf[48];
    if (s < 3600)
        std::snprintf(buf, sizeof buf, "%02ld:%02ld", s / 60, s % 60);
    else
        std::snprintf(buf, sizeof buf, "%02ld:%02ld:%02ld", s / 3600, (s / 60) % 60, s % 60);
    return buf;
}
