#pragma once
#include <functional>
#include <memory>
#include <string>

namespace platform {
class ViewController;
}
class Contact;

// Registers the contract screens under their class names:
// "CrmContractViewController" (with a mode number, a customer, or a
// contract query for the month mode), "CrmContractDetailViewController"
// (with a contract), "CrmContractInfoViewController" (with a contract) and
// the plan and record editors. At start-up, on the main thread.
void registerCrmContractScreens();

namespace crmcontract {

// Takes `screen` and whatever was opened over it off its navigation stack
// (nothing when it is on none): a screen that closes itself never closes
// another one that happens to be on top.
void closeScreen(const std::shared_ptr<platform::ViewController>& screen, bool animated = true);
// Takes `screen` alone off its navigation stack; screens opened over it (an
// editor with the user's input) stay where they are.
void removeScreen(const std::shared_ptr<platform::ViewController>& screen, bool animated = true);
// Opens the directory to pick one user (single tap, no group entries);
// the pick goes back to the screen below the picker first, then to `picked`.
void pickUser(const std::string& title, std::function<void(const std::string& userId)> picked);
// Posts the names in order without object.
void postNames(std::initializer_list<const char*> names);

} // namespace crmcontract
