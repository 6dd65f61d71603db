/*
 * Holds a work post as the server's dictionary plus a like list that can change apart from it. A
 * small table maps each objectType code to its request paths, and a factory builds the matching
 * class from the same codes. Loading a dictionary reads the kind and the likes out of it, and
 * writing it back puts the current likes over the loaded ones. Toggling a like changes only the
 * model in memory; storing it is up to the caller.
 */
#include "work/QRBWork.h"

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/QZUser.h"

namespace {

struct WorkKind {
    const char* objectType;
    const char* path;
    const char* listPath;
};

// A new kind needs a row here and a branch in modelFor_type, which tests the codes on its own.
constexpr WorkKind kWorkKinds[] = {
    { "101", "reports", "reports" },
    { "104", "announcements", "announcements" },
    { "105", "posts", "posts" },
    { "106", "outdoor", "outdoor/my" },
};

const WorkKind* workKindOf(const std::string& objectType)
{
    for (const auto& kind : kWorkKinds)
        if (objectType == kind.objectType)
            return &kind;
    return nullptr;
}

// A like entry names its user by its "createdById"; older lists hold the bare id.
bool likeEntryNames(const Json& entry, const std::string& userId)
{
    if (entry.is_object())
        return jsonStringAtPath(entry, "createdById") == userId;
    return jsonDescription(entry) == userId;
}

} // namespace

QRBWork::QRBWork() = default;

QRBWork::QRBWork(const char* objectType, const char* description)
{
    setObjectType(objectType);
    setChineseDescription(description);
}

QRBReport::QRBReport() : QRBWork("101", "汇报") { }
QRBAnnounce::QRBAnnounce() : QRBWork("104", "公告") { }
QRBShare::QRBShare() : QRBWork("105", "分享") { }
QRBOutdoor::QRBOutdoor() : QRBWork("106", "外勤") { }

void QRBWork::setSerializedDictionary(const Json& dict)
{
    // The base reads the dictionary first; the kind and the likes are then set on top of it.
    QRBModel::setSerializedDictionary(dict);
    const std::string type = jsonStringAtPath(dict, "objectType");
    if (!type.empty())
        setObjectType(type);
    likeList_ = notNilArray(jsonObjectAtPath(dict, "likeList"));
}

Json QRBWork::serializedDictionary() const
{
    if (!debugRequestData().is_object())
        return jsonAbsent();
    Json dict = debugRequestData();
    // The kept dictionary still has the likes it was loaded with, so the copy gets the current
    // ones.
    dict["likeList"] = likeList_;
    return dict;
}

std::optional<std::string> QRBWork::detailApiFor_type(const std::string& objectType)
{
    if (const auto* kind = workKindOf(objectType))
        return std::string(kind->path);
    return std::nullopt;
}

std::optional<std::string> QRBWork::listApiFor_type(const std::string& objectType)
{
    if (const auto* kind = workKindOf(objectType))
        return std::string(kind->listPath);
    return std::nullopt;
}

std::optional<std::string> QRBWork::deleteApiFor_type(const std::string& objectType)
{
    // Deletion uses the detail path, so "106" gives "outdoor" and not its list path "outdoor/my".
    return detailApiFor_type(objectType);
}

std::shared_ptr<QRBWork> QRBWork::modelFor_type(const std::string& objectType, const Json& dict)
{
    if (objectType == "101")
        return objectWithDictionary<QRBReport>(dict);
    if (objectType == "104")
        return objectWithDictionary<QRBAnnounce>(dict);
    if (objectType == "105")
        return objectWithDictionary<QRBShare>(dict);
    if (objectType == "106")
        return objectWithDictionary<QRBOutdoor>(dict);
    return nullptr;
}

bool QRBWork::isLikedBy(const std::string& userId) const
{
    // An empty id could otherwise match a record that has no "createdById".
    if (userId.empty())
        return false;
    for (const auto& entry : likeList_)
        if (likeEntryNames(entry, userId))
            return true;
    return false;
}

void QRBWork::toggleLike()
{
    const std::string me = QZUser::currentUser().userId();
    if (me.empty())
        return;
    if (!isLikedBy(me)) {
        likeList_.push_back(Json { { "createdById", me } });
        return;
    }
    // Every match is dropped, not just the first: from A, me, B, me the list becomes A, B. Each
    // entry is tested before it is moved, as a moved entry no longer holds its value.
    Json kept = Json::array();
    for (auto& entry : likeList_)
        if (!likeEntryNames(entry, me))
            kept.push_back(std::move(entry));
    likeList_ = std::move(kept);
}
