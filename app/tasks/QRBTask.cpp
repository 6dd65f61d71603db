/*
 * Converts tasks between the service's JSON and QRBTask objects, and holds the local edits made on
 * them. Reading runs through readMembers, which first indexes the dictionary's known keys and then
 * fills the fields, building nested tasks for children, parent and root path. Writing turns
 * contacts into ids, and an edit body is that output less the read-only keys. Identity rests on
 * the object id alone, so two tasks with different contents but one id count as equal.
 */
#include "tasks/QRBTask.h"

#include <array>
#include <charconv>
#include <string_view>
#include <unordered_map>

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/QZUser.h"
#include "crm/customers/CrmCustomer.h"
#include "files/OAFileCenterFile.h"
#include "tasks/KVDProject.h"

namespace {

// Leaves an unset number out of the output, so the marker for "not received" is not written as if
// it were a real count or state.
void putNumber(Json& out, const char* key, std::uint64_t value)
{
    if (!isUnsetInteger(value))
        out[key] = value;
}

} // namespace

QRBTask::QRBTask()
{
    setObjectType(kObjectType);
}

void QRBTask::setSerializedDictionary(const Json& dict)
{
    QRBModel::setSerializedDictionary(dict);
    readMembers(dict);
}

void QRBTask::setSerializedDictionary(Json&& dict)
{
    // Reading must come before the move: readMembers works through pointers into dict, and after
    // the move there is nothing left to read.
    readMembers(dict);
    setDebugRequestData(std::move(dict));
}

std::shared_ptr<QRBTask> QRBTask::taskWithDictionary(Json&& dict)
{
    // Anything but a non-empty object gives null, which tasksWithArrayOfDictionaries relies on to
    // drop bad elements.
    if (!dict.is_object() || dict.empty())
        return nullptr;
    auto task = std::make_shared<QRBTask>();
    // The std::move selects the rvalue overload; a plain dict would bind to the const one and lose
    // the saving.
    task->setSerializedDictionary(std::move(dict));
    return task;
}

QRBTask::List QRBTask::tasksWithArrayOfDictionaries(Json&& array)
{
    List tasks;
    if (!array.is_array())
        return tasks;
    tasks.reserve(array.size());
    // Each element is moved out, so the caller's array is used up afterwards. The result can be
    // shorter than the array: three elements of which one is {} give two tasks, with their order
    // kept.
    for (auto& element : array)
        if (auto task = taskWithDictionary(std::move(element)))
            tasks.push_back(std::move(task));
    return tasks;
}

namespace {

// The keys a task reads. A task of a search answer holds a handful of them:
// one pass over what it holds costs less than looking every key up.
enum QRBTaskReadKey : unsigned {
    kTaskReadId, kTaskReadCreator, kTaskReadCreatedAt, kTaskReadUpdatedAt, kTaskReadTitle, kTaskReadContent, kTaskReadDueDate, kTaskReadProjectId,
    kTaskReadPrincipals, kTaskReadCompletedPrincipals, kTaskReadUncompletedPrincipals, kTaskReadScope, kTaskReadAtScope, kTaskReadAtGroup,
    kTaskReadAtUser, kTaskReadUserScope, kTaskReadGroupScope, kTaskReadCommentAtScope, kTaskReadAttachments, kTaskReadCommentCount, kTaskReadUnread,
    kTaskReadCompletedChildren, kTaskReadStatus, kTaskReadPriority, kTaskReadReceiptRequired, kTaskReadChildren, kTaskReadParent, kTaskReadRootPath,
    // kTaskReadCount must stay last, because it sizes the pointer array. A new key needs an
    // enumerator before it and an entry in the map below; without the entry its slot stays null
    // and the key reads as absent.
    kTaskReadLikeList, kTaskReadNewAttachments, kTaskReadCustomer, kTaskReadProject, kTaskReadCount
};

// An index over one dictionary: a slot per known key, pointing at its value or null when the key
// is absent. It owns nothing, so the dictionary must outlive it and stay unchanged meanwhile.
struct QRBTaskReadMembers {
    std::array<const Json*, kTaskReadCount> at {};

