// Search (no world file of its own): every object the demo world is seeded
// with — reports, field work, tasks, announcements, documents, share posts,
// approvals and projects — indexed once when the world is read, and the net
// disk's files by name as the user sees them at the time of asking (uploads
// included, someone else's personal folder left out); searched
// by "search/v1.8/group" (three hits a document type, with its count) and
// "search/type" (15 hits a page, with the "start", "end" and "froms"
// filters). The words found are marked "<em>" … "</em>" in titles and
// contents.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "DemoFiles.h"
#include "DemoRoutes.h"
#include "DemoWorld.h"
#include "DemoWorldState.h"

using namespace demoworld;

namespace {

// One searchable object, seeded or from the net disk. Both places that build it use brace lists
// without field names, so the order of the fields matters.
struct Document {
    int type = 0;
    std::string id;
    std::string author;
    std::string title;
    std::string content;
    std::int64_t createdMs = 0;
    Json extra = Json::object();
};

// The documents stay in the order they were read, which is also the order of the hits; nothing
// sorts them by time. The routes hold the mutex for a whole search, and readSearchSeed holds it
// while it refills both containers.
struct Index {
    std::mutex mutex;
    std::vector<Document> documents;
    std::map<std::string, Json> users;
};

// There is one index per process, not per world, so reading a second seed replaces what the first
// one put in.
Index& searchIndex()
{
    static Index kept;
    return kept;
}

// Copies the text and wraps each occurrence from left to right without overlaps: in "aaa" the word
// "aa" marks the first two letters and the third is copied plain. Bytes are compared, so case
// counts.
std::string marked(const std::string& text, const std::string& word)
{
    // An empty word is found at once without moving `from` on, so the loop below would never end.
    if (word.empty())
        return text;
    std::string out;
    std::size_t from = 0;
    for (auto at = text.find(word); at != std::string::npos; at = text.find(word, from)) {
        out += text.substr(from, at - from) + "<em>" + word + "</em>";
        from = at + word.size();
    }
    return out + text.substr(from);
}

// Reads the index's users, so the caller must hold the index's mutex.
Json hitOf(const Index& index, const Document& d, const std::string& word)
{
    Json hit { { "dbId", d.id }, { "title", marked(d.title, word) }, { "content", marked(d.content, word) },
               { "createAt", std::to_string(d.createdMs) } };
    const auto user = index.users.find(d.author);
    // An author who is not among the seeded users is shown by id alone, without a full name.
    hit["createByInfo"] = user == index.users.end() ? Json { { "id", d.author } } : user->second;
    // The type's own keys go in last and would replace a key of the same name set above.
    for (const auto& [key, value] : d.extra.items())
        hit[key] = value;
    return hit;
}

// The first field present wins, in the order minutes, hours, days; an item with none of them
// counts as created at the start. "hoursAgo" 2 gives startMs minus 7,200,000.
std::int64_t agoMs(const Seed& seed, const Json& item)
{
    if (item.contains("minutesAgo"))
        return seed.startMs - std::int64_t(item.value("minutesAgo", 0)) * 60000;
    if (item.contains("hoursAgo"))
        return seed.startMs - std::int64_t(item.value("hoursAgo", 0)) * 3600000;
    // The number is widened before the product: 30 days are 2,592,000,000 ms, more than a 32-bit
    // int holds.
    if (item.contains("createdDaysAgo"))
        return seed.startMs - std::int64_t(item.value("createdDaysAgo", 0)) * 86400000;
    return seed.startMs;
}

// An empty word matches every document, so "search/type" without a query lists the whole type.
bool matches(const Document& d, const std::string& word)
{
    return word.empty() || d.title.find(word) != std::string::npos || d.content.find(word) != std::string::npos;
}

// No seeded document has this number; its hits are made anew for each request.
constexpr int kNetDiskType = 8;

// The net disk's files the user sees whose names hold the word.
std::vector<Document> netDiskDocuments(const DemoNetDisk* disk, const std::string& userId, const std::string& word)
{
    std::vector<Document> documents;
    if (!disk)
        return documents;
    for (const auto& file : disk->filesSeenBy(userId, word))
        documents.push_back({ kNetDiskType, file.id, file.creator, file.name, "", file.createdMs,
            { { "fileMeta", { { "id", file.id }, { "name", file.name }, { "length", std::to_string(file.length) } } } } });
    return documents;
}

// The documents of the type the request asks for, with its filters.
std::vector<Document> found(const Index& index, const DemoNetDisk* disk, int type, const std::string& word, const DemoCall& c)
{
    // Text that is no number gives 0, which the checks below take as no limit. Both limits are
    // inclusive and in milliseconds, like createdMs.
    const auto start = std::strtoll(c.request.queryValue("start").c_str(), nullptr, 10);
    const auto end = std::strtoll(c.request.queryValue("end").c_str(), nullptr, 10);
    std::vector<std::string> froms;
    // The key may be repeated; a document passes when its author is any one of the values.
    for (const auto& [key, value] : c.request.queryPairs)
        if (key == "froms")
            froms.push_back(value);
    const std::vector<Document> fromDisk = type == kNetDiskType ? netDiskDocuments(disk, c.userId, word) : std::vector<Document> {};
    std::vector<Document> hits;
    for (const auto* documents : { &index.documents, &fromDisk })
        for (const auto& d : *documents) {
            // Net disk files pass through here too, so their names must hold the word in the same
            // case, whatever filesSeenBy accepted.
            if ((type && d.type != type) || !matches(d, word))
                continue;
            if ((start > 0 && d.createdMs < start) || (end > 0 && d.createdMs > end))
                continue;
            if (!froms.empty() && std::find(froms.begin(), froms.end(), d.author) == froms.end())
                continue;
            hits.push_back(d);
        }
    return hits;
}

} // namespace

