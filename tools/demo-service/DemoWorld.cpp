#include "DemoWorld.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include "platform/foundation/JsonParse.h"

namespace {

// The broker's topic the app publishes chat messages to, and each user's own.
constexpr const char* kMessageTopic = "messages/add";
constexpr const char* kUserTopicPrefix = "u/";
constexpr int kMaxHistoryPage = 200;

std::int64_t nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// A version or id text as a number; 0 for anything else.
std::int64_t numberOf(const std::string& text)
{
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    return end && end != text.c_str() && *end == '\0' && value > 0 ? value : 0;
}

std::string hexOf(const unsigned char* bytes, std::size_t length)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(length * 2);
    for (std::size_t i = 0; i < length; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

std::string sha256Hex(std::string_view text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr) != 1)
        return {};
    return hexOf(digest, length);
}

std::string lowerCase(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// A member as the app reads ids: a text, or a whole number as its digits.
std::string textOf(const Json& object, const char* key)
{
    if (!object.is_object())
        return {};
    const auto it = object.find(key);
    if (it == object.end())
        return {};
    if (it->is_string())
        return it->get<std::string>();
    if (it->is_number_integer())
        return it->dump();
    return {};
}

// The seed's faults, each naming where it lies ("users[2]: ...").
struct SeedError {
    std::string message;
};

[[noreturn]] void fail(const std::string& where, const std::string& what)
{
    throw SeedError { where + ": " + what };
}

std::string requiredText(const Json& object, const char* key, const std::string& where)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string() || it->get_ref<const std::string&>().empty())
        fail(where, std::string("\"") + key + "\" must be a non-empty text");
    return it->get<std::string>();
}

std::string optionalText(const Json& object, const char* key, const std::string& where)
{
    const auto it = object.find(key);
    if (it == object.end())
        return {};
    if (!it->is_string())
        fail(where, std::string("\"") + key + "\" must be a text");
    return it->get<std::string>();
}

const Json& requiredArray(const Json& object, const char* key, const std::string& where)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_array())
        fail(where, std::string("\"") + key + "\" must be an array");
    return *it;
}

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

} // namespace

// --- The world's state ---

struct DemoWorld::State {
    struct User {
        std::string id;
        std::string fullname;
        std::string jobTitle;
        std::string mobile;
        std::string email;
    };
    struct Department {
        std::string id;
        std::string fullname;
        std::string parentId;
        std::string managerId;
        std::vector<std::string> userIds;
    };
    struct Account {
        std::string login;  // lower case
        std::string userId;
        std::string salt;
        std::string sha256;
        // What the account's tokens are made from: the first password's
        // digest, kept through password changes so that the session that
        // changed it goes on.
        std::string tokenKey;
    };
    struct Message {
        std::int64_t version = 0;
        std::string id;
        std::string uuid;
        std::string sourceId;
        std::string content;  // the message content's JSON text
        std::string contentType;
        std::int64_t createdMs = 0;
    };
    struct Chat {
        std::string id;  // groups only: a direct chat is named by its other member
        bool group = false;
        std::string fullname;
        std::vector<std::string> members;
        std::map<std::string, int> unread;
        std::vector<Message> messages;  // oldest first
        std::int64_t version = 0;
        std::int64_t updatedMs = 0;

        bool hasMember(const std::string& userId) const
        {
            return std::find(members.begin(), members.end(), userId) != members.end();
        }
        // A direct chat's member other than the user.
        std::string otherThan(const std::string& userId) const
        {
            for (const auto& m : members)
                if (m != userId)
                    return m;
            return {};
        }
        // The conversation's id as the user's app names it.
        std::string idFor(const std::string& userId) const { return group ? id : otherThan(userId); }
    };

    // Member pages and administration: changed roles, statuses and fields of
    // members, and the join requests with their reviews.
    std::map<std::string, std::vector<std::string>> memberRoles;
    std::map<std::string, Json> memberFields;
    std::vector<Json> joinRequests = {
        { { "id", "j1" }, { "fullname", "林晓" }, { "mobile", "13900001111" }, { "jobTitle", "设计师" },
            { "joinedAt", "1765000000000" }, { "status", "0" } },
        { { "id", "j2" }, { "fullname", "郑凯" }, { "mobile", "13900002222" }, { "jobTitle", "" },
            { "joinedAt", "1765100000000" }, { "status", "0" } },
    };
    // The organisation's first member (who opened it) and the department
    // managers hold the administrator role until someone changes it.
    bool isManager(const std::string& userId) const
    {
        if (!users.empty() && users.front().id == userId)
            return true;
        for (const auto& d : departments)
            if (d.managerId == userId)
                return true;
        return false;
    }
    // An administrator by a role change, else by the seed's list or as the
    // organisation's first member or a department's manager.
    bool isAdmin(const std::string& userId) const
    {
        if (auto it = memberRoles.find(userId); it != memberRoles.end())
            return std::find(it->second.begin(), it->second.end(), "1") != it->second.end();
        return administrators.count(userId) || isManager(userId);
    }

    // The Me page: what each user edited on the profile screen, the
    // message-notification settings last saved, and the feedback received.
    std::map<std::string, Json> profileFields;
    std::map<std::string, Json> notifyConfigs;
    std::vector<std::string> feedback;

    // Accounts: the SMS and picture codes of each number (not seeded).
    struct SmsState {
        std::string code;
        std::int64_t issuedMs = 0;
        int codesSincePicture = 0;
        std::string pictureCode;
    };
    std::map<std::string, SmsState> sms;
    const Account* accountForMobile(const std::string& mobile) const
    {
        for (const auto& a : accounts) {
            const User* u = user(a.userId);
            if (a.login == mobile || (u && u->mobile == mobile))
                return &a;
        }
        return nullptr;
    }

    // Contact book: the administrators (seed "administrators") and the
    // account status an administrator gave a member ("1" when none).
    std::set<std::string> administrators;
    std::map<std::string, std::string> memberStatus;

    std::string organizationId;
    std::string organizationName;
    std::vector<User> users;
    std::vector<Department> departments;
    std::vector<Account> accounts;
    std::vector<Chat> chats;
    std::int64_t lastVersion = 0;
    // Every start is a new directory version, so an app that synchronised
    // with an earlier run gets the whole directory again.
    std::int64_t directoryVersion = 0;

    std::string statusOf(const std::string& id) const
    {
        auto it = memberStatus.find(id);
        return it == memberStatus.end() ? std::string("1") : it->second;
    }
    const User* user(const std::string& id) const
    {
        for (const auto& u : users)
            if (u.id == id)
                return &u;
        return nullptr;
    }
    const Account* accountOf(const std::string& userId) const
    {
        for (const auto& a : accounts)
            if (a.userId == accountHolder(userId))
                return &a;
        return nullptr;
    }

    // Organisations: the other organisations, the profiles that the holder
    // of an account has in them (one user id each), their join requests
    // still waiting, and what members change of their profile.
    struct Organization {
        std::string id;
        std::string fullname;
        std::set<std::string> pending;  // user ids whose join request waits
    };
    std::vector<Organization> otherOrganizations;
    std::map<std::string, std::string> organizationOfEntry;  // user or department id -> other organisation
    std::map<std::string, std::string> profileOwner;         // profile user id -> account holder's user id
    std::map<std::string, std::string> avatars;              // user id -> picture address
    std::map<std::string, std::string> files;                // uploaded file id -> bytes
    const Organization* otherOrganization(const std::string& orgId) const
    {
        for (const auto& o : otherOrganizations)
            if (o.id == orgId)
                return &o;
        return nullptr;
    }
    // The organisation of a user or department: the seed's own unless listed.
    std::string organizationOf(const std::string& id) const
    {
        const auto it = organizationOfEntry.find(id);
        return it == organizationOfEntry.end() ? organizationId : it->second;
    }
    std::string organizationNameOf(const std::string& orgId) const
    {
        const Organization* o = otherOrganization(orgId);
        return o ? o->fullname : organizationName;
    }
    bool isPending(const std::string& userId) const
    {
        const Organization* o = otherOrganization(organizationOf(userId));
        return o && o->pending.count(userId) > 0;
    }
    // The user whose account signs a profile in: the profile's holder, or
    // the user itself.
    std::string accountHolder(const std::string& userId) const
    {
        const auto it = profileOwner.find(userId);
        return it == profileOwner.end() ? userId : it->second;
    }
    // Every profile of the holder of the user's account, the user included.
    std::vector<std::string> profilesOf(const std::string& userId) const
    {
        const std::string holder = accountHolder(userId);
        std::vector<std::string> out { holder };
        for (const auto& [profile, owner] : profileOwner)
            if (owner == holder)
                out.push_back(profile);
        return out;
    }
    // The next version: above every earlier one, and (after the seed) a time
    // in milliseconds, so versions keep growing across runs of the service
    // and an app that synchronised with an earlier run misses nothing new.
    std::int64_t nextVersion()
    {
        lastVersion = std::max(lastVersion + 1, nowMs());
        return lastVersion;
    }
    Chat* chatFor(const std::string& userId, const std::string& chatId)
    {
        for (auto& chat : chats)
            if (chat.hasMember(userId) && chat.idFor(userId) == chatId)
                return &chat;
        return nullptr;
    }
    std::string nameOf(const std::string& userId) const
    {
        const User* u = user(userId);
        return u ? u->fullname : std::string();
    }

