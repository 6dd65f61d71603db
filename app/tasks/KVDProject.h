#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "SDK/NetClient/QRBModel.h"
#include "tasks/KVDProjectBoard.h"
#include "tasks/KVDProjectMemberContainer.h"

class KVDProjectActivity;
class QRBTask;

// A project: its board of task lists, leaders and participators, privacy and
// owning team. Requests that send project fields build them themselves, so
// the project has no writer.
class KVDProject : public QRBModel, public KVDProjectMemberContainer {
public:
    // Privacy ("visible"): 0 private, 1 public, 2 the owning team.
    static constexpr std::int64_t kPrivacyPrivate = 0;
    static constexpr std::int64_t kPrivacyPublic = 1;
    static constexpr std::int64_t kPrivacyTeam = 2;

    KVDProject();
    void setSerializedDictionary(const Json& dict) override;

    // The same fields; each task list copied (its tasks shared), so moves in
    // the copy leave this project's lists alone.
    std::shared_ptr<KVDProject> copy() const;

    // The list at the index when it is a list with an id, else nothing.
    std::shared_ptr<KVDProjectBoard> getBoardSafelyForWhichBoard(std::size_t index) const;
    std::shared_ptr<QRBTask> getTaskSafelyForWhichBoard(std::size_t board, std::size_t task) const;

    // --- Local changes (each false, changing nothing, when it does not fit) ---
    bool moveTaskFromWhichBoard(std::size_t fromBoard, std::size_t fromIndex, std::size_t toBoard, std::size_t toIndex);
    // The second index counts after the list has been taken out.
    bool moveWhichBoard(std::size_t from, std::size_t to);
    bool createTaskInBoard(std::shared_ptr<QRBTask> task, const KVDProjectBoard& board);
    // A new list at the end, without id. It follows the last list's sequence;
    // after a list without one it stays unset too.
    bool createBoardWithName(const std::string& name);
    bool removeBoard(const KVDProjectBoard& board);
    bool renameBoard(const KVDProjectBoard& board, const std::string& name);
    // The participators become every member and the given contacts, each
    // once; leaders stay leaders and are not listed again as participators.
    bool updateMemberOfContacts(const Contact::List& contacts);

    // 1 for a team's project (an owner id other than "" and "0"), else 0.
    std::int64_t ownerType() const { return !ownerId_.empty() && ownerId_ != "0" ? 1 : 0; }
    std::optional<std::string> teamName() const;
    static std::vector<std::int64_t> availablePrivacyForTeamId(const std::string& teamId);
    static std::optional<std::string> privacyTitleForPrivacy(std::int64_t privacy);
    static std::optional<std::string> privacyDescriptionForPrivacy(std::int64_t privacy);

    bool isValid() const { return !objectId().empty(); }
    bool isEqual(const KVDProject* other) const { return other && other->isValid() && other->objectId() == objectId(); }

    const std::string& projectName() const { return projectName_; }
    void setProjectName(std::string v) { projectName_ = std::move(v); }
    const std::string& projectDescription() const { return projectDescription_; }
    void setProjectDescription(std::string v) { projectDescription_ = std::move(v); }
    bool starred() const { return starred_; }
    void setStarred(bool v) { starred_ = v; }
    std::int64_t privacy() const { return privacy_; }
    void setPrivacy(std::int64_t v) { privacy_ = v; }
    const std::string& ownerId() const { return ownerId_; }
    void setOwnerId(std::string v) { ownerId_ = std::move(v); }
    const std::string& ownerTitle() const { return ownerTitle_; }
    void setOwnerTitle(std::string v) { ownerTitle_ = std::move(v); }
    const std::string& beginDate() const { return beginDate_; }
    void setBeginDate(std::string v) { beginDate_ = std::move(v); }
    const std::string& dueDate() const { return dueDate_; }
    void setDueDate(std::string v) { dueDate_ = std::move(v); }
    const std::string& contractAmount() const { return contractAmount_; }
    void setContractAmount(std::string v) { contractAmount_ = std::move(v); }
    const std::string& contractNumber() const { return contractNumber_; }
    void setContractNumber(std::string v) { contractNumber_ = std::move(v); }
    const std::string& createdAt() const { return createdAt_; }
    void setCreatedAt(std::string v) { createdAt_ = std::move(v); }
    const std::string& createdById() const { return createdById_; }
    void setCreatedById(std::string v) { createdById_ = std::move(v); }
    const std::shared_ptr<Contact>& createdByIdInfo() const { return createdByIdInfo_; }
    void setCreatedByIdInfo(std::shared_ptr<Contact> v) { createdByIdInfo_ = std::move(v); }
    const std::string& folderId() const { return folderId_; }
    void setFolderId(std::string v) { folderId_ = std::move(v); }
    const KVDProjectBoard::List& taskBoards() const { return taskBoards_; }
    void setTaskBoards(KVDProjectBoard::List v) { taskBoards_ = std::move(v); }
    const std::vector<std::shared_ptr<KVDProjectActivity>>& activities() const { return activities_; }
    void setActivities(std::vector<std::shared_ptr<KVDProjectActivity>> v) { activities_ = std::move(v); }

private:
    // The list itself when this project holds it, else the first of its id:
    // the service's ids are not always unique, and a change meant for one
    // list touches that list alone.
    std::optional<std::size_t> indexOfBoard(const KVDProjectBoard& board) const;

    std::string projectName_;
    std::string projectDescription_;
    bool starred_ = false;
    std::int64_t privacy_ = kPrivacyPrivate;
    std::string ownerId_;
    std::string ownerTitle_;
    std::string beginDate_;
    std::string dueDate_;
    std::string contractAmount_;
    std::string contractNumber_;
    std::string createdAt_;
    std::string createdById_;
    std::shared_ptr<Contact> createdByIdInfo_;
    std::string folderId_;
    KVDProjectBoard::List taskBoards_;
    std::vector<std::shared_ptr<KVDProjectActivity>> activities_;
};
