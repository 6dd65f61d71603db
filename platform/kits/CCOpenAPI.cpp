/*
 * Accepts card-recognition requests by storing them, and turns a URL coming back from CamCard into
 * a posted notification. sendRequest checks and stores a request; handleOpenURL later joins the
 * picture of the last stored one with the text decoded from the URL and posts the result, which
 * observers read through recogCardResponse. The mutex covers the receiver, the support flag and
 * the stored requests, and is released before the receiver or an observer runs.
 */
#include "platform/kits/CCOpenAPI.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UrlOpener.h"
#include "platform/net/QueryEncoding.h"

#include <string_view>

namespace platform {

namespace {

// The value of the first query item named `name`, decoded; nothing when the
// URL has no such item.
std::optional<std::string> queryItem(const std::string& url, std::string_view name)
{
    const auto mark = url.find('?');
    if (mark == std::string::npos)
        return std::nullopt;
    std::string_view query(url);
    query.remove_prefix(mark + 1);
    if (const auto hash = query.find('#'); hash != std::string_view::npos)
        query = query.substr(0, hash);
    while (!query.empty()) {
        const auto amp = query.find('&');
        const auto item = query.substr(0, amp);
        // An item without '=' leaves equals at npos, and substr(0, npos) is then the whole item: a
        // bare "vcf" matches and yields an empty string rather than nullopt.
        const auto equals = item.find('=');
        if (item.substr(0, equals) == name)
            return equals == std::string_view::npos ? std::string() : percentDecode(item.substr(equals + 1));
        if (amp == std::string_view::npos)
            break;
        query.remove_prefix(amp + 1);
    }
    return std::nullopt;
}

} // namespace

const CCOpenAPIRecogCardResponse* CCOpenAPI::posting_ = nullptr;

CCOpenAPI& CCOpenAPI::shared()
{
    static CCOpenAPI api;
    return api;
}

bool CCOpenAPI::isCamCardBundle(const std::string& sourceApplication)
{
    return sourceApplication == kLiteBundleIdentifier || sourceApplication == kLiteEnglishBundleIdentifier;
}

bool CCOpenAPI::isCCAppInstalled()
{
    return UrlOpener::shared().canOpenURL(std::string(kAppScheme) + "://");
}

bool CCOpenAPI::isCCAppSupportAPI()
{
    auto& api = shared();
    std::lock_guard lock(api.m_);
    return api.supportsApi_ && isCCAppInstalled();
}

std::string CCOpenAPI::CCAppInstallUrl()
{
    return kInstallUrl;
}

bool CCOpenAPI::sendRequest(const CCOpenAPIRecogCardRequest& request)
{
    // isCCAppSupportAPI locks the same non-recursive mutex, so this check has to be over before
    // the lock below is taken.
    if (!request.cardImage || request.appKey.empty() || !isCCAppSupportAPI())
        return false;
    std::lock_guard lock(m_);
    sent_.push_back(request);
    return true;
}

bool CCOpenAPI::handleOpenURL(const std::string& url, const std::string& sourceApplication)
{
    if (!isCamCardBundle(sourceApplication))
        return false;
    Receiver receiver;
    CCOpenAPIRecogCardResponse response;
    {
        // The receiver is copied out so that it runs unlocked and may itself call setReceiver or
        // reset. The stored request stays in place, so a second answer gets the same picture; with
        // nothing stored the picture stays null.
        std::lock_guard lock(m_);
        receiver = receiver_;
        if (!sent_.empty())
            response.cardImage = sent_.back().cardImage;
    }
    if (receiver)
        return receiver(url);
    auto vcf = queryItem(url, "vcf");
    if (!vcf)
        return false;
    response.vcfString = std::move(*vcf);
    // Delivery is synchronous: the object is known only while it is posted.
    const auto* previous = posting_;
    posting_ = &response;
    NotificationCenter::defaultCenter().post(kCamCardOpenAPIDidReceiveResponseNotification, &response);
    // Putting the former pointer back, not null, keeps an outer response readable after an
    // observer has caused a nested handleOpenURL.
    posting_ = previous;
    return true;
}

const CCOpenAPIRecogCardResponse* CCOpenAPI::recogCardResponse(const Notification& notification)
{
    // The match is by address. The response is a local of handleOpenURL, so an observer that needs
    // it after the post must copy it.
    if (notification.name != kCamCardOpenAPIDidReceiveResponseNotification || !posting_ || notification.object != posting_)
        return nullptr;
    return posting_;
}

void CCOpenAPI::setReceiver(Receiver receiver)
{
    std::lock_guard lock(m_);
    receiver_ = std::move(receiver);
}

void CCOpenAPI::setSupportsApi(bool supports)
{
    std::lock_guard lock(m_);
    supportsApi_ = supports;
}

std::vector<CCOpenAPIRecogCardRequest> CCOpenAPI::sentRequests() const
{
    std::lock_guard lock(m_);
    return sent_;
}

std::string CCOpenAPI::answerURL(const std::string& appScheme, const std::string& vcfString)
{
    return appScheme + "://camcard/recog?vcf=" + percentEncode(vcfString);
}

void CCOpenAPI::reset()
{
    std::lock_guard lock(m_);
    receiver_ = nullptr;
    supportsApi_ = true;
    sent_.clear();
}

} // namespace platform