    Json messageJson(const Chat& chat, const Message& msg) const
    {
        const std::string target = chat.group ? chat.id : chat.otherThan(msg.sourceId);
        return Json { { "id", msg.id }, { "uuid", msg.uuid }, { "createdAt", std::to_string(msg.createdMs) },
            { "contentType", msg.contentType }, { "content", msg.content }, { "sourceId", msg.sourceId },
            { "sourceType", "2" }, { "targetId", target }, { "targetType", chat.group ? "1" : "2" },
            { "name", nameOf(msg.sourceId) }, { "title", chat.group ? chat.fullname : nameOf(msg.sourceId) } };
    }

    Json threadJson(const Chat& chat, const std::string& userId) const
    {
        const auto unread = chat.unread.find(userId);
        return Json { { "targetId", chat.idFor(userId) }, { "targetType", chat.group ? "1" : "2" },
            { "fullname", chat.group ? chat.fullname : nameOf(chat.otherThan(userId)) }, { "avatar", "" },
            { "createdAt", std::to_string(chat.updatedMs) },
            { "unread", std::to_string(unread == chat.unread.end() ? 0 : unread->second) }, { "pinned", pinnedChats.count(userId + "/" + chat.idFor(userId)) ? "1" : "0" },
            { "status", hiddenChats.count(userId + "/" + chat.idFor(userId)) ? "1" : "0" }, { "notify", mutedChats.count(userId + "/" + chat.idFor(userId)) ? "0" : "1" }, { "version", std::to_string(chat.version) } };
    }

    // Conversation list: the conversations each user hid from his list, as
    // "<user>/<conversation id>", until a new message comes into them.
    std::set<std::string> hiddenChats;
    void showHiddenChat(const Chat& chat)
    {
        for (const auto& member : chat.members)
            hiddenChats.erase(member + "/" + chat.idFor(member));
    }

    // Chat settings: the conversations each user pinned or muted, as
    // "<user>/<conversation id>".
    std::set<std::string> pinnedChats;
    std::set<std::string> mutedChats;
    Chat* groupOf(const std::string& groupId)
    {
        for (auto& chat : chats)
            if (chat.group && chat.id == groupId)
                return &chat;
        return nullptr;
    }

    // Account and security: the code last sent for a new login mobile, by
    // account holder (not seeded).
    struct MobileChange {
        std::string mobile;
        std::string code;
        std::int64_t issuedMs = 0;
    };
    std::map<std::string, MobileChange> mobileChanges;
};

