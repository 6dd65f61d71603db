#pragma once
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "contacts/Contact.h"
#include "contacts/PackedIds.h"
#include "contacts/SharedContactList.h"
#include "platform/foundation/Guarded.h"
#include "platform/foundation/Json.h"

class FlatJsonObject;
class QPAddressBookUser;
class QZDepartment;
class Thread;

namespace platform {
class DispatchQueue;
}

// The organisation directory of the signed-in user: every company user,
// department and chat group of the organisation in memory, keyed by id, with
// the raw items they were built from. Restored from the local store's contact
// table when it opens, kept current by the incremental synchronisation
// "addressbook/sync", told to the rest of the app by "ContactChangedNotify".
//
// Threads: writers (the restore, merges of server items, closing, local
// changes) take the directory lock and run one after another; the restore and
// the server merges run on the directory's own serial queue, in the order
// they were asked for. Lookups never take the directory lock: they read the
// collections under a short lock of their own and see a merge either before
// or after each of its steps. Synchronisation flags, notifications and the
// share extension's suites belong to the main thread.
class QZContactDoc {
public:
    using UserPtr = std::shared_ptr<QPAddressBookUser>;
    using DepartmentPtr = std::shared_ptr<QZDepartment>;
    using ThreadPtr = std::shared_ptr<Thread>;
    using ContactPtr = std::shared_ptr<Contact>;
    // A list of 31 alphabetical lists (nameSectionIndex), or the lists of a
    // listing, as screens show them as table sections.
    using Sections = std::vector<Contact::List>;
    // What an id of the directory names: users, departments and chat groups
    // share one id space.
    using DirectoryObject = std::variant<UserPtr, DepartmentPtr, ThreadPtr>;

    // Directory item types ("type" of an item).
    static constexpr const char* kItemTypeUser = "1";
    static constexpr const char* kItemTypeSecretary = "5";
    static constexpr const char* kItemTypeDepartment = "3";
    static constexpr const char* kItemTypeChatGroup = "4";
    static constexpr const char* kItemStatusDeleted = "3";

    static constexpr const char* kContactChangedNotify = "ContactChangedNotify";
    static constexpr const char* kDidSynchronizeContact = "kDidSynchronizeContact";
    static constexpr const char* kDidUpdateMsglistWithContact = "kDidUpdateMsglistWithContact";
    static constexpr const char* kContactVersionKey = "contactVersion";
    static constexpr const char* kSyncPath = "addressbook/sync";
    static constexpr double kSyncDelay = 0.2;
    // The share extension's keys.
    static constexpr const char* kApiUrlKey = "API_URL";
    static constexpr const char* kContactArrayKey = "ContactArray";
    // The own account's check.
    static constexpr const char* kBlockedText = "您的账号已禁用!";
    static constexpr const char* kDeletedText = "您的账号已被删除!";
    static constexpr const char* kUnActivatedText = "您的账户未激活";
    static constexpr double kStatusMessageDelay = 0.2;
    static constexpr double kStatusMessageSeconds = 2;
    // nameSectionIndex: 0..25 letters, 26 anything else; always 31 lists.
    static constexpr std::size_t kSectionCount = 31;
    static constexpr std::int64_t kOtherSection = 26;
    // The department tree's indent, four per level.
    static constexpr const char* kTreeIndent = "\x01\x01\x01\x01";

    static QZContactDoc& instance();
    QZContactDoc(const QZContactDoc&) = delete;
    QZContactDoc& operator=(const QZContactDoc&) = delete;

