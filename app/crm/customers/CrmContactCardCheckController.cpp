/*
 * Turns the inherited contact form into a step before creation: its right button commits the text
 * being typed, has the checked card make a contact, and opens a plain editor on that. A flag lets
 * one editor open at a time and is cleared when the form appears again.
 */
#include "crm/customers/CrmContactCardCheckController.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "baseViewController/NavigationAddition.h"
#include "crm/customers/CrmContactForCheck.h"
#include "platform/ui/NavigationItem.h"

void CrmContactCardCheckController::initTitle() { setTitle(kTitle); }

void CrmContactCardCheckController::initRightButton()
{
    // Weak, since the button belongs to this screen's own navigation item and a strong pointer
    // would form a cycle.
    std::weak_ptr<CrmContactCardCheckController> weak
        = std::static_pointer_cast<CrmContactCardCheckController>(shared_from_this());
    navigationItem().setRightBarButtonItem(normalBarButtonItem([weak](platform::BarButtonItem&) {
        if (auto self = weak.lock())
            self->doNext();
    }, kNextTitle));
}

void CrmContactCardCheckController::viewWillAppear(bool animated)
{
    CrmContactInfoController::viewWillAppear(animated);
    // Back from the editor: "下一步" may open one again.
    opening_ = false;
}

void CrmContactCardCheckController::doNext()
{
    // A second tap before the editor shows would open a second editor.
    if (opening_)
        return;
    commitEditingText();
    // Any other kind of contact stops here, before opening_ is set, so the button stays live.
    auto check = std::dynamic_pointer_cast<CrmContactForCheck>(contact_);
    if (!check)
        return;
    opening_ = true;
    auto editor = std::make_shared<CrmContactInfoController>();
    editor->setContact(check->contactForCreate());
    openViewController(editor);
}
