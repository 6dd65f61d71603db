/*
 * Makes the contract screens available by name and offers helpers for moving between them.
 * Registration ties each name to a factory that takes a model object and returns a screen already
 * set up with it. closeScreen() and removeScreen() share editStackAt(), which finds a screen in
 * its navigation stack and puts the edited stack back. pickUser() builds on closeScreen() to take
 * the directory away before it reports the choice.
 */
#include "crm/sales/CrmContractScreens.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "contacts/QZContactBookViewController.h"
#include "crm/sales/CrmContract.h"
#include "crm/sales/CrmContractDetailViewController.h"
#include "crm/sales/CrmContractInfoViewController.h"
#include "crm/sales/CrmContractPaymentPlan.h"
#include "crm/sales/CrmContractPaymentPlanInfoController.h"
#include "crm/sales/CrmContractPaymentRecord.h"
#include "crm/sales/CrmContractPaymentRecordInfoController.h"
#include "crm/sales/CrmContractViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/NavigationController.h"

void registerCrmContractScreens()
{
    CrmContractViewController::registerScreen();
    ScreenFactoryRegistry::registerFactory<std::shared_ptr<CrmContract>>("CrmContractDetailViewController",
        [](const std::shared_ptr<CrmContract>& contract) {
            return CrmContractDetailViewController::controllerForContract(contract);
        });
    ScreenFactoryRegistry::registerFactory<std::shared_ptr<CrmContract>>("CrmContractInfoViewController",
        [](const std::shared_ptr<CrmContract>& contract) {
            auto screen = std::make_shared<CrmContractInfoViewController>();
            screen->setContract(contract);
            return screen;
        });
    ScreenFactoryRegistry::registerFactory<std::shared_ptr<CrmContractPaymentPlan>>("CrmContractPaymentPlanInfoController",
        [](const std::shared_ptr<CrmContractPaymentPlan>& plan) {
            auto screen = std::make_shared<CrmContractPaymentPlanInfoController>();
            screen->setPlan(plan);
            return screen;
        });
    // A null record is accepted: setRecord() then starts a new one, so the same name serves for
    // creating and editing.
    ScreenFactoryRegistry::registerFactory<std::shared_ptr<CrmContractPaymentRecord>>(
        "CrmContractPaymentRecordInfoController", [](const std::shared_ptr<CrmContractPaymentRecord>& record) {
            auto screen = std::make_shared<CrmContractPaymentRecordInfoController>();
            screen->setRecord(record);
            return screen;
        });
}

namespace {

// Edits the stack of the screen's navigation controller where the screen
// stands (never its first screen); `edit` changes the stack and says whether
// the change is animated.
template <typename Edit>
void editStackAt(const std::shared_ptr<platform::ViewController>& screen, Edit edit)
{
    if (!screen)
        return;
    auto nav = screen->navigationController();
    if (!nav)
        return;
    // This is a local copy, so nothing changes on screen until setViewControllers() receives it.
    auto stack = nav->viewControllers();
    const auto it = std::find(stack.begin(), stack.end(), screen);
    // A screen that is not in the stack, or is its first one, is left alone; erasing from the
    // first one on would empty the stack.
    if (it == stack.end() || it == stack.begin())
        return;
    // `edit` may invalidate `it` by erasing, so the iterator is not used after this call.
    const bool animated = edit(stack, it);
    nav->setViewControllers(stack, animated);
}

} // namespace

namespace crmcontract {

void closeScreen(const std::shared_ptr<platform::ViewController>& screen, bool animated)
{
    editStackAt(screen, [animated](auto& stack, auto it) {
        // With list, detail and editor on the stack, closing the detail leaves only the list.
        stack.erase(it, stack.end());
        return animated;
    });
}

void removeScreen(const std::shared_ptr<platform::ViewController>& screen, bool animated)
{
    editStackAt(screen, [animated](auto& stack, auto it) {
        // Only a screen on top is seen to go.
        const bool onTop = std::next(it) == stack.end();
        // Whether the screen was on top is worked out before this line, since erase() invalidates
        // `it`. Removing the detail from list, detail and editor leaves list and editor, without
        // animation.
        stack.erase(it);
        return animated && onTop;
    });
}

void pickUser(const std::string& title, std::function<void(const std::string& userId)> picked)
{
    auto picker = QZContactBookViewController::create();
    picker->setScreenTitle(title);
    picker->setSelGroup(false);
    picker->setSelectMode(QZContactBookViewController::kSelectModeSingleTap);
    // The picker stores the block, so a strong pointer inside it would make the picker own itself
    // and never be freed.
    std::weak_ptr<QZContactBookViewController> weakPicker = picker;
    picker->setSingleSelectBlock([weakPicker, picked = std::move(picked)](const std::string& userId) {
        // Back to the screen below the picker, then the choice.
        if (auto p = weakPicker.lock())
            closeScreen(p);
        // Runs after the picker is closed: closeScreen() also removes whatever lies above the
        // picker, so a screen opened by `picked` beforehand would go with it.
        if (picked)
            picked(userId);
    });
    openViewController(picker);
}

void postNames(std::initializer_list<const char*> names)
{
    for (const char* name : names)
        platform::NotificationCenter::defaultCenter().post(name);
}

} // namespace crmcontract
