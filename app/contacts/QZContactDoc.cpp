#include "contacts/QZContactDoc.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <utility>

#include <nlohmann/json.hpp>

#include "OAAppDelegate.h"
#include "SDK/NetClient/FlatJsonObject.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/categories/StringPinyin.h"
#include "chat/Thread.h"
#include "contacts/ContactLookup.h"
#include "contacts/DepartmentNames.h"
#include "contacts/QPAddressBookUser.h"
#include "contacts/QZDepartment.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/JsonParse.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "store/LocalCache.h"

namespace contactdoc {

// Collections keep their order through holes; once holes make up half of
// one, it is packed again, keeping the order.
template <class T>
void packIfSparse(T& ordered)
{
    if (ordered.holes < 64 || ordered.holes * 2 < ordered.slots.size())
        return;
    decltype(ordered.slots) packed;
    packed.reserve(ordered.slots.size() - ordered.holes);
    for (auto& slot : ordered.slots)
        if (slot)
            packed.push_back(std::move(slot));
    ordered.slots = std::move(packed);
    ordered.holes = 0;
    for (std::size_t i = 0; i < ordered.slots.size(); ++i) {
        const auto& object = ordered.slots[i];
        if constexpr (std::is_same_v<std::decay_t<decltype(object)>, std::shared_ptr<QPAddressBookUser>>)
            ordered.slotById[object->userID()] = i;
        else if constexpr (std::is_same_v<std::decay_t<decltype(object)>, std::shared_ptr<QZDepartment>>)
            ordered.slotById[object->departId()] = i;
        else
            ordered.slotById[object->targetId()] = i;
    }
}

template <class T, class P>
void appendSlot(T& ordered, const std::string& id, P object)
{
    ordered.slotById[id] = ordered.slots.size();
    ordered.slots.push_back(std::move(object));
}

template <class T>
void removeSlot(T& ordered, const std::string& id)
{
    auto it = ordered.slotById.find(id);
    if (it == ordered.slotById.end())
        return;
    ordered.slots[it->second] = nullptr;
    ordered.slotById.erase(it);
    ++ordered.holes;
    packIfSparse(ordered);
}

template <class T>
auto snapshotOf(const T& ordered)
{
    decltype(ordered.slots) objects;
    objects.reserve(ordered.slots.size() - ordered.holes);
    for (const auto& slot : ordered.slots)
        if (slot)
            objects.push_back(slot);
    return objects;
}

void eraseValue(std::vector<std::string>& list, const std::string& value)
{
    list.erase(std::remove(list.begin(), list.end(), value), list.end());
}

std::string idOf(const QZContactDoc::DirectoryObject& object)
{
    return std::visit(
        [](const auto& p) -> std::string {
            using P = std::decay_t<decltype(p)>;
            if (!p)
                return {};
            if constexpr (std::is_same_v<P, QZContactDoc::UserPtr>)
                return p->userID();
            else if constexpr (std::is_same_v<P, QZContactDoc::DepartmentPtr>)
                return p->departId();
            else
                return p->targetId();
        },
        object);
}

// The object an item stands for; nothing for a type the directory does not
// know (the item is still kept).
std::optional<QZContactDoc::DirectoryObject> objectFromItem(const Json& item)
{
    const std::string type = jsonStringAtPath(item, "type");
    if (type == QZContactDoc::kItemTypeUser || type == QZContactDoc::kItemTypeSecretary)
        return QZContactDoc::DirectoryObject(std::make_shared<QPAddressBookUser>(item));
    if (type == QZContactDoc::kItemTypeDepartment)
        return QZContactDoc::DirectoryObject(std::make_shared<QZDepartment>(item));
    if (type == QZContactDoc::kItemTypeChatGroup) {
        if (auto thread = Thread::threadWithContactDictionary(item))
            return QZContactDoc::DirectoryObject(std::move(thread));
    }
    return std::nullopt;
}

// Batches handed from one thread of the restore to the next, a few ahead at
// most.
template <class T>
class Handover {
public:
    void put(T batch)
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return batches_.size() < kBatchesAhead; });
        batches_.push_back(std::move(batch));
        changed_.notify_all();
    }
    // No more batches.
    void finish()
    {
        std::lock_guard lock(mutex_);
        done_ = true;
        changed_.notify_all();
    }
    // The next batch; nothing once they are all taken.
    std::optional<T> take()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return done_ || !batches_.empty(); });
        if (batches_.empty())
            return std::nullopt;
        T batch = std::move(batches_.front());
        batches_.pop_front();
        changed_.notify_all();
        return batch;
    }
    // A batch taken and done with goes back to the thread that fills them,
    // whose next batch is made in its room: a restore then takes the room of
    // a few batches once, rather than afresh for every batch (memory the
    // process touches for the first time costs more than filling it).
    void giveBack(T batch)
    {
        std::lock_guard lock(mutex_);
        if (spent_.size() < kBatchesAhead + 2)
            spent_.push_back(std::move(batch));
    }
    // A batch given back, to be emptied and filled again; else a new one.
    T reuse()
    {
        std::lock_guard lock(mutex_);
        if (spent_.empty())
            return T {};
        T batch = std::move(spent_.back());
        spent_.pop_back();
        return batch;
    }