// Lists absent from the seed count as empty. Everything is cleared first, so reading again leaves
// no duplicates.
void readSearchSeed(Seed& seed, DemoWorld::State&)
{
    auto& index = searchIndex();
    std::lock_guard lock(index.mutex);
    index.documents.clear();
    index.users.clear();
    const Json& w = seed.json;
    for (const auto& user : w.value("users", Json::array()))
        index.users[textOf(user, "id")] = { { "id", textOf(user, "id") }, { "fullname", textOf(user, "fullname") } };
    // `author` is the name of the key that holds the author's id, since it differs from list to
    // list.
    auto add = [&](int type, const Json& item, const char* author, const std::string& title, const std::string& content, Json extra = Json::object()) {
        index.documents.push_back({ type, textOf(item, "id"), textOf(item, author), title, content, agoMs(seed, item), std::move(extra) });
    };
    for (const auto& r : w.value("reports", Json::array()))
        add(1, r, "from", textOf(r, "title"), textOf(r, "content"));
    const Json outdoor = w.value("outdoor", Json::object()).value("records", Json::array());
    // The place is joined to the content, so a search for it finds the record and the hit shows
    // it.
    for (const auto& r : outdoor)
        add(2, r, "from", textOf(r, "title"), textOf(r, "content") + " " + textOf(r, "place"));
    for (const auto& t : w.value("tasksOutsideProjects", Json::array()))
        add(3, t, "createdBy", textOf(t, "title"), textOf(t, "content"));
    for (const auto& a : w.value("announcements", Json::array()))
        add(4, a, "from", textOf(a, "title"), textOf(a, "content"));
    for (const auto& p : w.value("posts", Json::array()))
        add(6, p, "from", "", textOf(p, "content"));
    // Title and subtitle come from the record's "meta", but id, owner and age from the record
    // itself.
    for (const auto& r : w.value("approvalRecords", Json::array())) {
        const Json meta = r.value("meta", Json::object());
        add(7, r, "owner", textOf(meta, "title"), textOf(meta, "subtitle"),
            { { "approvalDbId", textOf(r, "id") }, { "type", textOf(r, "type") } });
    }
    for (const auto& p : w.value("projects", Json::array())) {
        add(9, p, "ownerId", textOf(p, "title"), textOf(p, "description"));
        const Json leaders = p.value("leaders", Json::array());
        // The first leader, when there is one given as text, replaces "ownerId" as the author.
        // This relies on back() still being the project, so it must come before its tasks are
        // added.
        if (!leaders.empty() && leaders.front().is_string())
            index.documents.back().author = leaders.front().get<std::string>();
        for (const auto& t : p.value("tasks", Json::array())) {
            add(3, t, "createdBy", textOf(t, "title"), textOf(t, "content"));
            // A file of a task is a document of its own, with its own id, author and age; only its
            // name can match.
            for (const auto& file : t.value("files", Json::array()))
                add(5, file, "createdBy", textOf(file, "name"), "",
                    { { "fileMeta", { { "id", textOf(file, "id") }, { "name", textOf(file, "name") },
                                      { "length", std::to_string(file.value("length", 0)) } } } });
        }
    }
}

void addSearchRoutes(DemoRouteTable& routes, const DemoServiceHooks& service)
{
    // The routes keep a pointer to the world and not the hooks, which are a local of DemoService's
    // constructor and gone by the time a request comes.
    DemoWorld* world = &service.world;
    routes.add("GET", "search/v1.8/group", [world](const DemoCall& c) {
        const std::string word = c.request.queryValue("query");
        if (word.empty())
            return demoRefused("1", "请输入搜索内容");
        // Kept in a local for the whole search, because found() is given just the raw pointer.
        const auto disk = world->netDisk();
        auto& index = searchIndex();
        std::lock_guard lock(index.mutex);
        Json groups = Json::array();
        for (int type : { 1, 2, 3, 4, 5, 6, 7, kNetDiskType, 9 }) {
            const auto hits = found(index, disk.get(), type, word, c);
            if (hits.empty())
                continue;
            Json elements = Json::array();
            for (std::size_t i = 0; i < hits.size() && i < 3; ++i)
                elements.push_back(hitOf(index, hits[i], word));
            // The count is of all hits, not of those listed: seven hits give "numFound" 7 and
            // three elements. Types without hits are left out.
            groups.push_back({ { "docTypeId", type }, { "numFound", hits.size() }, { "elements", elements } });
        }
        return demoOk({ { "groupElements", groups } });
    });
    routes.add("GET", "search/type", [world](const DemoCall& c) {
        const std::string word = c.request.queryValue("query");
        const int type = c.queryNumber("type", 0);
        // A negative offset would become a huge number as std::size_t. The offset counts hits, not
        // pages: 15 gives the hits 15 to 29.
        const int offset = std::max(0, c.queryNumber("offset", 0));
        const auto disk = world->netDisk();
        auto& index = searchIndex();
        std::lock_guard lock(index.mutex);
        Json elements = Json::array();
        // Without a type the answer is an empty list, not a refusal.
        if (type > 0) {
            const auto hits = found(index, disk.get(), type, word, c);
            for (std::size_t i = std::size_t(offset); i < hits.size() && i < std::size_t(offset) + 15; ++i)
                elements.push_back(hitOf(index, hits[i], word));
        }
        return demoOk({ { "elements", elements } });
    });
}
