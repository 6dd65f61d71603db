#include "chat/Thread.h"

#include <algorithm>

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
        if (item.is_string() || item.is_number())
            ids.push_back(jsonDescription(item));
    }
    return ids;
}

// Every field goes through these, so no read ever sees half a write.
template <class T>
T lockedRead(std::mutex& mutex, const T& field)
{
    std::lock_guard lock(mutex);
    return field;
}

template <class T>
void lockedWrite(std::mutex& mutex, T& field, T value)
{
    std::lock_guard lock(mutex);
    field = std::move(value);
}

} // namespace

// --- Building ---

ThreadPtr Thread::threadWithJsonDictionary(const Json& dictionary)
{
    if (!isDictionary(dictionary))
        return nullptr;
    auto thread = std::make_shared<Thread>();
    thread->update_ = jsonStringAtPath(dictionary, "createdAt");
    thread->unread_ = jsonStringAtPath(dictionary, "unread");
    thread->logo_ = jsonStringAtPath(dictionary, "avatar");
    thread->targetId_ = jsonStringAtPath(dictionary, "targetId");
    thread->targetType_ = jsonStringAtPath(dictionary, "targetType");
    thread->title_ = jsonStringAtPath(dictionary, "fullname");
    thread->pinned_ = jsonStringAtPath(dictionary, "pinned");
    thread->status_ = jsonStringAtPath(dictionary, "status");
    thread->notify_ = jsonStringAtPath(dictionary, "notify");
    thread->version_ = jsonStringAtPath(dictionary, "version");
    return thread;
}

ThreadPtr Thread::threadWithContactDictionary(const Json& dictionary)
{
    if (!isDictionary(dictionary))
        return nullptr;
    auto thread = std::make_shared<Thread>();
    thread->targetId_ = jsonStringAtPath(dictionary, "id");
    thread->title_ = jsonStringAtPath(dictionary, "fullname");
    thread->logo_ = jsonStringAtPath(dictionary, "avatar");
    thread->update_ = jsonStringAtPath(dictionary, "updatedAt");
    thread->status_ = jsonStringAtPath(dictionary, "status");
    thread->members_ = idTexts(jsonArrayAtPath(dictionary, "userIds"));
    thread->targetType_ = "1";
    thread->unread_ = "0";
    return thread;
}

std::vector<ThreadPtr> Thread::fromRawItems(const Json& array)
{
    std::vector<ThreadPtr> threads;
    if (!isArray(array))
        return threads;
    threads.reserve(array.size());
    for (const auto& item : array) {
        auto thread = threadWithJsonDictionary(item);
        if (thread && !thread->targetId_.empty())
            threads.push_back(std::move(thread));
    }
    return threads;
}

ThreadPtr Thread::buildFromUser(const QPAddressBookUser& user)
{
    auto thread = std::make_shared<Thread>();
    thread->title_ = user.fullName();
    thread->targetId_ = user.userID();
    thread->logo_ = user.thumbnail();
    thread->targetType_ = "2";
    thread->notify_ = "1";
    thread->pinned_ = "0";
    return thread;
}

ThreadPtr Thread::copy() const
{
    auto thread = std::make_shared<Thread>();
    std::lock_guard lock(mutex_);
    thread->update_ = update_;
    thread->title_ = title_;
    thread->lastMsg_ = lastMsg_;
    thread->unread_ = unread_;
    thread->logo_ = logo_;
    thread->targetId_ = targetId_;
    thread->targetType_ = targetType_;
    thread->pinned_ = pinned_;
    thread->status_ = status_;
    thread->notify_ = notify_;
    thread->msgDraft_ = msgDraft_;
    thread->lastMsgStatus_ = lastMsgStatus_;
    thread->bHasAtMe_ = bHasAtMe_;
    return thread;
}

// --- Queries ---

bool Thread::qrb_isValid(const ThreadPtr& thread)
{
    return thread && !thread->targetId().empty() && !thread->targetType().empty();
}

