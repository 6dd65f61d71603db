#include "DemoFeed.h"

#include <algorithm>

#include "DemoRoutes.h"
#include "DemoWorldState.h"

using namespace demoworld;
using State = DemoWorld::State;

namespace {

constexpr int kMaxFeedPage = 100;

std::string commentKey(const std::string& objectType, const std::string& objectId)
{
    return objectType + "/" + objectId;
}

// A user as the feed names people: the directory's contact dictionary.
Json contactJson(const State& s, const std::string& userId)
{
    const auto* u = s.user(userId);
    const auto avatar = s.avatars.find(userId);
    return Json { { "id", userId }, { "fullname", u ? u->fullname : std::string() }, { "type", "1" },
        { "jobTitle", u ? u->jobTitle : std::string() },
        { "avatar", avatar == s.avatars.end() ? std::string() : avatar->second } };
}

Json contactsJson(const State& s, const std::vector<std::string>& ids)
{
    Json out = Json::array();
    for (const auto& id : ids)
        out.push_back(contactJson(s, id));
    return out;
}

Json pictureUrls(const std::vector<std::string>& ids, const std::string& fileBase)
{
    Json out = Json::array();
    for (const auto& id : ids)
        out.push_back(fileBase + id);
    return out;
}

Json commentJson(const State& s, const DemoFeedState::Comment& c, const std::string& fileBase)
{
    Json out { { "id", c.id }, { "content", c.content }, { "createdAt", std::to_string(c.createdMs) },
        { "createdByIdInfo", contactJson(s, c.from) }, { "atUserInfo", contactsJson(s, c.atUsers) },
        { "atGroupInfo", Json::array() }, { "validAtInfo", contactsJson(s, c.atUsers) }, { "isSystemComment", "0" },
        { "unread", "0" }, { "attachments", pictureUrls(c.pictureIds, fileBase) }, { "newAttachments", c.files } };
    if (!c.replyToUserId.empty())
        out["replyToIdInfo"] = contactJson(s, c.replyToUserId);
    return out;
}

Json postJson(const State& s, const DemoFeedState::Post& p, const std::string& viewerId, const std::string& fileBase)
{
    Json likes = Json::array();
    for (const auto& id : p.likes)
        likes.push_back({ { "createdById", id }, { "createdByIdInfo", contactJson(s, id) } });
    const auto comments = s.comments.find(commentKey(p.objectType, p.id));
    const std::size_t commentCount = comments == s.comments.end() ? 0 : comments->second.size();
    return Json { { "id", p.id }, { "objectType", p.objectType }, { "createdAt", std::to_string(p.createdMs) },
        { "title", p.title }, { "content", p.content }, { "commentCount", std::to_string(commentCount) },
        { "likeCount", std::to_string(p.likes.size()) }, { "likeList", likes },
        { "attachments", pictureUrls(p.pictureIds, fileBase) }, { "newAttachments", p.files },
        { "scopeInfo", Json::array() }, { "atScopeInfo", Json::array() },
        { "atUserInfo", contactsJson(s, p.atUsers) }, { "atGroupInfo", Json::array() },
        { "createdByIdInfo", contactJson(s, p.from) }, { "unread", p.unreadFor.count(viewerId) ? "1" : "0" } };
}

// A seeded post's "pictures" and "files", given as the chats give them.
void readAttachments(const Json& item, const std::string& at, State& state, DemoFeedState::Post& post)
{
    if (item.contains("pictures")) {
        const Json& pictures = requiredArray(item, "pictures", at);
        if (pictures.size() > 9)
            fail(at, "a post holds at most nine pictures");
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            SeedAttachment picture;
            const std::string where = at + ".pictures[" + std::to_string(i) + "]";
            if (!readSeedAttachment(Json { { "picture", pictures[i] } }, where, state, picture))
                fail(where, "must be a picture");
            post.pictureIds.push_back(picture.content.at("id").get<std::string>());
        }
    }
    if (item.contains("files")) {
        const Json& files = requiredArray(item, "files", at);
        for (std::size_t i = 0; i < files.size(); ++i) {
            SeedAttachment file;
            const std::string where = at + ".files[" + std::to_string(i) + "]";
            if (!readSeedAttachment(Json { { "file", files[i] } }, where, state, file))
                fail(where, "must be a file");
            post.files.push_back(file.content);
        }
    }
}

