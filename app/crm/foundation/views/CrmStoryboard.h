#pragma once
#include <memory>
#include <string>

namespace platform {
class ViewController;
}

// A CRM interface file: the screens built in code under a controller class's
// name. Loaded once per user and environment and kept in the memory part of
// the CRM cache.
class CrmStoryboard {
public:
    explicit CrmStoryboard(std::string name) : name_(std::move(name)) {}
    const std::string& name() const { return name_; }
    // A new screen of the file's initial controller; nullptr when none is
    // registered under the name.
    std::shared_ptr<platform::ViewController> instantiateInitialViewController() const;

private:
    std::string name_;
};

// The interface file of that name from the CRM cache (key: the scoped
// "<name>.storyboard"), loaded on a miss; nullptr when no screen of that name
// exists (every CRM name is fixed in the code).
std::shared_ptr<CrmStoryboard> crmStoryboardNamed(const std::string& name);
