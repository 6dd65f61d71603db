/*
 * Appends labelled e-mails and phones; arguments come value first, but the stored pair is label
 * first.
 */
#include "platform/devices/AddressBookPerson.h"

namespace platform {

void AddressBookPerson::addEmail(std::string value, std::string label)
{
    emails_.push_back({ std::move(label), std::move(value) });
}

void AddressBookPerson::addPhone(std::string value, std::string label)
{
    phones_.push_back({ std::move(label), std::move(value) });
}

} // namespace platform
