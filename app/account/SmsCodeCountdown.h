#pragma once
#include <functional>
#include <string>

#include "platform/foundation/RunLoop.h"

namespace platform {
class Button;
}

// The wait before another SMS code may be asked for: a repeating tick on
// the main loop's clock that the owning screen counts with, and the
// send button's countdown title. Stopped when dropped, so a closed screen
// ticks no more. Main thread.
class SmsCodeCountdown {
public:
    SmsCodeCountdown() = default;
    ~SmsCodeCountdown() { stop(); }
    SmsCodeCountdown(const SmsCodeCountdown&) = delete;
    SmsCodeCountdown& operator=(const SmsCodeCountdown&) = delete;

    // Any running countdown is stopped first. The tick should hold its
    // screen weakly.
    void start(double intervalSeconds, std::function<void()> tick);
    void stop();
    bool isRunning() const { return timer_ != 0; }

    // "重新发送 (n)".
    static std::string resendTitle(int seconds);
    // Sets the disabled-state title (and the normal one too when asked)
    // without the button's fade: the text changes several times a second.
    static void setTitle(platform::Button& button, const std::string& title, bool normalToo);

private:
    platform::RunLoop::TimerId timer_ = 0;
};
