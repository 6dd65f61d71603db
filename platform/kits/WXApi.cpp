/*
 * Plays WeChat's sharing interface from memory: registrations and requests go into lists, and the
 * answers come from flags and a response set beforehand. sendReq needs a non-empty registered id,
 * and handleOpenURL gives the prepared response to the delegate when a URL carries that id's
 * scheme. One mutex guards the state they share.
 */
#include "platform/kits/WXApi.h"

#include "platform/foundation/UrlOpener.h"

namespace platform {

WXApi& WXApi::shared()
{
    static WXApi api;
    return api;
}

bool WXApi::registerApp(const std::string& appId, const std::string& description)
{
    std::lock_guard lock(m_);
    // Recorded even for an empty id, which also replaces the current one and makes the call return
    // false.
    registrations_.emplace_back(appId, description);
    appId_ = appId;
    return !appId.empty();
}

bool WXApi::isWXAppInstalled() const
{
    std::lock_guard lock(m_);
    return installed_;
}

bool WXApi::isWXAppSupportApi() const
{
    std::lock_guard lock(m_);
    return installed_ && supportsApi_;
}

bool WXApi::sendReq(const WXSendMessageRequest& request)
{
    std::lock_guard lock(m_);
    if (!installed_ || !supportsApi_ || appId_.empty())
        return false;
    sent_.push_back(request);
    return true;
}

bool WXApi::handleOpenURL(const std::string& url, WXApiDelegate* delegate)
{
    WXBaseResp response;
    {
        std::lock_guard lock(m_);
        auto scheme = UrlOpener::schemeOf(url);
        // The id goes through schemeOf just as the URL does, so both are compared in the same
        // form.
        if (appId_.empty() || !scheme || *scheme != UrlOpener::schemeOf(appId_ + ":").value_or(""))
            return false;
        response = nextResponse_;
    }
    // Called after the lock is released, so the delegate may call back into the kit without a
    // deadlock.
    if (delegate)
        delegate->onResp(response);
    return true;
}

void WXApi::setInstalled(bool installed)
{
    std::lock_guard lock(m_);
    installed_ = installed;
}

void WXApi::setSupportsApi(bool supports)
{
    std::lock_guard lock(m_);
    supportsApi_ = supports;
}

void WXApi::setNextResponse(WXBaseResp response)
{
    std::lock_guard lock(m_);
    nextResponse_ = std::move(response);
}

std::vector<WXSendMessageRequest> WXApi::sentRequests() const
{
    std::lock_guard lock(m_);
    return sent_;
}

std::vector<std::pair<std::string, std::string>> WXApi::registrations() const
{
    std::lock_guard lock(m_);
    return registrations_;
}

void WXApi::reset()
{
    std::lock_guard lock(m_);
    installed_ = true;
    supportsApi_ = true;
    appId_.clear();
    registrations_.clear();
    sent_.clear();
    nextResponse_ = {};
}

} // namespace platform
