#pragma once
#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class AlertController;
class Button;
class TextField;

enum class AlertActionStyle { Default, Cancel, Destructive };
enum class AlertControllerStyle { ActionSheet, Alert };

class AlertAction {
public:
    using Handler = std::function<void(AlertAction&)>;

    static std::shared_ptr<AlertAction> create(std::string title, AlertActionStyle style, Handler handler = nullptr);
    AlertAction(std::string title, AlertActionStyle style, Handler handler);
    AlertAction(const AlertAction&) = delete;
    AlertAction& operator=(const AlertAction&) = delete;

    const std::string& title() const { return title_; }
    AlertActionStyle style() const { return style_; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    Handler handler;

private:
    std::string title_;
    AlertActionStyle style_;
    bool enabled_ = true;
};

// An alert or action sheet, presented over the current screen. A tap on one
// of its buttons dismisses it and then runs the action's handler (after the
// dismissal, as on the phone). Cancel actions go last in a sheet.
class AlertController : public ViewController {
public:
    static std::shared_ptr<AlertController> create(std::string title, std::string message, AlertControllerStyle style);
    AlertController(std::string title, std::string message, AlertControllerStyle style);
    ~AlertController() override;

    const std::string& message() const { return message_; }
    void setMessage(std::string message);
    AlertControllerStyle preferredStyle() const { return style_; }

    void addAction(const std::shared_ptr<AlertAction>& action);
    const std::vector<std::shared_ptr<AlertAction>>& actions() const { return actions_; }
    std::shared_ptr<AlertAction> preferredAction() const { return preferred_; }
    void setPreferredAction(std::shared_ptr<AlertAction> action) { preferred_ = std::move(action); }
    // Only alerts take text fields; the configuration runs at once.
    void addTextField(const std::function<void(TextField&)>& configure = nullptr);
    const std::vector<std::shared_ptr<TextField>>& textFields() const { return textFields_; }

    // What a tap on the action's button does.
    bool chooseAction(const std::string& title);

    void loadView() override;
    void viewDidAppear(bool animated) override;

private:
    void build();
    void choose(const std::shared_ptr<AlertAction>& action);

    std::string message_;
    AlertControllerStyle style_;
    std::vector<std::shared_ptr<AlertAction>> actions_;
    std::shared_ptr<AlertAction> preferred_;
    std::vector<std::shared_ptr<TextField>> textFields_;
    std::shared_ptr<View> box_;
    bool chosen_ = false;
};

} // namespace platform
