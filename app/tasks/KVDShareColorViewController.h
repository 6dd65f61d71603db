#pragma once
#include <memory>
#include <optional>

#include "baseViewController/QZViewController.h"

class QRBTask;

// The base of the project module's screens and of the task pickers: the
// shared navigation bar is project green while a screen about a project task
// shows, app blue otherwise, and blue again whenever the screen goes, so the
// screen below never inherits the green. Main thread.
class KVDShareColorViewController : public QZViewController {
public:
    explicit KVDShareColorViewController(std::string nibName = {});

    // A screen that knows better than its task says so here; unset leaves
    // the choice to the task.
    virtual std::optional<bool> isForProject() const { return std::nullopt; }
    // The task the screen is about, when it is about one.
    virtual std::shared_ptr<QRBTask> task() const { return nullptr; }
    // Green for a project screen, blue for any other.
    bool paintsGreen() const;

    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
};
