// The vCard text a business-card recognition hands back (CamCard through a
// URL, the web recogniser through its answer): read into the card check
// form's record, whatever the bytes.
#include "FuzzTarget.h"

#include "crm/customers/CrmVCardReader.h"
#include "platform/foundation/Utf16.h"

namespace {

void fuzzCrmVCard(std::string_view data)
{
    const auto contact = CrmVCardReader::contactFromVCard(data, nullptr);
    fuzzCheck(contact != nullptr, "every text gives a record");
    fuzzCheck(contact->isForCheck(), "the record is the check form's");
    fuzzCheck(platform::utf16Length(contact->contactName()) <= CrmContactForCheck::kNameLimit, "the name fits its row");
    fuzzCheck(platform::utf16Length(contact->address()) <= CrmContactForCheck::kAddressLimit, "the address fits its row");
    fuzzCheck(platform::utf16Length(contact->remark()) <= CrmContactForCheck::kRemarkLimit, "the remark fits its row");
    const auto& phones = contact->contactPhones();
    fuzzCheck(phones.empty() || phones.back().empty(), "a read number is followed by the empty row");
    for (const auto& phone : phones)
        fuzzCheck(platform::utf16Length(phone) <= CrmContactForCheck::kPhoneLimit, "a number fits its row");
    // The form of what was read lists its rows.
    const auto rows = contact->fields();
    fuzzCheck(rows && !rows->empty(), "the check form has rows");
}

[[maybe_unused]] const bool registeredCrmVCard = registerFuzzTarget("crmvcard", fuzzCrmVCard);

} // namespace