private:
    static constexpr std::size_t kBatchesAhead = 4;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<T> batches_;
    std::vector<T> spent_;
    bool done_ = false;
};

// Rows of the contact table as read: their texts one after another, and
// where each ends.
struct RowTexts {
    std::string bytes;
    std::vector<std::size_t> ends;
};

// Users are only ever marked deleted, so old names still resolve; every
// other deleted item leaves the directory.
bool keepsItem(const std::string& type, const std::string& status)
{
    return type == QZContactDoc::kItemTypeUser || status != QZContactDoc::kItemStatusDeleted;
}

} // namespace contactdoc

using namespace contactdoc;

QZContactDoc& QZContactDoc::instance()
{
    // Never destroyed: threads of the directory may still be finishing when
    // the process ends.
    static QZContactDoc* doc = new QZContactDoc();
    return *doc;
}

QZContactDoc::QZContactDoc()
    : queue_(platform::DispatchQueue::createSerial("QZContactDoc"))
    , refreshQueue_(platform::DispatchQueue::createSerial("QZContactDoc.conversations"))
    , readerQueue_(platform::DispatchQueue::createSerial("QZContactDoc.restore"))
    , parserQueue_(platform::DispatchQueue::createSerial("QZContactDoc.records"))
    , indexQueue_(platform::DispatchQueue::createSerial("QZContactDoc.search"))
{
    nullUser_ = std::make_shared<QPAddressBookUser>(
        Json { { "id", "" }, { "name", "" }, { "fullname", "" }, { "groupID", "" }, { "avatar", "" } });
    nullDepartment_ = std::make_shared<QZDepartment>(
        Json { { "id", "" }, { "fullname", "" }, { "parentId", "" }, { "managerId", "" }, { "tenantId", "" } });
    nullThread_ = Thread::threadWithContactDictionary(Json::object());
    nullContact_ = std::make_shared<Contact>(*nullUser_);
}

QZContactDoc::~QZContactDoc() = default;

// --- Opening and closing ---

void QZContactDoc::openContactDoc()
{
    closeContactDoc();
    ContactLookup::install({
        [this](const std::string& id) { return getUserWithId(id); },
        [this](const std::string& id) { return getChatGroupWithId(id); },
        [this](const std::string& id) { return getDepartWithId(id); },
    });
    ContactLookup::installDepartmentNames([this](const std::string& id) { return joinDepartmentNames(getUserDepartments(id)); });
    const std::uint64_t generation = generation_.load();
    {
        std::lock_guard lock(storeLock_);
        restoreHeld_ = true;
        answersFromStore_ = true;
    }
    queue_->async([this, generation] { restore(generation); });
    // A launch draws its first frame before the run loop's first turn: the
    // restore, which keeps two cores busy for a while, begins after it, and
    // the frame names its rows from the table meanwhile.
    platform::RunLoop::main().post([this] { releaseRestore(); });
}

void QZContactDoc::releaseRestore()
{
    {
        std::lock_guard lock(storeLock_);
        restoreHeld_ = false;
    }
    restoreReleased_.notify_all();
}

