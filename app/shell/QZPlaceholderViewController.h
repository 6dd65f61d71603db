#pragma once
#include "baseViewController/QZViewController.h"
#include "baseViewController/ScreenFactoryRegistry.h"

#include <memory>
#include <string>

namespace platform {
class Label;
}

// Stands in for a screen whose subsystem has not registered it yet: it shows
// the screen's title and a line naming the missing screen, so that a tab or
// a routed object opens something honest instead of nothing. Main thread.
class QZPlaceholderViewController : public QZViewController {
public:
    // title: shown in the navigation bar and as the headline;
    // missingScreen: the class name of the screen that is not there yet.
    QZPlaceholderViewController(std::string title, std::string missingScreen);

    const std::string& missingScreen() const { return missingScreen_; }
    // "<class name> 尚未提供" – the line the screen shows.
    std::string missingLine() const;

    // A further line under the missing one (how to leave a stand-in that has
    // no bar), set before the view loads.
    void setHint(std::string hint) { hint_ = std::move(hint); }
    const std::string& hint() const { return hint_; }

    void viewDidLoad() override;

    // The registered screen of the class made with the argument, else a
    // placeholder titled `title` that names the class.
    template<class Argument>
    static std::shared_ptr<platform::ViewController> screenOrPlaceholder(
        const std::string& className, const Argument& argument, const std::string& title = {})
    {
        if (ScreenFactoryRegistry::hasFactory(className)) {
            if (auto screen = ScreenFactoryRegistry::make(className, argument))
                return screen;
        }
        return std::make_shared<QZPlaceholderViewController>(title, className);
    }

    static constexpr const char* kMissingSuffix = " 尚未提供";

private:
    std::string missingScreen_;
    std::string hint_;
    std::shared_ptr<platform::Label> titleLabel_;
    std::shared_ptr<platform::Label> missingLabel_;
};
