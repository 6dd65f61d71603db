#pragma once
#include <map>
#include <memory>
#include <string>

#include "platform/kits/AgoraRtcEngineKit.h"
#include "platform/ui/View.h"

// Marks the views handed to the engine to draw a member's video in.
class QRBCanvasViewToBeRegisteredToAgora : public platform::View {
public:
    QRBCanvasViewToBeRegisteredToAgora() = default;
};

// One engine canvas per user id for the running call, made on demand and
// registered with the engine once. Main thread.
class QRBVchatCanvasPool {
public:
    std::shared_ptr<platform::AgoraRtcEngineKit> agoraKit() const;
    // Nothing for an empty id, or for another user's id while no call is
    // online.
    std::shared_ptr<platform::View> getCanvasViewFromPoolForUserId(const std::string& userId);
    void registerCanvasForAnyUserOfId(const platform::AgoraRtcVideoCanvas& canvas, const std::string& userId);
    void registerCanvasForLocalUser(const platform::AgoraRtcVideoCanvas& canvas);
    void registerCanvasForRemoteUserOfId(const platform::AgoraRtcVideoCanvas& canvas, const std::string& userId);
    std::size_t size() const { return poolOfUserIdToCanvas_.size(); }

private:
    std::map<std::string, platform::AgoraRtcVideoCanvas> poolOfUserIdToCanvas_;
};
