/*
 * Builds conversations from server objects, directory items or a company user, answers questions
 * about their kind and state, and sorts a list of them for display. The builders fill a plain
 * Fields value and hand it whole to a new Thread, so nobody sees a half-filled one. After that,
 * reads and writes go through the lock in fields_: a getter returns a copy, a setter replaces one
 * field. Two getter calls are two separate lockings, and another thread may write between them;
 * fields that must agree are read through fields() or changed through withFields().
 */
#include "chat/Thread.h"

#include <algorithm>
#include <utility>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/categories/StringDateDisplay.h"
#include "SDK/categories/StringToNumber.h"
#include "contacts/QPAddressBookUser.h"

namespace {

// Member ids as texts; numbers keep their decimal text, anything that is no
// id (null, containers) is left out.
std::vector<std::string> idTexts(const Json& array)
{
    std::vector<std::string> ids;
    for (const auto& item : array) {
        // Booleans are left out too, as nlohmann does not count them as numbers. Order and
        // duplicates stay: ["a", 7, null, "a"] gives "a", "7", "a".
        if (item.is_string() || item.is_number())
            ids.push_back(jsonDescription(item));
    }
    return ids;
}

} // namespace

// --- Building ---

ThreadPtr Thread::threadWithJsonDictionary(const Json& dictionary)
{
    if (!isDictionary(dictionary))
        return nullptr;
    // What is not read here keeps the defaults of Fields: no last message, draft or members, and a
    // lastMsgStatus of 2, which counts as sent.
    Fields f;
    f.update = jsonStringAtPath(dictionary, "createdAt");
    f.unread = jsonStringAtPath(dictionary, "unread");
    f.logo = jsonStringAtPath(dictionary, "avatar");
    f.targetId = jsonStringAtPath(dictionary, "targetId");
    f.targetType = jsonStringAtPath(dictionary, "targetType");
    f.title = jsonStringAtPath(dictionary, "fullname");
    f.pinned = jsonStringAtPath(dictionary, "pinned");
    f.status = jsonStringAtPath(dictionary, "status");
    f.notify = jsonStringAtPath(dictionary, "notify");
    f.version = jsonStringAtPath(dictionary, "version");
    return std::make_shared<Thread>(std::move(f));
}

// A directory item names things differently from a conversation object: "id" becomes targetId and
// "updatedAt" becomes update. It fills members, which threadWithJsonDictionary leaves empty, while
// pinned, notify and version stay empty.
ThreadPtr Thread::threadWithContactDictionary(const Json& dictionary)
{
    if (!isDictionary(dictionary))
        return nullptr;
    Fields f;
    f.targetId = jsonStringAtPath(dictionary, "id");
    f.title = jsonStringAtPath(dictionary, "fullname");
    f.logo = jsonStringAtPath(dictionary, "avatar");
    f.update = jsonStringAtPath(dictionary, "updatedAt");
    f.status = jsonStringAtPath(dictionary, "status");
    f.members = idTexts(jsonArrayAtPath(dictionary, "userIds"));
    // Set by hand, since qrb_isValid and isGroup depend on a type and none is read from the item.
    f.targetType = "1";
    f.unread = "0";
    return std::make_shared<Thread>(std::move(f));
}

std::vector<ThreadPtr> Thread::fromRawItems(const Json& array)
{
    std::vector<ThreadPtr> threads;
    if (!isArray(array))
        return threads;
    threads.reserve(array.size());
    for (const auto& item : array) {
        auto thread = threadWithJsonDictionary(item);
        // Two kinds of item drop out here: those that are no object, for which the builder gave
        // nullptr, and objects without a target id. The pointer is tested first because the second
        // test uses it.
        if (thread && !thread->targetId().empty())
            threads.push_back(std::move(thread));
    }
    return threads;
}

// update, status and unread stay empty. An empty status matches none of isNormalStatus,
// isHiddenStatus and isDeletedStatus.
ThreadPtr Thread::buildFromUser(const QPAddressBookUser& user)
{
    Fields f;
    f.title = user.fullName();
    f.targetId = user.userID();
    f.logo = user.thumbnail();
    f.targetType = "2";
    f.notify = "1";
    f.pinned = "0";
    return std::make_shared<Thread>(std::move(f));
}

ThreadPtr Thread::copy() const
{
    // The lock is held only while this snapshot is taken. Clearing works on the local value, so
    // the source conversation is untouched, and the new one gets a lock of its own.
    Fields f = fields();
    f.version.clear();
    f.members.clear();
    return std::make_shared<Thread>(std::move(f));
}

// --- Queries ---

bool Thread::qrb_isValid(const ThreadPtr& thread)
{
    return thread && !thread->targetId().empty() && !thread->targetType().empty();
}

bool Thread::isGroup() const
{
    // Read once into a local, so both comparisons judge the same value even if another thread
    // changes the type in between.
    const std::string type = targetType();
    return type == "1" || type == "11";
}

bool Thread::isDepartment() const { return targetType() == "11"; }
bool Thread::isSecretary() const { return targetType() == "7"; }
bool Thread::isUserType() const { return targetType() == "2"; }
bool Thread::isTargetType(const std::string& type) const { return targetType() == type; }
bool Thread::isNormalStatus() const { return status() == "0"; }
bool Thread::isHiddenStatus() const { return status() == "1"; }
bool Thread::isDeletedStatus() const { return status() == "3"; }

bool Thread::isOwned() const
{
    const std::string me = QZUser::currentUser().userId();
    // With nobody signed in the answer is no, even if members should hold an empty text.
    if (me.empty())
        return false;
    // Searches under the lock instead of copying the whole member list out. The user id was
    // fetched before, so no outside call is made while the lock is held.
    return fields_.withLock([&](const Fields& f) {
        return std::find(f.members.begin(), f.members.end(), me) != f.members.end();
    });
}

