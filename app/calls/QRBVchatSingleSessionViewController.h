/*
 * Declares a video screen for two people, which holds the session, the two canvases and a mode
 * that says which canvas is the big one. Set the session and the mode first, then call
 * setupCanvases, which loads the view and gives the canvases their users.
 */
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/ViewController.h"

class QRBVchatCanvasView;
class QRBVchatSession;
namespace platform {
class Button;
class GestureRecognizer;
}

// A two-person video screen: one picture fills the window, the other sits
// small, and a tap on the small one swaps them. Main thread.
class QRBVchatSingleSessionViewController : public platform::ViewController {
public:
    static constexpr const char* kClassName = "QRBVchatSingleSessionViewController";
    static std::shared_ptr<QRBVchatSingleSessionViewController> create();

    void setSession(std::shared_ptr<QRBVchatSession> session) { session_ = std::move(session); }
    std::shared_ptr<QRBVchatSession> session() const { return session_; }
    unsigned mode() const { return mode_; }
    // Stores the value without moving a view. viewDidLoad reads it when it sizes the canvases, so
    // a mode set after loading changes which canvas the two accessors name but not the frames.
    void setMode(unsigned mode) { mode_ = mode; }
    std::shared_ptr<QRBVchatCanvasView> bigCanvasView() const;
    std::shared_ptr<QRBVchatCanvasView> smallCanvasView() const;
    std::optional<std::string> remoteUserId() const;
    void setupCanvases();
    void canvasViewTapped(const platform::View& tapped);
    void hangUpButtonClicked() { }
    void vchatSessoinLeavingForUsersEmpty();

    std::shared_ptr<QRBVchatCanvasView> localCanvasView;
    std::shared_ptr<QRBVchatCanvasView> remoteCanvasView;
    std::shared_ptr<platform::Button> hangUpButton;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    std::shared_ptr<QRBVchatSession> session_;
    unsigned mode_ = 0;
};
