#pragma once
#include <functional>
#include <optional>
#include <string>

#include "platform/foundation/Json.h"

// What the program's command line may ask of the launch: another server
// (--server URL) and, until the account screens exist, a sign-in with a name
// and password (--sign-in NAME PASSWORD). Main thread.

// The login setting that points the API at the URL (a path of its own kept,
// "/" appended), the file base at its "files/" and the broker at its host on
// the standard MQTT port, until the server names its own broker. Nothing
// for anything but a plain http(s) address with a host: no user or password
// in it, no query or fragment.
std::optional<Json> serverSettingForUrl(const std::string& url);
bool isAcceptableServerUrl(const std::string& url);
// Makes the URL's setting the server the environment starts from for the
// rest of the process (a sign-out keeps it), and drops a stored login setting
// of another API base; one of the same base stays (it may name the server's
// own broker). False (nothing changed) when the URL is refused.
bool applyServerUrl(const std::string& url);

// The fields the login screen posts to "profile/login": the name with
// blanks and tabs trimmed and lower-cased, the password as typed, and the
// device's "imei".
Json loginRequestParams(const std::string& name, const std::string& password);

// Signs in as the login screen and the organisation decision do for a user
// of one organisation: posts "profile/login", and on a reply of status "1"
// (type other than "13") stores the user with the password and the server
// setting, then runs login success (after ending a session that was
// signed in). `done` gets nothing on success, else the reason for the
// user. The password is never logged.
void signInWithPassword(const std::string& name, const std::string& password,
                        std::function<void(const std::optional<std::string>& failure)> done);

constexpr std::int32_t kStandardMqttPort = 1883;
constexpr const char* kLoginLastUserNameKey = "login_last_user_name";
constexpr const char* kAccountRefusedMessage = "申请被拒绝或账号被停用";
