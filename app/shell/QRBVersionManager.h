#pragma once
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Json.h"

// Decides whether and how the user hears of a newer version: from the version
// notice of each device registration (an optional or a forced update), and in
// store editions from the store's public lookup, asked at most once an hour
// and prompting at most twice per store version, two days apart. Notices are
// shown as new-version cards; while one is on screen or under way no other is
// started. Main thread; the store lookup's reply arrives there too.
class QRBVersionManager {
public:
    static QRBVersionManager& shareInstance();
    QRBVersionManager(const QRBVersionManager&) = delete;
    QRBVersionManager& operator=(const QRBVersionManager&) = delete;

    // What the running edition says of itself; read from the edition's
    // configuration and the main bundle unless set.
    struct Edition {
        std::string appStoreID;     // empty for the in-house editions
        std::string bundleVersion;  // the build, "CFBundleVersion"
        std::string shortVersion;   // "CFBundleShortVersionString"
        std::string storeLookupUrl; // the store's public lookup service
    };
    Edition edition() const;
    void setEdition(std::optional<Edition> edition) { edition_ = std::move(edition); }

    // The entry: the version notice of a device registration; `byUser` when
    // the user asked from the settings screen (then "已经是最新版本" when
    // nothing is newer).
    void setVersionDict(const Json& notice, bool ifCheckUpdateByCustom);
    // Whether the stored notice is due (it also stores its download address).
    bool checkUpdateByServer();
    void alertUpdateViewByServer();
    void alertUpdateAndIsMust(bool must);
    // Store editions only: the lookup, unless one ran within the hour.
    void checkUpdateByAppstore();
    void checkUpdateByAppstoreInBackground();
    void promptUpdateByAppstore(const std::string& url, const std::string& version, const std::string& releaseNotes);
    // 1, 0 or -1 by the dot-separated components' integer values, the
    // shorter padded with "0".
    static int compareVersionString(const std::string& a, const std::string& b);

    bool isAlertView() const { return isAlertView_; }
    void setIsAlertView(bool value) { isAlertView_ = value; }
    bool force() const { return force_; }
    const Json& versionDict() const;

    static constexpr double kStoreCheckIntervalSeconds = 3600;
    static constexpr double kStorePromptSpacingSeconds = 172800;
    static constexpr int kStorePromptsPerVersion = 2;
    static constexpr const char* kRemindVersionKey = "remindVersionKey";
    static constexpr const char* kLastUpgradeCheckTimeKey = "LAST_UPGRADE_CHECK_TIME";
    static constexpr const char* kLastAppStorePromptInfoKey = "kLASTEST_APPSTORE_PROMPT_INFO";
    static constexpr const char* kPromptVersionKey = "kLASTEST_APPSTORE_PROMPT_VERSION";
    static constexpr const char* kPromptCountKey = "kLASTEST_APPSTORE_PROMPT_COUNT";
    static constexpr const char* kPromptLastTimeKey = "kLASTEST_APPSTORE_PROMPT_LAST_TIME";
    static constexpr const char* kDefaultStoreLookupUrl = "https://itunes.apple.com/lookup";
    static constexpr const char* kStoreHomePage = "https://itunes.apple.com/";

private:
    QRBVersionManager();
    ~QRBVersionManager();
    void handleStoreLookupReply(const Json& reply);
    void listenForClosedNotice();

    bool isAlertView_ = false;
    bool force_ = false;
    std::unique_ptr<Json> versionDict_;
    std::optional<Edition> edition_;
};
