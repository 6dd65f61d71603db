#pragma once
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "support/TestHome.h"

#include <string>
#include <vector>

// A key window on a virtual clock, with a driver, for tests that build a
// small screen and act on it.
class ScreenFixture : public testsupport::QuorbelTest {
protected:
    ScreenFixture()
    {
        window->makeKeyAndVisible();
    }

    void show(const std::shared_ptr<platform::ViewController>& root)
    {
        window->setRootViewController(root);
        driver.settle();
    }

    testsupport::VirtualClock clock;
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    platform::testing::ScreenDriver driver { window };
};

// A screen that writes its appearance callbacks into a shared log.
class LoggingController : public platform::ViewController {
public:
    LoggingController(std::string name, std::vector<std::string>& log)
        : name_(std::move(name))
        , log_(log)
    {
        setTitle(name_);
    }
    void viewDidLoad() override { log_.push_back(name_ + ".didLoad"); }
    void viewWillAppear(bool) override { log_.push_back(name_ + ".willAppear"); }
    void viewDidAppear(bool) override { log_.push_back(name_ + ".didAppear"); }
    void viewWillDisappear(bool) override { log_.push_back(name_ + ".willDisappear"); }
    void viewDidDisappear(bool) override { log_.push_back(name_ + ".didDisappear"); }

private:
    std::string name_;
    std::vector<std::string>& log_;
};