bool Thread::isGroup() const
{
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
    if (me.empty())
        return false;
    std::lock_guard lock(mutex_);
    return std::find(members_.begin(), members_.end(), me) != members_.end();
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
    return "man100";
}

void Thread::sortThreadByUpdate(std::vector<ThreadPtr>& threads)
{
    // Each conversation is read once, so one changed by the push queue while
    // the list sorts cannot make the order contradict itself.
    struct Entry {
        bool pinned;
        long long update;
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
        std::string pinned, update;
        {
            std::lock_guard lock(thread->mutex_);
            pinned = thread->pinned_;
            update = thread->update_;
        }
        entries.push_back({ pinned == "1", longLongValue(update), std::move(thread) });
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.pinned != b.pinned)
            return a.pinned;
        return a.update > b.update;
    });
    threads.clear();
    for (auto& entry : entries)
        threads.push_back(std::move(entry.thread));
    threads.insert(threads.end(), nulls.begin(), nulls.end());
}

bool Thread::operator==(const Thread& other) const
{
    return this == &other || targetId() == other.targetId();
}

// --- Fields ---

// --- Fields ---

std::string Thread::targetId() const { return lockedRead(mutex_, targetId_); }
void Thread::setTargetId(std::string v) { lockedWrite(mutex_, targetId_, std::move(v)); }
std::string Thread::targetType() const { return lockedRead(mutex_, targetType_); }
void Thread::setTargetType(std::string v) { lockedWrite(mutex_, targetType_, std::move(v)); }
std::string Thread::title() const { return lockedRead(mutex_, title_); }
void Thread::setTitle(std::string v) { lockedWrite(mutex_, title_, std::move(v)); }
std::string Thread::logo() const { return lockedRead(mutex_, logo_); }
void Thread::setLogo(std::string v) { lockedWrite(mutex_, logo_, std::move(v)); }
std::string Thread::update() const { return lockedRead(mutex_, update_); }
void Thread::setUpdate(std::string v) { lockedWrite(mutex_, update_, std::move(v)); }
std::string Thread::lastMsg() const { return lockedRead(mutex_, lastMsg_); }
void Thread::setLastMsg(std::string v) { lockedWrite(mutex_, lastMsg_, std::move(v)); }
std::string Thread::unread() const { return lockedRead(mutex_, unread_); }
void Thread::setUnread(std::string v) { lockedWrite(mutex_, unread_, std::move(v)); }
std::string Thread::pinned() const { return lockedRead(mutex_, pinned_); }
void Thread::setPinned(std::string v) { lockedWrite(mutex_, pinned_, std::move(v)); }
std::string Thread::status() const { return lockedRead(mutex_, status_); }
void Thread::setStatus(std::string v) { lockedWrite(mutex_, status_, std::move(v)); }
std::string Thread::notify() const { return lockedRead(mutex_, notify_); }
void Thread::setNotify(std::string v) { lockedWrite(mutex_, notify_, std::move(v)); }
std::string Thread::version() const { return lockedRead(mutex_, version_); }
void Thread::setVersion(std::string v) { lockedWrite(mutex_, version_, std::move(v)); }
std::string Thread::msgDraft() const { return lockedRead(mutex_, msgDraft_); }
void Thread::setMsgDraft(std::string v) { lockedWrite(mutex_, msgDraft_, std::move(v)); }
std::uint64_t Thread::lastMsgStatus() const { return lockedRead(mutex_, lastMsgStatus_); }
void Thread::setLastMsgStatus(std::uint64_t v) { lockedWrite(mutex_, lastMsgStatus_, std::move(v)); }
bool Thread::bHasAtMe() const { return lockedRead(mutex_, bHasAtMe_); }
void Thread::setBHasAtMe(bool v) { lockedWrite(mutex_, bHasAtMe_, std::move(v)); }
std::vector<std::string> Thread::members() const { return lockedRead(mutex_, members_); }
void Thread::setMembers(std::vector<std::string> v) { lockedWrite(mutex_, members_, std::move(v)); }