std::optional<QZContactDoc::DirectoryObject> QZContactDoc::storedObjectWithId(const std::string& id) const
{
    if (id.empty())
        return std::nullopt;
    // Held through the read, so that the restore never begins beside it:
    // a read behind the restore's scan of the table would wait for all of it.
    std::lock_guard lock(storeLock_);
    if (!answersFromStore_)
        return std::nullopt;
    const auto content = LocalCache::instance().latestContactContent(id);
    if (!content)
        return std::nullopt;
    FlatJsonObject scratch;
    PreparedItem row = restoredRow(*content, scratch);
    if (row.id != id)
        return std::nullopt;
    return std::move(row.object);
}

void QZContactDoc::closeContactDoc()
{
    Data dropped;
    {
        std::lock_guard lock(condition_);
        ++generation_;
        mergedFromNet_.clear();
        restored_ = false;
        dropped = data_.exchange(Data {});
        std::lock_guard storeLock(storeLock_);
        answersFromStore_ = false;
    }
    // A restore still held belongs to the closed opening: it ends.
    restoreReleased_.notify_all();
    ContactLookup::uninstall();
    // A reply still on its way belongs to the closed organisation.
    auto resetFlags = [this] {
        bSyncing_ = false;
        bNeedSyncAgain_ = false;
        ++syncTicket_;
        // Nobody waits on for a directory that has closed.
        runAfterSync(UINT64_MAX);
    };
    if (platform::RunLoop::isMainThread())
        resetFlags();
    else
        platform::RunLoop::main().post(resetFlags);
}

void QZContactDoc::restore(std::uint64_t generation)
{
    if (generation != generation_.load())
        return;
    {
        std::unique_lock lock(storeLock_);
        restoreReleased_.wait(lock, [&] { return !restoreHeld_ || generation != generation_.load(); });
        if (generation != generation_.load())
            return;
        // Lookups wait for what memory holds from now on.
        answersFromStore_ = false;
    }
    bool merged = false;
    {
        // Held through the reading: a closing waits for it, so the rows are
        // never the next organisation's.
        std::lock_guard lock(condition_);
        if (generation != generation_.load())
            return;
        data_.withLock([](Data& data) {
            data.defaults = { Contact::createWithSpecialGroup(Contact::kGroupDepartment, std::nullopt),
                Contact::createWithSpecialGroup(Contact::kGroupThread, std::nullopt) };
        });
        // Rows come in the order they were written, so that of an id stored
        // twice the later row counts, as it did when it was merged. Three
        // threads pass batches of rows along: one reads the table (mostly
        // decrypting pages), one makes records of the rows it read, and this
        // one puts the records in place; on two cores the three keep both
        // busy. A few batches wait at most between two of them, so the items
        // of a whole organisation are never in memory together.
        auto texts = std::make_shared<Handover<RowTexts>>();
        auto records = std::make_shared<Handover<std::vector<PreparedItem>>>();
        readerQueue_->async([texts] {
            RowTexts batch;
            LocalCache::instance().forEachContactContent([&](std::string_view content) {
                batch.bytes.append(content);
                batch.ends.push_back(batch.bytes.size());
                if (batch.ends.size() >= kRestoreBatch) {
                    // A new batch is given the room the last one needed, and
                    // a little more, rather than doubling its way there.
                    const std::size_t room = batch.bytes.size() + batch.bytes.size() / 8;
                    texts->put(std::exchange(batch, texts->reuse()));
                    batch.bytes.clear();
                    batch.ends.clear();
                    batch.bytes.reserve(room);
                    batch.ends.reserve(kRestoreBatch);
                }
            });
            if (!batch.ends.empty())
                texts->put(std::move(batch));
            texts->finish();
        });
        parserQueue_->async([texts, records] {
            FlatJsonObject scratch;
            while (auto batch = texts->take()) {
                std::vector<PreparedItem> rows = records->reuse();
                rows.clear();
                rows.reserve(batch->ends.size());
                std::size_t start = 0;
                for (std::size_t end : batch->ends) {
                    PreparedItem row = restoredRow(std::string_view(batch->bytes).substr(start, end - start), scratch);
                    start = end;
                    if (!row.id.empty())
                        rows.push_back(std::move(row));
                }
                texts->giveBack(std::move(*batch));
                records->put(std::move(rows));
            }
            records->finish();
        });
        while (auto batch = records->take()) {
            // What a server merge brought since the opening is newer.
            mergeLocked(*batch, false, &mergedFromNet_);
            merged = true;
            records->giveBack(std::move(*batch));
        }
        restored_ = true;
        mergedFromNet_ = {};
    }
    if (merged) {
        afterMerge();
        // The first keystroke of a launch then finds the index ready. On two
        // cores a build beside the refresh of the conversations would hold
        // back the restore's end, which the user waits for first.
        buildSearchIndexBehind(true);
    }
}

