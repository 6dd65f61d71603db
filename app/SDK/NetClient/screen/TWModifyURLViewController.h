#pragma once
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace platform {
class BarButtonItem;
}

// Edits the API and MQTT addresses of the custom server preset. "确认"
// checks both texts and hands over to successBlock, which stores them; the
// editor itself stores nothing. Laid out by the interface
// "TWModifyURLViewController".
class TWModifyURLViewController : public platform::ViewController, public platform::TextViewDelegate {
public:
    static constexpr const char* kInterfaceName = "TWModifyURLViewController";
    // Taps on "确认" closer together than this count once.
    static constexpr double kSaveTapInterval = 0.5;
    static constexpr const char* kEmptyApiText = "请输入API";
    static constexpr const char* kEmptyMqttText = "请输入Mqtt";
    static constexpr const char* kInvalidApiText = "请输入有效的API地址（http或https）";
    static constexpr const char* kInvalidMqttText = "请输入有效的Mqtt地址（主机名或IP地址）";

    TWModifyURLViewController();
    ~TWModifyURLViewController() override;

    void viewDidLoad() override;

    // --- Actions ---
    void Save();
    // Takes the texts of the two text views; false (after showing why) when
    // one is empty or not an address the app can use.
    bool checkContent();
    void textFieldDidEndEditing();
    void backgroundTap();

    // An http or https URL with a host, without spaces or control
    // characters: requests go to whatever this names.
    static bool isValidApiAddress(std::string_view text);
    // A host name or an IPv4 or IPv6 address, nothing more (no scheme, no
    // port, no spaces or control characters).
    static bool isValidBrokerHost(std::string_view text);

    // --- Properties ---
    const std::string& backTitle() const { return backTitle_; }
    void setBackTitle(std::string title) { backTitle_ = std::move(title); }
    const std::string& navTitle() const { return navTitle_; }
    void setNavTitle(std::string title) { navTitle_ = std::move(title); }
    const std::string& sendTitle() const { return sendTitle_; }
    void setSendTitle(std::string title) { sendTitle_ = std::move(title); }
    const std::function<void()>& successBlock() const { return successBlock_; }
    void setSuccessBlock(std::function<void()> block) { successBlock_ = std::move(block); }
    const std::function<void()>& cancleBlock() const { return cancleBlock_; }
    void setCancleBlock(std::function<void()> block) { cancleBlock_ = std::move(block); }
    const std::string& myAPIText() const { return myAPIText_; }
    void setMyAPIText(std::string text) { myAPIText_ = std::move(text); }
    const std::string& myMQTTText() const { return myMQTTText_; }
    void setMyMQTTText(std::string text) { myMQTTText_ = std::move(text); }

    // --- Outlets ---
    std::shared_ptr<platform::TextView> APITextField() const { return APITextField_.lock(); }
    std::shared_ptr<platform::TextView> MQTTTextField() const { return MQTTTextField_.lock(); }
    void setAPITextField(const std::shared_ptr<platform::TextView>& view) { APITextField_ = view; }
    void setMQTTTextField(const std::shared_ptr<platform::TextView>& view) { MQTTTextField_ = view; }

private:
    std::string backTitle_;
    std::string navTitle_;
    std::string sendTitle_;
    std::function<void()> successBlock_;
    std::function<void()> cancleBlock_;
    std::weak_ptr<platform::TextView> APITextField_;
    std::weak_ptr<platform::TextView> MQTTTextField_;
    std::shared_ptr<platform::BarButtonItem> saveItem_;
    std::string myAPIText_;
    std::string myMQTTText_;
    double lastSaveTap_ = 0;
    bool hasSaveTap_ = false;
};
