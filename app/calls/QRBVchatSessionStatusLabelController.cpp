#include "calls/QRBVchatSessionStatusLabelController.h"

#include "platform/foundation/Log.h"
#include "platform/ui/Label.h"

QRBVchatSessionStatusLabelController::~QRBVchatSessionStatusLabelController()
{
    if (timer_)
        platform::RunLoop::main().cancel(timer_);
}

void QRBVchatSessionStatusLabelController::postStatusDismissAfter(const std::optional<std::string>& text, double seconds)
{
    if (statusLabel_)
        statusLabel_->setText(text.value_or(""));
    auto& loop = platform::RunLoop::main();
    if (timer_)
        loop.cancel(timer_);
    std::weak_ptr<QRBVchatSessionStatusLabelController> weak = weak_from_this();
    timer_ = loop.schedule(seconds, [weak] {
        if (auto self = weak.lock()) {
            self->timer_ = 0;
            self->timerFired();
        }
    });
}

void QRBVchatSessionStatusLabelController::timerFired()
{
    // Both owners set the provider before anything is posted; without one
    // the chain stops here rather than showing something made up.
    if (!nextStatusBlock_) {
        platform::Log::error("calls", "nextStatusBlock is nil");
        return;
    }
    postTimerInterruptStatus(nextStatusBlock_());
}
