/*
 * Keeps and answers the feed: share posts, announcements, work reports, their comments and likes,
 * and drafts. Posts of all kinds sit in one list and are told apart by objectType, "105" for share
 * posts, "104" for announcements and "101" for reports, while comments are held separately under a
 * key of type and id. The seed readers fill this state at the start, after the users they refer
 * to; later additions go to the front of the list, so paging can walk it without sorting. Methods
 * work on the state inside withLock and build their JSON there, and those that can refuse a
 * request set an error text that the routes send back.
 */
#include "DemoFeed.h"

#include <algorithm>

#include "DemoFeedReports.h"
#include "DemoRoutes.h"
#include "DemoWorldState.h"

using namespace demoworld;
using State = DemoWorld::State;

namespace {

// Upper bound for the entries in one answer, whatever limit the app asks for; used by feedPage()
// and commentNotices().
constexpr int kMaxFeedPage = 100;

// Builds the key of the comments map, for example "105/w7" for share post w7. Everything that
// stores, counts, lists or removes an object's comments must use this form, or the comments will
// not be found.
std::string commentKey(const std::string& objectType, const std::string& objectId)
{
    return objectType + "/" + objectId;
}

// A user as the feed names people: the directory's contact dictionary.
Json contactJson(const State& s, const std::string& userId)
{
    // An unknown user does not fail: the entry keeps the id and has empty texts for the name, job
    // title and avatar.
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
    // The base and the id are simply joined, so fileBase has to end with a slash, as the routes
    // pass it.
    Json out = Json::array();
    for (const auto& id : ids)
        out.push_back(fileBase + id);
    return out;
}

Json commentJson(const State& s, const DemoFeedState::Comment& c, const std::string& fileBase)
{
    // Times and flags go out as texts. The mentioned users fill both atUserInfo and validAtInfo,
    // and replyToIdInfo is present only when the comment answers somebody.
    Json out { { "id", c.id }, { "content", c.content }, { "createdAt", std::to_string(c.createdMs) },
        { "createdByIdInfo", contactJson(s, c.from) }, { "atUserInfo", contactsJson(s, c.atUsers) },
        { "atGroupInfo", Json::array() }, { "validAtInfo", contactsJson(s, c.atUsers) }, { "isSystemComment", "0" },
        { "unread", "0" }, { "attachments", pictureUrls(c.pictureIds, fileBase) }, { "newAttachments", c.files } };
    if (!c.replyToUserId.empty())
        out["replyToIdInfo"] = contactJson(s, c.replyToUserId);
    return out;
}

// Who read a report or an announcement that asks for receipts, or who not yet.
Json readReceipts(const DemoFeedState::Post& p, bool read)
{
    // Those asked are the report's receivers, the copied users and the users in the scope.
    // Comparing "has read" with the flag lets one loop serve both lists: with u1, u2 and u3 asked
    // and u2 in readBy, true gives u2 and false gives u1 and u3. A reader who was not asked
    // appears in neither.
    Json out = Json::array();
    std::vector<std::string> asked = p.reportTo;
    asked.insert(asked.end(), p.copiedTo.begin(), p.copiedTo.end());
    asked.insert(asked.end(), p.userScope.begin(), p.userScope.end());
    for (const auto& id : asked)
        if ((std::find(p.readBy.begin(), p.readBy.end(), id) != p.readBy.end()) == read)
            out.push_back(id);
    return out;
}

// Those a post went to: copied users, the scope's users and departments.
Json scopeJson(const State& s, const DemoFeedState::Post& p)
{
    // People come first and departments after them. A department id that matches none is left out,
    // whereas an unknown user still gets an entry with an empty name.
    Json out = contactsJson(s, p.copiedTo);
    for (const auto& c : contactsJson(s, p.userScope))
        out.push_back(c);
    for (const auto& id : p.groupScope)
        for (const auto& d : s.departments)
            if (d.id == id)
                out.push_back({ { "id", d.id }, { "fullname", d.fullname }, { "type", "1" } });
    return out;
}

// The one form in which lists and detail pages show a post. The viewer only decides "unread";
// likes, receipts and scope are the same for everybody who gets the post.
Json postJson(const State& s, const DemoFeedState::Post& p, const std::string& viewerId, const std::string& fileBase)
{
    Json likes = Json::array();
    for (const auto& id : p.likes)
        likes.push_back({ { "createdById", id }, { "createdByIdInfo", contactJson(s, id) } });
    // Comments are not part of the post, so their number is looked up by key; an object without an
    // entry has 0. find() is needed because the state is constant here.
    const auto comments = s.comments.find(commentKey(p.objectType, p.id));
    const std::size_t commentCount = comments == s.comments.end() ? 0 : comments->second.size();
    return Json { { "id", p.id }, { "objectType", p.objectType }, { "createdAt", std::to_string(p.createdMs) },
        { "title", p.title }, { "content", p.content }, { "commentCount", std::to_string(commentCount) },
        { "likeCount", std::to_string(p.likes.size()) }, { "likeList", likes },
        { "attachments", pictureUrls(p.pictureIds, fileBase) }, { "newAttachments", p.files },
        { "atScopeInfo", Json::array() },
        { "atUserInfo", contactsJson(s, p.atUsers) }, { "atGroupInfo", Json::array() },
        { "createdByIdInfo", contactJson(s, p.from) }, { "unread", p.unreadFor.count(viewerId) ? "1" : "0" },
        { "receiptRequired", p.receiptRequired ? "1" : "0" }, { "readReceipt", readReceipts(p, true) },
        { "unreadReceipt", readReceipts(p, false) }, { "reportToIdsInfo", contactsJson(s, p.reportTo) },
        { "type", p.reportType }, { "scopeInfo", scopeJson(s, p) } };
}

// A seeded post's "pictures" and "files", given as the chats give them.
void readAttachments(const Json& item, const std::string& at, State& state, DemoFeedState::Post& post)
{
    // Each entry is wrapped in an object with a single "picture" or "file" key so that the reader
    // for chat attachments can be used for it. That reader also receives the state.
    if (item.contains("pictures")) {
        const Json& pictures = requiredArray(item, "pictures", at);
        if (pictures.size() > 9)
            fail(at, "a post holds at most nine pictures");
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            SeedAttachment picture;
            const std::string where = at + ".pictures[" + std::to_string(i) + "]";
            if (!readSeedAttachment(Json { { "picture", pictures[i] } }, where, state, picture))
                fail(where, "must be a picture");
            // For a picture only the id is kept, from which pictureUrls() later makes the address.
            // A file keeps its whole content, which is sent to the app as it is.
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

// "comments": [{"from", "text", "minutesAgo", "replyTo" (index of an
// earlier comment)}] of a post or a report, oldest first.
void readSeedComments(Seed& seed, State& state, const Json& item, const std::string& where, const std::string& key)
{
    if (!item.contains("comments"))
        return;
    const Json& comments = requiredArray(item, "comments", where);
    // Entries are appended in seed order, so an index in the seed is also the index in this list.
    // The replyTo lookup below depends on that.
    auto& stored = state.comments[key];
    for (std::size_t c = 0; c < comments.size(); ++c) {
        const std::string at = where + ".comments[" + std::to_string(c) + "]";
        if (!comments[c].is_object())
            fail(at, "must be an object");
        DemoFeedState::Comment comment;
        // The counter is shared by all objects and by addComment(), so a comment id is unique over
        // the whole feed. deleteComment() needs this, as it is given nothing but the id.
        comment.id = std::to_string(++state.lastCommentId);
        comment.from = requiredText(comments[c], "from", at);
        state.knownUsers({ comment.from }, at);
        comment.content = requiredText(comments[c], "text", at);
        comment.createdMs = seed.startMs - minutesAgoMs(comments[c], at);
        // Only comments already stored can be answered. The third comment, index 2, may name 0 or
        // 1, and the first may name none, since even 0 is not below its own index.
        if (const auto reply = comments[c].find("replyTo"); reply != comments[c].end()) {
            // The index of an earlier comment of the same object.
            if (!reply->is_number_unsigned() || reply->get<std::size_t>() >= c)
                fail(at, "\"replyTo\" must be the index of an earlier comment");
            comment.replyToUserId = stored[reply->get<std::size_t>()].from;
            comment.replyToCommentId = stored[reply->get<std::size_t>()].id;
        }
        if (const auto unread = comments[c].find("unread"); unread != comments[c].end()) {
            if (!unread->is_boolean())
                fail(at, "\"unread\" must be true or false");
            // This flag is what commentNotices() reports as "unread".
            comment.unreadNotice = unread->get<bool>();
        }
        stored.push_back(std::move(comment));
    }
}

// Reads one optional list of the seed as posts of the given type; the caller pairs the key with
// the type, such as "announcements" with "104".
void readPosts(Seed& seed, State& state, const char* key, const char* objectType)
{
    if (!seed.json.contains(key))
        return;
    const Json& list = requiredArray(seed.json, key, "seed");
    // Collected apart from state.posts, so that the sort below touches only this list and not the
    // kinds read before it.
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
        // The three lists are read and checked alike and differ only in where they end up: likes
        // and atUsers keep their order, while unreadFor is a set.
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
        // Whom a seeded post went to: users and departments by id.
        if (item.contains("userScope")) {
            post.userScope = idList(item, "userScope", where);
            state.knownUsers(post.userScope, where);
        }
        // These ids name departments, so they are not passed to knownUsers().
        if (item.contains("groupScope"))
            post.groupScope = idList(item, "groupScope", where);
        // Needs the id and type of the post, so it comes before the move in the next line.
        readSeedComments(seed, state, item, where, commentKey(objectType, post.id));
        posts.push_back(std::move(post));
    }
    // feedPage() shows posts in stored order, so they must lie newest first within their type.
    // Posts of the same minute keep their order in the seed.
    std::stable_sort(posts.begin(), posts.end(),
        [](const auto& a, const auto& b) { return a.createdMs > b.createdMs; });
    for (auto& post : posts)
        state.posts.push_back(std::move(post));
}

// A lenient reader for request bodies: a value that is not an array gives an empty list, and
// elements that are not texts or are empty are dropped. ["a", "", 5, "b"] becomes a and b.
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

// "reports": [{"id", "from", "type" (1 day, 2 week, 3 month), "title",
// "content", "minutesAgo", "to", "cc", "readBy", "comments"}]; "drafts": records as the
// app saves them, with "id", "from" and "minutesAgo".
void readReports(Seed& seed, State& state)
{
    // Reports are optional in the seed, and a world without them is valid.
    if (!seed.json.contains("reports"))
        return;
    const Json& list = requiredArray(seed.json, "reports", "seed");
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string where = "reports[" + std::to_string(i) + "]";
        const Json& item = list[i];
        if (!item.is_object())
            fail(where, "must be an object");
        DemoFeedState::Post report;
        report.objectType = "101";
        report.id = requiredText(item, "id", where);
        seed.claim(report.id, where);
        report.from = requiredText(item, "from", where);
        report.reportType = requiredText(item, "type", where);
        report.title = optionalText(item, "title", where);
        report.content = optionalText(item, "content", where);
        report.createdMs = seed.startMs - minutesAgoMs(item, where);
        report.reportTo = idList(item, "to", where);
        if (item.contains("cc"))
            report.copiedTo = idList(item, "cc", where);
        if (item.contains("readBy"))
            report.readBy = idList(item, "readBy", where);
        // Every seeded report asks for receipts, so the app can show who of "to" and "cc" has read
        // it.
        report.receiptRequired = true;
        readSeedComments(seed, state, item, where, commentKey("101", report.id));
        state.knownUsers({ report.from }, where);
        state.knownUsers(report.reportTo, where);
        state.knownUsers(report.copiedTo, where);
        // Reports are appended in seed order and not sorted by time, unlike readPosts();
        // demoMemberWork() therefore sorts for itself.
        state.posts.push_back(std::move(report));
    }
}

void readDrafts(Seed& seed, State& state)
{
    if (!seed.json.contains("drafts"))
        return;
    const Json& list = requiredArray(seed.json, "drafts", "seed");
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string where = "drafts[" + std::to_string(i) + "]";
        if (!list[i].is_object())
            fail(where, "must be an object");
        // The record is copied whole, so fields that this code does not know are kept and come
        // back when the draft is opened.
        Json record = list[i];
        seed.claim(requiredText(record, "id", where), where);
        const std::string from = requiredText(record, "from", where);
        state.knownUsers({ from }, where);
        // Gives a seeded draft the same owner and time fields as one stored by saveDraft(), so
        // lookups treat both alike. minutesAgo has to be read before it is erased; "from" and
        // "minutesAgo" exist only in the seed.
        record["createdById"] = from;
        record["updatedAt"] = std::to_string(seed.startMs - minutesAgoMs(record, where));
        record.erase("from");
        record.erase("minutesAgo");
        state.drafts.push_back(std::move(record));
    }
}

