/*
 * Builds participant records and derives values from them: a hash, a readable text, whether a
 * ringing person's time is up, and the ids of a list.
 */
#include "calls/QRBVchatSessionUserInfo.h"

#include "SDK/categories/StringToNumber.h"
#include "platform/foundation/RunLoop.h"

QRBVchatSessionUserInfo::Ptr QRBVchatSessionUserInfo::create(const std::string& userId)
{
    auto info = std::make_shared<QRBVchatSessionUserInfo>();
    info->setUserId(userId);
    return info;
}

long long QRBVchatSessionUserInfo::hash() const
{
    return integerValue(userId_);
}

std::string QRBVchatSessionUserInfo::stateDescriptionForState(unsigned state)
{
    switch (state) {
    case VchatUserStateOffline: return "Offline";
    case VchatUserStateNetworkFail: return "NetworkFail";
    case VchatUserStateDialing: return "Dialing";
    case VchatUserStateRinging: return "Ringing";
    case VchatUserStateChatting: return "Chatting";
    case VchatUserStateTotal: return "Total";
    default: return "unknown state: " + std::to_string(state);
    }
}

std::string QRBVchatSessionUserInfo::description() const
{
    return "<QRBVchatSessionUserInfo> " + userId_ + " state:" + stateDescriptionForState(state_);
}

bool QRBVchatSessionUserInfo::notPickingUpDaPhone() const
{
    // The time-out is tested for presence before it is read, and the bound is inclusive: with a
    // time-out of 130, a clock of 130 counts and 129.9 does not.
    return state_ == VchatUserStateRinging && ringTimeOut_ && platform::RunLoop::main().now() >= *ringTimeOut_;
}

std::vector<std::string> QRBVchatSessionUserInfo::userIdsForUserInfos(const std::vector<Ptr>& infos)
{
    // Null records are skipped, so the result can be shorter than the input and positions need not
    // match.
    std::vector<std::string> ids;
    for (const auto& info : infos)
        if (info && !info->userId().empty())
            ids.push_back(info->userId());
    return ids;
}
