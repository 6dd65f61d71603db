#include "OAAppDelegate.h"

#include "SDK/mqtt/MosquittoClient.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"

std::shared_ptr<OAAppDelegate> OAAppDelegate::create()
{
    return std::shared_ptr<OAAppDelegate>(new OAAppDelegate());
}

OAAppDelegate::OAAppDelegate() = default;

OAAppDelegate::~OAAppDelegate()
{
    auto& loop = platform::RunLoop::main();
    if (mqttConnectionTimer_)
        loop.cancel(mqttConnectionTimer_);
    loop.cancel(connectKey());
    loop.cancel(unreadKey());
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

std::string OAAppDelegate::connectKey() const
{
    return platform::timerKey(this, "makeMqttConnect");
}
