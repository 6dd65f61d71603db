#pragma once
#include <memory>
#include <string>
#include <vector>

#include "SDK/NetClient/QZModel.h"
#include "platform/foundation/Guarded.h"

class FlatJsonObject;

// One node of the organisation's department tree with its member ids. A
// department whose parent is the organisation id is a top-level one; the
// organisation itself is no department (the directory shows it as the
// whole-company contact).
//
// Read on the main thread while the directory replaces records on background
// threads: the fields sit behind the record's one lock (platform::Guarded) and
// are read and written as a whole.
class QZDepartment : public QZModel {
public:
    QZDepartment() = default;
    // Every field through the path reader: "" when missing or null, other
    // values in their printed form; "userIds" gives the members.
    explicit QZDepartment(const Json& dict);
    // The same department from an item in the flat form (texts and arrays of
    // texts), read without a tree; nothing when a field other than
    // "userIds" is an array, whose printed form only the general reader
    // gives.
    static std::shared_ptr<QZDepartment> fromFlatItem(const FlatJsonObject& item);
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

    std::string departId() const { return fields_.get(&Fields::departId); }
    void setDepartId(std::string v) { fields_.set(&Fields::departId, std::move(v)); }
    std::string fullName() const { return fields_.get(&Fields::fullName); }
    void setFullName(std::string v) { fields_.set(&Fields::fullName, std::move(v)); }
    std::string avatar() const { return fields_.get(&Fields::avatar); }
    void setAvatar(std::string v) { fields_.set(&Fields::avatar, std::move(v)); }
    std::string parentId() const { return fields_.get(&Fields::parentId); }
    void setParentId(std::string v) { fields_.set(&Fields::parentId, std::move(v)); }
    std::string managerId() const { return fields_.get(&Fields::managerId); }
    void setManagerId(std::string v) { fields_.set(&Fields::managerId, std::move(v)); }
    // Member user ids.
    std::vector<std::string> members() const { return fields_.get(&Fields::members); }
    void setMembers(std::vector<std::string> v) { fields_.set(&Fields::members, std::move(v)); }

private:
    struct Fields {
        std::string departId;
        std::string fullName;
        std::string avatar;
        std::string parentId;
        std::string managerId;
        std::vector<std::string> members;
    };
    platform::Guarded<Fields> fields_;
};
