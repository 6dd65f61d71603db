#pragma once
#include <memory>

#include "platform/graphics/Geometry.h"
#include "platform/ui/ViewController.h"

class QRBVchatSession;
class QRBVchatSessionStatusLabelController;
namespace platform {
class GestureRecognizer;
class Label;
}

// The round, draggable button that floats over every screen while the user
// has left the call screen and the call goes on: it shows the call's
// duration and brings the call screen back when tapped. Main thread.
class QRBVchatShortcutEntrance : public platform::ViewController {
public:
    static constexpr double kSide = 70;
    static constexpr double kBorderMargin = 10;
    static constexpr double kSnapDuration = 0.5;

    static std::shared_ptr<QRBVchatShortcutEntrance> create();
    void setSession(std::shared_ptr<QRBVchatSession> session) { session_ = std::move(session); }
    std::shared_ptr<QRBVchatSession> session() const { return session_; }
    std::shared_ptr<platform::Label> timerLabel() const { return timerLabel_; }

    void activate();
    void deactivate();
    bool isActive() const;
    void entranceTapped(platform::GestureRecognizer& recognizer);
    void entrancePanned(platform::GestureRecognizer& recognizer);
    void stickToBorderAnimated(bool animated);

    void loadView() override;
    void viewDidLoad() override;

private:
    std::shared_ptr<QRBVchatSession> session_;
    std::shared_ptr<QRBVchatSessionStatusLabelController> labelController_;
    std::shared_ptr<platform::Label> timerLabel_;
    platform::Point panDiff_;
};
