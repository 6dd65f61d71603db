/*
 * Keeps one process-wide address book behind a lock and lets each handle collect new persons of
 * its own before writing them there. save() takes the handle's list out, then under the device
 * lock checks permission, numbers the persons and appends them, or puts them back when refused.
 * Access requests made before a decision are parked in the device until answerAccessRequest()
 * hands them their answer. Changes to the saved persons or the permission are followed by a raise
 * of one shared counter, which readers compare to tell whether their copy is stale.
 */
#include "platform/devices/AddressBook.h"

#include <atomic>
#include <optional>
#include <utility>

#include "platform/foundation/DispatchQueue.h"

namespace platform {

namespace {

struct DeviceAddressBook {
    std::vector<AddressBookPerson> people;
    std::int32_t nextRecordId = 1;
    AuthorizationStatus status = AuthorizationStatus::NotDetermined;
    std::vector<std::function<void(bool)>> waitingRequests;
    bool saveFails = false;
};

// Raised by every change of what a reader could read: persons saved or
// replaced, the permission decided or reset. Never goes back, so a reading
// taken at one count is current exactly while the count stays.
std::atomic<std::uint64_t> bookChanges { 1 };

// Built on the first call; the language makes that initialisation thread-safe, so callers need no
// set-up order.
Guarded<DeviceAddressBook>& deviceAddressBook()
{
    static Guarded<DeviceAddressBook> device;
    return device;
}

void answerOffThread(std::function<void(bool)> completion, bool granted)
{
    // An empty completion is dropped here, so callers pass theirs on unchecked.
    if (completion)
        startBackgroundThread([completion = std::move(completion), granted] { completion(granted); });
}

} // namespace

std::shared_ptr<AddressBook> AddressBook::create()
{
    return std::shared_ptr<AddressBook>(new AddressBook());
}

AuthorizationStatus AddressBook::authorizationStatus()
{
    return deviceAddressBook().get(&DeviceAddressBook::status);
}

void AddressBook::requestAccess(std::function<void(bool granted)> completion)
{
    // The status test and the queueing share one lock, so a decision cannot slip in between and
    // leave the request waiting. The completion is moved away only on the path that returns
    // nullopt, so it is still whole when answered below.
    auto decided = deviceAddressBook().withLock([&](DeviceAddressBook& device) -> std::optional<bool> {
        if (device.status == AuthorizationStatus::NotDetermined) {
            device.waitingRequests.push_back(std::move(completion));
            return std::nullopt;
        }
        return device.status == AuthorizationStatus::Authorized;
    });
    if (decided)
        answerOffThread(std::move(completion), *decided);
}

std::vector<AddressBookPerson> AddressBook::copyArrayOfAllPeople() const
{
    return deviceAddressBook().withLock([](const DeviceAddressBook& device) {
        return device.status == AuthorizationStatus::Authorized ? device.people : std::vector<AddressBookPerson> {};
    });
}

void AddressBook::addRecord(AddressBookPerson person)
{
    unsaved_.withLock([&](std::vector<AddressBookPerson>& unsaved) { unsaved.push_back(std::move(person)); });
}

bool AddressBook::hasUnsavedChanges() const
{
    return unsaved_.withLock([](const std::vector<AddressBookPerson>& unsaved) { return !unsaved.empty(); });
}

bool AddressBook::save()
{
    auto pending = unsaved_.exchange({});
    bool saved = deviceAddressBook().withLock([&](DeviceAddressBook& device) {
        // Checked before any person is touched: a refused save uses up no record ids and leaves
        // pending intact to be put back.
        if (device.status != AuthorizationStatus::Authorized || device.saveFails)
            return false;
        for (auto& person : pending) {
            // With nextRecordId at 1, saving two persons gives them 1 and 2 and leaves 3 for the
            // next save.
            person.setRecordId(device.nextRecordId++);
            device.people.push_back(std::move(person));
        }
        return true;
    });
    if (saved)
        ++bookChanges;
    if (!saved) {
        // Kept for another try, ahead of anything added meanwhile.
        unsaved_.withLock([&](std::vector<AddressBookPerson>& unsaved) {
            unsaved.insert(unsaved.begin(), std::make_move_iterator(pending.begin()),
                           std::make_move_iterator(pending.end()));
        });
    }
    return saved;
}

void AddressBook::revert()
{
    unsaved_.set({});
}

void AddressBook::seedPeople(std::vector<AddressBookPerson> people)
{
    deviceAddressBook().withLock([&](DeviceAddressBook& device) {
        // Numbering restarts because the old persons are replaced as a whole; seeding three gives
        // ids 1 to 3, and a later save goes on from 4.
        device.nextRecordId = 1;
        for (auto& person : people)
            person.setRecordId(device.nextRecordId++);
        device.people = std::move(people);
    });
    ++bookChanges;
}

std::vector<AddressBookPerson> AddressBook::devicePeople()
{
    return deviceAddressBook().get(&DeviceAddressBook::people);
}

void AddressBook::setAuthorizationStatus(AuthorizationStatus status)
{
    deviceAddressBook().set(&DeviceAddressBook::status, status);
    ++bookChanges;
}

std::size_t AddressBook::pendingAccessRequests()
{
    return deviceAddressBook().withLock([](const DeviceAddressBook& device) { return device.waitingRequests.size(); });
}

void AddressBook::answerAccessRequest(bool granted)
{
    auto waiting = deviceAddressBook().withLock([&](DeviceAddressBook& device) {
        device.status = granted ? AuthorizationStatus::Authorized : AuthorizationStatus::Denied;
        // Emptied under the same lock that sets the status, so a concurrent request is either in
        // this list or already sees the decision, and none is answered twice.
        return std::exchange(device.waitingRequests, {});
    });
    ++bookChanges;
    for (auto& completion : waiting)
        answerOffThread(std::move(completion), granted);
}

void AddressBook::setSaveFails(bool fails)
{
    deviceAddressBook().set(&DeviceAddressBook::saveFails, fails);
}

void AddressBook::resetDevice()
{
    deviceAddressBook().set({});
    ++bookChanges;
}

std::uint64_t AddressBook::changeCount()
{
    return bookChanges.load();
}

} // namespace platform
