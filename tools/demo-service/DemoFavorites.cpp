// Favourites (world/favorites.json): each user's favourites of every kind,
// newest first. POST "favorites" keeps a new one with the signed-in user as
// its saver, GET "favorites/list" pages them ("offset", "limit"), DELETE
// "favorites/{id}" takes one away. The seeded voice favourite holds a real
// MP3 of the build's demo voices, and the picture favourite a seeded picture.
#include <algorithm>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "DemoRoutes.h"
#include "DemoWorldState.h"

using namespace demoworld;

namespace {

// All favourites of the running service, kept apart from the world's state and its lock. Every
// access to the containers and the counter has to hold mutex, since the seed reader and the route
// handlers share the one instance.
struct Favorites {
    std::mutex mutex;
    // Per user, newest first.
    std::map<std::string, std::vector<Json>> byUser;
    // Id and full name of each seeded user, copied when the seed is read, so the list can name
    // people without asking the world.
    std::map<std::string, Json> users;
    // Feeds the "fav" ids of seeded and new favourites alike. It is not lowered when one is
    // deleted, so an id is not given out twice between two seed reads.
    std::int64_t nextId = 1;
};

Favorites& favorites()
{
    // Created on the first call and kept until the program ends; C++ makes this first
    // initialisation thread-safe, but later use still needs the mutex.
    static Favorites kept;
    return kept;
}

Json userInfo(const Favorites& f, const std::string& id)
{
    // The caller must hold the mutex. A person who is not in the seed is returned with the id
    // alone and no "fullname".
    const auto found = f.users.find(id);
    return found == f.users.end() ? Json { { "id", id } } : found->second;
}

// Gives the JSON key under which a favourite of this code carries its content: "112" leads to
// linksObject, "110" to msgObject and "104" to favoriteWorkObject. A null result, as for "102",
// means that the code cannot be kept, so callers must test it before using it as a key.
const char* payloadKey(const std::string& code)
{
    if (code == "112")
        return "linksObject";
    if (code == "108" || code == "109" || code == "110" || code == "111")
        return "msgObject";
    if (code == "101" || code == "103" || code == "104" || code == "105" || code == "106")
        return "favoriteWorkObject";
    return nullptr;
}

} // namespace

// "favorites": [{"of" (the saver), "from" (the author), "type" (the code),
// "objectId"?, "minutesAgo", "payload"? , "voiceSeconds"? , "picture"?}].
void readFavoritesSeed(Seed& seed, DemoWorld::State& state)
{
    auto& f = favorites();
    std::lock_guard lock(f.mutex);
    // Everything from an earlier read is dropped first, so reading a seed again replaces the
    // favourites and starts the ids at fav1.
    f.byUser.clear();
    f.users.clear();
    f.nextId = 1;
    for (const auto& user : seed.json.value("users", Json::array()))
        if (user.is_object())
            f.users[textOf(user, "id")] = { { "id", textOf(user, "id") }, { "fullname", textOf(user, "fullname") } };
    const Json list = seed.json.value("favorites", Json::array());
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Json& item = list[i];
        const std::string at = "favorites[" + std::to_string(i) + "]";
        const std::string of = requiredText(item, "of", at);
        const std::string from = requiredText(item, "from", at);
        const std::string code = requiredText(item, "type", at);
        const char* key = payloadKey(code);
        if (!key)
            fail(at, "\"type\" " + code + " has no favourites");
        Json payload = item.value("payload", Json::object());
        // A voice of 5 seconds reads voice-5s.mp3 and gets the duration "5.000000"; the length is
        // the file's size in bytes. The index in the list makes the file id, so the third entry
        // becomes favvoice2. An unreadable or empty file stops the seed.
        if (const auto seconds = item.value("voiceSeconds", 0); seconds > 0) {
            const std::string path = std::string(QUORBEL_DEMO_VOICES) + "/voice-" + std::to_string(seconds) + "s.mp3";
            std::ifstream in(path, std::ios::binary);
            std::stringstream sound;
            sound << in.rdbuf();
            if (!in || sound.str().empty())
                fail(at, "its sound " + path + " cannot be read (the build makes it)");
            const std::string id = "favvoice" + std::to_string(i);
            payload["id"] = id;
            payload["duration"] = std::to_string(seconds) + ".000000";
            payload["audioType"] = "mp3";
            payload["length"] = std::to_string(sound.str().size());
            state.files[id] = sound.str();
        }
        // The colour is read as hexadecimal, so "ff8800" becomes 0xff8800. The url is stored
        // relative, as in "files/favpicture3", and the list route puts the service's address in
        // front of it.
        if (const auto colour = item.value("picture", std::string()); !colour.empty()) {
            const std::string id = "favpicture" + std::to_string(i);
            state.files[id] = demoPicturePng(480, 320, unsigned(std::stoul(colour, nullptr, 16)));
            payload["url"] = "files/" + id;
        }
        Json favourite { { "id", "fav" + std::to_string(f.nextId++) },
                         { "createdAt", std::to_string(seed.startMs - minutesAgoMs(item, at)) },
                         { "favoriteObjectType", code }, { "objectCreatedById", from }, { key, payload } };
        if (item.contains("objectId"))
            favourite["favoriteObjectId"] = textOf(item, "objectId");
        f.byUser[of].push_back(std::move(favourite));
    }
    // The seed may list favourites in any order, so each user's list is sorted here; the routes
    // rely on newest first. Equal times keep their order in the seed.
    for (auto& [user, kept] : f.byUser)
        std::stable_sort(kept.begin(), kept.end(), [](const Json& a, const Json& b) {
            // createdAt is kept as text and is turned into a number for comparing, as texts of
            // different length would sort wrongly.
            return std::stoll(a.value("createdAt", "0")) > std::stoll(b.value("createdAt", "0"));
        });
}

