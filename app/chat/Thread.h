#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/Guarded.h"
#include "platform/foundation/Json.h"

class QPAddressBookUser;
class Thread;
using ThreadPtr = std::shared_ptr<Thread>;

// One conversation of the chat list: a one-to-one chat, a chat group, a
// department chat, the system assistant or a work conversation. One object is
// shared by the store's list (changed on the push queue) and the screens (on
// main), so its fields sit behind one lock (platform::Guarded) and getters hand
// out copies. A change that reads before it writes (a count raised by one), or
// that sets fields which belong together, goes through withFields() as one
// step. The store's list lock is taken before a conversation's, never after.
class Thread {
public:
    struct Fields {
        std::string targetId;
        // "1" group, "2" user, "11" department, "7" assistant, "3".."6" work kinds.
        std::string targetType;
        std::string title;
        std::string logo;
        // Milliseconds since 1970 of the last change.
        std::string update;
        std::string lastMsg;
        std::string unread;
        std::string pinned;
        // "0" shown, "1" hidden, "3" deleted.
        std::string status;
        std::string notify;
        std::string version;
        std::string msgDraft;
        // Send state of the newest message (the codes of Status).
        std::uint64_t lastMsgStatus = 2;
        bool bHasAtMe = false;
        std::vector<std::string> members;
    };

    // An empty conversation whose last message counts as sent.
    Thread() = default;
    explicit Thread(Fields fields) : fields_(std::move(fields)) { }
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // --- Building ---
    // From a server conversation object; nullptr for a value that is no object.
    static ThreadPtr threadWithJsonDictionary(const Json& dictionary);
    // From a chat-group item of the directory: type "1", unread "0", its
    // "userIds" as members; nullptr for a value that is no object.
    static ThreadPtr threadWithContactDictionary(const Json& dictionary);
    // The conversations of an array in order, leaving out those without target id.
    static std::vector<ThreadPtr> fromRawItems(const Json& array);
    // The one-to-one conversation with a company user.
    static ThreadPtr buildFromUser(const QPAddressBookUser& user);
    // A new conversation with the same fields, except version and members.
    ThreadPtr copy() const;

    // --- Queries ---
    // Non-null with non-empty target id and type.
    static bool qrb_isValid(const ThreadPtr& thread);
    bool isGroup() const;          // "1" or "11"
    bool isDepartment() const;     // "11"
    bool isSecretary() const;      // "7"
    bool isUserType() const;       // "2"
    bool isTargetType(const std::string& type) const;
    bool isNormalStatus() const;   // "0"
    bool isHiddenStatus() const;   // "1"
    bool isDeletedStatus() const;  // "3"
    // The signed-in user is among the members.
    bool isOwned() const;
    // `update` as the conversation list shows it.
    std::string updateFormattedString() const;
    // Image name of the default avatar.
    std::string getDefaultIcon() const;

    // Pinned ones first, then the newest `update`; equal ones keep their
    // order, null entries go last.
    static void sortThreadByUpdate(std::vector<ThreadPtr>& threads);
    // Where a conversation sorts in that order, read from its fields, and
    // whether one place comes before another.
    struct ListPlace {
        bool pinned = false;
        long long update = 0;
    };
    static ListPlace listPlaceOf(const Fields& fields);
    static bool comesBefore(const ListPlace& a, const ListPlace& b);

    // Same targetId.
    bool operator==(const Thread& other) const;

    // --- All fields at once ---
    // Every field as one consistent copy.
    Fields fields() const { return fields_.get(); }
    // Runs fn(Fields&) under the conversation's lock and gives back its
    // result: a read-modify-write that no other thread can interleave. Call
    // nothing out from inside.
    template <class F>
    auto withFields(F&& fn) { return fields_.withLock(std::forward<F>(fn)); }

    // --- Fields, one at a time (texts unless said otherwise) ---
    std::string targetId() const;
    void setTargetId(std::string v);
    std::string targetType() const;
    void setTargetType(std::string v);
    std::string title() const;
    void setTitle(std::string v);
    std::string logo() const;
    void setLogo(std::string v);
    std::string update() const;
    void setUpdate(std::string v);
    std::string lastMsg() const;
    void setLastMsg(std::string v);
    std::string unread() const;
    void setUnread(std::string v);
    std::string pinned() const;
    void setPinned(std::string v);
    std::string status() const;
    void setStatus(std::string v);
    std::string notify() const;
    void setNotify(std::string v);
    std::string version() const;
    void setVersion(std::string v);
    std::string msgDraft() const;
    void setMsgDraft(std::string v);
    std::uint64_t lastMsgStatus() const;
    void setLastMsgStatus(std::uint64_t v);
    bool bHasAtMe() const;
    void setBHasAtMe(bool v);
    std::vector<std::string> members() const;
    void setMembers(std::vector<std::string> v);

private:
    platform::Guarded<Fields> fields_;
};
