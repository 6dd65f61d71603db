#pragma once
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class Image;
struct Notification;

// A card picture handed to CamCard for recognition, with the key this app
// holds at CamCard's interface.
struct CCOpenAPIRecogCardRequest {
    std::shared_ptr<Image> cardImage;
    std::string appKey;
};

// CamCard's answer: the recognised card as vCard text (empty when it read
// nothing) and the card picture as CamCard hands it back.
struct CCOpenAPIRecogCardResponse {
    std::string vcfString;
    std::shared_ptr<Image> cardImage;
};

// Posted on the main thread with the answer as the notification's object
// (see CCOpenAPI::recogCardResponse).
constexpr const char* kCamCardOpenAPIDidReceiveResponseNotification = "CamCardOpenAPIDidReceiveResponseNotification";

// The CamCard app's card-recognition interface, played by a stand-in: there
// is no CamCard on the machine, so the app is "installed" when something
// answers its scheme and "supports the interface" as a test says; a request
// is kept instead of sent, and CamCard's way back into this app (a URL from
// one of its bundles, "<any scheme>://...?vcf=<percent-encoded vCard>") is
// turned into a response and posted. Main thread.
class CCOpenAPI {
public:
    // The two editions of CamCard that return cards.
    static constexpr const char* kLiteBundleIdentifier = "com.intsig.camcard.lite";
    static constexpr const char* kLiteEnglishBundleIdentifier = "com.intsig.camcard.lite.en";

    static CCOpenAPI& shared();
    CCOpenAPI(const CCOpenAPI&) = delete;
    CCOpenAPI& operator=(const CCOpenAPI&) = delete;

    static bool isCamCardBundle(const std::string& sourceApplication);
    // Whether the CamCard app is on the phone: something answers its scheme.
    static bool isCCAppInstalled();
    // Installed, and recent enough to take recognition requests.
    static bool isCCAppSupportAPI();
    // Where the app is downloaded.
    static std::string CCAppInstallUrl();
    static constexpr const char* kAppScheme = "camcard";
    static constexpr const char* kInstallUrl = "https://www.camcard.com/download";

    // Hands the request to CamCard; false when it is missing, too old, or the
    // request has no picture or key.
    bool sendRequest(const CCOpenAPIRecogCardRequest& request);

    // A URL from CamCard: a receiver set by a test sees it first; otherwise
    // a URL carrying a "vcf" query item is CamCard's answer, posted as a
    // response with the picture of the last request sent. False when the
    // source is not CamCard or the URL holds no answer.
    bool handleOpenURL(const std::string& url, const std::string& sourceApplication);
    // The response a notification of kCamCardOpenAPIDidReceiveResponseNotification
    // carries; nothing for any other object or notification.
    static const CCOpenAPIRecogCardResponse* recogCardResponse(const Notification& notification);

    // --- Test hooks ---
    // Receives a returned URL; answers whether it held a card.
    using Receiver = std::function<bool(const std::string& url)>;
    void setReceiver(Receiver receiver);
    void setSupportsApi(bool supports);
    std::vector<CCOpenAPIRecogCardRequest> sentRequests() const;
    // The URL CamCard opens this app with to hand back a card.
    static std::string answerURL(const std::string& appScheme, const std::string& vcfString);
    // Back to a fresh kit: current, no receiver, nothing sent.
    void reset();

private:
    CCOpenAPI() = default;

    mutable std::mutex m_;
    Receiver receiver_;
    bool supportsApi_ = true;
    std::vector<CCOpenAPIRecogCardRequest> sent_;
    // The response being posted, so that its notification's object is known.
    static const CCOpenAPIRecogCardResponse* posting_;
};

} // namespace platform
