#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "SDK/NetClient/QRBModel.h"
#include "contacts/Contact.h"
#include "tasks/TaskValues.h"

class CrmCustomer;
class KVDProject;
class OAFileCenterFile;

// One task, alone or on a task list of a project, in the task format of the
// service. Contacts come in as the objects under the keys ending in "Info"
// and leave as id lists ("principalIds", "scope", "createdById"), so writing
// and then reading a task is not the same task.
class QRBTask : public QRBModel {
public:
    using List = std::vector<std::shared_ptr<QRBTask>>;
    using Files = std::vector<std::shared_ptr<OAFileCenterFile>>;

    static constexpr const char* kObjectType = "103";
    // Priorities and states as the service numbers them.
    static constexpr std::uint64_t kPriorityNormal = 0;
    static constexpr std::uint64_t kPriorityUrgent = 1;
    static constexpr std::uint64_t kPriorityVeryUrgent = 2;
    static constexpr std::uint64_t kStatusOpen = 0;
    static constexpr std::uint64_t kStatusCompleted = 2;

    QRBTask();

    void setSerializedDictionary(const Json& dict) override;
    // The same task, keeping the dictionary handed over instead of a copy.
    void setSerializedDictionary(Json&& dict);
    Json serializedDictionary() const override;
    // objectWithDictionary and objectsWithArrayOfDictionaries for a caller
    // that gives its dictionaries up: the tasks of a large reply are built
    // without copying each one's dictionary.
    static std::shared_ptr<QRBTask> taskWithDictionary(Json&& dict);
    static List tasksWithArrayOfDictionaries(Json&& array);
    // The body of an edit: the task without the keys the service keeps itself.
    Json cleanTaskDictionaryForEditAPI() const;
    static Json cleanTaskDictionaryForEditAPIWithFullTaskDictionary(const Json& dict);
    static const std::vector<std::string>& readOnlyKeys();

    // A new task whose texts and records (creator, project, parent, customer)
    // are copies and whose lists are new lists of the same elements; the
    // dictionary it was read from is not carried over.
    std::shared_ptr<QRBTask> copy() const;

    // Adds or removes the user's like locally; nothing without a user id.
    void toggleLike(const std::string& userId);
    void toggleLike();

    // Identity: a valid task (non-empty id) equals a valid task of the same id.
    bool isValid() const { return !objectId().empty(); }
    bool isEqual(const QRBTask* other) const;
    std::int64_t hash() const;
    std::string description() const;

    // --- Derived id lists ---
    std::string createdById() const;
    Json principalIds() const { return Contact::toIds(principalUsers_); }
    Json completedPrincipalIds() const { return Contact::toIds(completedPrincipalUsers_); }
    Json uncompletedPrincipalIds() const { return Contact::toIds(uncompletedPrincipalUsers_); }
    Json likeListIds() const { return Contact::toIds(likeListUsers_); }
    Json scope() const { return Contact::toIds(scopeInfo_); }
    Json userScope() const { return Contact::toIds(userScopeInfo_); }
    Json groupScope() const { return Contact::toIds(groupScopeInfo_); }
    Json atScope() const { return Contact::toIds(atScopeInfo_); }
    Json atUser() const { return Contact::toIds(atUserInfo_); }
    Json atGroup() const { return Contact::toIds(atGroupInfo_); }
    Json commentAtScope() const { return Contact::toIds(commentAtScopeInfo_); }
    // The whole cc list as the cc screen shows it: the scope, then the mentioned.
    Contact::List superScopeInfo() const;
    Json superScope() const { return Contact::toIds(superScopeInfo()); }