namespace {

using State = DemoWorld::State;

// --- Chat history: messages of every kind ---

// A PNG of one colour, stored without compression (deflate's stored
// blocks), so the world needs no image library to seed its pictures.
std::uint32_t demoCrc32(const std::string& bytes, std::size_t from)
{
    std::uint32_t crc = 0xffffffffu;
    for (std::size_t i = from; i < bytes.size(); ++i) {
        crc ^= static_cast<unsigned char>(bytes[i]);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xffffffffu;
}

void demoPutBig32(std::string& out, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((v >> shift) & 0xff));
}

void demoPngChunk(std::string& out, const char* type, const std::string& data)
{
    demoPutBig32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out += type;
    out += data;
    demoPutBig32(out, demoCrc32(out, start));
}

std::string demoSolidPng(int width, int height, unsigned rgb)
{
    std::string raw;
    for (int y = 0; y < height; ++y) {
        raw.push_back('\0');
        for (int x = 0; x < width; ++x) {
            raw.push_back(static_cast<char>((rgb >> 16) & 0xff));
            raw.push_back(static_cast<char>((rgb >> 8) & 0xff));
            raw.push_back(static_cast<char>(rgb & 0xff));
        }
    }
    std::string z = { '\x78', '\x01' };
    for (std::size_t at = 0; at < raw.size() || at == 0; at += 65535) {
        const std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
        z.push_back(at + n >= raw.size() ? 1 : 0);
        z.push_back(static_cast<char>(n & 0xff));
        z.push_back(static_cast<char>(n >> 8));
        z.push_back(static_cast<char>(~n & 0xff));
        z.push_back(static_cast<char>((~n >> 8) & 0xff));
        z.append(raw, at, n);
        if (raw.empty())
            break;
    }
    std::uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    demoPutBig32(z, (b << 16) | a);
    std::string header;
    demoPutBig32(header, static_cast<std::uint32_t>(width));
    demoPutBig32(header, static_cast<std::uint32_t>(height));
    header += std::string { '\x08', '\x02', '\0', '\0', '\0' };
    std::string png = "\x89PNG\r\n\x1a\n";
    demoPngChunk(png, "IHDR", header);
    demoPngChunk(png, "IDAT", z);
    demoPngChunk(png, "IEND", "");
    return png;
}

// A seeded message's content: "text", or one of "picture": {"width",
// "height", "colour" ("#rrggbb")}, "voice": {"seconds"}, "file": {"name",
// "text"}. Pictures and files are kept among the world's files.
void readSeedContent(const Json& m, const std::string& at, State& state, State::Message& msg)
{
    const auto fileId = [&](const char* kind) { return std::string("seed-") + kind + "-" + std::to_string(state.files.size() + 1); };
    if (const auto picture = m.find("picture"); picture != m.end()) {
        const int width = picture->is_object() ? picture->value("width", 0) : 0;
        const int height = picture->is_object() ? picture->value("height", 0) : 0;
        if (width < 1 || height < 1 || width > 1000 || height > 1000)
            fail(at + ".picture", "\"width\" and \"height\" must be 1 to 1000");
        const std::string colour = picture->value("colour", std::string("#5aa0dc"));
        const unsigned rgb = static_cast<unsigned>(std::strtoul(colour.c_str() + (colour.empty() ? 0 : 1), nullptr, 16));
        const std::string id = fileId("picture");
        std::string bytes = demoSolidPng(width, height, rgb);
        msg.content = Json { { "width", std::to_string(width) }, { "height", std::to_string(height) },
            { "length", std::to_string(bytes.size()) }, { "id", id }, { "url", "" }, { "type", "1" }, { "version", "1" } }.dump();
        msg.contentType = "1";
        state.files[id] = std::move(bytes);
        return;
    }
    if (const auto voice = m.find("voice"); voice != m.end()) {
        const double seconds = voice->is_object() ? voice->value("seconds", 0.0) : 0.0;
        if (seconds < 1 || seconds > 60)
            fail(at + ".voice", "\"seconds\" must be 1 to 60");
        char duration[32];
        std::snprintf(duration, sizeof duration, "%f", seconds);
        // The sound the build made for this many whole seconds (named so by
        // GenerateDemoVoices.cpp): without it the app could only say that
        // the voice cannot be had.
        const int whole = std::clamp(static_cast<int>(seconds + 0.5), 1, 60);
        const std::string path = std::string(QUORBEL_DEMO_VOICES) + "/voice-" + std::to_string(whole) + "s.mp3";
        std::ifstream in(path, std::ios::binary);
        std::stringstream sound;
        sound << in.rdbuf();
        if (!in || sound.str().empty())
            fail(at + ".voice", "its sound " + path + " cannot be read (the build makes it)");
        std::string bytes = sound.str();
        const std::string id = fileId("voice");
        msg.content = Json { { "duration", duration }, { "length", std::to_string(bytes.size()) }, { "audioType", "mp3" },
            { "id", id }, { "url", "" }, { "type", "2" }, { "version", "1" } }.dump();
        msg.contentType = "2";
        state.files[id] = std::move(bytes);
        return;
    }
    if (const auto file = m.find("file"); file != m.end()) {
        if (!file->is_object())
            fail(at + ".file", "must be an object");
        const std::string name = requiredText(*file, "name", at + ".file");
        std::string bytes = file->value("text", std::string());
        const std::string id = fileId("file");
        msg.content = Json { { "name", name }, { "length", std::to_string(bytes.size()) }, { "id", id }, { "url", "" },
            { "type", "4" }, { "version", "1" } }.dump();
        msg.contentType = "4";
        state.files[id] = std::move(bytes);
        return;
    }
    msg.content = Json { { "text", requiredText(m, "text", at) } }.dump();
    msg.contentType = "0";
}

// The seed's optional "otherOrganizations": [{"id", "fullname", "members":
// [user ids], "profiles"?: [{"id", "of"}], "pending"?: [user ids]}]. A
// department belongs to the organisation its "parentId" names. A profile is
// a member whose account is that of the user "of", who has an account.
void readOrganizations(const Json& seed, State& state)
{
    const auto section = seed.find("otherOrganizations");
    if (section == seed.end())
        return;
    if (!section->is_array())
        fail("otherOrganizations", "must be an array");
    std::set<std::string> ids { state.organizationId };
    for (std::size_t i = 0; i < section->size(); ++i) {
        const std::string where = "otherOrganizations[" + std::to_string(i) + "]";
        const Json& o = (*section)[i];
        if (!o.is_object())
            fail(where, "must be an object");
        State::Organization org;
        org.id = requiredText(o, "id", where);
        org.fullname = requiredText(o, "fullname", where);
        if (!ids.insert(org.id).second)
            fail(where, "the organisation \"" + org.id + "\" is listed twice");
        for (const auto& member : idList(o, "members", where)) {
            if (!state.user(member))
                fail(where, "names the unknown user \"" + member + "\"");
            if (state.organizationOfEntry.count(member))
                fail(where, "the user \"" + member + "\" is a member of two organisations");
            state.organizationOfEntry[member] = org.id;
        }
        if (o.contains("pending"))
            for (const auto& waiting : idList(o, "pending", where)) {
                if (state.organizationOfEntry[waiting] != org.id)
                    fail(where, "the waiting user \"" + waiting + "\" must be a member");
                org.pending.insert(waiting);
            }
        if (o.contains("profiles")) {
            const Json& profiles = requiredArray(o, "profiles", where);
            for (std::size_t p = 0; p < profiles.size(); ++p) {
                const std::string at = where + ".profiles[" + std::to_string(p) + "]";
                if (!profiles[p].is_object())
                    fail(at, "must be an object");
                const std::string id = requiredText(profiles[p], "id", at);
                const std::string of = requiredText(profiles[p], "of", at);
                if (state.organizationOfEntry[id] != org.id)
                    fail(at, "the profile \"" + id + "\" must be a member");
                if (state.profileOwner.count(of) || state.accountHolder(of) != of || state.accountOf(id)
                    || !state.accountOf(of))
                    fail(at, "\"of\" must be a user with an account of its own, and \"id\" one without");
                state.profileOwner[id] = of;
            }
        }
        state.otherOrganizations.push_back(std::move(org));
    }
    for (const auto& d : state.departments)
        if (state.otherOrganization(d.parentId))
            state.organizationOfEntry[d.id] = d.parentId;
}

void readSeed(const Json& seed, State& state)
{
    if (!seed.is_object())
        fail("seed", "must be a JSON object");
    const auto org = seed.find("organization");
    if (org == seed.end() || !org->is_object())
        fail("organization", "must be an object");
    state.organizationId = requiredText(*org, "id", "organization");
    state.organizationName = requiredText(*org, "fullname", "organization");

    std::set<std::string> ids { state.organizationId };
    auto claim = [&](const std::string& id, const std::string& where) {
        if (!ids.insert(id).second)
            fail(where, "the id \"" + id + "\" is used twice");
    };

    const Json& users = requiredArray(seed, "users", "seed");
    for (std::size_t i = 0; i < users.size(); ++i) {
        const std::string where = "users[" + std::to_string(i) + "]";
        if (!users[i].is_object())
            fail(where, "must be an object");
        State::User u;
        u.id = requiredText(users[i], "id", where);
        u.fullname = requiredText(users[i], "fullname", where);
        u.jobTitle = optionalText(users[i], "jobTitle", where);
        u.mobile = optionalText(users[i], "mobile", where);
        u.email = optionalText(users[i], "email", where);
        claim(u.id, where);
        state.users.push_back(std::move(u));
    }
    if (state.users.empty())
        fail("users", "the world needs at least one user");
    auto knownUsers = [&](const std::vector<std::string>& list, const std::string& where) {
        for (const auto& id : list)
            if (!state.user(id))
                fail(where, "names the unknown user \"" + id + "\"");
    };

    const Json& departments = requiredArray(seed, "departments", "seed");
    for (std::size_t i = 0; i < departments.size(); ++i) {
        const std::string where = "departments[" + std::to_string(i) + "]";
        if (!departments[i].is_object())
            fail(where, "must be an object");
        State::Department d;
        d.id = requiredText(departments[i], "id", where);
        d.fullname = requiredText(departments[i], "fullname", where);
        d.parentId = optionalText(departments[i], "parentId", where);
        if (d.parentId.empty())
            d.parentId = state.organizationId;
        d.managerId = optionalText(departments[i], "managerId", where);
        d.userIds = idList(departments[i], "userIds", where);
        knownUsers(d.userIds, where);
        if (!d.managerId.empty())
            knownUsers({ d.managerId }, where);
        claim(d.id, where);
        state.departments.push_back(std::move(d));
    }

    const Json& accounts = requiredArray(seed, "accounts", "seed");
    for (std::size_t i = 0; i < accounts.size(); ++i) {
        const std::string where = "accounts[" + std::to_string(i) + "]";
        if (!accounts[i].is_object())
            fail(where, "must be an object");
        State::Account a;
        a.login = lowerCase(requiredText(accounts[i], "login", where));
        a.userId = requiredText(accounts[i], "userId", where);
        a.salt = requiredText(accounts[i], "salt", where);
        a.sha256 = lowerCase(requiredText(accounts[i], "sha256", where));
        if (a.sha256.size() != 64 || a.sha256.find_first_not_of("0123456789abcdef") != std::string::npos)
            fail(where, "\"sha256\" must be 64 hexadecimal digits (the SHA-256 of salt + password)");
        a.tokenKey = a.sha256;
        knownUsers({ a.userId }, where);
        for (const auto& other : state.accounts)
            if (other.login == a.login || other.userId == a.userId)
                fail(where, "the login or user is already given an account");
        state.accounts.push_back(std::move(a));
    }

    const std::int64_t start = nowMs();
    struct Seeded {
        std::size_t chat;
        std::int64_t createdMs;
        std::size_t order;
        State::Message message;
    };
    std::vector<Seeded> seeded;
    const Json& chats = requiredArray(seed, "chats", "seed");
    for (std::size_t i = 0; i < chats.size(); ++i) {
        const std::string where = "chats[" + std::to_string(i) + "]";
        const Json& c = chats[i];
        if (!c.is_object())
            fail(where, "must be an object");
        State::Chat chat;
        const std::string kind = requiredText(c, "kind", where);
        if (kind != "group" && kind != "direct")
            fail(where, "\"kind\" must be \"group\" or \"direct\"");
        chat.group = kind == "group";
        chat.members = idList(c, "members", where);
        knownUsers(chat.members, where);
        if (std::set<std::string>(chat.members.begin(), chat.members.end()).size() != chat.members.size())
            fail(where, "a member is listed twice");
        if (chat.group) {
            chat.id = requiredText(c, "id", where);
            chat.fullname = requiredText(c, "fullname", where);
            claim(chat.id, where);
            if (chat.members.empty())
                fail(where, "a group needs members");
        } else {
            if (chat.members.size() != 2)
                fail(where, "a direct chat has exactly two members");
            for (const auto& other : state.chats)
                if (!other.group && other.hasMember(chat.members[0]) && other.hasMember(chat.members[1]))
                    fail(where, "these two members already have a direct chat");
        }
        if (const auto unread = c.find("unread"); unread != c.end()) {
            if (!unread->is_object())
                fail(where, "\"unread\" must map user ids to counts");
            for (const auto& [userId, count] : unread->items()) {
                if (!count.is_number_integer() || count.get<int>() < 0 || !chat.hasMember(userId))
                    fail(where + ".unread", "\"" + userId + "\" must be a member with a count of 0 or more");
                chat.unread[userId] = count.get<int>();
            }
        }
        const Json& messages = requiredArray(c, "messages", where);
        for (std::size_t m = 0; m < messages.size(); ++m) {
            const std::string at = where + ".messages[" + std::to_string(m) + "]";
            if (!messages[m].is_object())
                fail(at, "must be an object");
            State::Message msg;
            msg.sourceId = requiredText(messages[m], "from", at);
            if (!chat.hasMember(msg.sourceId))
                fail(at, "\"from\" must be a member of the chat");
            readSeedContent(messages[m], at, state, msg);
            const auto ago = messages[m].find("minutesAgo");
            if (ago == messages[m].end() || !ago->is_number() || ago->get<double>() < 0
                || ago->get<double>() > 525600.0 * 10)
                fail(at, "\"minutesAgo\" must be a number of minutes from 0 to ten years");
            seeded.push_back({ state.chats.size(), start - static_cast<std::int64_t>(ago->get<double>() * 60000),
                seeded.size(), std::move(msg) });
        }
        chat.updatedMs = start;
        state.chats.push_back(std::move(chat));
    }

    // The seed's messages in time order take versions (and ids) 1, 2, ...
    std::stable_sort(seeded.begin(), seeded.end(),
        [](const Seeded& a, const Seeded& b) { return a.createdMs < b.createdMs; });
    for (auto& s : seeded) {
        auto& chat = state.chats[s.chat];
        s.message.version = ++state.lastVersion;
        s.message.id = std::to_string(s.message.version);
        s.message.uuid = "seed-" + s.message.id;
        s.message.createdMs = s.createdMs;
        chat.version = s.message.version;
        chat.updatedMs = s.createdMs;
        chat.messages.push_back(std::move(s.message));
    }
    for (auto& chat : state.chats)
        if (chat.version == 0)
            chat.version = ++state.lastVersion;
    state.directoryVersion = start;
    readOrganizations(seed, state);
    for (const auto& id : seed.value("administrators", Json::array()))
        if (id.is_string())
            state.administrators.insert(id.get<std::string>());
}

} // namespace