void addFavoritesRoutes(DemoRouteTable& routes, const DemoServiceHooks& service)
{
    // The base is worked out for each request and not when the routes are added; without an
    // endpoints hook it is empty.
    auto fileBase = [service] { return service.endpoints ? service.endpoints().apiBase + "files/" : std::string(); };
    routes.add("POST", "favorites", [](const DemoCall& c) {
        const std::string code = textOf(c.body, "favoriteObjectType");
        const char* key = payloadKey(code);
        // The presence of the key is checked before c.body[key] is read below, because reading a
        // missing key of a constant JSON object is undefined.
        if (!key || !c.body.contains(key) || textOf(c.body, "objectCreatedById").empty())
            return demoRefused("1", "收藏失败");
        auto& f = favorites();
        std::lock_guard lock(f.mutex);
        Json favourite { { "id", "fav" + std::to_string(f.nextId++) }, { "createdAt", std::to_string(nowMs()) },
                         { "favoriteObjectType", code }, { "objectCreatedById", textOf(c.body, "objectCreatedById") },
                         { key, c.body[key] } };
        if (c.body.contains("favoriteObjectId"))
            favourite["favoriteObjectId"] = textOf(c.body, "favoriteObjectId");
        // Inserting at the front keeps the list newest first without another sort. A user's first
        // favourite creates his list.
        auto& mine = f.byUser[c.userId];
        mine.insert(mine.begin(), favourite);
        return demoOk(Json::object());
    });
    routes.add("GET", "favorites/list", [fileBase](const DemoCall& c) {
        // The offset is at least 0 and the limit lies between 1 and 100. Offset 20 with limit 25
        // covers the indexes 20 to 44, or fewer where the list ends.
        const int offset = std::max(0, c.queryNumber("offset", 0));
        const int limit = std::clamp(c.queryNumber("limit", 25), 1, 100);
        auto& f = favorites();
        std::lock_guard lock(f.mutex);
        Json items = Json::array();
        const auto& mine = f.byUser[c.userId];
        for (std::size_t i = std::size_t(offset); i < mine.size() && i < std::size_t(offset + limit); ++i) {
            // Works on a copy, so the names and the full address added below are not stored. A url
            // starting with "files/" loses those six characters and gets the file base instead;
            // other urls stay as they are.
            Json item = mine[i];
            item["objectCreatedByIdInfo"] = userInfo(f, textOf(item, "objectCreatedById"));
            item["createdByIdInfo"] = userInfo(f, c.userId);
            // Seeded pictures and voices live under the service's file base.
            for (const char* key : { "msgObject" })
                if (item.contains(key) && item[key].is_object() && item[key].value("url", "").rfind("files/", 0) == 0)
                    item[key]["url"] = fileBase() + item[key]["url"].get<std::string>().substr(6);
            items.push_back(std::move(item));
        }
        return demoOk({ { "items", items } });
    });
    routes.add("DELETE", "favorites/*", [](const DemoCall& c) {
        auto& f = favorites();
        std::lock_guard lock(f.mutex);
        auto& mine = f.byUser[c.userId];
        // Only the caller's own list is searched, so the id of another user's favourite is
        // answered like an unknown one. The loop is left right after the erase, which makes the
        // iterator invalid.
        for (auto it = mine.begin(); it != mine.end(); ++it)
            if (textOf(*it, "id") == c.segments[0]) {
                mine.erase(it);
                return demoOk(Json::object());
            }
        return demoRefused("404", "收藏不存在");
    });
}
