#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/Json.h"

namespace platform {
class Bundle;
}

// What differs between the editions of one build (sales channel, store id,
// the customer-edition switch, the map and WeChat kit keys), read from the
// edition's configuration in the resource bundle "skin", and the
// organisation's skin (its logo) fetched from the service. Main thread only;
// the configuration is read once and kept for the process.
class QRBSkinManager {
public:
    static QRBSkinManager& shareInstance();
    // Tests only: the edition is read again at its next use (after a test
    // pointed the main bundle elsewhere) and the alert hook is dropped, as in
    // a fresh process.
    static void resetForTesting();
    QRBSkinManager(const QRBSkinManager&) = delete;
    QRBSkinManager& operator=(const QRBSkinManager&) = delete;
    ~QRBSkinManager();

    // --- Edition configuration ---
    // The folder "skin.bundle" of the main bundle; "" when it is missing.
    std::string defaultBundlePath() const;
    // Nothing when the folder is missing.
    platform::Bundle* defaultBundle();
    // The configuration dictionary; empty when the bundle or file is missing
    // or unreadable.
    const Json& defaultConfig();
    // The main bundle's "CFBundleDisplayName".
    std::string appName() const;
    std::string channelVersion();
    std::string appStoreID();
    // A non-empty store id.
    bool isAppStoreVersion();
    // The customer-edition switch; off when absent.
    bool shouldSupportPellor();
    // "ThirdPartyAPI": the kit keys; empty when absent.
    Json thirdPartySettings();
    std::string baiduMapAPIKey();
    std::string gaodeMapAPIKey();
    std::string weixinAPIKey();

    // --- Skin ---
    // GET "skin"; whatever the outcome, the reply's data is kept under the
    // key/value key "skin" and "kGetSkinFinishedNotification" is posted.
    void httpRequest();
    // "appLogo" of the kept skin; "" when none.
    std::string getAppLogo();

    // --- Time zone ---
    // Off Beijing time: tells the user once and makes Beijing time the
    // process's zone.
    static void checkTimeZone();
    static bool isGMT8TimeZone();
    static bool fileExistsAtAbsolutePath(const std::string& path);

    // The UI layer shows alerts through this (title, message, button); empty
    // until it is set.
    std::function<void(const std::string&, const std::string&, const std::string&)> showAlert;

private:
    QRBSkinManager() = default;
    std::string configText(const char* key);

    std::unique_ptr<platform::Bundle> bundle_;
    bool bundleLooked_ = false;
    std::unique_ptr<Json> config_;
};

constexpr const char* kGetSkinFinishedNotification = "kGetSkinFinishedNotification";
