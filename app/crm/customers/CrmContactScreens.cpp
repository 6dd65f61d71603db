#include "crm/customers/CrmContactScreens.h"

#include <nlohmann/json.hpp>

#include <variant>

#include "baseViewController/ScreenFactoryRegistry.h"
#include "crm/customers/CrmChooseContactController.h"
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
    ScreenFactoryRegistry::registerFactory<std::string>("CrmContactSample", [](const std::string& name) {
        return crmContactSample(name);
    });
}

std::shared_ptr<platform::ViewController> crmContactSample(const std::string& name)
{
    if (name == "选择联系人")
        return CrmChooseContactController::controllerWithIsAdd(true);
    if (name == "核对名片") {
        CrmContactForCheck::Card card;
        card.name = "陈晓东";
        card.department = "研发中心";
        card.duty = "技术总监";
        card.phones = { "13712340006", "021-55501288" };
        card.email = "chenxd@hdjm.example.cn";
        card.organization = "华东精密制造有限公司";
        card.fax = "021-55501299";
        card.address = "上海市闵行区莘庄工业区春东路 88 号";
        card.url = "www.hdjm.example.cn";
        card.zipcode = "201108";
        auto check = std::make_shared<CrmContactCardCheckController>();
        check->setContact(CrmContactForCheck::fromCard(card));
        return check;
    }
    if (name == "联系人信息") {
        // 王建国 of the demo's world, loaded from the service.
        auto contact = std::make_shared<CrmContact>();
        contact->setContactId(9001);
        auto editor = std::make_shared<CrmContactInfoController>();
        editor->setContact(contact);
        return editor;
    }
    if (name == "手机导入")
        return CrmContactBookImport::create();
    auto editor = std::make_shared<CrmContactInfoController>();
    editor->setContact(std::make_shared<CrmContact>());
    return editor;
}
