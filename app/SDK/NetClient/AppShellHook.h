#pragma once
#include <functional>
#include <string>
#include <vector>

// What the core services need of the app shell, which sits above them. The
// shell fills these at start-up; until then (and in tests that leave them
// empty) each call is simply skipped. Main thread only.
class AppShellHook {
public:
    static AppShellHook& shared();

    AppShellHook() = default;
    AppShellHook(const AppShellHook&) = delete;
    AppShellHook& operator=(const AppShellHook&) = delete;

    // Ends the session after the server refused the token (HTTP 401).
    std::function<void()> logoutByServer;
    // A reply with a 2xx status arrived: the network works again.
    std::function<void()> onNetworkOK;
    // Schedules the (coalesced) MQTT connection check.
    std::function<void()> makeMqttConnect;
    // The current user's access token changed (login, profile refresh,
    // logout); the shell hands it to the HTTP client.
    std::function<void(const std::string& accessToken)> accessTokenChanged;
    // Badge text of a main tab.
    std::function<void(int tabIndex, const std::string& badge)> setTabBadge;
    // The application icon's badge number, and whether the user allows
    // badges (asking registers for them; the answer comes later).
    std::function<void(int number)> setApplicationIconBadgeNumber;
    std::function<bool()> badgesAllowed;
    std::function<void()> registerForBadges;
    // Records a usage code for the batch upload of usage analytics.
    std::function<void(const std::string& code)> saveAmbushPointWithCode;
    // A sign-in succeeded: the address it went to and the reply's
    // Set-Cookie values, for the web pages that need the login cookie.
    std::function<void(const std::string& url, const std::vector<std::string>& setCookies)> signedInWithCookies;
};