// --- Loading ---

DemoWorld::DemoWorld(std::unique_ptr<platform::Guarded<State>> state)
    : state_(std::move(state))
{
}

DemoWorld::~DemoWorld() = default;

std::unique_ptr<DemoWorld> DemoWorld::load(const std::string& path, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be read";
        return nullptr;
    }
    std::stringstream text;
    text << in.rdbuf();
    return fromText(text.str(), error, path);
}

std::unique_ptr<DemoWorld> DemoWorld::fromText(std::string_view text, std::string& error, std::string_view origin)
{
    const Json seed = platform::parseJson(text);
    if (seed.is_discarded()) {
        error = std::string(origin) + ": not a JSON text (or nested too deeply)";
        return nullptr;
    }
    auto state = std::make_unique<platform::Guarded<State>>();
    try {
        state->withLock([&](State& s) { readSeed(seed, s); });
    } catch (const SeedError& e) {
        error = std::string(origin) + ": " + e.message;
        return nullptr;
    } catch (const nlohmann::json::exception& e) {
        error = std::string(origin) + ": " + e.what();
        return nullptr;
    }
    return std::unique_ptr<DemoWorld>(new DemoWorld(std::move(state)));
}

// --- Accounts ---

std::string DemoWorld::hashPassword(std::string_view salt, std::string_view password)
{
    std::string text(salt);
    text += password;
    return sha256Hex(text);
}

std::string DemoWorld::newSalt()
{
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        return {};
    return hexOf(bytes, sizeof bytes);
}

std::optional<std::string> DemoWorld::signIn(std::string_view login, std::string_view password) const
{
    const std::string wanted = lowerCase(login);
    return state_->withLock([&](const State& s) -> std::optional<std::string> {
        for (const auto& a : s.accounts)
            if (a.login == wanted && hashPassword(a.salt, password) == a.sha256)
                return a.userId;
        return std::nullopt;
    });
}

std::string DemoWorld::tokenFor(const std::string& userId) const
{
    const auto hash = state_->withLock([&](const State& s) {
        const auto* a = s.accountOf(userId);
        return a ? a->tokenKey : std::string();
    });
    return hash.empty() ? std::string() : sha256Hex("demo-token:" + userId + ":" + hash).substr(0, 40);
}

std::optional<std::string> DemoWorld::userForAuthorization(std::string_view header) const
{
    constexpr std::string_view kBearer = "Bearer ";
    if (header.substr(0, kBearer.size()) != kBearer)
        return std::nullopt;
    const std::string token(header.substr(kBearer.size()));
    if (token.empty())
        return std::nullopt;
    for (const auto& id : userIds())
        if (tokenFor(id) == token)
            return id;
    return std::nullopt;
}

// --- Answers ---

Json DemoWorld::profile(const std::string& userId, const Endpoints& endpoints) const
{
    const std::string token = tokenFor(userId);
    Json answer = state_->withLock([&](const State& s) {
        const auto* u = s.user(userId);
        const auto* a = s.accountOf(userId);
        if (!u)
            return Json::object();
        const Json settings { { "api", { { "baseUri", endpoints.apiBase } } },
            { "file", { { "baseUri", endpoints.apiBase + "files/" } } },
            { "mqtt", { { "host", endpoints.mqttHost }, { "port", std::to_string(endpoints.mqttPort) },
                          { "topic", kMessageTopic } } },
            { "reviewEnabled", "0" }, { "marketingUrl", "" } };
        return Json { { "id", u->id }, { "loginAccount", a ? a->login : u->mobile }, { "fullname", u->fullname },
            { "jobTitle", u->jobTitle }, { "mobile", u->mobile }, { "email", u->email }, { "defaultAvatar", true },
            { "status", "1" }, { "type", "1" }, { "access_token", token },
            { "organization", { { "id", s.organizationId }, { "fullname", s.organizationName } } },
            { "activedCount", std::to_string(s.users.size()) }, { "allProfiles", Json::array() },
            { "alternativeProfiles", Json::array() }, { "settings", settings } };
    });
    addMemberships(answer, userId);
    addProfileFields(answer, userId);
    return answer;
}

// --- Organisations ---

void DemoWorld::addMemberships(Json& profile, const std::string& userId) const
{
    if (profile.empty())
        return;
    state_->withLock([&](const State& s) {
        auto membership = [&s](const std::string& id) {
            const std::string orgId = s.organizationOf(id);
            std::size_t active = 0;
            for (const auto& u : s.users)
                active += s.organizationOf(u.id) == orgId && !s.isPending(u.id);
            return std::make_pair(Json { { "id", orgId }, { "fullname", s.organizationNameOf(orgId) } }, active);
        };
        const auto [organization, active] = membership(userId);
        profile["organization"] = organization;
        profile["activedCount"] = std::to_string(active);
        profile["type"] = s.isPending(userId) ? "13" : "1";
        if (const auto avatar = s.avatars.find(userId); avatar != s.avatars.end()) {
            profile["avatar"] = avatar->second;
            profile["defaultAvatar"] = false;
        }
        Json alternatives = Json::array();
        for (const auto& other : s.profilesOf(userId)) {
            const auto* u = s.user(other);
            if (other == userId || !u)
                continue;
            alternatives.push_back({ { "id", other }, { "status", "1" }, { "type", s.isPending(other) ? "13" : "1" },
                { "fullname", u->fullname }, { "jobTitle", u->jobTitle }, { "loginAccount", profile.value("loginAccount", "") },
                { "organization", membership(other).first } });
        }
        profile["alternativeProfiles"] = alternatives;
    });
}

bool DemoWorld::canRunAs(const std::string& userId, const std::string& profileId) const
{
    return state_->withLock([&](const State& s) {
        const auto profiles = s.profilesOf(userId);
        return s.user(profileId) && std::find(profiles.begin(), profiles.end(), profileId) != profiles.end();
    });
}

std::optional<std::string> DemoWorld::joinRequestOrganization(const std::string& organizationId,
                                                              const std::string& fullname) const
{
    return state_->withLock([&](const State& s) -> std::optional<std::string> {
        const State::Organization* o = s.otherOrganization(organizationId);
        if (!o)
            return std::nullopt;
        for (const auto& waiting : o->pending)
            if (s.nameOf(waiting) == fullname)
                return o->fullname;
        return std::nullopt;
    });
}

bool DemoWorld::updateProfile(const std::string& userId, const Json& change, const std::string& fileBase)
{
    return state_->withLock([&](State& s) {
        State::User* user = nullptr;
        for (auto& u : s.users)
            if (u.id == userId)
                user = &u;
        if (!user)
            return false;
        const std::string avatar = textOf(change, "avatar");
        if (change.contains("avatar") && !s.files.count(avatar))
            return false;
        const std::string fullname = textOf(change, "fullname");
        if (change.contains("fullname") && fullname.empty())
            return false;
        if (!avatar.empty())
            s.avatars[userId] = fileBase + avatar;
        if (!fullname.empty())
            user->fullname = fullname;
        return true;
    });
}

std::string DemoWorld::storeFile(std::string bytes)
{
    return state_->withLock([&](State& s) {
        const std::string id = "F" + std::to_string(s.files.size() + 1);
        s.files[id] = std::move(bytes);
        return id;
    });
}

std::optional<std::string> DemoWorld::fileBytes(const std::string& fileId) const
{
    return state_->withLock([&](const State& s) -> std::optional<std::string> {
        const auto it = s.files.find(fileId);
        if (it == s.files.end())
            return std::nullopt;
        return it->second;
    });
}

Json DemoWorld::deviceConfig(const Json& request, const Endpoints& endpoints) const
{
    std::string deviceId = textOf(request, "deviceId");
    if (deviceId.empty())
        deviceId = "demo-device";
    return Json { { "device", { { "id", deviceId } } }, { "crmSyncType", "0" },
        { "mqtt", { { "host", endpoints.mqttHost }, { "port", std::to_string(endpoints.mqttPort) } } },
        // Build "0": never newer than the app, so no update is offered.
        { "version", { { "forceUpdate", "0" }, { "ios", "0" }, { "iosUrl", "" }, { "iosText", "" } } },
        { "notifyConfig", { { "all", "1" }, { "reply", "1" }, { "detail", "1" }, { "audio", "1" },
                              { "disturb", "0" }, { "start", "0" }, { "end", "0" } } } };
}