// --- Merging ---

QZContactDoc::PreparedItem QZContactDoc::restoredRow(std::string_view content, FlatJsonObject& scratch)
{
    PreparedItem row;
    // Most rows are members and departments in the flat form: their
    // records are made without a tree.
    if (FlatJsonObject::parse(content, scratch)) {
        const FlatJsonObject* flat = &scratch;
        const auto* type = flat->find("type");
        if (type && !type->isArray) {
            std::optional<DirectoryObject> object;
            if (type->text == QZContactDoc::kItemTypeUser || type->text == QZContactDoc::kItemTypeSecretary) {
                if (auto user = QPAddressBookUser::fromFlatItem(*flat)) {
                    row.id = user->userID();
                    object = DirectoryObject(std::move(user));
                }
            } else if (type->text == QZContactDoc::kItemTypeDepartment) {
                if (auto department = QZDepartment::fromFlatItem(*flat)) {
                    row.id = department->departId();
                    object = DirectoryObject(std::move(department));
                }
            }
            if (object) {
                row.kept = keepsItem(std::string(type->text), std::string(flat->text("status")));
                if (row.kept)
                    row.object = std::move(object);
                return row;
            }
        }
    }
    // The directory writes only JSON here; anything else cannot be an
    // item, and one bad row must not cost the others.
    Json item = platform::parseJson(content);
    if (!item.is_object())
        return row;
    return prepareItem(item, false);
}

bool QZContactDoc::mergeContacts(const Json& items, bool fromNet)
{
    if (!items.is_array() || items.empty())
        return true;
    return mergeContacts(Json(items), fromNet);
}

bool QZContactDoc::mergeContacts(Json&& items, bool fromNet)
{
    if (!items.is_array() || items.empty())
        return true;
    std::vector<PreparedItem> prepared;
    prepared.reserve(items.size());
    for (auto& item : items)
        if (item.is_object())
            if (auto ready = prepareItem(item, fromNet); !ready.id.empty())
                prepared.push_back(std::move(ready));
    bool written = true;
    {
        std::lock_guard lock(condition_);
        written = mergeLocked(prepared, fromNet, nullptr);
    }
    afterMerge();
    return written;
}

QZContactDoc::PreparedItem QZContactDoc::prepareItem(Json& item, bool fromNet)
{
    PreparedItem prepared;
    prepared.id = jsonStringAtPath(item, "id");
    if (prepared.id.empty())
        return prepared;
    prepared.kept = keepsItem(jsonStringAtPath(item, "type"), jsonStringAtPath(item, "status"));
    if (fromNet) {
        const std::string name = jsonStringAtPath(item, "fullname");
        item["pinyinName"] = toPinyin(name, "");
        item["firstPinyin"] = toPinyinFirstChar(name);
        if (prepared.kept)
            prepared.row = item.dump();
    }
    if (prepared.kept)
        prepared.object = objectFromItem(item);
    return prepared;
}

bool QZContactDoc::mergeLocked(std::vector<PreparedItem>& items, bool fromNet,
                               const std::unordered_set<std::string>* skip)
{
    bool written = true;
    _buildObjsFromRawData(_mergeRawObjs(items, fromNet, written, skip));
    return written;
}

void QZContactDoc::afterMerge()
{
    platform::RunLoop::main().post([this] { notifyAll(); });
    if (data_.get(&Data::searched))
        buildSearchIndexBehind();
    refreshQueue_->async([] {
        auto& store = LocalCache::instance();
        store.updateChatsLastMsg();
        store.notifyChatsChanged();
        platform::NotificationCenter::defaultCenter().post(kDidUpdateMsglistWithContact);
    });
}