    // --- Opening, closing, merging (QZContactDoc.cpp) ---
    // Closes, then restores from the contact table on the directory's queue;
    // returns at once. A restore that an organisation switch overtook is
    // dropped, and a restore never replaces what a server merge brought.
    // The restore begins reading at the main run loop's next turn, so that a
    // launch draws its first frame before the table is read: until then a
    // lookup by id that memory cannot answer reads that one entry from the
    // table (waitForMerges() and waitForSearchIndex() let it begin at once).
    void openContactDoc();
    // Drops the collections; the null objects and the stored version stay.
    // Merges still queued for the closed organisation are dropped.
    void closeContactDoc();
    // Merges items into the directory on the calling thread, under the
    // directory lock. From the server (fromNet) the pinyin is added and the
    // changes are written to the contact table; answers whether those writes
    // all succeeded (true when there was nothing to write). Items that are no
    // objects are skipped; of an id given twice the last item counts.
    bool mergeContacts(const Json& items, bool fromNet);
    // The same with items the caller gives up: from the server they gain
    // their pinyin in place rather than in a copy.
    bool mergeContacts(Json&& items, bool fromNet);
    // A synchronisation reply's text merged as it is read, an item at a
    // time, so the reply's items are never held whole: from a reply that is
    // whole JSON with status "0" and items. The version moves only once the
    // table holds every row; viewers hear of it after. On the calling thread.
    struct SyncMerge {
        bool merged = false;  // the reply brought items
        bool written = true;  // the table holds all their rows
        std::string version;  // the reply's "updatedAt"
    };
    SyncMerge mergeSyncReply(std::string_view text);
    // "ContactChangedNotify", then the own account's check when the own
    // record is not activated. On the caller's thread.
    void notifyAll();
    // Waits until the restore and the merges asked for so far are done, and
    // the conversation refreshes they started (tests, benchmarks; not from
    // the directory's queue).
    void waitForMerges();
    // Waits until the whole-directory search's index, built behind the
    // restore and behind each merge once the directory has been searched,
    // is ready (tests, benchmarks; not from the directory's queues).
    void waitForSearchIndex();
    // Whether a keystroke now finds the index ready; one before searches
    // the records themselves, with the same result.
    bool isSearchIndexReady();

    // --- Synchronisation (QZContactDocSync.cpp; main thread) ---
    // Many calls within 0.2 s give one request; a call while one is
    // outstanding gives exactly one more after its reply.
    void synchronizeContact();
    // For an id the directory may not know yet (a colleague added since the
    // last synchronisation): asks for one, and runs `done` on the main
    // thread once a synchronisation begun after this call has been answered
    // and merged, or failed; at once when nobody is signed in, and when the
    // directory closes first. Main thread.
    void synchronizeContactThenDo(std::function<void()> done);
    bool bSyncing() const { return bSyncing_; }
    bool bNeedSyncAgain() const { return bNeedSyncAgain_; }
    // Writes "ContactArray" into the share extension's suites.
    void saveContactStuffToShareExtension();
    // The places the signed-in user may post to: the company, his chat
    // groups, his departments.
    Json contactArray() const;

    // --- Local changes (QZContactDoc.cpp): memory only, until the next sync ---
    bool changeContactName(const std::string& id, const std::string& newName);
    bool addMember(const std::string& id, const std::vector<std::string>& members);
    bool removeMember(const std::string& id, const std::vector<std::string>& members);
    // False when the id is already held.
    bool addNewObjTempory(const DirectoryObject& object);

    // --- Collections (snapshots, in directory order) ---
    Contact::List defaultListContent() const;
    std::vector<UserPtr> allEmployee() const;
    std::vector<DepartmentPtr> allDepartment() const;
    std::vector<ThreadPtr> allChatGroup() const;
    // The last item stored for the id, read again from the contact table
    // (memory keeps only the records); null when none.
    Json rawObjWithId(const std::string& id) const;
    std::size_t rawObjCount() const;
    const UserPtr& nullUser() const { return nullUser_; }
    const DepartmentPtr& nullDepartment() const { return nullDepartment_; }
    const ThreadPtr& nullThread() const { return nullThread_; }
    const ContactPtr& nullContact() const { return nullContact_; }