Json DemoWorld::directory(const std::string& version, const std::string& userId) const
{
    return state_->withLock([&](const State& s) {
        Json items = Json::array();
        const std::string orgId = s.organizationOf(userId);
        auto ours = [&](const std::string& id) { return s.organizationOf(id) == orgId; };
        if (numberOf(version) < s.directoryVersion) {
            for (const auto& u : s.users)
                if (ours(u.id) && !s.isPending(u.id)) {
                    items.push_back({ { "id", u.id }, { "type", "1" }, { "status", s.statusOf(u.id) },
                        { "roles", s.isAdmin(u.id) ? Json::array({ "1" }) : Json::array() }, { "fullname", u.fullname },
                        { "jobTitle", u.jobTitle }, { "mobile", u.mobile }, { "email", u.email },
                        { "avatar", s.avatars.count(u.id) ? s.avatars.at(u.id) : std::string() } });
                    // What an administrator changed in the member's editor;
                    // nothing else of a PUT body reaches the directory.
                    if (auto edited = s.memberFields.find(u.id); edited != s.memberFields.end())
                        for (const char* key : { "fullname", "jobTitle", "joinedAt" })
                            if (auto value = edited->second.find(key); value != edited->second.end() && value->is_string())
                                items.back()[key] = *value;
                }
            for (const auto& d : s.departments)
                if (ours(d.id))
                    items.push_back({ { "id", d.id }, { "type", "3" }, { "status", "1" }, { "fullname", d.fullname },
                        { "parentId", d.parentId }, { "managerId", d.managerId }, { "tenantId", orgId },
                        { "userIds", d.userIds } });
            for (const auto& c : s.chats)
                if (c.group && !c.members.empty() && ours(c.members.front()))
                    items.push_back({ { "id", c.id }, { "type", "4" }, { "status", "1" },
                        { "fullname", c.fullname }, { "avatar", "" }, { "updatedAt", std::to_string(c.updatedMs) },
                        { "userIds", c.members } });
        }
        return Json { { "items", items }, { "updatedAt", std::to_string(s.directoryVersion) } };
    });
}

Json DemoWorld::syncChats(const std::string& userId, const Json& syncReq) const
{
    auto limitOf = [](const Json& part) {
        const auto it = part.is_object() ? part.find("maxChangesReturned") : part.end();
        const std::int64_t n = it != part.end() && it->is_number_integer() ? it->get<std::int64_t>() : 100;
        return static_cast<std::size_t>(std::clamp<std::int64_t>(n, 1, 1000));
    };
    const Json chatReq = syncReq.is_object() ? syncReq.value("chat", Json::object()) : Json::object();
    const Json msgReq = syncReq.is_object() ? syncReq.value("message", Json::object()) : Json::object();
    const std::int64_t chatSince = numberOf(textOf(chatReq, "version"));
    const std::int64_t msgSince = numberOf(textOf(msgReq, "version"));
    const std::size_t chatLimit = limitOf(chatReq);
    const std::size_t msgLimit = limitOf(msgReq);

    return state_->withLock([&](const State& s) {
        std::vector<const State::Chat*> chats;
        std::vector<std::pair<const State::Chat*, const State::Message*>> msgs;
        for (const auto& chat : s.chats) {
            if (!chat.hasMember(userId))
                continue;
            if (chat.version > chatSince)
                chats.push_back(&chat);
            for (const auto& msg : chat.messages)
                if (msg.version > msgSince)
                    msgs.emplace_back(&chat, &msg);
        }
        std::sort(chats.begin(), chats.end(), [](auto* a, auto* b) { return a->version < b->version; });
        std::sort(msgs.begin(), msgs.end(), [](auto& a, auto& b) { return a.second->version < b.second->version; });

        // A cut list ends at its last change; a whole one at the newest
        // version, or the app's own when that is newer (from an earlier run).
        Json chatChanges = Json::array();
        std::int64_t chatVersion = std::max(chatSince, s.lastVersion);
        if (chats.size() > chatLimit) {
            chats.resize(chatLimit);
            chatVersion = chats.back()->version;
        }
        for (const auto* chat : chats)
            chatChanges.push_back(s.threadJson(*chat, userId));
        Json msgChanges = Json::array();
        std::int64_t msgVersion = std::max(msgSince, s.lastVersion);
        if (msgs.size() > msgLimit && msgSince == 0) {
            // A first synchronisation takes only the newest messages; older
            // ones come as history pages when a conversation asks for them.
            msgs.erase(msgs.begin(), msgs.end() - static_cast<std::ptrdiff_t>(msgLimit));
        } else if (msgs.size() > msgLimit) {
            msgs.resize(msgLimit);
            msgVersion = msgs.back().second->version;
        }
        for (const auto& [chat, msg] : msgs)
            msgChanges.push_back(s.messageJson(*chat, *msg));
        return Json { { "chat", { { "changes", chatChanges }, { "version", std::to_string(chatVersion) } } },
            { "message", { { "changes", msgChanges }, { "version", std::to_string(msgVersion) } } } };
    });
}

Json DemoWorld::history(const std::string& userId, const std::string& chatId, const std::string& endMessageId,
                        int limit) const
{
    const std::int64_t end = numberOf(endMessageId);
    const std::size_t count = static_cast<std::size_t>(std::clamp(limit, 1, kMaxHistoryPage));
    return state_->withLock([&](const State& s) {
        Json items = Json::array();
        const State::Chat* chat = nullptr;
        for (const auto& c : s.chats)
            if (c.hasMember(userId) && c.idFor(userId) == chatId)
                chat = &c;
        if (!chat)
            return Json { { "items", items } };
        std::vector<const State::Message*> older;
        for (const auto& msg : chat->messages)
            if (end == 0 || msg.version < end)
                older.push_back(&msg);
        const std::size_t from = older.size() > count ? older.size() - count : 0;
        for (std::size_t i = from; i < older.size(); ++i)
            items.push_back(s.messageJson(*chat, *older[i]));
        return Json { { "items", items } };
    });
}

// --- Chat history around a message and its search ---

Json DemoWorld::historyFrom(const std::string& userId, const std::string& chatId, const std::string& messageId,
                            int limit) const
{
    const std::int64_t from = numberOf(messageId);
    const std::size_t count = static_cast<std::size_t>(std::clamp(limit, 1, kMaxHistoryPage));
    return state_->withLock([&](const State& s) {
        Json items = Json::array();
        for (const auto& chat : s.chats) {
            if (from == 0 || !chat.hasMember(userId) || chat.idFor(userId) != chatId)
                continue;
            for (const auto& msg : chat.messages)
                if (msg.version >= from && items.size() < count)
                    items.push_back(s.messageJson(chat, msg));
        }
        return Json { { "items", items } };
    });
}

Json DemoWorld::searchMessages(const std::string& userId, const std::string& targetId, const std::string& query,
                               int offset, int limit) const
{
    const std::size_t skip = static_cast<std::size_t>(std::max(0, offset));
    const std::size_t count = static_cast<std::size_t>(std::clamp(limit, 1, kMaxHistoryPage));
    return state_->withLock([&](const State& s) {
        Json elements = Json::array();
        if (query.empty())
            return Json { { "elements", elements } };
        std::size_t found = 0;
        for (const auto& chat : s.chats) {
            if (!chat.hasMember(userId) || chat.idFor(userId) != targetId)
                continue;
            for (auto it = chat.messages.rbegin(); it != chat.messages.rend() && elements.size() < count; ++it) {
                const std::string text = textOf(platform::parseJson(it->content), "text");
                if (it->contentType != "0" || text.find(query) == std::string::npos || found++ < skip)
                    continue;
                std::string marked;
                for (std::size_t at = 0;;) {
                    const std::size_t hit = text.find(query, at);
                    if (hit == std::string::npos) {
                        marked += text.substr(at);
                        break;
                    }
                    marked += text.substr(at, hit - at) + "<em>" + query + "</em>";
                    at = hit + query.size();
                }
                const Json msg = s.messageJson(chat, *it);
                elements.push_back({ { "id", it->id }, { "createAt", std::to_string(it->createdMs) }, { "content", marked },
                    { "sourceId", it->sourceId }, { "sourceType", "2" }, { "sourceFullname", s.nameOf(it->sourceId) },
                    { "sourceAvatar", "" }, { "targetId", msg["targetId"] }, { "targetType", msg["targetType"] } });
            }
        }
        return Json { { "elements", elements } };
    });
}

// --- Changes ---

