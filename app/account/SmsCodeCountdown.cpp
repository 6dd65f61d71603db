/*
 * Runs a repeating main-loop timer, of which there is at most one per object, and sets countdown
 * titles on a button. A timer_ of 0 means that nothing is running.
 */
#include "account/SmsCodeCountdown.h"

#include "platform/ui/Button.h"
#include "platform/ui/View.h"

void SmsCodeCountdown::start(double intervalSeconds, std::function<void()> tick)
{
    // Without this the earlier timer's id would be overwritten, and it could no longer be
    // cancelled.
    stop();
    timer_ = platform::RunLoop::main().scheduleRepeating(intervalSeconds, std::move(tick));
}

void SmsCodeCountdown::stop()
{
    if (timer_ != 0)
        platform::RunLoop::main().cancel(timer_);
    timer_ = 0;
}

std::string SmsCodeCountdown::resendTitle(int seconds)
{
    return "重新发送 (" + std::to_string(seconds) + ")";
}

void SmsCodeCountdown::setTitle(platform::Button& button, const std::string& title, bool normalToo)
{
    // Animations are switched off for all views, not just this button, so they have to be switched
    // on again before returning.
    platform::View::setAnimationsEnabled(false);
    button.layoutIfNeeded();
    if (normalToo)
        button.setTitle(title);
    button.setTitle(title, platform::ControlState::Disabled);
    platform::View::setAnimationsEnabled(true);
}
