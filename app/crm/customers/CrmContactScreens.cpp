/*
 * Registers by name the factories that build the contact editor, the card check form and the
 * address-book import, after the form rows and interfaces that go with them. Each factory makes a
 * new screen per call and receives the typed argument its opener passes.
 */
#include "crm/customers/CrmContactScreens.h"

#include <nlohmann/json.hpp>

#include <variant>

#include "baseViewController/ScreenFactoryRegistry.h"
#include "crm/customers/CrmContact.h"
#include "crm/customers/CrmContactBookImport.h"
#include "crm/customers/CrmContactCardCheckController.h"
#include "crm/customers/CrmContactForCheck.h"
#include "crm/customers/CrmContactFormCells.h"
#include "crm/customers/CrmContactInfoController.h"

void registerCrmContactScreens()
{
    registerCrmContactFormCells();
    CrmContactBookImport::registerInterfaces();
    ScreenFactoryRegistry::registerFactory<std::shared_ptr<CrmContact>>("CrmContactInfoController",
        [](const std::shared_ptr<CrmContact>& contact) {
            auto editor = std::make_shared<CrmContactInfoController>();
            // Set before the view loads, so setContact only stores its copy and viewDidLoad then
            // starts the loading. A null contact opens an empty form.
            editor->setContact(contact);
            return editor;
        });
    ScreenFactoryRegistry::registerFactory<std::shared_ptr<CrmContactForCheck>>("CrmContactCardCheckController",
        [](const std::shared_ptr<CrmContactForCheck>& card) {
            auto check = std::make_shared<CrmContactCardCheckController>();
            check->setContact(card);
            return check;
        });
    ScreenFactoryRegistry::registerFactory<std::monostate>("CrmContactBookImport",
        [](const std::monostate&) { return CrmContactBookImport::create(); });
}
