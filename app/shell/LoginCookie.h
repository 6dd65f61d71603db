#pragma once
#include <functional>
#include <string>
#include <vector>

// The login cookie a sign-in reply sets ("TQUID"), which the service's own
// web pages (the votes) need. The shell keeps it in the web engine's cookie
// store for the API base's host alone, so the engine sends it to that host
// and to no other. Main thread only.
class LoginCookie {
public:
    static constexpr const char* kName = "TQUID";

    // From now on every successful sign-in's cookies are kept (the shell
    // calls this at launch).
    static void installSignInHook();
    // The login cookie among a sign-in reply's Set-Cookie values, kept only
    // when the reply came from the API base's scheme, host and port and the
    // value is plain. `done` runs once either way.
    static void keep(const std::string& replyUrl, const std::vector<std::string>& setCookies,
                     std::function<void()> done = nullptr);
    // What a cookie header may carry as a value: no separators, spaces,
    // quotes or control bytes, so the value cannot add a header or another
    // cookie.
    static bool isPlainValue(const std::string& value);
};