void readPosts(Seed& seed, State& state, const char* key, const char* objectType)
{
    if (!seed.json.contains(key))
        return;
    const Json& list = requiredArray(seed.json, key, "seed");
    std::vector<DemoFeedState::Post> posts;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string where = std::string(key) + "[" + std::to_string(i) + "]";
        const Json& item = list[i];
        if (!item.is_object())
            fail(where, "must be an object");
        DemoFeedState::Post post;
        post.objectType = objectType;
        post.id = requiredText(item, "id", where);
        seed.claim(post.id, where);
        post.from = requiredText(item, "from", where);
        state.knownUsers({ post.from }, where);
        post.title = optionalText(item, "title", where);
        post.content = optionalText(item, "content", where);
        post.createdMs = seed.startMs - minutesAgoMs(item, where);
        readAttachments(item, where, state, post);
        for (const char* ids : { "likes", "unreadFor", "atUsers" }) {
            if (!item.contains(ids))
                continue;
            const auto list = idList(item, ids, where);
            state.knownUsers(list, where);
            if (std::string(ids) == "likes")
                post.likes = list;
            else if (std::string(ids) == "atUsers")
                post.atUsers = list;
            else
                post.unreadFor.insert(list.begin(), list.end());
        }
        if (item.contains("comments")) {
            const Json& comments = requiredArray(item, "comments", where);
            auto& stored = state.comments[commentKey(objectType, post.id)];
            for (std::size_t c = 0; c < comments.size(); ++c) {
                const std::string at = where + ".comments[" + std::to_string(c) + "]";
                if (!comments[c].is_object())
                    fail(at, "must be an object");
                DemoFeedState::Comment comment;
                comment.id = std::to_string(++state.lastCommentId);
                comment.from = requiredText(comments[c], "from", at);
                state.knownUsers({ comment.from }, at);
                comment.content = requiredText(comments[c], "text", at);
                comment.createdMs = seed.startMs - minutesAgoMs(comments[c], at);
                if (const auto reply = comments[c].find("replyTo"); reply != comments[c].end()) {
                    // The index of an earlier comment of the same post.
                    if (!reply->is_number_unsigned() || reply->get<std::size_t>() >= c)
                        fail(at, "\"replyTo\" must be the index of an earlier comment");
                    comment.replyToUserId = stored[reply->get<std::size_t>()].from;
                }
                stored.push_back(std::move(comment));
            }
        }
        posts.push_back(std::move(post));
    }
    std::stable_sort(posts.begin(), posts.end(),
        [](const auto& a, const auto& b) { return a.createdMs > b.createdMs; });
    for (auto& post : posts)
        state.posts.push_back(std::move(post));
}

std::vector<std::string> textsOf(const Json& list)
{
    std::vector<std::string> out;
    if (list.is_array())
        for (const auto& element : list)
            if (element.is_string() && !element.get_ref<const std::string&>().empty())
                out.push_back(element.get<std::string>());
    return out;
}

} // namespace

void readFeedSeed(Seed& seed, State& state)
{
    readPosts(seed, state, "posts", "105");
    readPosts(seed, state, "announcements", "104");
    if (const auto stats = seed.json.find("reportStatistics"); stats != seed.json.end()) {
        if (!stats->is_object())
            fail("reportStatistics", "must be an object");
        for (const auto& entry : stats->value("committed", Json::array()))
            state.knownUsers({ textOf(entry, "userId") }, "reportStatistics.committed");
        state.knownUsers(textsOf(stats->value("uncommitted", Json::array())), "reportStatistics.uncommitted");
        state.reportStatistics = *stats;
    }
}

// --- Answers ---

Json DemoWorld::feedPage(const std::string& userId, const std::string& objectType, int offset, int limit,
                         const std::string& fileBase) const
{
    const std::size_t skip = static_cast<std::size_t>(std::max(0, offset));
    const std::size_t count = static_cast<std::size_t>(std::clamp(limit, 1, kMaxFeedPage));
    return state_->withLock([&](const State& s) {
        Json items = Json::array();
        std::size_t seen = 0;
        for (const auto& post : s.posts) {
            if (post.objectType != objectType || seen++ < skip)
                continue;
            if (items.size() == count)
                break;
            items.push_back(postJson(s, post, userId, fileBase));
        }
        return Json { { "items", items } };
    });
}

