#pragma once
#include <functional>
#include <mutex>
#include <string>

namespace platform {

// The CamCard app's card-recognition interface, played by a stand-in: the
// URL CamCard returns with a recognised card is handed to whatever the CRM's
// card scanning set as the receiver (a test fills it). Main thread.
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
    static constexpr const char* kAppScheme = "camcard";
    // False when the source is not CamCard or nobody receives cards.
    bool handleOpenURL(const std::string& url, const std::string& sourceApplication);

    // Receives a returned URL; answers whether it held a card.
    using Receiver = std::function<bool(const std::string& url)>;
    void setReceiver(Receiver receiver);

private:
    CCOpenAPI() = default;

    std::mutex m_;
    Receiver receiver_;
};

} // namespace platform