std::optional<std::vector<DemoWorld::Push>> DemoWorld::postMessage(const std::string& senderId, const Json& content,
                                                                   std::string& error)
{
    const std::string targetId = textOf(content, "targetId");
    const std::string targetType = textOf(content, "targetType");
    const std::string uuid = textOf(content, "uuid");
    std::string contentType = textOf(content, "contentType");
    if (contentType.empty())
        contentType = "0";
    std::string body;
    if (const auto it = content.is_object() ? content.find("content") : content.end(); it != content.end())
        body = it->is_string() ? it->get<std::string>() : it->dump();
    if (targetId.empty() || uuid.empty() || body.empty()) {
        error = "a message needs \"targetId\", \"uuid\" and \"content\"";
        return std::nullopt;
    }

    return state_->withLock([&](State& s) -> std::optional<std::vector<Push>> {
        if (!s.user(senderId)) {
            error = "the sender \"" + senderId + "\" is no user of the world";
            return std::nullopt;
        }
        State::Chat* chat = nullptr;
        if (targetType == "1") {
            chat = s.chatFor(senderId, targetId);
            if (!chat || !chat->group) {
                error = "the sender is no member of the group \"" + targetId + "\"";
                return std::nullopt;
            }
        } else if (targetType == "2") {
            if (!s.user(targetId) || targetId == senderId) {
                error = "no user \"" + targetId + "\" to write to";
                return std::nullopt;
            }
            chat = s.chatFor(senderId, targetId);
            if (!chat) {
                State::Chat fresh;
                fresh.members = { senderId, targetId };
                s.chats.push_back(std::move(fresh));
                chat = &s.chats.back();
            }
        } else {
            error = "conversations of type \"" + targetType + "\" are not served";
            return std::nullopt;
        }

        std::vector<Push> pushes;
        auto ack = [&](const State::Message& msg) {
            pushes.push_back({ kUserTopicPrefix + senderId,
                Json { { "action", "messages/ack" },
                    { "content", { { "uuid", msg.uuid }, { "id", msg.id },
                                     { "createdAt", std::to_string(msg.createdMs) } } } }
                    .dump() });
        };
        // A message sent again after a lost acknowledgement is the same one.
        for (const auto& msg : chat->messages) {
            if (msg.uuid == uuid && msg.sourceId == senderId) {
                ack(msg);
                return pushes;
            }
        }
        State::Message msg;
        msg.version = s.nextVersion();
        msg.id = std::to_string(msg.version);
        msg.uuid = uuid;
        msg.sourceId = senderId;
        msg.content = body;
        msg.contentType = contentType;
        msg.createdMs = nowMs();
        chat->version = msg.version;
        chat->updatedMs = msg.createdMs;
        for (const auto& member : chat->members)
            if (member != senderId)
                ++chat->unread[member];
        chat->messages.push_back(msg);
        s.showHiddenChat(*chat);

        ack(msg);
        const std::string delivered =
            Json { { "action", "messages/add" }, { "content", s.messageJson(*chat, msg) } }.dump();
        for (const auto& member : chat->members)
            if (member != senderId)
                pushes.push_back({ kUserTopicPrefix + member, delivered });
        return pushes;
    });
}

// --- Chat read marks ---

bool DemoWorld::markChatRead(const std::string& userId, const std::string& chatId)
{
    return state_->withLock([&](State& s) {
        auto* chat = s.chatFor(userId, chatId);
        if (!chat)
            return false;
        chat->unread[userId] = 0;
        return true;
    });
}

int DemoWorld::unreadOf(const std::string& userId, const std::string& chatId) const
{
    return state_->withLock([&](State& s) {
        auto* chat = s.chatFor(userId, chatId);
        if (!chat)
            return 0;
        const auto it = chat->unread.find(userId);
        return it == chat->unread.end() ? 0 : it->second;
    });
}

std::optional<std::vector<DemoWorld::Push>> DemoWorld::chatter(std::size_t step)
{
    static const char* const lines[] = { "收到，我下午看一下。", "会议室改到三楼了。", "这个方案我觉得可以。",
        "谁有空帮忙看下测试报告？", "辛苦了！" };
    const auto pick = state_->withLock([&](const State& s) -> std::optional<std::pair<std::string, std::string>> {
        std::vector<std::pair<std::string, std::string>> speakers;  // group, member
        for (const auto& chat : s.chats)
            if (chat.group)
                for (const auto& member : chat.members)
                    if (!s.accountOf(member))
                        speakers.emplace_back(chat.id, member);
        if (speakers.empty())
            return std::nullopt;
        return speakers[step % speakers.size()];
    });
    if (!pick)
        return std::nullopt;
    const std::string line = lines[step % std::size(lines)];
    const Json content { { "targetId", pick->first }, { "targetType", "1" }, { "contentType", "0" },
        { "content", Json { { "text", line } }.dump() }, { "uuid", "chatter-" + std::to_string(nowMs()) + "-" + std::to_string(step) } };
    std::string error;
    return postMessage(pick->second, content, error);
}

// --- Customer grants ---

Json DemoWorld::customerGrants(const std::string& userId) const
{
    return state_->withLock([&](const State& s) {
        Json departments = Json::array();
        for (const auto& d : s.departments)
            if (std::find(d.userIds.begin(), d.userIds.end(), userId) != d.userIds.end())
                departments.push_back(d.id);
        return Json { { "departmentIdFeed", { { "items", departments } } },
                      { "employeeIdFeed", { { "items", Json::array() } } } };
    });
}

// --- Inspection ---

// --- Accounts: SMS codes, password reset and sign-up ---

namespace demoaccounts {

std::string randomDigits(std::size_t count, const char* alphabet)
{
    const std::size_t size = std::strlen(alphabet);
    std::string out;
    while (out.size() < count) {
        unsigned char byte = 0;
        if (RAND_bytes(&byte, 1) != 1)
            return {};
        // Bytes past the last whole multiple would favour the first symbols.
        if (byte >= 256 - 256 % size)
            continue;
        out += alphabet[byte % size];
    }
    return out;
}

bool isMobileNumber(const std::string& text)
{
    return text.size() == 11 && text[0] == '1' && text.find_first_not_of("0123456789") == std::string::npos;
}

bool isAcceptablePassword(std::string_view password)
{
    if (password.size() < 6 || password.size() > 20)
        return false;
    for (unsigned char c : password)
        if (!std::isalnum(c) && c != '_')
            return false;
    return true;
}

} // namespace demoaccounts

DemoWorld::SmsCodeRequest DemoWorld::requestSmsCode(const std::string& mobile)
{
    return state_->withLock([&](State& s) {
        SmsCodeRequest request;
        if (!s.accountForMobile(mobile))
            return request;
        auto& entry = s.sms[mobile];
        if (entry.codesSincePicture >= kSmsCodesBeforePicture) {
            request.outcome = SmsCodeRequest::Outcome::NeedsPicture;
            return request;
        }
        entry.code = demoaccounts::randomDigits(6, "0123456789");
        entry.issuedMs = nowMs();
        ++entry.codesSincePicture;
        request.outcome = SmsCodeRequest::Outcome::Sent;
        request.code = entry.code;
        return request;
    });
}

std::optional<std::string> DemoWorld::checkSmsCode(const std::string& mobile, const std::string& code)
{
    return state_->withLock([&](State& s) -> std::optional<std::string> {
        const auto* account = s.accountForMobile(mobile);
        auto it = s.sms.find(mobile);
        if (!account || it == s.sms.end() || it->second.code.empty() || code != it->second.code
            || nowMs() - it->second.issuedMs > kSmsCodeLifetimeMs)
            return std::nullopt;
        it->second.code.clear();
        return account->userId;
    });
}

std::string DemoWorld::newPictureCode(const std::string& mobile)
{
    // No look-alike characters: the code is read off a picture.
    const std::string code = demoaccounts::randomDigits(4, "ABCDEFGHJKLMNPQRSTUVWXYZ23456789");
    state_->withLock([&](State& s) { s.sms[mobile].pictureCode = code; });
    return code;
}

bool DemoWorld::checkPictureCode(const std::string& mobile, const std::string& code)
{
    return state_->withLock([&](State& s) {
        auto it = s.sms.find(mobile);
        if (it == s.sms.end() || it->second.pictureCode.empty()
            || lowerCase(code) != lowerCase(it->second.pictureCode))
            return false;
        it->second.pictureCode.clear();
        it->second.codesSincePicture = 0;
        return true;
    });
}

bool DemoWorld::setPassword(const std::string& userId, std::string_view password)
{
    const std::string salt = newSalt();
    if (salt.empty())
        return false;
    return state_->withLock([&](State& s) {
        // A profile in another organisation changes its holder's account.
        const std::string holder = s.accountHolder(userId);
        for (auto& a : s.accounts) {
            if (a.userId != holder)
                continue;
            a.salt = salt;
            a.sha256 = hashPassword(salt, password);
            return true;
        }
        return false;
    });
}

bool DemoWorld::checkPassword(const std::string& userId, std::string_view password) const
{
    return state_->withLock([&](const State& s) {
        const auto* a = s.accountOf(userId);
        return a && hashPassword(a->salt, password) == a->sha256;
    });
}

std::optional<std::string> DemoWorld::signUp(const std::string& mobile, std::string_view password,
                                             const std::string& fullname, std::string& error)
{
    if (!demoaccounts::isMobileNumber(mobile)) {
        error = "请输入11位手机号码";
        return std::nullopt;
    }
    if (!demoaccounts::isAcceptablePassword(password)) {
        error = "密码须为6到20位字母、数字或下划线";
        return std::nullopt;
    }
    if (fullname.empty() || fullname.size() > 60 || fullname.find_first_of("<>&\"'\r\n") != std::string::npos) {
        error = "请输入姓名";
        return std::nullopt;
    }
    const std::string salt = newSalt();
    if (salt.empty()) {
        error = "注册失败，请稍后再试";
        return std::nullopt;
    }
    return state_->withLock([&](State& s) -> std::optional<std::string> {
        if (s.accountForMobile(mobile)) {
            error = "该手机号已注册";
            return std::nullopt;
        }
        std::int64_t highest = 0;
        for (const auto& u : s.users)
            highest = std::max(highest, numberOf(u.id));
        State::User user;
        user.id = std::to_string(highest + 1);
        user.fullname = fullname;
        user.mobile = mobile;
        s.users.push_back(user);
        const std::string digest = hashPassword(salt, password);
        s.accounts.push_back({ mobile, user.id, salt, digest, digest });
        // The directory changed: every app takes it anew.
        s.directoryVersion = s.nextVersion();
        return user.id;
    });
}

