#pragma once
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

class Image;

// A request to share into WeChat, as the kit's message request carries it:
// a text alone, or a media message (a picture, or a link with title,
// description and thumbnail).
struct WXSendMessageRequest {
    enum class Scene { Session = 0, Timeline = 1, Favorite = 2 };

    bool bText = false;
    std::string text;
    int scene = static_cast<int>(Scene::Session);
    std::string title;
    std::string description;
    std::shared_ptr<Image> thumbImage;
    std::string imageData;   // the picture's PNG bytes
    std::string webpageUrl;
};

// What WeChat sends back when it returns to the app.
struct WXBaseResp {
    int errCode = 0;
    std::string errStr;
};

class WXApiDelegate {
public:
    virtual ~WXApiDelegate() = default;
    virtual void onResp(const WXBaseResp& /*response*/) { }
};

// The WeChat app's sharing interface, played by a stand-in: there is no
// WeChat on the machine, so the app is "installed" and "supports the
// interface" as a test says, requests are kept instead of sent, and the URL
// WeChat returns with ("<app id>://...") is answered with a response whose
// code the test chose. Main thread.
class WXApi {
public:
    static WXApi& shared();
    WXApi(const WXApi&) = delete;
    WXApi& operator=(const WXApi&) = delete;

    bool registerApp(const std::string& appId, const std::string& description);
    bool isWXAppInstalled() const;
    bool isWXAppSupportApi() const;
    // False when WeChat is missing, too old or nothing is registered.
    bool sendReq(const WXSendMessageRequest& request);
    // A URL of the registered app id's scheme is WeChat's answer: the
    // delegate hears of it. Any other URL is not the kit's.
    bool handleOpenURL(const std::string& url, WXApiDelegate* delegate);

    // --- Test hooks ---
    void setInstalled(bool installed);
    void setSupportsApi(bool supports);
    void setNextResponse(WXBaseResp response);
    std::vector<WXSendMessageRequest> sentRequests() const;
    // (app id, description) of every registration, in order.
    std::vector<std::pair<std::string, std::string>> registrations() const;
    // Back to a fresh kit: installed, current, nothing registered or sent.
    void reset();

private:
    WXApi() = default;

    mutable std::mutex m_;
    bool installed_ = true;
    bool supportsApi_ = true;
    std::string appId_;
    std::vector<std::pair<std::string, std::string>> registrations_;
    std::vector<WXSendMessageRequest> sent_;
    WXBaseResp nextResponse_;
};

} // namespace platform
