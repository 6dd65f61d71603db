/*
 * Builds a world from a seed and holds the checks that seed readers share. load accepts a single
 * file or a folder, whose files it merges into one object, and hands the text to fromText, which
 * lets the subsystems read their parts into a new state. Faults in the seed are thrown, caught in
 * fromText and returned as a text with the origin in front; for a folder, load then puts the
 * responsible file in its place where it can. The caller gets a fully read world or nullptr.
 */
#include "DemoWorld.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "DemoRoutes.h"
#include "DemoWorldState.h"
#include "platform/foundation/JsonParse.h"

using namespace demoworld;
using State = DemoWorld::State;

namespace demoworld {

// Goes over the input once, so the ampersand of a replacement is not escaped again. Both kinds of
// quote are replaced, which lets the result stand in an attribute value too.
std::string htmlEscaped(std::string_view text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

// fail has to throw, since the iterator is used right after it. find gives end() for a value that
// is no object, so that is reported like a missing key.
std::string requiredText(const Json& object, const char* key, const std::string& where)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string() || it->get_ref<const std::string&>().empty())
        fail(where, std::string("\"") + key + "\" must be a non-empty text");
    return it->get<std::string>();
}

// A missing key gives an empty text, but a key that is present with null or a number is a fault.
std::string optionalText(const Json& object, const char* key, const std::string& where)
{
    const auto it = object.find(key);
    if (it == object.end())
        return {};
    if (!it->is_string())
        fail(where, std::string("\"") + key + "\" must be a text");
    return it->get<std::string>();
}

// The reference points into object, so do not pass a temporary and keep the result.
const Json& requiredArray(const Json& object, const char* key, const std::string& where)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_array())
        fail(where, std::string("\"") + key + "\" must be an array");
    return *it;
}

// The place in a fault is built up to the entry: for where "chats[1]" and key "members", an empty
// third id is reported at "chats[1].members[2]". Duplicates are kept.
std::vector<std::string> idList(const Json& object, const char* key, const std::string& where)
{
    std::vector<std::string> ids;
    const Json& array = requiredArray(object, key, where);
    for (std::size_t i = 0; i < array.size(); ++i) {
        if (!array[i].is_string() || array[i].get_ref<const std::string&>().empty())
            fail(where + "." + key + "[" + std::to_string(i) + "]", "must be a non-empty id text");
        ids.push_back(array[i].get<std::string>());
    }
    return ids;
}

} // namespace demoworld

namespace {

std::optional<std::string> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::stringstream text;
    text << in.rdbuf();
    // Tests the input stream, not text: copying an empty file sets the fail bit of text, yet it
    // should count as read and give an empty string.
    if (in.bad())
        return std::nullopt;
    return text.str();
}

// The top-level key a seed fault's place starts with ("users" of
// "users[2].mobile").
std::string sectionOf(const std::string& message)
{
    // Without any of these characters find_first_of gives npos, and the whole message is returned.
    return message.substr(0, message.find_first_of("[.:"));
}

} // namespace

// --- Loading ---

DemoWorld::DemoWorld(std::unique_ptr<platform::Guarded<State>> state)
    : state_(std::move(state))
{
}

// Defined here, where DemoWorldState.h has made State complete; the unique_ptr needs that to
// delete it.
DemoWorld::~DemoWorld() = default;

std::unique_ptr<DemoWorld> DemoWorld::load(const std::string& path, std::string& error)
{
    std::error_code failed;
    // A path that does not exist is no directory either, so it takes the file branch and is
    // reported there as unreadable.
    if (!std::filesystem::is_directory(path, failed)) {
        const auto text = readFile(path);
        if (!text) {
            error = path + ": cannot be read";
            return nullptr;
        }
        return fromText(*text, error, path);
    }

    // A folder of world files, one per subsystem: their top-level keys make
    // one seed. A fault names the file that holds its key.
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(path, failed))
        if (entry.path().extension() == ".json")
            files.push_back(entry.path());
    if (failed) {
        error = path + ": cannot be read";
        return nullptr;
    }
    // Directory order is unspecified. Sorting makes the same file take the blame for a duplicate
    // key in each run: with "chats" in both account.json and chat.json, it is chat.json.
    std::sort(files.begin(), files.end());
    Json seed = Json::object();
    std::map<std::string, std::string> fileOfKey;
    for (const auto& file : files) {
        const std::string name = file.string();
        const auto text = readFile(name);
        if (!text) {
            error = name + ": cannot be read";
            return nullptr;
        }
        const Json part = platform::parseJson(*text);
        if (part.is_discarded()) {
            error = name + ": not a JSON text (or nested too deeply)";
            return nullptr;
        }
        if (!part.is_object()) {
            error = name + ": seed: must be a JSON object";
            return nullptr;
        }
        for (const auto& [key, value] : part.items()) {
            // emplace leaves an existing entry alone, so at->second is the file that gave the key
            // first.
            if (auto [at, fresh] = fileOfKey.emplace(key, name); !fresh) {
                error = name + ": \"" + key + "\" is given in " + at->second + " already";
                return nullptr;
            }
            seed[key] = value;
        }
    }
    if (files.empty()) {
        error = path + ": holds no world file (*.json)";
        return nullptr;
    }
    // Passing path as the origin matters: the code below cuts exactly that and the ": " after it
    // off the error.
    auto world = fromText(seed.dump(), error, path);
    if (!world) {
        // "<folder>: users[2]: ..." becomes "<folder>/directory.json: users[2]: ...".
        const std::string fault = error.substr(path.size() + 2);
        // A fault that starts with no known key, such as nlohmann's own messages, which begin with
        // "[", keeps the folder's name.
        if (const auto file = fileOfKey.find(sectionOf(fault)); file != fileOfKey.end())
            error = file->second + ": " + fault;
    }
    return world;
}

std::unique_ptr<DemoWorld> DemoWorld::fromText(std::string_view text, std::string& error, std::string_view origin)
{
    const Json json = platform::parseJson(text);
    if (json.is_discarded()) {
        error = std::string(origin) + ": not a JSON text (or nested too deeply)";
        return nullptr;
    }
    auto state = std::make_unique<platform::Guarded<State>>();
    try {
        // The clock is read once, so all subsystems count their "minutesAgo" from the same moment.
        Seed seed { json, nowMs(), {} };
        state->withLock([&](State& s) {
            for (const auto& subsystem : demoSubsystems())
                subsystem.readSeed(seed, s);
        });
    } catch (const SeedError& e) {
        error = std::string(origin) + ": " + e.message;
        return nullptr;
    } catch (const nlohmann::json::exception& e) {
        error = std::string(origin) + ": " + e.what();
        return nullptr;
    }
    // make_unique cannot reach the private constructor.
    return std::unique_ptr<DemoWorld>(new DemoWorld(std::move(state)));
}
