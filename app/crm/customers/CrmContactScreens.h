#pragma once
#include <memory>
#include <string>

namespace platform {
class ViewController;
}

// The CRM contact screens other screens open by name: the contact editor
// ("CrmContactInfoController", made with a std::shared_ptr<CrmContact>), the
// card check form ("CrmContactCardCheckController", with a
// std::shared_ptr<CrmContactForCheck>), the address-book import
// ("CrmContactBookImport", with std::monostate), and the contact form's
// card rows. Once per process; main thread.
void registerCrmContactScreens();

// The developer page's samples of these screens over the demo's data, by
// name: "选择联系人", "核对名片", "新建联系人", "联系人信息", "手机导入".
std::shared_ptr<platform::ViewController> crmContactSample(const std::string& name);