std::vector<QZContactDoc::PreparedItem*> QZContactDoc::_mergeRawObjs(std::vector<PreparedItem>& items, bool fromNet,
                                                                     bool& written,
                                                                     const std::unordered_set<std::string>* skip)
{
    std::vector<PreparedItem*> changed;
    if (!fromNet) {
        // Put in place in order, each item replacing what an earlier one of
        // its id put there, so that of an id given twice the last counts
        // without a map of the ids: a restore passes every row through here.
        changed.reserve(items.size());
        for (auto& item : items)
            if (!item.id.empty() && !(skip && skip->count(item.id)))
                changed.push_back(&item);
        return changed;
    }
    // Of an id given twice, the last item is the one the server means: it is
    // the one memory, the table and the next restore keep.
    std::unordered_map<std::string_view, std::size_t> lastIndex;
    lastIndex.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].id.empty() || (skip && skip->count(items[i].id)))
            continue;
        lastIndex[items[i].id] = i;
    }
    changed.reserve(lastIndex.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        auto last = lastIndex.find(items[i].id);
        if (last != lastIndex.end() && last->second == i)
            changed.push_back(&items[i]);
    }

    // Which ids the directory knows already decides update or insert.
    std::vector<char> known(changed.size(), 0);
    data_.withLock([&](const Data& data) {
        for (std::size_t i = 0; i < changed.size(); ++i)
            known[i] = hasRawItem(data, changed[i]->id) ? 1 : 0;
    });
    // Rows for the table: the item with its pinyin, as text.
    LocalCache::ContactRows updates;
    LocalCache::ContactRows inserts;
    LocalCache::ContactRows removes;
    for (std::size_t i = 0; i < changed.size(); ++i) {
        PreparedItem& item = *changed[i];
        if (known[i])
            (item.kept ? updates : removes).push_back({ item.id, std::move(item.row) });
        else if (item.kept)
            inserts.push_back({ item.id, std::move(item.row) });
        if (!restored_)
            mergedFromNet_.insert(item.id);
    }
    if (hooks_.willWriteContactTable)
        hooks_.willWriteContactTable();
    auto& store = LocalCache::instance();
    const bool updated = updates.empty() || store.updateContacts(updates);
    const bool inserted = inserts.empty() || store.insertContacts(inserts);
    const bool removed = removes.empty() || store.removeContacts(removes);
    written = updated && inserted && removed;
    if (!written)
        platform::Log::warning("directory", "the contact table missed some of {} changes", changed.size());
    return changed;
}

void QZContactDoc::_buildObjsFromRawData(const std::vector<PreparedItem*>& changed)
{
    // The records were made before the collections' lock is taken: lookups
    // wait only for the objects to be put in place.
    data_.withLock([&](Data& data) {
        for (const PreparedItem* item : changed) {
            _removeObj(data, item->id);
            // Most of these sets are empty at a restore: no id is hashed
            // for them then.
            if (!data.localIds.empty())
                data.localIds.erase(item->id);
            // An item kept without a record of its own is still the server's.
            if (item->kept && !(item->object && _addObj(data, *item->object)))
                data.otherRawIds.insert(item->id);
            else if (!data.otherRawIds.empty())
                data.otherRawIds.erase(item->id);
        }
        ++data.changes;
    });
}

void QZContactDoc::_removeObj(Data& data, const std::string& id)
{
    if (!data.contactById.empty())
        data.contactById.erase(id);
    auto it = data.byId.find(id);
    if (it == data.byId.end())
        return;
    const DirectoryObject object = std::move(it->second);
    data.byId.erase(it);
    if (std::holds_alternative<UserPtr>(object)) {
        removeSlot(data.employees, id);
    } else if (auto department = std::get_if<DepartmentPtr>(&object)) {
        removeSlot(data.departments, id);
        if (auto list = data.childrenByParent.find((*department)->parentId()); list != data.childrenByParent.end())
            eraseValue(list->second, id);
        for (const auto& member : (*department)->members())
            if (auto list = data.departmentsByMember.find(member); list != data.departmentsByMember.end()) {
                list->second.erase(id);
                if (list->second.empty())
                    data.departmentsByMember.erase(list);
            }
    } else {
        removeSlot(data.chatGroups, id);
    }
}