// The users must be in the state already, because the readers check authors and receivers against
// them. Calling order also sets the order of state.posts: share posts, then announcements, then
// reports.
void readFeedSeed(Seed& seed, State& state)
{
    readPosts(seed, state, "posts", "105");
    readPosts(seed, state, "announcements", "104");
    readReports(seed, state);
    readDrafts(seed, state);
    // The statistics are stored as given, once the users named in "committed" and "uncommitted"
    // have been checked.
    if (const auto stats = seed.json.find("reportStatistics"); stats != seed.json.end()) {
        if (!stats->is_object())
            fail("reportStatistics", "must be an object");
        for (const auto& entry : stats->value("committed", Json::array()))
            state.knownUsers({ textOf(entry, "userId") }, "reportStatistics.committed");
        state.knownUsers(textsOf(stats->value("uncommitted", Json::array())), "reportStatistics.uncommitted");
        state.reportStatistics = *stats;
    }
    // Runs last, when posts, comments, drafts and statistics are in the state.
    seedFeedReports(state);
}

// --- Answers ---

Json DemoWorld::feedPage(const std::string& userId, const std::string& objectType, int offset, int limit,
                         const std::string& fileBase) const
{
    // A negative offset counts as 0, and the limit is brought into the range 1 to 100, so a limit
    // of 0 still returns one post.
    const std::size_t skip = static_cast<std::size_t>(std::max(0, offset));
    const std::size_t count = static_cast<std::size_t>(std::clamp(limit, 1, kMaxFeedPage));
    return state_->withLock([&](const State& s) {
        Json items = Json::array();
        std::size_t seen = 0;
        for (const auto& post : s.posts) {
            // The type is tested first, so seen counts only posts of the wanted type. With five of
            // them, offset 2 and limit 2, the first two are skipped, the next two are added, and
            // the fifth ends the loop.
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
    // An object without comments, or one that does not exist, gives an empty list and no error.
    // The order is the stored one, oldest first.
    return state_->withLock([&](const State& s) {
        Json list = Json::array();
        if (const auto it = s.comments.find(commentKey(objectType, objectId)); it != s.comments.end())
            for (const auto& c : it->second)
                list.push_back(commentJson(s, c, fileBase));
        return list;
    });
}

Json DemoWorld::commentNotices(const std::string& userId, int offset, int limit, const std::string& fileBase) const
{
    return state_->withLock([&](const State& s) {
        // Pointers into the state, which avoid copying posts and comments for sorting. They hold
        // only while the lock is kept, so the JSON is finished before the lambda returns.
        struct Notice {
            const DemoFeedState::Post* post;
            const DemoFeedState::Comment* comment;
            const DemoFeedState::Comment* answered;
        };
        std::vector<Notice> notices;
        for (const auto& post : s.posts) {
            const auto it = s.comments.find(commentKey(post.objectType, post.id));
            if (it == s.comments.end())
                continue;
            for (const auto& c : it->second) {
                // A notice arises when somebody else comments on the user's post or answers the
                // user under any post. His own comments give none.
                if (c.from == userId || (post.from != userId && c.replyToUserId != userId))
                    continue;
                // Stays null when the comment answers none, or when the answered one has since
                // been deleted; the commentTo fields are then left out of the notice.
                const DemoFeedState::Comment* answered = nullptr;
                for (const auto& earlier : it->second)
                    if (!c.replyToCommentId.empty() && earlier.id == c.replyToCommentId)
                        answered = &earlier;
                notices.push_back({ &post, &c, answered });
            }
        }
        // The notices were collected post by post, so they have to be ordered by comment time over
        // all posts before paging.
        std::stable_sort(notices.begin(), notices.end(),
            [](const Notice& a, const Notice& b) { return a.comment->createdMs > b.comment->createdMs; });
        Json items = Json::array();
        // At most 100 notices are returned. Unlike in feedPage(), a limit of 0 or less gives an
        // empty list here.
        for (int i = std::max(0, offset); i < int(notices.size()) && int(items.size()) < std::min(limit, kMaxFeedPage); ++i) {
            const auto& [post, c, answered] = notices[std::size_t(i)];
            // About thirty characters of the text, cut between characters.
            std::size_t cut = std::min<std::size_t>(post->content.size(), 90);
            // In UTF-8 the bytes after the first of a character have the form 10xxxxxx. If a
            // three-byte character starts at byte 89, byte 90 is such a byte and the cut moves
            // back to 89, leaving the character out. Text of up to 90 bytes, which is thirty
            // Chinese characters, is kept whole.
            while (cut < post->content.size() && cut > 0 && (static_cast<unsigned char>(post->content[cut]) & 0xC0) == 0x80)
                --cut;
            // The title stands for the post if it has one; the shortened text is used only without
            // it.
            const std::string shortCut = post->title.empty() ? post->content.substr(0, cut) : post->title;
            Json item { { "commentId", c->id }, { "objectId", post->id }, { "objectType", post->objectType },
                { "sourceId", c->from }, { "sourceIdInfo", contactJson(s, c->from) }, { "commentContent", c->content },
                { "commentAttachments", pictureUrls(c->pictureIds, fileBase) }, { "commentNewAttachments", c->files },
                { "commentAtUserInfo", contactsJson(s, c->atUsers) }, { "commentAtGroupInfo", Json::array() },
                { "postShortCut", shortCut }, { "postCreatorId", post->from }, { "postCreatorIdInfo", contactJson(s, post->from) },
                { "postAttachments", pictureUrls(post->pictureIds, fileBase) }, { "postNewAttachments", post->files },
                { "unread", c->unreadNotice ? "1" : "0" }, { "createdAt", std::to_string(c->createdMs) } };
            if (answered) {
                item["commentToContent"] = answered->content;
                item["commentToUserId"] = answered->from;
                item["commentToUserIdInfo"] = contactJson(s, answered->from);
                item["commentToAttachments"] = pictureUrls(answered->pictureIds, fileBase);
                item["commentToNewAttachments"] = answered->files;
            }
            items.push_back(std::move(item));
        }
        return Json { { "items", items } };
    });
}

std::optional<Json> DemoWorld::addComment(const std::string& userId, const Json& body, const std::string& fileBase,
                                          std::string& error)
{
    // On refusal the result is empty and error holds the text for the user; on success error is
    // not touched.
    const std::string objectType = textOf(body, "objectType");
    const std::string objectId = textOf(body, "objectId");
    if (objectType.empty() || objectId.empty()) {
        error = "参数错误";
        return std::nullopt;
    }
    // Whatever needs only the body is read before the lock is taken; the checks against stored
    // files and users follow inside it.
    DemoFeedState::Comment comment;
    comment.from = userId;
    comment.content = textOf(body, "content");
    comment.atUsers = textsOf(body.value("atUser", Json()));
    comment.atGroups = textsOf(body.value("atGroup", Json()));
    comment.pictureIds = textsOf(body.value("attachments", Json()));
    const std::string replyTo = textOf(body, "replyToId");
    return state_->withLock([&](State& s) -> std::optional<Json> {
        // A picture must already be among the stored files. The first unknown one refuses the
        // whole comment, before a comment id has been used.
        for (const auto& id : comment.pictureIds)
            if (!s.files.count(id)) {
                error = "图片不存在";
                return std::nullopt;
            }
        // Entries without an id are skipped, and a file without a name shows its id. The length
        // comes from the stored bytes and not from the request; an id with no stored file gives
        // "0".
        for (const auto& file : body.value("newAttachments", Json::array())) {
            const std::string id = textOf(file, "id");
            if (id.empty())
                continue;
            const auto bytes = s.files.find(id);
            comment.files.push_back({ { "id", id }, { "name", textOf(file, "name").empty() ? id : textOf(file, "name") },
                { "length", std::to_string(bytes == s.files.end() ? 0 : bytes->second.size()) }, { "type", "4" } });
        }
        // Tested after the files were filtered, so a comment whose only attachment had no id
        // counts as empty.
        if (comment.content.empty() && comment.pictureIds.empty() && comment.files.empty()) {
            error = "没有填写内容";
            return std::nullopt;
        }
        // replyToId is looked up as a user's id; one that matches no user is ignored, and the
        // comment is stored as a plain one.
        if (s.user(replyTo))
            comment.replyToUserId = replyTo;
        // The number is taken only when nothing can refuse the comment any more. Appending keeps
        // the list oldest first.
        comment.id = std::to_string(++s.lastCommentId);
        comment.createdMs = nowMs();
        auto& list = s.comments[commentKey(objectType, objectId)];
        list.push_back(comment);
        return commentJson(s, list.back(), fileBase);
    });
}

Json DemoWorld::reportStatisticsUsers(int commit) const
{
    // Exactly 1 selects those who have handed in their report; any other number gives those who
    // have not. The two answers also use different keys.
    return state_->withLock([&](const State& s) {
        if (commit == 1)
            return Json { { "committedUsers", s.reportStatistics.value("committed", Json::array()) } };
        return Json { { "uncommittedUsers", s.reportStatistics.value("uncommitted", Json::array()) } };
    });
}

// --- The feed bases ---

namespace {

// The caller must hold the lock. The pointer leads into the posts list and is no longer valid once
// a post is added or removed. Type and id must both match.
DemoFeedState::Post* findWork(State& s, const std::string& objectType, const std::string& id)
{
    for (auto& post : s.posts)
        if (post.objectType == objectType && post.id == id)
            return &post;
    return nullptr;
}

// Only reports are restricted: the author, the receivers and the copied users may open them. Other
// kinds are visible to everybody, whatever their scope says.
bool canSee(const DemoFeedState::Post& p, const std::string& userId)
{
    if (p.objectType != "101")
        return true;
    for (const auto* ids : { &p.reportTo, &p.copiedTo })
        if (std::find(ids->begin(), ids->end(), userId) != ids->end())
            return true;
    return p.from == userId;
}

} // namespace

std::optional<Json> DemoWorld::workDetail(const std::string& userId, const std::string& objectType,
                                          const std::string& id, const std::string& fileBase, std::string& error) const
{
    // Takes the state as changeable although the method is const, because opening a post records
    // that it was read.
    return state_->withLock([&](State& s) -> std::optional<Json> {
        auto* post = findWork(s, objectType, id);
        if (!post) {
            error = "该内容已被删除";
            return std::nullopt;
        }
        // Has to come before the marks below, so that somebody who is refused is not recorded as a
        // reader.
        if (!canSee(*post, userId)) {
            error = "没有权限查看";
            return std::nullopt;
        }
        // Opening it is reading it.
        if (std::find(post->readBy.begin(), post->readBy.end(), userId) == post->readBy.end())
            post->readBy.push_back(userId);
        // The answer is built after both marks, so it already shows the post as read and, if the
        // user was asked for a receipt, lists him among the readers.
        post->unreadFor.erase(userId);
        return postJson(s, *post, userId, fileBase);
    });
}

bool DemoWorld::deleteWork(const std::string& userId, const std::string& objectType, const std::string& id,
                           std::string& error)
{
    return state_->withLock([&](State& s) {
        // A missing post and one of another type are answered alike. Only the author may delete;
        // administrators get no exception here.
        auto found = std::find_if(s.posts.begin(), s.posts.end(),
            [&](const auto& p) { return p.objectType == objectType && p.id == id; });
        if (found == s.posts.end()) {
            error = "该内容已被删除";
            return false;
        }
        if (found->from != userId) {
            error = "只有发布者可以删除";
            return false;
        }
        // Comments are stored apart from the posts and do not vanish with them; left in the map,
        // they would still be returned by comments().
        s.comments.erase(commentKey(objectType, id));
        s.posts.erase(found);
        return true;
    });
}

std::optional<Json> DemoWorld::addAnnouncement(const std::string& userId, const Json& body, std::string& error)
{
    DemoFeedState::Post post;
    post.objectType = "104";
    post.from = userId;
    post.title = textOf(body, "title");
    post.content = textOf(body, "content");
    post.pictureIds = textsOf(body.value("attachments", Json()));
    post.userScope = textsOf(body.value("userScope", Json()));
    post.groupScope = textsOf(body.value("groupScope", Json()));
    post.atUsers = textsOf(body.value("atUser", Json()));
    // Only "1" asks for receipts; a missing or different value means that none are wanted.
    post.receiptRequired = textOf(body, "receiptRequired") == "1";
    if (post.title.empty()) {
        error = "公告标题不能为空";
        return std::nullopt;
    }
    // One kind of scope is enough, either users or departments. These checks need no state and so
    // come before the lock.
    if (post.userScope.empty() && post.groupScope.empty()) {
        error = "缺少可见范围";
        return std::nullopt;
    }
    return state_->withLock([&](State& s) -> std::optional<Json> {
        for (const auto& id : post.pictureIds)
            if (!s.files.count(id)) {
                error = "图片不存在";
                return std::nullopt;
            }
        // Files are stored as the app sent them, without a lookup of their bytes; entries without
        // an id are dropped.
        for (const auto& file : body.value("newAttachments", Json::array()))
            if (!textOf(file, "id").empty())
                post.files.push_back(file);
        // The counter is shared with feedChange() and saveDraft(), so the numbers of announcements
        // alone may have gaps.
        post.id = "w" + std::to_string(++s.lastWorkId);
        post.createdMs = nowMs();
        // The front is the place for the newest post; feedPage() does not sort and would otherwise
        // show it last.
        s.posts.insert(s.posts.begin(), post);
        return Json { { "id", post.id } };
    });
}

// Lets a colleague publish a share post by himself and returns the pushes that tell the others. An
// empty optional means that nothing was posted; the caller only supplies step, which picks the
// author and the text.
std::optional<std::vector<DemoWorld::Push>> DemoWorld::feedChange(std::size_t step)
{
    static constexpr const char* lines[] = {
        "周五下午的技术分享换到三楼大会议室，欢迎旁听。",
        "新来的同事已经到岗，大家多多关照～",
        "客户回访记录整理好了，放在网盘的“客户资料”里。",
        "午饭后楼下咖啡店第二杯半价，有人一起吗？",
    };
    return state_->withLock([&](State& s) -> std::optional<std::vector<Push>> {
        const std::int64_t now = nowMs();
        // Calls within the interval since the last post do nothing. A stored time of 0 means that
        // there was none yet, so the first call is not held back.
        if (s.lastFeedPushMs != 0 && now - s.lastFeedPushMs < kFeedPushIntervalMs)
            return std::nullopt;
        // Colleagues who shared before and have no account, so that no one
        // trying the app sees a post he never wrote.
        std::vector<std::string> authors;
        for (const auto& post : s.posts)
            if (post.objectType == "105" && !s.accountOf(post.from)
                && std::find(authors.begin(), authors.end(), post.from) == authors.end())
                authors.push_back(post.from);
        // Returning before the time is stored means that a world without suitable authors does not
        // start the interval.
        if (authors.empty())
            return std::nullopt;
        s.lastFeedPushMs = now;
        DemoFeedState::Post post;
        post.objectType = "105";
        // The two remainders run independently: with three authors, step 5 takes the author at
        // index 2 and, of the four lines, the one at index 1. The list is known not to be empty
        // here, which the division needs.
        post.from = authors[step % authors.size()];
        post.content = lines[step % std::size(lines)];
        post.id = "w" + std::to_string(++s.lastWorkId);
        post.createdMs = now;
        std::vector<Push> pushes;
        const std::string payload = Json { { "action", "feed/unread" }, { "content", { { "unread", "1" } } } }.dump();
        // Everybody except the author gets the unread mark and the push together, so the signal on
        // a device agrees with what the feed then shows. The marks must be set before the post is
        // moved into the list below.
        for (const auto& user : s.users)
            if (user.id != post.from) {
                post.unreadFor.insert(user.id);
                pushes.push_back({ kUserTopicPrefix + user.id, payload });
            }
        s.posts.insert(s.posts.begin(), std::move(post));
        return pushes;
    });
}

std::optional<Json> DemoWorld::toggleWorkLike(const std::string& userId, const Json& body, std::string& error)
{
    // The same request likes and unlikes: a user who is in the list is removed, otherwise he is
    // appended. He is therefore in it at most once through this method. The answer is an empty
    // object, so the new count is seen with the next read.
    return state_->withLock([&](State& s) -> std::optional<Json> {
        auto* post = findWork(s, textOf(body, "objectType"), textOf(body, "objectId"));
        if (!post) {
            error = "该内容已被删除";
            return std::nullopt;
        }
        auto mine = std::find(post->likes.begin(), post->likes.end(), userId);
        if (mine == post->likes.end())
            post->likes.push_back(userId);
        else
            post->likes.erase(mine);
        return Json::object();
    });
}

bool DemoWorld::deleteComment(const std::string& userId, const std::string& commentId, std::string& error)
{
    // Only the id is given, so the lists of all objects are searched; as ids are unique, the first
    // match decides. Only its author may delete a comment, not the author of the post below which
    // it stands.
    return state_->withLock([&](State& s) {
        for (auto& [key, list] : s.comments) {
            auto found = std::find_if(list.begin(), list.end(), [&](const auto& c) { return c.id == commentId; });
            if (found == list.end())
                continue;
            if (found->from != userId) {
                error = "只能删除自己的回复";
                return false;
            }
            list.erase(found);
            return true;
        }
        error = "回复不存在";
        return false;
    });
}

std::optional<Json> DemoWorld::saveDraft(const std::string& userId, const Json& body, bool update, std::string& error)
{
    // The type of work is the only field a draft must have; the rest is stored unchecked.
    if (!body.is_object() || textOf(body, "workType").empty()) {
        error = "草稿类型不能为空";
        return std::nullopt;
    }
    return state_->withLock([&](State& s) -> std::optional<Json> {
        // The owner and time are set here over whatever the body contains. The owner is what
        // draft(), deleteDraft() and later updates compare with.
        Json record = body;
        record["createdById"] = userId;
        record["updatedAt"] = std::to_string(nowMs());
        if (update) {
            const std::string id = textOf(body, "id");
            // An update replaces the whole record and does not merge, so fields missing from the
            // body are gone afterwards. The draft keeps its place in the list, and one of another
            // user is reported as not existing.
            for (auto& stored : s.drafts)
                if (textOf(stored, "id") == id && textOf(stored, "createdById") == userId) {
                    stored = record;
                    return Json { { "id", id } };
                }
            error = "草稿不存在";
            return std::nullopt;
        }
        // The sum follows the increment: with lastWorkId at 4 it becomes 5 and the id is "dr105".
        // An id sent in the body is overwritten when a draft is created.
        record["id"] = "dr" + std::to_string(++s.lastWorkId + 100);
        s.drafts.insert(s.drafts.begin(), record);
        return Json { { "id", record["id"] } };
    });
}

std::optional<Json> DemoWorld::draft(const std::string& userId, const std::string& id) const
{
    return state_->withLock([&](const State& s) -> std::optional<Json> {
        for (const auto& stored : s.drafts)
            if (textOf(stored, "id") == id && textOf(stored, "createdById") == userId) {
                // The names are added to a copy, so the stored draft keeps only ids and shows
                // current names each time it is opened.
                Json record = stored;
                Json users = Json::array();
                for (const auto& u : textsOf(stored.value("userScope", Json())))
                    users.push_back(contactJson(s, u));
                // Department ids that match none are left out of the info, while the draft's own
                // groupScope still holds them.
                Json groups = Json::array();
                for (const auto& g : textsOf(stored.value("groupScope", Json())))
                    for (const auto& d : s.departments)
                        if (d.id == g)
                            groups.push_back({ { "id", d.id }, { "fullname", d.fullname }, { "type", "1" } });
                record["userScopeInfo"] = users;
                record["groupScopeInfo"] = groups;
                return record;
            }
        return std::nullopt;
    });
}

bool DemoWorld::deleteDraft(const std::string& userId, const std::string& id)
{
    return state_->withLock([&](State& s) {
        const auto before = s.drafts.size();
        // Id and owner must both match. The result is false both for an unknown id and for another
        // user's draft, so the caller cannot tell the two apart.
        std::erase_if(s.drafts, [&](const Json& d) { return textOf(d, "id") == id && textOf(d, "createdById") == userId; });
        return s.drafts.size() != before;
    });
}

// Takes no lock itself: memberActivities() calls it inside withLock, and the pointers below need
// the posts to stay unchanged meanwhile. Announcements are not counted as a member's work.
Json demoMemberWork(const DemoFeedState& feed, const std::string& memberId)
{
    std::vector<const DemoFeedState::Post*> work;
    for (const auto& post : feed.posts)
        if (post.from == memberId && (post.objectType == "101" || post.objectType == "105"))
            work.push_back(&post);
    // The stored list is grouped by kind at the start, so posts and reports have to be brought
    // into one order by time here.
    std::stable_sort(work.begin(), work.end(), [](const auto* a, const auto* b) { return a->createdMs > b->createdMs; });
    Json items = Json::array();
    // The type goes out as a number because memberActivities() compares it with an int. The id
    // joins type and id, as in "101-r1", and attachTotal adds pictures and files.
    for (const auto* post : work)
        items.push_back({ { "id", post->objectType + "-" + post->id }, { "objectId", post->id },
            { "objectType", std::stoi(post->objectType) }, { "title", post->title }, { "content", post->content },
            { "createdAt", post->createdMs }, { "attachTotal", post->pictureIds.size() + post->files.size() } });
    return items;
}

// --- Routes ---

void addFeedRoutes(DemoRouteTable& routes, const DemoServiceHooks& service)
{
    addFeedReportRoutes(routes, service);
    // The feed lists: pages by "offset" and "limit", newest first.
    for (const auto& [path, objectType] : { std::pair { "posts", "105" }, std::pair { "announcements", "104" } }) {
        // Copied into a string that the handler owns, as it runs long after this loop has ended.
        const std::string type = objectType;
        routes.add("GET", path, [service, type](const DemoCall& c) {
            return demoOk(service.world.feedPage(c.userId, type, c.queryNumber("offset", 0), c.queryNumber("limit", 25),
                service.endpoints().apiBase + "files/"));
        });
    }
    routes.add("GET", "comments/list/withLog", [service](const DemoCall& c) {
        // The file base is asked for on each request and carries the closing slash that
        // pictureUrls() needs.
        return demoOk(service.world.comments(c.request.queryValue("objectType"), c.request.queryValue("objectId"),
            service.endpoints().apiBase + "files/"));
    });
    routes.add("GET", "notifications/unreadlist", [service](const DemoCall& c) {
        return demoOk(service.world.commentNotices(c.userId, c.queryNumber("offset", 0), c.queryNumber("limit", 10),
            service.endpoints().apiBase + "files/"));
    });
    routes.add("POST", "comments", [service](const DemoCall& c) {
        std::string error;
        const auto comment = service.world.addComment(c.userId, c.body, service.endpoints().apiBase + "files/", error);
        return comment ? demoOk(*comment) : demoRefused("1", error);
    });
    // Detail and deletion work alike for the three kinds; the path settles the type, so an id is
    // found only under the path of its own kind.
    for (const auto& [path, objectType] : { std::pair { "reports/*", "101" }, std::pair { "announcements/*", "104" },
             std::pair { "posts/*", "105" } }) {
        const std::string type = objectType;
        routes.add("GET", path, [service, type](const DemoCall& c) {
            std::string error;
            const auto detail = service.world.workDetail(c.userId, type, c.segments[0], service.endpoints().apiBase + "files/", error);
            // A post that is gone and one the user may not see share the code 40012 and differ
            // only in the text.
            return detail ? demoOk(*detail) : demoRefused("40012", error);
        });
        routes.add("DELETE", path, [service, type](const DemoCall& c) {
            std::string error;
            return service.world.deleteWork(c.userId, type, c.segments[0], error) ? demoOk(Json::object())
                                                                                 : demoRefused("1", error);
        });
    }
    // The share detail reads its post through the projects' path, project or not.
    routes.add("GET", "projects/posts/*", [service](const DemoCall& c) {
        // The projects are asked first. If there are none, or the id is not an activity of theirs,
        // the post is looked up in the feed, where opening it also marks it as read.
        if (const auto projects = service.world.projects())
            if (auto activity = projects->activityDetail(c.segments[0], service.endpoints().apiBase))
                return demoOk(*activity);
        std::string error;
        const auto detail = service.world.workDetail(c.userId, "105", c.segments[0], service.endpoints().apiBase + "files/", error);
        return detail ? demoOk(*detail) : demoRefused("40012", error);
    });
    routes.add("POST", "announcements", [service](const DemoCall& c) {
        std::string error;
        const auto sent = service.world.addAnnouncement(c.userId, c.body, error);
        return sent ? demoOk(*sent) : demoRefused("1", error);
    });
    routes.add("POST", "likes", [service](const DemoCall& c) {
        // For type "105" the projects may take the like; only when they do not is it looked for in
        // the feed. Other types go straight to the feed.
        if (const auto projects = service.world.projects())
            if (demoTextAt(c.body, "objectType") == "105" && projects->toggleActivityLike(demoTextAt(c.body, "objectId"), c.userId))
                return demoOk(Json::object());
        std::string error;
        const auto liked = service.world.toggleWorkLike(c.userId, c.body, error);
        return liked ? demoOk(*liked) : demoRefused("1", error);
    });
    routes.add("DELETE", "comments/*", [service](const DemoCall& c) {
        std::string error;
        return service.world.deleteComment(c.userId, c.segments[0], error) ? demoOk(Json::object()) : demoRefused("1", error);
    });
    // Creating uses POST and updating uses PUT; the same flag selects the method here and the
    // branch in saveDraft().
    for (const auto& [path, update] : { std::pair { "draftBox/create", false }, std::pair { "draftBox/update", true } }) {
        const bool isUpdate = update;
        routes.add(isUpdate ? "PUT" : "POST", path, [service, isUpdate](const DemoCall& c) {
            std::string error;
            const auto saved = service.world.saveDraft(c.userId, c.body, isUpdate, error);
            return saved ? demoOk(*saved) : demoRefused("1", error);
        });
    }
    routes.add("GET", "draftBox/get/*", [service](const DemoCall& c) {
        const auto record = service.world.draft(c.userId, c.segments[0]);
        return record ? demoOk(*record) : demoRefused("1", "草稿不存在");
    });
    routes.add("DELETE", "draftBox/delete/*", [service](const DemoCall& c) {
        return service.world.deleteDraft(c.userId, c.segments[0]) ? demoOk(Json::object()) : demoRefused("1", "草稿不存在");
    });
    routes.add("GET", "reports/statistics/users", [service](const DemoCall& c) {
        // Without "commit" the value is 0, so those who have not handed in a report are listed.
        return demoOk(service.world.reportStatisticsUsers(c.queryNumber("commit", 0)));
    });
}