    explicit QRBTaskReadMembers(const Json& dict)
    {
        // Built once and shared by later reads. The views in it point at string literals, which
        // live as long as the program.
        static const std::unordered_map<std::string_view, QRBTaskReadKey> keys {
            { "id", kTaskReadId }, { "createdByIdInfo", kTaskReadCreator }, { "createdAt", kTaskReadCreatedAt },
            { "updatedAt", kTaskReadUpdatedAt }, { "title", kTaskReadTitle }, { "content", kTaskReadContent }, { "dueDate", kTaskReadDueDate },
            { "projectId", kTaskReadProjectId }, { "principalIdsInfo", kTaskReadPrincipals },
            { "completedPrincipalIdsInfo", kTaskReadCompletedPrincipals }, { "uncompletedPrincipalIdsInfo", kTaskReadUncompletedPrincipals },
            { "scopeInfo", kTaskReadScope }, { "atScopeInfo", kTaskReadAtScope }, { "atGroupInfo", kTaskReadAtGroup },
            { "atUserInfo", kTaskReadAtUser }, { "userScopeInfo", kTaskReadUserScope }, { "groupScopeInfo", kTaskReadGroupScope },
            { "commentAtScopeInfo", kTaskReadCommentAtScope }, { "attachments", kTaskReadAttachments },
            { "commentCount", kTaskReadCommentCount }, { "unread", kTaskReadUnread }, { "completedChildTask", kTaskReadCompletedChildren },
            { "status", kTaskReadStatus }, { "priority", kTaskReadPriority }, { "receiptRequired", kTaskReadReceiptRequired },
            { "children", kTaskReadChildren }, { "parent", kTaskReadParent }, { "rootPath", kTaskReadRootPath }, { "likeList", kTaskReadLikeList },
            { "newAttachments", kTaskReadNewAttachments }, { "associateCustomer", kTaskReadCustomer }, { "project", kTaskReadProject },
        };
        // With anything but an object all slots stay null, so each member reads as absent.
        if (!dict.is_object())
            return;
        for (auto it = dict.begin(); it != dict.end(); ++it)
            if (const auto found = keys.find(std::string_view(it.key())); found != keys.end())
                at[found->second] = &it.value();
    }
    // As memberOf.
    const Json& member(QRBTaskReadKey key) const
    {
        // A static value gives absent keys something that a reference can safely outlive the call
        // with; callers then test is_object or is_array on it.
        static const Json none;
        return at[key] ? *at[key] : none;
    }
    // As jsonStringAtPath of the key.
    std::string text(QRBTaskReadKey key) const { return at[key] ? jsonDescription(*at[key]) : std::string(); }
    Contact::List contacts(QRBTaskReadKey key) const { return at[key] ? Contact::fromDicts(*at[key]) : Contact::List(); }
    // The index only answers whether the key is there; the value is fetched from dict by name. The
    // key and the name passed must therefore belong together, and dict must be the indexed
    // dictionary.
    std::uint64_t integer(const Json& dict, QRBTaskReadKey key, std::string_view name) const
    {
        return at[key] ? taskIntegerAt(dict, name) : kUnsetInteger;
    }
};

} // namespace

