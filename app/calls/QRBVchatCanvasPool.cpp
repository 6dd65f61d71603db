/*
 * Hands out the view in which the engine draws a given user's video. The first request for an id
 * creates a canvas, stores it and registers it with the engine as local or remote; later requests
 * return the same view. Entries stay for the life of the pool.
 */
#include "calls/QRBVchatCanvasPool.h"

#include "SDK/NetClient/AppGlue.h"
#include "calls/QRBAgora.h"
#include "calls/QRBVchatSession.h"
#include "calls/QRBVchatStore.h"

std::shared_ptr<platform::AgoraRtcEngineKit> QRBVchatCanvasPool::agoraKit() const
{
    return QRBAgora::singleton()->kit();
}

std::shared_ptr<platform::View> QRBVchatCanvasPool::getCanvasViewFromPoolForUserId(const std::string& userId)
{
    if (userId.empty())
        return nullptr;
    // Your own picture can be had without a call, but other users' canvases need a valid online
    // session.
    if (!QRBVchatSession::isValid(QRBVchatStore::currentStore()->onlineSession()) && userId != currentUserId())
        return nullptr;
    auto it = poolOfUserIdToCanvas_.find(userId);
    if (it == poolOfUserIdToCanvas_.end()) {
        platform::AgoraRtcVideoCanvas canvas;
        // A user id that is no engine number keeps 0 and is never registered.
        canvas.uid = engineUidForUserId(userId).value_or(0);
        canvas.view = std::make_shared<QRBCanvasViewToBeRegisteredToAgora>();
        canvas.renderMode = 1;
        it = poolOfUserIdToCanvas_.emplace(userId, canvas).first;
        // Registration happens only on this creation path, so repeated lookups do not set the
        // canvas up again. The copy in the map and the one passed here share the same view.
        registerCanvasForAnyUserOfId(canvas, userId);
    }
    return it->second.view;
}

void QRBVchatCanvasPool::registerCanvasForAnyUserOfId(const platform::AgoraRtcVideoCanvas& canvas, const std::string& userId)
{
    // Ids without an engine number still get a view from the pool, but the engine never learns of
    // it.
    if (!engineUidForUserId(userId) || !canvas.view)
        return;
    if (userId == currentUserId())
        registerCanvasForLocalUser(canvas);
    else
        registerCanvasForRemoteUserOfId(canvas, userId);
}

void QRBVchatCanvasPool::registerCanvasForLocalUser(const platform::AgoraRtcVideoCanvas& canvas)
{
    agoraKit()->setupLocalVideo(canvas);
}

void QRBVchatCanvasPool::registerCanvasForRemoteUserOfId(const platform::AgoraRtcVideoCanvas& canvas, const std::string& userId)
{
    if (!userId.empty())
        agoraKit()->setupRemoteVideo(canvas);
}