    // --- Lookups by id (QZContactDocLookup.cpp; any thread) ---
    // The cached contact; built and cached from the object, or the company
    // named "全公司" for the organisation id; else the null contact.
    ContactPtr getContactWithId(const std::string& id);
    UserPtr getUserWithId(const std::string& id) const;
    DepartmentPtr getDepartWithId(const std::string& id) const;
    // A valid chat group; a new department chat for a department id; else
    // the null conversation.
    ThreadPtr getChatGroupWithId(const std::string& id) const;
    std::optional<DirectoryObject> objectWithId(const std::string& id) const;
    // Departments whose members hold the user, in directory order.
    std::vector<DepartmentPtr> getUserDepartmentsEntiry(const std::string& userId) const;
    std::vector<std::string> getUserDepartments(const std::string& userId) const;
    // The user's innermost departments: his departments less their parents.
    std::vector<std::string> getUserSmallestDepartments(const std::string& userId) const;
    // Child departments of a department (none for the organisation id).
    std::vector<DepartmentPtr> getSubDeparts(const std::string& id);
    // Ids of the departments whose parent is exactly the id, in directory
    // order (the organisation id gives the top level).
    std::vector<std::string> childDepartmentIds(const std::string& parentId) const;
    // The department has members or a child department.
    bool _hasSubData(const QZDepartment& department) const;
    // Company users among a department's or chat group's members, deleted
    // ones included, in member order.
    Contact::List getMembers(const std::string& id);
    // The first user, in directory order, whose mobile is exactly the number.
    UserPtr firstUserWithMobile(const std::string& mobile) const;
    std::size_t getDepartmentCount() const;
    std::size_t getVisibleContactCount() const;

    // --- Conversions (QRBContactTools) ---
    // Unknown ids left out.
    static std::vector<DirectoryObject> toObjs(const std::vector<std::string>& ids);
    static std::vector<std::string> toIds(const std::vector<DirectoryObject>& objects);
    static std::string getCompanyId();

    // --- Listings (QZContactDocSections.cpp) ---
    static std::int64_t nameSectionIndex(const std::string& pinyinName);
    static Sections splitListToSections(const Contact::List& contacts);
    static std::size_t getMemberCount(const Sections& sections);
    // [default entries]? [company, my departments]? then 31 sections of the
    // visible users but the assistant.
    Sections getContactBySectionsWithDefault(bool withDefault, bool needFav);
    Sections getUserObjectsForUserIds(const std::vector<std::string>& userIds);
    // Two lists: child departments (marked openable; the breadcrumb first
    // with naviPath), then the department's visible members.
    void getSubDepartsAndMembers(Sections& result, const std::string& parentId, bool naviPath);
    void getMemberSections(Sections& result, const Contact& parent);
    Sections getDepartMemberSections(const std::string& departId);
    // Visible members of a department or group and of all its descendants,
    // each once.
    Contact::List getAllFlatMembers(const std::string& id);
    Contact::List getAllFlatDeparts();
    // My chat groups, then my departments' chats.
    Contact::List getAllThreadContact();
    // New contacts of the visible members of the departments and all their
    // descendants, each user once.
    Contact::List getDepartAndSubDeppartsMemberSections(const std::vector<std::string>& departIds);
    void _getMyDepartList(Sections& result);
    // From the company (named as the organisation) down to the department.
    Contact::List getDepartPath(const std::string& departId);
    Contact::List getDepartTree(bool withCompany);

    // --- Search (QZContactDocSearch.cpp) ---
    // In the lists a screen shows: result = one list of what matches.
    static void filterContentBySection(const Sections& sections, Sections& result, const std::string& text,
                                       bool mobile);
    // Over the whole directory: users, departments, chat groups. The lists
    // share the directory's search rows rather than copy a pointer per
    // contact, so a keystroke that matches everyone stays cheap.
    std::array<SharedContactList, 3> queryAllContacts(const std::string& text);
    static bool isMatchContact(const Contact& contact, const std::string& key, const std::string& lower, bool digit,
                               bool alpha);

    // --- Test hooks ---
    struct Hooks {
        // Before a server merge writes the contact table, and after it
        // wrote it, before the version is stored (the kill test).
        std::function<void()> willWriteContactTable;
        std::function<void()> didWriteContactTable;
        // Whether a user is signed in; the application delegate's answer
        // when empty.
        std::function<bool()> isLoggedIn;
        // On the search index's queue, before each build of the index (a
        // test holds it there to search before the index is ready).
        std::function<void()> willBuildSearchIndex;
    };
    Hooks& hooks() { return hooks_; }

private:
    QZContactDoc();
    ~QZContactDoc();