bool QZContactDoc::hasRawItem(const Data& data, const std::string& id)
{
    return (data.byId.count(id) && !data.localIds.count(id)) || data.otherRawIds.count(id);
}

bool QZContactDoc::_addObj(Data& data, const DirectoryObject& object)
{
    const std::string id = idOf(object);
    if (id.empty())
        return false;
    data.byId[id] = object;
    if (auto user = std::get_if<UserPtr>(&object)) {
        appendSlot(data.employees, id, *user);
    } else if (auto department = std::get_if<DepartmentPtr>(&object)) {
        appendSlot(data.departments, id, *department);
        data.childrenByParent[(*department)->parentId()].push_back(id);
        // Departments are mostly stored after the members they hold: the
        // members' lists are sized for them at the first, rather than grown
        // through a rehash of every list made so far time after time.
        if (data.departmentsByMember.empty())
            data.departmentsByMember.reserve(data.employees.slotById.size());
        // The department goes last in the directory, so last in each of its
        // members' lists; a member named twice is listed once.
        for (const auto& member : (*department)->members()) {
            auto& list = data.departmentsByMember[member];
            if (!list.contains(id))
                list.append(id);
        }
    } else {
        appendSlot(data.chatGroups, id, std::get<ThreadPtr>(object));
    }
    return true;
}

void QZContactDoc::waitForMerges()
{
    releaseRestore();
    queue_->sync([] { });
    refreshQueue_->sync([] { });
}

void QZContactDoc::waitForSearchIndex()
{
    releaseRestore();
    queue_->sync([] { });
    refreshQueue_->sync([] { });
    indexQueue_->sync([] { });
}

void QZContactDoc::buildSearchIndexBehind(bool afterRefresh)
{
    // One build queued at a time; a change while it runs queues the next.
    if (indexQueued_.exchange(true))
        return;
    // The hook is taken here, on the thread that asks (main or the
    // directory's queue, both ordered with whoever sets the hooks), never
    // read from the index's own queue.
    auto build = [this, willBuild = hooks_.willBuildSearchIndex] {
        indexQueued_ = false;
        if (willBuild)
            willBuild();
        searchIndex(false);
    };
    if (afterRefresh)
        refreshQueue_->async([this, build = std::move(build)] { indexQueue_->async(build); });
    else
        indexQueue_->async(std::move(build));
}

bool QZContactDoc::isLoggedIn() const
{
    if (hooks_.isLoggedIn)
        return hooks_.isLoggedIn();
    auto delegate = OAAppDelegate::currentAppDelegate();
    return delegate && delegate->bIsLogined();
}

// --- Local changes ---

bool QZContactDoc::changeObject(const std::string& id, const std::function<bool(Data&, DirectoryObject&)>& change)
{
    bool changed = false;
    {
        std::lock_guard lock(condition_);
        data_.withLock([&](Data& data) {
            data.contactById.erase(id);
            ++data.changes;
            auto it = data.byId.find(id);
            if (it != data.byId.end())
                changed = change(data, it->second);
        });
    }
    if (changed)
        notifyAll();
    return changed;
}

bool QZContactDoc::changeContactName(const std::string& id, const std::string& newName)
{
    return changeObject(id, [&](Data&, DirectoryObject& object) {
        if (auto user = std::get_if<UserPtr>(&object)) {
            (*user)->setFullName(newName);
            return true;
        }
        if (auto department = std::get_if<DepartmentPtr>(&object)) {
            (*department)->setFullName(newName);
            return true;
        }
        if (auto thread = std::get_if<ThreadPtr>(&object); thread && Thread::qrb_isValid(*thread)) {
            (*thread)->setTitle(newName);
            return true;
        }
        return false;
    });
}