std::vector<std::string> DemoWorld::userIds() const
{
    return state_->withLock([](const State& s) {
        std::vector<std::string> ids;
        for (const auto& u : s.users)
            ids.push_back(u.id);
        return ids;
    });
}

std::size_t DemoWorld::messageCount() const
{
    return state_->withLock([](const State& s) {
        std::size_t n = 0;
        for (const auto& c : s.chats)
            n += c.messages.size();
        return n;
    });
}

// --- The Me page ---

bool DemoWorld::updateProfileFields(const std::string& userId, const Json& change)
{
    if (!change.is_object())
        return false;
    static constexpr const char* kEdited[] = { "mobile", "phone", "qq", "introduction", "birthday" };
    static constexpr const char* kNotEmpty[] = { "mobile", "qq" };
    for (const char* key : kNotEmpty)
        if (change.contains(key) && textOf(change, key).empty())
            return false;
    for (const char* key : kEdited)
        if (change.contains(key) && !change[key].is_string())
            return false;
    return state_->withLock([&](State& s) {
        if (!s.user(userId))
            return false;
        Json& fields = s.profileFields[userId];
        if (!fields.is_object())
            fields = Json::object();
        for (const char* key : kEdited)
            if (change.contains(key))
                fields[key] = change[key];
        return true;
    });
}

void DemoWorld::addProfileFields(Json& profile, const std::string& userId) const
{
    if (profile.empty())
        return;
    state_->withLock([&](const State& s) {
        const auto it = s.profileFields.find(userId);
        if (it != s.profileFields.end())
            profile.update(it->second);
    });
}

void DemoWorld::setNotifyConfig(const std::string& userId, const Json& config)
{
    state_->withLock([&](State& s) { s.notifyConfigs[userId] = config; });
}

void DemoWorld::addNotifyConfig(Json& deviceReply, const std::string& userId) const
{
    state_->withLock([&](const State& s) {
        const auto it = s.notifyConfigs.find(userId);
        if (it != s.notifyConfigs.end())
            deviceReply["notifyConfig"] = it->second;
    });
}

void DemoWorld::addFeedback(const std::string& content)
{
    state_->withLock([&](State& s) { s.feedback.push_back(content); });
}

std::vector<std::string> DemoWorld::feedback() const
{
    return state_->withLock([](const State& s) { return s.feedback; });
}

// --- Account and security: the login mobile change ---

std::optional<std::string> DemoWorld::requestMobileChangeCode(const std::string& userId, const std::string& mobile,
                                                              std::string& error)
{
    if (!demoaccounts::isMobileNumber(mobile)) {
        error = "手机号码不正确";
        return std::nullopt;
    }
    const std::string code = demoaccounts::randomDigits(6, "0123456789");
    return state_->withLock([&](State& s) -> std::optional<std::string> {
        const auto* own = s.accountOf(userId);
        if (!own) {
            error = "没有这个账号";
            return std::nullopt;
        }
        const auto* holder = s.accountForMobile(mobile);
        if (holder && holder != own) {
            error = "该手机号已被其他账号使用";
            return std::nullopt;
        }
        s.mobileChanges[own->userId] = { mobile, code, nowMs() };
        return code;
    });
}

bool DemoWorld::changeLoginMobile(const std::string& userId, const std::string& mobile, const std::string& code)
{
    return state_->withLock([&](State& s) {
        const auto* own = s.accountOf(userId);
        if (!own)
            return false;
        const std::string holder = own->userId;
        const auto it = s.mobileChanges.find(holder);
        if (it == s.mobileChanges.end() || it->second.mobile != mobile || code.empty() || it->second.code != code
            || nowMs() - it->second.issuedMs > kMobileChangeCodeLifetimeMs)
            return false;
        s.mobileChanges.erase(it);
        for (auto& a : s.accounts)
            if (a.userId == holder)
                a.login = mobile;
        for (auto& u : s.users)
            if (u.id == holder)
                u.mobile = mobile;
        return true;
    });
}

// --- Contact book: member status and chat-group members, administrators only ---

std::optional<std::string> DemoWorld::changeMemberStatus(const std::string& actorId, const Json& changes)
{
    return state_->withLock([&](State& s) -> std::optional<std::string> {
        if (!s.isAdmin(actorId))
            return std::string("您没有权限进行此操作");
        if (!changes.is_array() || changes.empty())
            return std::string("参数错误");
        for (const auto& change : changes) {
            const std::string id = textOf(change, "id");
            const std::string status = textOf(change, "status");
            if (!s.user(id) || (status != "1" && status != "2" && status != "3"))
                return std::string("参数错误");
        }
        for (const auto& change : changes)
            s.memberStatus[textOf(change, "id")] = textOf(change, "status");
        s.directoryVersion = s.nextVersion();
        return std::nullopt;
    });
}

std::optional<std::string> DemoWorld::removeGroupMembers(const std::string& actorId, const std::string& groupId,
                                                         const Json& userIds)
{
    return state_->withLock([&](State& s) -> std::optional<std::string> {
        for (auto& chat : s.chats) {
            if (!chat.group || chat.id != groupId)
                continue;
            // The group's owner is its first member.
            if (chat.members.empty() || chat.members.front() != actorId)
                return std::string("您没有权限进行此操作");
            if (!userIds.is_array())
                return std::string("参数错误");
            for (const auto& id : userIds)
                if (id.is_string() && id.get<std::string>() != actorId)
                    std::erase(chat.members, id.get<std::string>());
            s.directoryVersion = s.nextVersion();
            return std::nullopt;
        }
        return std::string("群组不存在");
    });
}

// --- Member pages and administration, departments, invitations ---

bool DemoWorld::isAdministrator(const std::string& userId) const
{
    return state_->withLock([&](const State& s) { return s.isAdmin(userId); });
}

Json DemoWorld::memberActivities(const std::string& memberId, int type, int offset, int limit) const
{
    // Three pieces of work for every member, one day apart, newest first.
    static constexpr int kinds[] = { 101, 103, 105 };
    static constexpr const char* titles[] = { "本周工作汇报", "整理季度需求", "" };
    static constexpr const char* contents[] = { "完成了接口联调和测试用例。", "和产品组确认下季度的需求清单。", "分享一篇关于团队协作的好文章" };
    Json all = Json::array();
    for (int i = 0; i < 3; ++i) {
        if (type != 0 && type != kinds[i])
            continue;
        all.push_back({ { "id", memberId + "-a" + std::to_string(i) }, { "objectId", memberId + "-o" + std::to_string(i) },
            { "objectType", kinds[i] }, { "title", titles[i] }, { "content", contents[i] },
            { "createdAt", 1765500000000LL - i * 86400000LL }, { "attachTotal", i == 0 ? 1 : 0 } });
    }
    Json page = Json::array();
    for (int i = std::max(0, offset); i < int(all.size()) && int(page.size()) < limit; ++i)
        page.push_back(all[std::size_t(i)]);
    return { { "items", page }, { "total", all.size() } };
}

bool DemoWorld::changeMember(const std::string& memberId, const Json& change)
{
    return state_->withLock([&](State& s) {
        if (!s.user(memberId) || !change.is_object())
            return false;
        if (auto roles = change.find("roles"); roles != change.end() && roles->is_array()) {
            std::vector<std::string> list;
            for (const auto& role : *roles)
                if (role.is_string())
                    list.push_back(role.get<std::string>());
            s.memberRoles[memberId] = list;
        }
        if (auto departments = change.find("allDepartmentIds"); departments != change.end() && departments->is_array()) {
            for (auto& d : s.departments) {
                auto& ids = d.userIds;
                ids.erase(std::remove(ids.begin(), ids.end(), memberId), ids.end());
                for (const auto& id : *departments)
                    if (id.is_string() && id.get<std::string>() == d.id)
                        ids.push_back(memberId);
            }
        }
        for (const auto& [key, value] : change.items())
            if (key != "roles" && key != "allDepartmentIds")
                s.memberFields[memberId][key] = value;
        s.directoryVersion = s.nextVersion();
        return true;
    });
}

std::vector<DemoWorld::Push> DemoWorld::directoryChangedPushes(const std::string& memberId) const
{
    return state_->withLock([&](const State& s) {
        std::vector<Push> pushes;
        const std::string orgId = s.organizationOf(memberId);
        const std::string payload = Json { { "action", "security/contacts/update" }, { "content", Json::object() } }.dump();
        for (const auto& u : s.users)
            if (s.organizationOf(u.id) == orgId)
                pushes.push_back({ kUserTopicPrefix + u.id, payload });
        return pushes;
    });
}

bool DemoWorld::setMemberStatus(const std::string& memberId, const std::string& status)
{
    return state_->withLock([&](State& s) {
        if (!s.user(memberId) || (status != "1" && status != "2" && status != "3"))
            return false;
        s.memberStatus[memberId] = status;
        s.directoryVersion = s.nextVersion();
        return true;
    });
}