    // --- Stored properties ---
    bool receiptRequired() const { return receiptRequired_; }
    void setReceiptRequired(bool v) { receiptRequired_ = v; }
    const std::string& taskName() const { return taskName_; }
    void setTaskName(std::string v) { taskName_ = std::move(v); }
    const std::string& taskDesc() const { return taskDesc_; }
    void setTaskDesc(std::string v) { taskDesc_ = std::move(v); }
    const std::shared_ptr<Contact>& createdByUser() const { return createdByUser_; }
    void setCreatedByUser(std::shared_ptr<Contact> v) { createdByUser_ = std::move(v); }
    const std::string& createdAt() const { return createdAt_; }
    void setCreatedAt(std::string v) { createdAt_ = std::move(v); }
    const std::string& updatedAt() const { return updatedAt_; }
    void setUpdatedAt(std::string v) { updatedAt_ = std::move(v); }
    const std::string& dueDate() const { return dueDate_; }
    void setDueDate(std::string v) { dueDate_ = std::move(v); }
    const std::string& projectId() const { return projectId_; }
    void setProjectId(std::string v) { projectId_ = std::move(v); }
    const std::shared_ptr<KVDProject>& project() const { return project_; }
    void setProject(std::shared_ptr<KVDProject> v) { project_ = std::move(v); }
    const Contact::List& principalUsers() const { return principalUsers_; }
    void setPrincipalUsers(Contact::List v) { principalUsers_ = std::move(v); }
    const Contact::List& completedPrincipalUsers() const { return completedPrincipalUsers_; }
    void setCompletedPrincipalUsers(Contact::List v) { completedPrincipalUsers_ = std::move(v); }
    const Contact::List& uncompletedPrincipalUsers() const { return uncompletedPrincipalUsers_; }
    void setUncompletedPrincipalUsers(Contact::List v) { uncompletedPrincipalUsers_ = std::move(v); }
    const Contact::List& likeListUsers() const { return likeListUsers_; }
    void setLikeListUsers(Contact::List v) { likeListUsers_ = std::move(v); }
    std::uint64_t priority() const { return priority_; }
    void setPriority(std::uint64_t v) { priority_ = v; }
    std::uint64_t status() const { return status_; }
    void setStatus(std::uint64_t v) { status_ = v; }
    // Picture references as received: texts whose last "/" part is the file id.
    const Json& images() const { return images_; }
    void setImages(Json v) { images_ = std::move(v); }
    // None (absent) differs from an empty list: only a list is written.
    const std::optional<Files>& accessorys() const { return accessorys_; }
    void setAccessorys(std::optional<Files> v) { accessorys_ = std::move(v); }
    const std::shared_ptr<CrmCustomer>& customer() const { return customer_; }
    void setCustomer(std::shared_ptr<CrmCustomer> v) { customer_ = std::move(v); }
    std::uint64_t commentCount() const { return commentCount_; }
    void setCommentCount(std::uint64_t v) { commentCount_ = v; }
    std::uint64_t unread() const { return unread_; }
    void setUnread(std::uint64_t v) { unread_ = v; }
    std::uint64_t completedSubtasksCount() const { return completedSubtasksCount_; }
    void setCompletedSubtasksCount(std::uint64_t v) { completedSubtasksCount_ = v; }
    const std::optional<List>& subTasks() const { return subTasks_; }
    void setSubTasks(std::optional<List> v) { subTasks_ = std::move(v); }
    const std::shared_ptr<QRBTask>& parentTask() const { return parentTask_; }
    void setParentTask(std::shared_ptr<QRBTask> v) { parentTask_ = std::move(v); }
    const List& rootPath() const { return rootPath_; }
    void setRootPath(List v) { rootPath_ = std::move(v); }
    const Contact::List& scopeInfo() const { return scopeInfo_; }
    void setScopeInfo(Contact::List v) { scopeInfo_ = std::move(v); }
    const Contact::List& userScopeInfo() const { return userScopeInfo_; }
    void setUserScopeInfo(Contact::List v) { userScopeInfo_ = std::move(v); }
    const Contact::List& groupScopeInfo() const { return groupScopeInfo_; }
    void setGroupScopeInfo(Contact::List v) { groupScopeInfo_ = std::move(v); }
    const Contact::List& atScopeInfo() const { return atScopeInfo_; }
    void setAtScopeInfo(Contact::List v) { atScopeInfo_ = std::move(v); }
    const Contact::List& atUserInfo() const { return atUserInfo_; }
    void setAtUserInfo(Contact::List v) { atUserInfo_ = std::move(v); }
    const Contact::List& atGroupInfo() const { return atGroupInfo_; }
    void setAtGroupInfo(Contact::List v) { atGroupInfo_ = std::move(v); }
    const Contact::List& commentAtScopeInfo() const { return commentAtScopeInfo_; }
    void setCommentAtScopeInfo(Contact::List v) { commentAtScopeInfo_ = std::move(v); }

private:
    // Everything but the kept dictionary.
    void readMembers(const Json& dict);

    bool receiptRequired_ = false;
    std::string taskName_;
    std::string taskDesc_;
    std::shared_ptr<Contact> createdByUser_;
    std::string createdAt_;
    std::string updatedAt_;
    std::string dueDate_;
    std::string projectId_;
    std::shared_ptr<KVDProject> project_;
    Contact::List principalUsers_;
    Contact::List completedPrincipalUsers_;
    Contact::List uncompletedPrincipalUsers_;
    Contact::List likeListUsers_;
    std::uint64_t priority_ = kUnsetInteger;
    std::uint64_t status_ = kUnsetInteger;
    Json images_ = Json::array();
    std::optional<Files> accessorys_;
    std::shared_ptr<CrmCustomer> customer_;
    std::uint64_t commentCount_ = 0;
    std::uint64_t unread_ = 0;
    std::uint64_t completedSubtasksCount_ = kUnsetInteger;
    std::optional<List> subTasks_;
    std::shared_ptr<QRBTask> parentTask_;
    List rootPath_;
    Contact::List scopeInfo_;
    Contact::List userScopeInfo_;
    Contact::List groupScopeInfo_;
    Contact::List atScopeInfo_;
    Contact::List atUserInfo_;
    Contact::List atGroupInfo_;
    Contact::List commentAtScopeInfo_;
};
