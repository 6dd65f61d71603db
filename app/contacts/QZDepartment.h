#pragma once
#include <memory>
#include <string>
#include <vector>

#include "SDK/NetClient/QZModel.h"
#include "SDK/utils/GuardedFields.h"

// One node of the organisation's department tree with its member ids. A
// department whose parent is the organisation id is a top-level one; the
// organisation itself is no department (the directory shows it as the
// whole-company contact).
//
// Read on the main thread while the directory replaces records on background
// threads: every field is read and written as a whole under the record's lock.
class QZDepartment : public QZModel, public GuardedFields {
public:
    QZDepartment() = default;
    // Every field through the path reader: "" when missing or null, other
    // values in their printed form; "userIds" gives the members.
    explicit QZDepartment(const Json& dict);
    QZDepartment(const QZDepartment& other);
    QZDepartment& operator=(const QZDepartment& other);

    // The directory's department of the id; nothing when it is unknown or no
    // directory is open.
    static std::shared_ptr<QZDepartment> getDepartWithId(const std::string& departId);
    // A department with a non-empty id.
    static bool qrb_isValid(const std::shared_ptr<const QZModel>& object);
    // Sorted by the pinyin of the full name, ignoring case; the order of
    // equal names is kept. Missing departments go last.
    static std::vector<std::shared_ptr<QZDepartment>> sortByName(std::vector<std::shared_ptr<QZDepartment>> list);
    // A department for each dictionary that gives a valid one, in order.
    static std::vector<std::shared_ptr<QZDepartment>> formDicts(const Json& dicts);

    // Same department: same id.
    bool operator==(const QZDepartment& other) const { return departId() == other.departId(); }
    std::size_t hash() const { return std::hash<std::string>()(departId()); }

    std::string departId() const { return read(departId_); }
    void setDepartId(std::string v) { write(departId_, std::move(v)); }
    std::string fullName() const { return read(fullName_); }
    void setFullName(std::string v) { write(fullName_, std::move(v)); }
    std::string avatar() const { return read(avatar_); }
    void setAvatar(std::string v) { write(avatar_, std::move(v)); }
    std::string parentId() const { return read(parentId_); }
    void setParentId(std::string v) { write(parentId_, std::move(v)); }
    std::string managerId() const { return read(managerId_); }
    void setManagerId(std::string v) { write(managerId_, std::move(v)); }
    // Member user ids.
    std::vector<std::string> members() const { return read(members_); }
    void setMembers(std::vector<std::string> v) { write(members_, std::move(v)); }

private:
    std::string departId_;
    std::string fullName_;
    std::string avatar_;
    std::string parentId_;
    std::string managerId_;
    std::vector<std::string> members_;
};