namespace contactdoc {

// Puts the department into each member's list at its place in the
// directory's order.
void insertInDirectoryOrder(PackedIds& list, const std::string& departId,
                            const std::unordered_map<std::string, std::size_t>& slotById)
{
    if (list.contains(departId))
        return;
    const auto slotOf = [&](std::string_view id) {
        auto it = slotById.find(std::string(id));
        return it == slotById.end() ? std::size_t(-1) : it->second;
    };
    const std::size_t slot = slotOf(departId);
    list.insertBefore(departId, [&](std::string_view other) { return slotOf(other) > slot; });
}

// Edits the member list of a department or of a valid chat group; false
// for anything else. `isDepartment` tells which of the two it was.
bool editMembers(QZContactDoc::DirectoryObject& object, const std::function<void(std::vector<std::string>&)>& edit,
                 bool& isDepartment)
{
    auto apply = [&](const auto& holder) {
        auto list = holder->members();
        edit(list);
        holder->setMembers(std::move(list));
    };
    isDepartment = false;
    if (auto department = std::get_if<QZContactDoc::DepartmentPtr>(&object)) {
        apply(*department);
        isDepartment = true;
        return true;
    }
    if (auto thread = std::get_if<QZContactDoc::ThreadPtr>(&object); thread && Thread::qrb_isValid(*thread)) {
        apply(*thread);
        return true;
    }
    return false;
}

} // namespace contactdoc

bool QZContactDoc::addMember(const std::string& id, const std::vector<std::string>& members)
{
    return changeObject(id, [&](Data& data, DirectoryObject& object) {
        std::vector<std::string> added;
        bool isDepartment = false;
        const bool changed = editMembers(object, [&](std::vector<std::string>& list) {
            for (const auto& member : members)
                if (std::find(list.begin(), list.end(), member) == list.end()) {
                    list.push_back(member);
                    added.push_back(member);
                }
        }, isDepartment);
        if (isDepartment)
            for (const auto& member : added)
                insertInDirectoryOrder(data.departmentsByMember[member], id, data.departments.slotById);
        return changed;
    });
}

bool QZContactDoc::removeMember(const std::string& id, const std::vector<std::string>& members)
{
    return changeObject(id, [&](Data& data, DirectoryObject& object) {
        bool isDepartment = false;
        const bool changed = editMembers(object, [&](std::vector<std::string>& list) {
            for (const auto& member : members)
                eraseValue(list, member);
        }, isDepartment);
        if (isDepartment)
            for (const auto& member : members)
                if (auto list = data.departmentsByMember.find(member); list != data.departmentsByMember.end()) {
                    list->second.erase(id);
                    if (list->second.empty())
                        data.departmentsByMember.erase(list);
                }
        return changed;
    });
}

bool QZContactDoc::addNewObjTempory(const DirectoryObject& object)
{
    const std::string id = idOf(object);
    if (id.empty())
        return false;
    bool added = false;
    {
        std::lock_guard lock(condition_);
        data_.withLock([&](Data& data) {
            if (data.byId.count(id))
                return;
            _addObj(data, object);
            data.localIds.insert(id);
            ++data.changes;
            added = true;
        });
    }
    if (added)
        notifyAll();
    return added;
}

// --- Collections ---

Contact::List QZContactDoc::defaultListContent() const
{
    return data_.get(&Data::defaults);
}

std::vector<QZContactDoc::UserPtr> QZContactDoc::allEmployee() const
{
    return data_.withLock([](const Data& data) { return snapshotOf(data.employees); });
}

std::vector<QZContactDoc::DepartmentPtr> QZContactDoc::allDepartment() const
{
    return data_.withLock([](const Data& data) { return snapshotOf(data.departments); });
}

std::vector<QZContactDoc::ThreadPtr> QZContactDoc::allChatGroup() const
{
    return data_.withLock([](const Data& data) { return snapshotOf(data.chatGroups); });
}

Json QZContactDoc::rawObjWithId(const std::string& id) const
{
    if (!data_.withLock([&](const Data& data) { return hasRawItem(data, id); }))
        return Json();
    const auto content = LocalCache::instance().latestContactContent(id);
    if (!content)
        return Json();
    Json item = platform::parseJson(*content);
    return item.is_object() ? item : Json();
}

std::size_t QZContactDoc::rawObjCount() const
{
    return data_.withLock(
        [](const Data& data) { return data.byId.size() - data.localIds.size() + data.otherRawIds.size(); });
}