Json DemoWorld::comments(const std::string& objectType, const std::string& objectId, const std::string& fileBase) const
{
    return state_->withLock([&](const State& s) {
        Json list = Json::array();
        if (const auto it = s.comments.find(commentKey(objectType, objectId)); it != s.comments.end())
            for (const auto& c : it->second)
                list.push_back(commentJson(s, c, fileBase));
        return list;
    });
}

std::optional<Json> DemoWorld::addComment(const std::string& userId, const Json& body, const std::string& fileBase,
                                          std::string& error)
{
    const std::string objectType = textOf(body, "objectType");
    const std::string objectId = textOf(body, "objectId");
    if (objectType.empty() || objectId.empty()) {
        error = "参数错误";
        return std::nullopt;
    }
    DemoFeedState::Comment comment;
    comment.from = userId;
    comment.content = textOf(body, "content");
    comment.atUsers = textsOf(body.value("atUser", Json()));
    comment.atGroups = textsOf(body.value("atGroup", Json()));
    comment.pictureIds = textsOf(body.value("attachments", Json()));
    const std::string replyTo = textOf(body, "replyToId");
    return state_->withLock([&](State& s) -> std::optional<Json> {
        for (const auto& id : comment.pictureIds)
            if (!s.files.count(id)) {
                error = "图片不存在";
                return std::nullopt;
            }
        for (const auto& file : body.value("newAttachments", Json::array())) {
            const std::string id = textOf(file, "id");
            if (id.empty())
                continue;
            const auto bytes = s.files.find(id);
            comment.files.push_back({ { "id", id }, { "name", textOf(file, "name").empty() ? id : textOf(file, "name") },
                { "length", std::to_string(bytes == s.files.end() ? 0 : bytes->second.size()) }, { "type", "4" } });
        }
        if (comment.content.empty() && comment.pictureIds.empty() && comment.files.empty()) {
            error = "没有填写内容";
            return std::nullopt;
        }
        if (s.user(replyTo))
            comment.replyToUserId = replyTo;
        comment.id = std::to_string(++s.lastCommentId);
        comment.createdMs = nowMs();
        auto& list = s.comments[commentKey(objectType, objectId)];
        list.push_back(comment);
        return commentJson(s, list.back(), fileBase);
    });
}

Json DemoWorld::reportStatisticsUsers(int commit) const
{
    return state_->withLock([&](const State& s) {
        if (commit == 1)
            return Json { { "committedUsers", s.reportStatistics.value("committed", Json::array()) } };
        return Json { { "uncommittedUsers", s.reportStatistics.value("uncommitted", Json::array()) } };
    });
}

// --- Routes ---

void addFeedRoutes(DemoRouteTable& routes, const DemoServiceHooks& service)
{
    // The feed lists: pages by "offset" and "limit", newest first.
    for (const auto& [path, objectType] : { std::pair { "posts", "105" }, std::pair { "announcements", "104" } }) {
        const std::string type = objectType;
        routes.add("GET", path, [service, type](const DemoCall& c) {
            return demoOk(service.world.feedPage(c.userId, type, c.queryNumber("offset", 0), c.queryNumber("limit", 25),
                service.endpoints().apiBase + "files/"));
        });
    }
    routes.add("GET", "comments/list/withLog", [service](const DemoCall& c) {
        return demoOk(service.world.comments(c.request.queryValue("objectType"), c.request.queryValue("objectId"),
            service.endpoints().apiBase + "files/"));
    });
    routes.add("POST", "comments", [service](const DemoCall& c) {
        std::string error;
        const auto comment = service.world.addComment(c.userId, c.body, service.endpoints().apiBase + "files/", error);
        return comment ? demoOk(*comment) : demoRefused("1", error);
    });
    routes.add("GET", "reports/statistics/users", [service](const DemoCall& c) {
        return demoOk(service.world.reportStatisticsUsers(c.queryNumber("commit", 0)));
    });
}