    // Rows the restore reads before it makes records of them.
    static constexpr std::size_t kRestoreBatch = 1024;

    // One kind's collection in directory order. Removal leaves a hole that
    // a later compaction closes, so a merge of a few items into a large
    // directory costs only those items.
    template <class T>
    struct Ordered {
        std::vector<T> slots;
        std::unordered_map<std::string, std::size_t> slotById;
        std::size_t holes = 0;
    };
    // The contacts tab's users in pinyin order, and the whole-directory
    // search's rows with their texts folded once: built on first use after
    // a change, so a warm listing or a keystroke reads no record again.
    struct SortedUser {
        UserPtr user;
        ContactPtr contact;
        std::size_t section = 0;
    };
    struct SearchIndex;
    struct Data {
        Ordered<UserPtr> employees;
        Ordered<DepartmentPtr> departments;
        Ordered<ThreadPtr> chatGroups;
        std::unordered_map<std::string, DirectoryObject> byId;
        std::unordered_map<std::string, ContactPtr> contactById;
        // The server's items are those behind the records less the objects
        // added here (localIds), and the items that make no record (a kind
        // the directory does not know): which ids they hold decides insert
        // or update, without a second set of every id.
        std::unordered_set<std::string> localIds;
        std::unordered_set<std::string> otherRawIds;
        // Indexes beside the collections.
        std::unordered_map<std::string, std::vector<std::string>> childrenByParent;
        std::unordered_map<std::string, PackedIds> departmentsByMember;
        // Users by mobile number, sorted when first asked after a change.
        mutable std::shared_ptr<const std::vector<std::pair<std::string, UserPtr>>> usersByMobile;
        mutable std::uint64_t usersByMobileAt = 0;
        Contact::List defaults;
        // Raised by every change, so a contact built outside the lock is
        // cached only when nothing changed meanwhile, and the views below
        // are built again.
        std::uint64_t changes = 0;
        std::shared_ptr<const std::vector<SortedUser>> sortedUsers;
        std::uint64_t sortedUsersAt = 0;
        std::shared_ptr<const SearchIndex> searchIndex;
        std::uint64_t searchIndexAt = 0;
        // Once the directory has been searched, each merge builds the index
        // again behind it, so the next keystroke finds it ready.
        bool searched = false;
    };