std::optional<Json> DemoWorld::departmentDetail(const std::string& departmentId) const
{
    return state_->withLock([&](const State& s) -> std::optional<Json> {
        for (const auto& d : s.departments) {
            if (d.id != departmentId)
                continue;
            Json contacts = Json::array();
            for (const auto& id : d.userIds)
                contacts.push_back({ { "id", id } });
            const auto* manager = s.user(d.managerId);
            return Json { { "fullname", d.fullname }, { "manager", { { "id", d.managerId }, { "fullname", manager ? manager->fullname : "" } } },
                { "contacts", contacts } };
        }
        return std::nullopt;
    });
}

bool DemoWorld::changeDepartment(const std::string& departmentId, const Json& change)
{
    return state_->withLock([&](State& s) {
        for (auto& d : s.departments) {
            if (d.id != departmentId || !change.is_object())
                continue;
            if (auto name = change.find("fullname"); name != change.end() && name->is_string() && !name->get<std::string>().empty())
                d.fullname = name->get<std::string>();
            if (auto manager = change.find("managerId"); manager != change.end() && manager->is_string())
                d.managerId = manager->get<std::string>();
            if (auto ids = change.find("contactIds"); ids != change.end() && ids->is_array()) {
                d.userIds.clear();
                for (const auto& id : *ids)
                    if (id.is_string())
                        d.userIds.push_back(id.get<std::string>());
            }
            s.directoryVersion = s.nextVersion();
            return true;
        }
        return false;
    });
}

Json DemoWorld::createDepartment(const std::string&, const Json& fields)
{
    return state_->withLock([&](State& s) {
        State::Department d;
        d.id = "3" + std::to_string(100 + s.departments.size());
        d.fullname = fields.value("fullname", "");
        d.parentId = fields.value("parentId", "");
        d.managerId = fields.value("managerId", "");
        if (auto ids = fields.find("contactIds"); ids != fields.end() && ids->is_array())
            for (const auto& id : *ids)
                if (id.is_string())
                    d.userIds.push_back(id.get<std::string>());
        s.departments.push_back(d);
        s.directoryVersion = s.nextVersion();
        return Json { { "id", d.id }, { "fullname", d.fullname }, { "parentId", d.parentId }, { "managerId", d.managerId },
            { "userIds", d.userIds } };
    });
}

bool DemoWorld::deleteDepartment(const std::string& departmentId)
{
    return state_->withLock([&](State& s) {
        const auto before = s.departments.size();
        s.departments.erase(std::remove_if(s.departments.begin(), s.departments.end(),
                                [&](const State::Department& d) { return d.id == departmentId; }),
            s.departments.end());
        if (s.departments.size() == before)
            return false;
        s.directoryVersion = s.nextVersion();
        return true;
    });
}

Json DemoWorld::invitationSettings(const std::string&) const
{
    return state_->withLock([&](const State& s) {
        int pending = 0, approved = 0, rejected = 0;
        for (const auto& request : s.joinRequests) {
            const auto status = request.value("status", "0");
            pending += status == "0";
            approved += status == "1";
            rejected += status == "4";
        }
        return Json { { "shareData",
                          { { "message", "我正在使用Quorbel和同事一起工作，快来加入" + s.organizationName + "吧！" },
                              { "shareUrl", "https://quorbel.example/join/" + s.organizationId }, { "title", "加入" + s.organizationName },
                              { "description", "点击链接申请加入" } } },
            { "approvalData",
                { { "pendingCount", std::to_string(pending) }, { "approveCount", std::to_string(approved) },
                    { "rejectCount", std::to_string(rejected) } } } };
    });
}

Json DemoWorld::joinRequests(int status) const
{
    return state_->withLock([&](const State& s) {
        Json items = Json::array();
        for (const auto& request : s.joinRequests)
            if (request.value("status", "0") == std::to_string(status))
                items.push_back(request);
        return Json { { "items", items } };
    });
}

std::optional<Json> DemoWorld::reviewJoinRequest(const std::string& requestId, bool approve, const std::string& reviewerId)
{
    return state_->withLock([&](State& s) -> std::optional<Json> {
        for (auto& request : s.joinRequests) {
            if (request.value("id", "") != requestId || request.value("status", "0") != "0")
                continue;
            const auto* reviewer = s.user(reviewerId);
            request["status"] = approve ? "1" : "4";
            request["approvalTime"] = std::to_string(nowMs());
            request["approverFullname"] = reviewer ? reviewer->fullname : "";
            return request;
        }
        return std::nullopt;
    });
}

// --- Chat settings ---

std::optional<Json> DemoWorld::chatSettings(const std::string& userId, const std::string& chatId) const
{
    return state_->withLock([&](State& s) -> std::optional<Json> {
        const auto* chat = s.chatFor(userId, chatId);
        if (!chat)
            return std::nullopt;
        const std::string key = userId + "/" + chatId;
        return Json { { "id", chatId }, { "fullname", chat->group ? chat->fullname : s.nameOf(chatId) },
            { "userIds", chat->group ? chat->members : std::vector<std::string> { chatId } },
            { "ownerId", chat->group && !chat->members.empty() ? chat->members.front() : std::string() },
            { "pinned", s.pinnedChats.count(key) ? 1 : 0 }, { "notify", s.mutedChats.count(key) ? 0 : 1 },
            { "targetType", chat->group ? "1" : "2" } };
    });
}

std::optional<std::string> DemoWorld::changeChat(const std::string& userId, const std::string& chatId, const Json& change)
{
    return state_->withLock([&](State& s) -> std::optional<std::string> {
        auto* chat = s.chatFor(userId, chatId);
        if (!chat)
            return std::string("会话不存在");
        if (!change.is_object() || change.empty())
            return std::string("参数错误");
        const std::string key = userId + "/" + chatId;
        for (const auto& [name, value] : change.items()) {
            if (name == "fullname") {
                if (!chat->group || chat->members.empty() || chat->members.front() != userId)
                    return std::string("只有群主可以修改群名称");
                if (!value.is_string() || value.get<std::string>().empty())
                    return std::string("群名称不能为空");
                chat->fullname = value.get<std::string>();
                s.directoryVersion = s.nextVersion();
            } else if (name == "pinned" || name == "notify") {
                if (!value.is_boolean())
                    return std::string("参数错误");
                auto& set = name == "pinned" ? s.pinnedChats : s.mutedChats;
                // Notifications on means not muted.
                if (value.get<bool>() == (name == "pinned"))
                    set.insert(key);
                else
                    set.erase(key);
            } else if (name == "status") {
                if (!value.is_string() || (value != "0" && value != "1"))
                    return std::string("参数错误");
                if (value == "1")
                    s.hiddenChats.insert(key);
                else
                    s.hiddenChats.erase(key);
            }
        }
        chat->version = s.nextVersion();
        return std::nullopt;
    });
}

std::string DemoWorld::createGroup(const std::string& userId, const Json& userIds, const std::string& fullname)
{
    return state_->withLock([&](State& s) {
        State::Chat chat;
        chat.group = true;
        chat.members.push_back(userId);
        if (userIds.is_array())
            for (const auto& id : userIds)
                if (id.is_string() && s.user(id.get<std::string>()) && !chat.hasMember(id.get<std::string>()))
                    chat.members.push_back(id.get<std::string>());
        chat.fullname = fullname.empty() ? std::string("群聊") : fullname;
        chat.version = s.nextVersion();
        chat.id = "g" + std::to_string(chat.version);
        chat.updatedMs = nowMs();
        s.directoryVersion = s.nextVersion();
        s.chats.push_back(chat);
        return chat.id;
    });
}

std::optional<std::string> DemoWorld::addGroupMembers(const std::string& actorId, const std::string& groupId, const Json& userIds)
{
    return state_->withLock([&](State& s) -> std::optional<std::string> {
        auto* chat = s.groupOf(groupId);
        if (!chat)
            return std::string("群组不存在");
        if (chat->members.empty() || chat->members.front() != actorId)
            return std::string("只有群主可以添加成员");
        if (!userIds.is_array())
            return std::string("参数错误");
        for (const auto& id : userIds)
            if (id.is_string() && s.user(id.get<std::string>()) && !chat->hasMember(id.get<std::string>()))
                chat->members.push_back(id.get<std::string>());
        chat->version = s.nextVersion();
        s.directoryVersion = s.nextVersion();
        return std::nullopt;
    });
}

std::optional<std::string> DemoWorld::leaveGroup(const std::string& userId, const std::string& groupId)
{
    return state_->withLock([&](State& s) -> std::optional<std::string> {
        auto* chat = s.groupOf(groupId);
        if (!chat || !chat->hasMember(userId))
            return std::string("群组不存在");
        std::erase(chat->members, userId);
        chat->version = s.nextVersion();
        s.directoryVersion = s.nextVersion();
        return std::nullopt;
    });
}

std::optional<std::string> DemoWorld::dismissGroup(const std::string& userId, const std::string& groupId)
{
    return state_->withLock([&](State& s) -> std::optional<std::string> {
        auto* chat = s.groupOf(groupId);
        if (!chat || !chat->hasMember(userId))
            return std::string("群组不存在");
        if (chat->members.front() != userId)
            return std::string("只有群主可以解散群组");
        std::erase_if(s.chats, [&](const State::Chat& c) { return c.group && c.id == groupId; });
        s.directoryVersion = s.nextVersion();
        return std::nullopt;
    });
}
