#include "platform/kits/CCOpenAPI.h"

#include "platform/foundation/UrlOpener.h"

namespace platform {

CCOpenAPI& CCOpenAPI::shared()
{
    static CCOpenAPI api;
    return api;
}

bool CCOpenAPI::isCamCardBundle(const std::string& sourceApplication)
{
    return sourceApplication == kLiteBundleIdentifier || sourceApplication == kLiteEnglishBundleIdentifier;
}

bool CCOpenAPI::handleOpenURL(const std::string& url, const std::string& sourceApplication)
{
    Receiver receiver;
    {
        std::lock_guard lock(m_);
        receiver = receiver_;
    }
    return isCamCardBundle(sourceApplication) && receiver && receiver(url);
}

void CCOpenAPI::setReceiver(Receiver receiver)
{
    std::lock_guard lock(m_);
    receiver_ = std::move(receiver);
}

bool CCOpenAPI::isCCAppInstalled()
{
    return UrlOpener::shared().canOpenURL(std::string(kAppScheme) + "://");
}

} // namespace platform
