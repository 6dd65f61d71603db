#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/devices/AddressBookPerson.h"
#include "platform/foundation/CaptureDevice.h"
#include "platform/foundation/Guarded.h"

namespace platform {

// A handle on the device's address book. There is one address book on the
// device, kept for the process; every handle reads what was saved to it and
// collects its own additions until save() writes them in one go.
//
// Reading and writing need the user's permission, asked once with
// requestAccess(); the system asks the user and answers on a thread of its
// own, never on the caller's. The stand-in has no user to ask: the request
// waits until a test answers it (answerAccessRequest), and the status starts
// as not determined.
//
// A handle may be used from any thread, one thread at a time as on the phone;
// the device's book is shared safely between handles.
class AddressBook {
public:
    static std::shared_ptr<AddressBook> create();
    AddressBook(const AddressBook&) = delete;
    AddressBook& operator=(const AddressBook&) = delete;

    static AuthorizationStatus authorizationStatus();
    // Once the user has decided, answers at once with the decision; before,
    // the answer comes when the user decides. The completion always runs on
    // a background thread.
    void requestAccess(std::function<void(bool granted)> completion);

    // Every saved person in the device's order, with its record id; nothing
    // without permission.
    std::vector<AddressBookPerson> copyArrayOfAllPeople() const;
    // Moves whenever what a reader reads could have changed (a save, new
    // persons, the permission): a list read at one count is still current
    // while the count stays.
    static std::uint64_t changeCount();
    // Keeps a new person for the next save.
    void addRecord(AddressBookPerson person);
    bool hasUnsavedChanges() const;
    // Writes the kept persons and gives them record ids. False without
    // permission or when the device refuses the write; the persons then stay
    // kept, and nothing of them reaches the device.
    bool save();
    // Drops the kept persons.
    void revert();

    // --- Test hooks: the device's side ---
    // Replaces the device's persons; record ids are given afresh from 1.
    static void seedPeople(std::vector<AddressBookPerson> people);
    // What the device holds, in order.
    static std::vector<AddressBookPerson> devicePeople();
    static void setAuthorizationStatus(AuthorizationStatus status);
    // Requests still waiting for the user.
    static std::size_t pendingAccessRequests();
    // The user's answer to the permission prompt: decides the status and
    // answers every waiting request.
    static void answerAccessRequest(bool granted);
    // While set, every save is refused by the device.
    static void setSaveFails(bool fails);
    // A fresh device: no persons, not determined, saves succeed.
    static void resetDevice();

private:
    AddressBook() = default;

    Guarded<std::vector<AddressBookPerson>> unsaved_;
};

} // namespace platform