    // QZContactDoc.cpp
    // An item made ready for the table and memory: its id, whether the
    // directory keeps it, its row for the table (from the server: the item
    // with its pinyin, as text; empty when not kept) and its record (none
    // for a kind the directory does not know).
    struct PreparedItem {
        std::string id; // empty: no item
        bool kept = false;
        std::string row;
        std::optional<DirectoryObject> object;
    };
    static PreparedItem prepareItem(Json& item, bool fromNet);
    // A row of the contact table made ready to be put in place; `scratch`
    // is the reader's room, used again from row to row.
    static PreparedItem restoredRow(std::string_view content, FlatJsonObject& scratch);
    // Of an id given twice the last item counts. From the server the rows
    // are written to the table (`written`: all of them); answers the items
    // to put in place, in order.
    std::vector<PreparedItem*> _mergeRawObjs(std::vector<PreparedItem>& items, bool fromNet, bool& written,
                                             const std::unordered_set<std::string>* skip);
    void _buildObjsFromRawData(const std::vector<PreparedItem*>& changed);
    static void _removeObj(Data& data, const std::string& id);
    static bool _addObj(Data& data, const DirectoryObject& object);
    static bool hasRawItem(const Data& data, const std::string& id);
    void restore(std::uint64_t generation);
    bool mergeLocked(std::vector<PreparedItem>& items, bool fromNet, const std::unordered_set<std::string>* skip);
    // The reply read and merged as mergeSyncReply() says, under the
    // directory lock; `merged` when it brought items.
    SyncMerge mergeSyncReplyLocked(std::string_view text);
    void afterMerge();
    // A local change of the object under `id` (nothing when it is not in the
    // directory): its contact is built again and viewers hear of it when the
    // change says it changed something.
    bool changeObject(const std::string& id, const std::function<bool(Data&, DirectoryObject&)>& change);
    bool isLoggedIn() const;
    // Lets the restore of this opening begin reading (any thread).
    void releaseRestore();
    // Until the restore begins reading: the entry stored for the id, as the
    // restore would make it; nothing once the restore reads, or when the
    // table holds no such entry. Memory is left alone.
    std::optional<DirectoryObject> storedObjectWithId(const std::string& id) const;
    // What memory holds for the id, else what the table answers until the
    // restore reads.
    std::optional<DirectoryObject> lookedUpObjectWithId(const std::string& id) const;
    // QZContactDocSync.cpp
    void __synchronizeContact();
    void didReceiveSync(std::uint64_t ticket, std::uint64_t generation, std::shared_ptr<std::string> text);
    void finishSync(std::uint64_t ticket);
    std::string _getContactVersion() const;
    void _saveContactVersion(const std::string& version);
    void _checkUserStatus();
    // QZContactDocLookup.cpp
    ContactPtr contactForObject(const std::string& id, const DirectoryObject& object);
    Contact::List contactsForIds(const std::vector<std::string>& ids, bool usersOnly);
    // The contact of each id at its place; null where the id is no longer
    // in the directory.
    Contact::List contactsAt(const std::vector<std::string>& ids, bool usersOnly);
    bool isVisibleUser(const std::string& id) const;
    // QZContactDocSections.cpp, QZContactDocSearch.cpp
    std::shared_ptr<const std::vector<SortedUser>> sortedUsers();
    // Built now when not current; `searching` marks the directory searched.
    std::shared_ptr<const SearchIndex> searchIndex(bool searching);
    // The index when it is current, else nothing (and one is built behind).
    std::shared_ptr<const SearchIndex> currentSearchIndex();
    // `afterRefresh`: queued behind the conversations' refresh the restore
    // asked for, so that the build does not slow the restore's end.
    void buildSearchIndexBehind(bool afterRefresh = false);
    // The directory's ids in directory order (users, departments, chat
    // groups): the order rows of equal pinyin keep.
    std::vector<std::string> idsInDirectoryOrder(const Data& data) const;
    // A keystroke while no index is current: every record read and matched
    // as the index would, the matches put in pinyin order.
    std::array<SharedContactList, 3> searchPlainly(const std::string& lower, bool digit);

    std::recursive_mutex condition_;
    platform::Guarded<Data> data_;
    // Raised by each closing (under the directory lock): work begun for an
    // earlier opening is dropped.
    std::atomic<std::uint64_t> generation_ { 0 };
    // Ids a server merge brought since the opening: the restore leaves them.
    // Kept only until the restore is done (restored_).
    std::unordered_set<std::string> mergedFromNet_;
    bool restored_ = false;
    // Between an opening and the start of its restore's reading, lookups
    // that miss memory answer from the table: storeLock_ keeps such a read
    // and the restore's start apart, and holds the restore until released.
    mutable std::mutex storeLock_;
    std::condition_variable restoreReleased_;
    bool restoreHeld_ = false;
    bool answersFromStore_ = false;
    std::shared_ptr<platform::DispatchQueue> queue_;
    std::shared_ptr<platform::DispatchQueue> refreshQueue_;
    // Read the contact table's rows and make records of them while the
    // restore puts those made before in place; they wait on nothing of the
    // directory.
    std::shared_ptr<platform::DispatchQueue> readerQueue_;
    std::shared_ptr<platform::DispatchQueue> parserQueue_;
    // Builds the search index behind the restore and the merges.
    std::shared_ptr<platform::DispatchQueue> indexQueue_;
    std::atomic<bool> indexQueued_ { false };
    // Main thread only.
    bool bSyncing_ = false;
    bool bNeedSyncAgain_ = false;
    std::uint64_t syncTicket_ = 0;
    // Waiting for the synchronisation of at least this ticket.
    std::vector<std::pair<std::uint64_t, std::function<void()>>> afterSync_;
    void runAfterSync(std::uint64_t ticket);
    Hooks hooks_;
    UserPtr nullUser_;
    DepartmentPtr nullDepartment_;
    ThreadPtr nullThread_;
    ContactPtr nullContact_;
};

