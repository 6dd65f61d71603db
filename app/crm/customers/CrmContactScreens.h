#pragma once

// The CRM contact screens other screens open by name: the contact editor
// ("CrmContactInfoController", made with a std::shared_ptr<CrmContact>), the
// card check form ("CrmContactCardCheckController", with a
// std::shared_ptr<CrmContactForCheck>), the address-book import
// ("CrmContactBookImport", with std::monostate), and the contact form's
// card rows. Once per process; main thread.
void registerCrmContactScreens();