void QRBTask::readMembers(const Json& dict)
{
    const QRBTaskReadMembers members(dict);
    setObjectId(members.text(kTaskReadId));
    const Json& creator = members.member(kTaskReadCreator);
    // A missing creator becomes an empty Contact instead of null.
    createdByUser_ = creator.is_object() ? Contact::fromDict(creator) : std::make_shared<Contact>();
    createdAt_ = members.text(kTaskReadCreatedAt);
    updatedAt_ = members.text(kTaskReadUpdatedAt);
    taskName_ = members.text(kTaskReadTitle);
    taskDesc_ = members.text(kTaskReadContent);
    dueDate_ = members.text(kTaskReadDueDate);
    projectId_ = members.text(kTaskReadProjectId);

    // An absent key gives an empty list, so reading into a used task clears these lists instead of
    // keeping old contacts.
    principalUsers_ = members.contacts(kTaskReadPrincipals);
    completedPrincipalUsers_ = members.contacts(kTaskReadCompletedPrincipals);
    uncompletedPrincipalUsers_ = members.contacts(kTaskReadUncompletedPrincipals);
    scopeInfo_ = members.contacts(kTaskReadScope);
    atScopeInfo_ = members.contacts(kTaskReadAtScope);
    atGroupInfo_ = members.contacts(kTaskReadAtGroup);
    atUserInfo_ = members.contacts(kTaskReadAtUser);
    userScopeInfo_ = members.contacts(kTaskReadUserScope);
    groupScopeInfo_ = members.contacts(kTaskReadGroupScope);
    commentAtScopeInfo_ = members.contacts(kTaskReadCommentAtScope);

    const Json& images = members.member(kTaskReadAttachments);
    // A task without pictures keeps the empty list it was made with: a
    // search answer's thousands of tasks make no second one each.
    if (images.is_array())
        images_ = images;
    else if (!images_.is_array() || !images_.empty())
        images_ = Json::array();

    // An absent count becomes kUnsetInteger, not the 0 that a new task starts with for comments
    // and unread, and so is left out again on writing.
    commentCount_ = members.integer(dict, kTaskReadCommentCount, "commentCount");
    unread_ = members.integer(dict, kTaskReadUnread, "unread");
    completedSubtasksCount_ = members.integer(dict, kTaskReadCompletedChildren, "completedChildTask");
    status_ = members.integer(dict, kTaskReadStatus, "status");
    priority_ = members.integer(dict, kTaskReadPriority, "priority");
    // The service leaves the key out when receipts are asked for.
    receiptRequired_ = members.integer(dict, kTaskReadReceiptRequired, "receiptRequired") != 0;

    const Json& children = members.member(kTaskReadChildren);
    // Only an array touches the subtasks: an empty one, or one that yields no task, resets them to
    // none, while an absent key keeps what was there.
    if (children.is_array()) {
        auto tasks = objectsWithArrayOfDictionaries<QRBTask>(children);
        subTasks_ = tasks.empty() ? std::nullopt : std::optional<List>(std::move(tasks));
    }
    parentTask_ = objectWithDictionary<QRBTask>(members.member(kTaskReadParent));
    rootPath_ = objectsWithArrayOfDictionaries<QRBTask>(members.member(kTaskReadRootPath));

    likeListUsers_.clear();
    const Json& likes = members.member(kTaskReadLikeList);
    // The conditional yields a value, so the list is copied; the loop keeps that temporary alive
    // until it ends.
    for (const auto& like : likes.is_array() ? likes : Json::array()) {
        // The person sits one level down, under the like's own creator key. A like that gives no
        // contact is skipped, so no null enters the list.
        if (auto contact = Contact::fromDict(memberOf(like, "createdByIdInfo")))
            likeListUsers_.push_back(std::move(contact));
    }

    accessorys_ = OAFileCenterFile::instancesFromArray(members.member(kTaskReadNewAttachments));

    const Json& customer = members.member(kTaskReadCustomer);
    // Without a customer object the earlier customer stays.
    if (customer.is_object())
        customer_ = std::make_shared<CrmCustomer>(customer);

    auto project = objectWithDictionary<KVDProject>(members.member(kTaskReadProject));
    // A project without an id is not taken over; project_ then keeps its earlier value.
    if (project && !project->objectId().empty())
        project_ = std::move(project);
}

// Subtasks, likes and the project object are not written; of the project only projectId goes out.
Json QRBTask::serializedDictionary() const
{
    Json out = Json::object();
    out["id"] = objectId();
    out["createdById"] = createdById();
    out["createdAt"] = createdAt_;
    out["updatedAt"] = updatedAt_;
    out["title"] = taskName_;
    out["content"] = taskDesc_;
    out["dueDate"] = dueDate_;
    out["projectId"] = projectId_;
    out["completedPrincipalIds"] = completedPrincipalIds();
    out["uncompletedPrincipalIds"] = uncompletedPrincipalIds();
    out["principalIds"] = principalIds();
    // The key is written only for a customer that has an id.
    if (customer_ && customer_->customerId())
        out["customerId"] = *customer_->customerId();
    out["scope"] = scope();
    out["atScope"] = atScope();
    out["atUser"] = atUser();
    out["atGroup"] = atGroup();
    out["userScope"] = userScope();
    out["groupScope"] = groupScope();
    out["commentAtScope"] = commentAtScope();
    out["rootPath"] = toDicts<QRBTask>(rootPath_);
    if (accessorys_) {
        Json files = Json::array();
        for (const auto& file : *accessorys_)
            if (file)
                files.push_back(file->dict());
        out["newAttachments"] = std::move(files);
    }
    out["attachments"] = images_.is_array() ? images_ : Json::array();
    putNumber(out, "commentCount", commentCount_);
    putNumber(out, "unread", unread_);
    putNumber(out, "completedChildTask", completedSubtasksCount_);
    // Written in both cases, because an absent key does not read back as false.
    out["receiptRequired"] = receiptRequired_ ? 1 : 0;
    putNumber(out, "status", status_);
    putNumber(out, "priority", priority_);
    // Only the parent's id goes out, which keeps its own fields and ancestors out of this task's
    // body.
    if (parentTask_ && parentTask_->isValid())
        out["parent"] = Json { { "id", parentTask_->objectId() } };
    return out;
}

