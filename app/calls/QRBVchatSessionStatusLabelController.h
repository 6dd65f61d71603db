#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/RunLoop.h"

namespace platform {
class Label;
}

// Drives a status label: a posted text shows for one second, then the label
// shows the live text it asks for, renewed every second until the next
// post. Main thread.
class QRBVchatSessionStatusLabelController : public std::enable_shared_from_this<QRBVchatSessionStatusLabelController> {
public:
    using NextStatusBlock = std::function<std::optional<std::string>()>;
    static constexpr double kStatusSeconds = 1;

    QRBVchatSessionStatusLabelController() = default;
    ~QRBVchatSessionStatusLabelController();
    QRBVchatSessionStatusLabelController(const QRBVchatSessionStatusLabelController&) = delete;
    QRBVchatSessionStatusLabelController& operator=(const QRBVchatSessionStatusLabelController&) = delete;

    void setStatusLabel(std::shared_ptr<platform::Label> label) { statusLabel_ = std::move(label); }
    std::shared_ptr<platform::Label> statusLabel() const { return statusLabel_; }
    void setNextStatusBlock(NextStatusBlock block) { nextStatusBlock_ = std::move(block); }

    // Nothing clears the label.
    void postStatus(const std::optional<std::string>& text) { postStatusDismissAfter(text, kStatusSeconds); }
    void postTimerInterruptStatus(const std::optional<std::string>& text) { postStatusDismissAfter(text, kStatusSeconds); }
    void postStatusDismissAfter(const std::optional<std::string>& text, double seconds);
    // The timer's step at once: the live text, and the next step a second
    // later.
    void fire() { timerFired(); }

private:
    void timerFired();

    std::shared_ptr<platform::Label> statusLabel_;
    NextStatusBlock nextStatusBlock_;
    platform::RunLoop::TimerId timer_ = 0;
};