std::string Thread::updateFormattedString() const
{
    return formatedChatListDateString(update());
}

std::string Thread::getDefaultIcon() const
{
    const std::string type = targetType();
    if (type == "1" || type == "11")
        return "groupIcon";
    if (type == "2")
        return "man100";
    if (type == "3")
        return "im_icon_report";
    if (type == "4")
        return "im_icon_approval";
    if (type == "5")
        return "im_icon_announcement";
    if (type == "6")
        return "im_icon_task";
    if (type == "7")
        return "plus_icon_assistant";
    // Unknown and empty types fall back to the same picture as a user chat.
    return "man100";
}

// Takes Fields rather than a Thread, so it can run inside withLock without locking again. The time
// is compared as a number: as texts "999" would come after "1000".
Thread::ListPlace Thread::listPlaceOf(const Fields& fields)
{
    return { fields.pinned == "1", longLongValue(fields.update) };
}

// A strict order, as std::stable_sort requires: two equal places give false both ways. A pinned
// conversation with update 100 comes before an unpinned one with 200; between two pinned ones, 200
// comes before 100.
bool Thread::comesBefore(const ListPlace& a, const ListPlace& b)
{
    if (a.pinned != b.pinned)
        return a.pinned;
    return a.update > b.update;
}

void Thread::sortThreadByUpdate(std::vector<ThreadPtr>& threads)
{
    // Each conversation is read once, so one changed by the push queue while
    // the list sorts cannot make the order contradict itself.
    struct Entry {
        ListPlace place;
        ThreadPtr thread;
    };
    std::vector<Entry> entries;
    entries.reserve(threads.size());
    std::vector<ThreadPtr> nulls;
    for (auto& thread : threads) {
        if (!thread) {
            nulls.push_back(nullptr);
            continue;
        }
        // Both sort values come from one locking, so they belong together. They must be read
        // before the next line moves the pointer away.
        const auto place = thread->fields_.withLock([](const Fields& f) { return listPlaceOf(f); });
        entries.push_back({ place, std::move(thread) });
    }
    std::stable_sort(entries.begin(), entries.end(),
        [](const Entry& a, const Entry& b) { return comesBefore(a.place, b.place); });
    // The loop above moved the pointers out, leaving empty ones behind. The vector is refilled
    // from the sorted entries, then the nulls, so its length stays the same.
    threads.clear();
    for (auto& entry : entries)
        threads.push_back(std::move(entry.thread));
    threads.insert(threads.end(), nulls.begin(), nulls.end());
}

bool Thread::operator==(const Thread& other) const
{
    // The address test answers a self-comparison without locking. Otherwise the two ids are copied
    // one after the other, so both locks are never held together.
    return this == &other || targetId() == other.targetId();
}

// --- Fields ---

std::string Thread::targetId() const { return fields_.get(&Fields::targetId); }
// A setter replaces a single field in one locked step. Raising a count by reading it and setting
// it again would be two steps and could lose a change made in between; withFields() does that in
// one.
void Thread::setTargetId(std::string v) { fields_.set(&Fields::targetId, std::move(v)); }
std::string Thread::targetType() const { return fields_.get(&Fields::targetType); }
void Thread::setTargetType(std::string v) { fields_.set(&Fields::targetType, std::move(v)); }
std::string Thread::title() const { return fields_.get(&Fields::title); }
void Thread::setTitle(std::string v) { fields_.set(&Fields::title, std::move(v)); }
std::string Thread::logo() const { return fields_.get(&Fields::logo); }
void Thread::setLogo(std::string v) { fields_.set(&Fields::logo, std::move(v)); }
std::string Thread::update() const { return fields_.get(&Fields::update); }
void Thread::setUpdate(std::string v) { fields_.set(&Fields::update, std::move(v)); }
std::string Thread::lastMsg() const { return fields_.get(&Fields::lastMsg); }
void Thread::setLastMsg(std::string v) { fields_.set(&Fields::lastMsg, std::move(v)); }
std::string Thread::unread() const { return fields_.get(&Fields::unread); }
void Thread::setUnread(std::string v) { fields_.set(&Fields::unread, std::move(v)); }
std::string Thread::pinned() const { return fields_.get(&Fields::pinned); }
void Thread::setPinned(std::string v) { fields_.set(&Fields::pinned, std::move(v)); }
std::string Thread::status() const { return fields_.get(&Fields::status); }
void Thread::setStatus(std::string v) { fields_.set(&Fields::status, std::move(v)); }
std::string Thread::notify() const { return fields_.get(&Fields::notify); }
void Thread::setNotify(std::string v) { fields_.set(&Fields::notify, std::move(v)); }
std::string Thread::version() const { return fields_.get(&Fields::version); }
void Thread::setVersion(std::string v) { fields_.set(&Fields::version, std::move(v)); }
std::string Thread::msgDraft() const { return fields_.get(&Fields::msgDraft); }
void Thread::setMsgDraft(std::string v) { fields_.set(&Fields::msgDraft, std::move(v)); }
std::uint64_t Thread::lastMsgStatus() const { return fields_.get(&Fields::lastMsgStatus); }
void Thread::setLastMsgStatus(std::uint64_t v) { fields_.set(&Fields::lastMsgStatus, v); }
bool Thread::bHasAtMe() const { return fields_.get(&Fields::bHasAtMe); }
void Thread::setBHasAtMe(bool v) { fields_.set(&Fields::bHasAtMe, v); }
std::vector<std::string> Thread::members() const { return fields_.get(&Fields::members); }
void Thread::setMembers(std::vector<std::string> v) { fields_.set(&Fields::members, std::move(v)); }