// Holds some keys that serializedDictionary does not write, such as "children" and "likeList",
// because full dictionaries from elsewhere are cleaned with the same list.
const std::vector<std::string>& QRBTask::readOnlyKeys()
{
    static const std::vector<std::string> keys { "uncompletedPrincipalIds", "completedPrincipalIds",
        "completedChildTask", "commentAtScope", "commentCount", "updatedById", "createdById", "likeCount",
        "updatedAt", "createdAt", "children", "likeList", "unread", "userScope", "groupScope", "atUser", "atGroup" };
    return keys;
}

Json QRBTask::cleanTaskDictionaryForEditAPIWithFullTaskDictionary(const Json& dict)
{
    // Works on a copy, so the caller's dictionary keeps its keys. Erasing a key that is absent
    // does nothing, and a non-object gives an empty object.
    Json clean = dict.is_object() ? dict : Json::object();
    for (const auto& key : readOnlyKeys())
        clean.erase(key);
    return clean;
}

Json QRBTask::cleanTaskDictionaryForEditAPI() const
{
    return cleanTaskDictionaryForEditAPIWithFullTaskDictionary(serializedDictionary());
}

std::shared_ptr<QRBTask> QRBTask::copy() const
{
    // The copy constructor shares every pointer, so the records are replaced one by one below.
    // Contacts, subtasks and files inside the lists remain shared: changing such an element
    // through the copy changes it in the original too.
    auto task = std::make_shared<QRBTask>(*this);
    task->setDebugRequestData(Json());
    if (createdByUser_)
        task->createdByUser_ = std::make_shared<Contact>(*createdByUser_);
    if (project_)
        task->project_ = project_->copy();
    // Recurses, so the whole chain of ancestors is copied, each with its own records.
    if (parentTask_)
        task->parentTask_ = parentTask_->copy();
    if (customer_)
        task->customer_ = std::make_shared<CrmCustomer>(*customer_);
    return task;
}

void QRBTask::toggleLike(const std::string& userId)
{
    if (userId.empty())
        return;
    if (Contact::contactsContainsId(likeListUsers_, userId)) {
        // Removes each entry with the id, not just the first: with likes 5, 7, 5 a toggle by 5
        // leaves 7, and the next toggle gives 7, 5.
        std::erase_if(likeListUsers_, [&](const auto& c) { return c && c->cid() == userId; });
        return;
    }
    auto me = std::make_shared<Contact>(QZUser::currentUser());
    // The id is set to the one passed in because the next toggle finds the like by it.
    me->setCid(userId);
    likeListUsers_.push_back(std::move(me));
}

void QRBTask::toggleLike()
{
    toggleLike(QZUser::currentUser().userId());
}

bool QRBTask::isEqual(const QRBTask* other) const
{
    // Testing only the other task is enough: its id is not empty, so equal ids mean this one is
    // valid too. Two tasks without ids are never equal.
    return other && other->isValid() && other->objectId() == objectId();
}

std::int64_t QRBTask::hash() const
{
    std::int64_t value = 0;
    // Parses the leading digits of the id: "42" gives 42 and "12ab" gives 12. An id that starts
    // with no number, or one too large for 64 bits, leaves 0, so different tasks may share a hash
    // while equal ones agree.
    if (isValid())
        std::from_chars(objectId().data(), objectId().data() + objectId().size(), value);
    return value;
}

std::string QRBTask::description() const
{
    return "QRBTask: " + taskName_ + " - " + objectId();
}

std::string QRBTask::createdById() const
{
    return createdByUser_ ? createdByUser_->cid() : std::string();
}

Contact::List QRBTask::superScopeInfo() const
{
    // Plain concatenation: a contact in both lists appears twice.
    Contact::List all = scopeInfo_;
    all.insert(all.end(), atScopeInfo_.begin(), atScopeInfo_.end());
    return all;
}
