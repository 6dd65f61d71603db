#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/Json.h"

// The addresses the app talks to: the API base every REST path is appended
// to, the file base resource ids are appended to, and the MQTT broker. Starts
// from a built-in preset (0 at every process start), or from the server the
// program was started against, and is overridden by the server setting of the
// login reply ("mySetting"), so a company can be served from its own servers.
// The preset chosen on the developer screen and the server given at start
// stay in force for the process: a sign-out drops only the login reply's
// setting, so the next sign-in goes where the first one went. Main thread only.
class ServerEnvironment {
public:
    static ServerEnvironment& instance();

    ServerEnvironment(const ServerEnvironment&) = delete;
    ServerEnvironment& operator=(const ServerEnvironment&) = delete;

    // The chosen preset (0 unless the developer screen chose another), then
    // the server given at start, then the stored login setting.
    void reset();
    // Chooses preset `index` in place of the server given at start and applies
    // it, then the stored login setting when there is one.
    void setEnviroment(unsigned index);
    // The server the program was started against, a login setting of the same
    // shape (API base, file base, broker), applied under any stored login
    // setting. False, changing nothing, when it lacks one of the three; null
    // forgets it.
    bool setStartSetting(const Json& setting);
    // That setting, or null when the program was started on a preset.
    Json startSetting() const;
    // Applies a login setting; false (after discarding the stored setting and
    // falling back to the chosen preset and the server given at start) when
    // it lacks the file base, the API base or the MQTT host.
    bool initFromLoginSetting(const Json& setting);
    // The file base followed by the id; a full URL unchanged; "" for "".
    // Each "/"-separated piece of an id is percent-encoded, so an id from a
    // reply cannot add a query or climb out of the file base.
    std::string urlForResourceId(const std::string& resourceId) const;

    unsigned enviroment() const { return enviroment_; }
    const std::string& SERVER_ENV() const { return serverEnv_; }
    const std::string& MQTT_SERVER() const { return mqttServer_; }
    std::int32_t MQTT_PORT() const { return mqttPort_; }
    // From the user default "MQTT_USERNAME" when set, else the service's.
    const std::string& MQTT_USERNAME() const { return mqttUsername_; }
    // From the user default "MQTT_PASSWORD" when set, else the service's
    // standard broker password. Never log it.
    const std::string& MQTT_PASSWORD() const { return mqttPassword_; }
    const std::string& msgTopic() const { return msgTopic_; }
    const std::string& API_BASE_URL() const { return apiBaseUrl_; }
    // The mail service's entry address: the user default "MAIL_ENTRY_URL",
    // else the login setting's "mail"/"entryUri"; "" when neither is set: the
    // mail tile opens no address then.
    std::string mailEntryUrl() const;
    const std::string& FILE_BASE_URL() const { return fileBaseUrl_; }

    // --- Presets ---
    // Any index other than 1 to 5 gives preset 0.
    static Json envConfigForType(unsigned index);
    static std::string envTitleWithType(unsigned index);
    // Presets 0, 4, 2, 3, 1 for the switch screen, the first whose title is
    // the active one's marked "isSelect" "YES", the others "NO".
    static Json allEnvironments();
    static Json dictForOACOM();
    static Json dictForOATest();
    static Json dictForOADev();
    static Json dictForOAME();
    static Json dictForOACustom();
    static Json dictForOACRM();

private:
    ServerEnvironment();
    void applyMqttAccount();
    void applyPreset(unsigned index);
    // Takes the setting's addresses; true when it names all three.
    bool applySetting(const Json& setting);

    unsigned chosenPreset_ = 0;
    std::shared_ptr<const Json> startSetting_;
    unsigned enviroment_ = 0;
    std::string serverEnv_;
    std::string mqttServer_;
    std::int32_t mqttPort_ = 0;
    std::string mqttUsername_;
    std::string mqttPassword_;
    std::string msgTopic_;
    std::string apiBaseUrl_;
    std::string fileBaseUrl_;
};

// User-default keys of the environment.
constexpr const char* kMySettingKey = "mySetting";
constexpr const char* kOAEnvKey = "OA_ENV";
constexpr const char* kCustomApiKey = "setting_custom_api";
constexpr const char* kCustomMqttKey = "setting_custom_mqtt";
constexpr const char* kMqttUsernameKey = "MQTT_USERNAME";
constexpr const char* kMqttPasswordKey = "MQTT_PASSWORD";
