#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Geometry.h"

// The states of one participant of a call.
enum VchatUserState : unsigned {
    VchatUserStateOffline = 0,
    VchatUserStateNetworkFail = 1,
    VchatUserStateDialing = 2,
    VchatUserStateRinging = 3,
    VchatUserStateChatting = 4,
    VchatUserStateTotal = 5,
};

// One participant of a call as this device sees it. Records are equal when
// their user ids are; a session keeps one record per user id. Main thread.
class QRBVchatSessionUserInfo {
public:
    using Ptr = std::shared_ptr<QRBVchatSessionUserInfo>;
    static constexpr double kRingTimeOutSeconds = 30;

    QRBVchatSessionUserInfo() = default;
    static Ptr create(const std::string& userId);
    // A record carrying every field.
    Ptr copy() const { return std::make_shared<QRBVchatSessionUserInfo>(*this); }

    const std::string& userId() const { return userId_; }
    // An empty id is kept as "0".
    void setUserId(const std::string& userId) { userId_ = userId.empty() ? "0" : userId; }
    VchatUserState state() const { return state_; }
    void setState(VchatUserState state) { state_ = state; }
    // While the participant rings: when it starts counting as not answering
    // (seconds on the main loop's clock).
    const std::optional<double>& ringTimeOut() const { return ringTimeOut_; }
    void setRingTimeOut(std::optional<double> at) { ringTimeOut_ = at; }

    bool loginFirstElapsed = false;
    bool videoEnabled = true;
    bool audioEnabled = true;
    bool speakerEnabled() const { return false; }
    unsigned videoFirstElapsed = 0;
    unsigned videoDelay = 0, videoBitrate = 0, videoFramerate = 0;
    unsigned audioQuality = 0, audioDelay = 0, audioLost = 0;
    unsigned volume = 0;
    platform::Size videoFirstSize;

    bool operator==(const QRBVchatSessionUserInfo& other) const { return userId_ == other.userId_; }
    // The user id's integer value (0 when it has none).
    long long hash() const;
    std::string description() const;
    static std::string stateDescriptionForState(unsigned state);

    // --- Derived ---
    // Ringing and its time-out has come. A Ringing record without a
    // time-out has not come to it.
    bool notPickingUpDaPhone() const;
    bool speaking() const { return volume > 0; }
    static std::vector<std::string> userIdsForUserInfos(const std::vector<Ptr>& infos);

private:
    std::string userId_ = "0";
    VchatUserState state_ = VchatUserStateOffline;
    std::optional<double> ringTimeOut_;
};
