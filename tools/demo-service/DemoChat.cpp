/*
 * Chats of the demo world are filled from the seed here, then read and changed by DemoWorld
 * methods that the routes at the end expose to the app. Everything runs inside withLock on one
 * State, and chats and messages draw their versions from one rising counter. A message's id is its
 * version as text, so synchronisation, history and paging all compare plain numbers. Each chat
 * keeps its messages in rising version order, and the reading methods count on that. Changes that
 * touch a thread or a group raise a version so that the next synchronisation notices them. Seeded
 * pictures, voices and files become bytes in the state's file map, and messages refer to them by
 * id.
 */
#include "DemoChat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <tuple>

#include "DemoRoutes.h"
#include "DemoWorldState.h"
#include "platform/foundation/JsonParse.h"

using namespace demoworld;
using State = DemoWorld::State;
using testsupport::FakeRestReply;

namespace {

// The upper bound on one page for history, historyFrom and searchMessages alike; each clamps the
// asked limit to 1 to 200, so a limit of 0 or less still gives one item.
constexpr int kMaxHistoryPage = 200;

// --- Chat history: messages of every kind ---

// A PNG of one colour, stored without compression (deflate's stored
// blocks), so the world needs no image library to seed its pictures.
std::uint32_t demoCrc32(const std::string& bytes, std::size_t from)
{
    // PNG's checksum starts from all ones and is inverted at the end; both halves are needed, or
    // readers reject the chunk.
    std::uint32_t crc = 0xffffffffu;
    for (std::size_t i = from; i < bytes.size(); ++i) {
        crc ^= static_cast<unsigned char>(bytes[i]);
        // One bit per turn: 0u - (crc & 1u) is all ones when the low bit is set and zero when it
        // is not, so the polynomial is mixed in only for a set bit, without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xffffffffu;
}

// Appends the most significant byte first, as PNG and the zlib trailer want it, whatever the
// machine's own byte order: 0x01020304 becomes 01 02 03 04.
void demoPutBig32(std::string& out, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((v >> shift) & 0xff));
}

void demoPngChunk(std::string& out, const char* type, const std::string& data)
{
    // The length counts the data alone, while the checksum covers the type and the data. That is
    // why start is taken after the length is written: the checksum then begins at the type's first
    // letter.
    demoPutBig32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out += type;
    out += data;
    demoPutBig32(out, demoCrc32(out, start));
}

// Works in three steps: the rows of pixels go into raw, raw is wrapped as a zlib stream of stored
// blocks in z, and z becomes the one IDAT chunk between IHDR and IEND. The result depends on the
// arguments alone, which is what lets demoPicturePng keep and reuse it.
std::string drawPicturePng(int width, int height, unsigned rgb)
{
    // A small landscape in the picture's colour: a sky that lightens upwards,
    // a sun, and two rows of hills in darker shades, so that a picture reads
    // as a photograph and not as a colour swatch.
    const double base[3] = { double((rgb >> 16) & 0xff), double((rgb >> 8) & 0xff), double(rgb & 0xff) };
    const double side = std::max(1, std::min(width, height));
    const double sunX = width * 0.74, sunY = height * 0.3, sunR = side * 0.11;
    constexpr double kPi = 3.14159265358979323846;
    std::string raw;
    // Each row takes three bytes per pixel and one filter byte in front: 100 by 50 pixels need 50
    // * 301 = 15050 bytes.
    raw.reserve(std::size_t(height) * (std::size_t(width) * 3 + 1));
    for (int y = 0; y < height; ++y) {
        // Every PNG row begins with its filter type; 0 means the bytes that follow are the colours
        // themselves. Without it the decoder would take the first red value for the filter.
        raw.push_back('\0');
        // Runs from 0 at the top row to 1 at the bottom one; a picture one pixel high would
        // otherwise divide by zero. The same holds for u and the width.
        const double v = height > 1 ? double(y) / (height - 1) : 0;
        for (int x = 0; x < width; ++x) {
            const double u = width > 1 ? double(x) / (width - 1) : 0;
            // The ridge lines as fractions of the height: far moves between 0.53 and 0.67, near
            // between 0.70 and 0.82. The ranges do not meet, so the far hills always show a band
            // above the near ones, and far is never 0 where the sky divides by it.
            const double far = 0.6 + 0.07 * std::sin(2 * kPi * (u * 1.3 + 0.15));
            const double near = 0.76 + 0.06 * std::sin(2 * kPi * (u * 0.8 + 0.6));
            double toward = 0, shade = 1;  // lighten toward white, then darken
            // The near hills must be tested first, because a point below their ridge is below the
            // far ridge too and would otherwise get the lighter shade.
            if (v >= near) {
                shade = 0.45;
            } else if (v >= far) {
                shade = 0.65;
            } else if (std::hypot(x - sunX, y - sunY) <= sunR) {
                // The sun has a fixed colour, so its pixel is written at once and the mixing below
                // is skipped; each pixel must add exactly three bytes either way.
                raw.append({ static_cast<char>(255), static_cast<char>(244), static_cast<char>(214) });
                continue;
            } else {
                // The lightening is 0.55 at the top edge and fades to 0 at the far ridge. With far
                // at 0.6, a point at v = 0.3 gets 0.55 * 0.5 = 0.275.
                toward = 0.55 * (1 - v / far);
            }
            // For a channel of 90 and toward at 0.275 the sky gives 90 + 165 * 0.275 = 135.375,
            // stored as 135. On the hills toward is 0, so the same 90 is only darkened, to 58 at
            // shade 0.65.
            for (int c = 0; c < 3; ++c)
                raw.push_back(static_cast<char>(
                    static_cast<unsigned char>(std::clamp((base[c] + (255 - base[c]) * toward) * shade, 0.0, 255.0))));
        }
    }
    // The two-byte zlib header; the pair read as a big-endian number must be a multiple of 31, so
    // neither byte can be changed alone.
    std::string z = { '\x78', '\x01' };
    // A stored block gives its length in 16 bits, hence the step of 65535: 70000 bytes become one
    // block of 65535 and a last one of 4465. The test for at == 0 lets an empty picture still
    // write one empty block, since the stream needs a final one.
    for (std::size_t at = 0; at < raw.size() || at == 0; at += 65535) {
        const std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
        // The lowest bit marks the last block and the two above it, left at 0, say that it is
        // stored. Then come the length, low byte first, and its complement, which decoders compare
        // with the length.
        z.push_back(at + n >= raw.size() ? 1 : 0);
        z.push_back(static_cast<char>(n & 0xff));
        z.push_back(static_cast<char>(n >> 8));
        z.push_back(static_cast<char>(~n & 0xff));
        z.push_back(static_cast<char>((~n >> 8) & 0xff));
        z.append(raw, at, n);
        if (raw.empty())
            break;
    }
    // The zlib stream ends with the Adler-32 sum of the uncompressed bytes, so it runs over raw
    // and not over z. Taking the remainder at each byte keeps both sums below 65521, and they fit
    // the two halves of one 32-bit number.
    std::uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    demoPutBig32(z, (b << 16) | a);
    std::string header;
    demoPutBig32(header, static_cast<std::uint32_t>(width));
    demoPutBig32(header, static_cast<std::uint32_t>(height));
    // After the size: 8 bits per channel, colour type 2 (red, green, blue without alpha), then the
    // standard compression and filter methods and no interlacing. The rows above are laid out for
    // exactly this.
    header += std::string { '\x08', '\x02', '\0', '\0', '\0' };
    std::string png = "\x89PNG\r\n\x1a\n";
    demoPngChunk(png, "IHDR", header);
    demoPngChunk(png, "IDAT", z);
    demoPngChunk(png, "IEND", "");
    return png;
}

} // namespace

std::string demoPicturePng(int width, int height, unsigned rgb)
{
    // Every world loaded in one process draws the same seeded pictures (the
    // tests load one per test): each is drawn once and copied after that,
    // up to a bound so that no run of requests can grow the store for ever.
    constexpr std::size_t kMaxKeptBytes = std::size_t(64) << 20;
    // Guards drawn and keptBytes together; the three are shared by every caller in the process.
    static std::mutex mutex;
    static std::map<std::tuple<int, int, unsigned>, std::string> drawn;
    static std::size_t keptBytes = 0;
    const auto key = std::make_tuple(width, height, rgb);
    {
        std::lock_guard guard(mutex);
        if (const auto found = drawn.find(key); found != drawn.end())
            return found->second;
    }
    // Drawn with the mutex released, so a slow picture does not hold up others. Two threads may
    // then draw the same one; emplace accepts only the first, and the size is added only when it
    // did, so keptBytes stays the sum of what is stored.
    std::string png = drawPicturePng(width, height, rgb);
    std::lock_guard guard(mutex);
    // The bound is tested before emplace, so a picture that would pass 64 MB is handed back
    // without being kept. Nothing is ever dropped from the store; once it is full, new pictures
    // are drawn at each call.
    if (keptBytes + png.size() <= kMaxKeptBytes && drawn.emplace(key, png).second)
        keptBytes += png.size();
    return png;
}

// A seeded message's content: "text", or one of "picture": {"width",
// "height", "colour" ("#rrggbb")}, "voice": {"seconds"}, "file": {"name",
// "text"}. Pictures and files are kept among the world's files.

namespace demoworld {

// Looks for "picture", "voice" and "file" in that order and takes the first it finds; false means
// that the message has none of them and out is untouched. The checks count on fail not returning,
// since the lines after them use the values without testing again.
bool readSeedAttachment(const Json& m, const std::string& at, State& state, SeedAttachment& out)
{
    // All kinds share one number, the count of files held plus one: with three files in the state
    // the next picture is "seed-picture-4". The id must be made before the bytes are stored, and
    // it stays unique as long as files are only added.
    const auto fileId = [&](const char* kind) { return std::string("seed-") + kind + "-" + std::to_string(state.files.size() + 1); };
    if (const auto picture = m.find("picture"); picture != m.end()) {
        // A "picture" that is no object counts as size 0, so the range check below refuses it with
        // the same message.
        const int width = picture->is_object() ? picture->value("width", 0) : 0;
        const int height = picture->is_object() ? picture->value("height", 0) : 0;
        if (width < 1 || height < 1 || width > 1000 || height > 1000)
            fail(at + ".picture", "\"width\" and \"height\" must be 1 to 1000");
        const std::string colour = picture->value("colour", std::string("#5aa0dc"));
        // Skips the first character, the "#", and reads the rest as hexadecimal: "#5aa0dc" gives
        // 0x5aa0dc. An empty colour is not stepped over but read as 0, which is black.
        const unsigned rgb = static_cast<unsigned>(std::strtoul(colour.c_str() + (colour.empty() ? 0 : 1), nullptr, 16));
        const std::string id = fileId("picture");
        std::string bytes = demoPicturePng(width, height, rgb);
        out.content = Json { { "width", std::to_string(width) }, { "height", std::to_string(height) },
            { "length", std::to_string(bytes.size()) }, { "id", id }, { "url", "" }, { "type", "1" }, { "version", "1" } };
        out.contentType = "1";
        // The bytes are moved only after "length" was taken from them above; the other way round
        // the content would tell of an empty file.
        state.files[id] = std::move(bytes);
        return true;
    }
    if (const auto voice = m.find("voice"); voice != m.end()) {
        const double seconds = voice->is_object() ? voice->value("seconds", 0.0) : 0.0;
        if (seconds < 1 || seconds > 60)
            fail(at + ".voice", "\"seconds\" must be 1 to 60");
        char duration[32];
        // The duration keeps the seeded fraction while the sound is picked by whole seconds: 12.4
        // is sent as "12.400000" but plays voice-12s.mp3.
        std::snprintf(duration, sizeof duration, "%f", seconds);
        // The sound the build made for this many whole seconds (named so by
        // GenerateDemoVoices.cpp): without it the app could only say that
        // the voice cannot be had.
        const int whole = std::clamp(static_cast<int>(seconds + 0.5), 1, 60);
        const std::string path = std::string(QUORBEL_DEMO_VOICES) + "/voice-" + std::to_string(whole) + "s.mp3";
        std::ifstream in(path, std::ios::binary);
        std::stringstream sound;
        sound << in.rdbuf();
        // Reading through rdbuf leaves the state of in alone, so !in only catches a file that
        // could not be opened; an empty one shows in the second test.
        if (!in || sound.str().empty())
            fail(at + ".voice", "its sound " + path + " cannot be read (the build makes it)");
        std::string bytes = sound.str();
        const std::string id = fileId("voice");
        out.content = Json { { "duration", duration }, { "length", std::to_string(bytes.size()) }, { "audioType", "mp3" },
            { "id", id }, { "url", "" }, { "type", "2" }, { "version", "1" } };
        out.contentType = "2";
        state.files[id] = std::move(bytes);
        return true;
    }
    if (const auto file = m.find("file"); file != m.end()) {
        if (!file->is_object())
            fail(at + ".file", "must be an object");
        const std::string name = requiredText(*file, "name", at + ".file");
        // "text" may be left out, which gives an empty file of length "0"; only the name is
        // required.
        std::string bytes = file->value("text", std::string());
        const std::string id = fileId("file");
        out.content = Json { { "name", name }, { "length", std::to_string(bytes.size()) }, { "id", id }, { "url", "" },
            { "type", "4" }, { "version", "1" } };
        out.contentType = "4";
        state.files[id] = std::move(bytes);
        return true;
    }
    return false;
}

// Fractions are allowed: 1.5 minutes are 90000 ms. The upper bound is 5256000 minutes, and the
// tests stand in this order because the iterator may not be read when the member is absent.
std::int64_t minutesAgoMs(const Json& item, const std::string& at)
{
    const auto ago = item.find("minutesAgo");
    if (ago == item.end() || !ago->is_number() || ago->get<double>() < 0 || ago->get<double>() > 525600.0 * 10)
        fail(at, "\"minutesAgo\" must be a number of minutes from 0 to ten years");
    return static_cast<std::int64_t>(ago->get<double>() * 60000);
}

} // namespace demoworld

namespace {

// A seeded message's content: "text", or one of the attachments above.
void readSeedContent(const Json& m, const std::string& at, State& state, State::Message& msg)
{
    // An attachment wins over "text", which is required only when there is none. The content is
    // kept as dumped JSON text, the same form postMessage stores, so messageJson can send both
    // alike.
    SeedAttachment attachment;
    if (readSeedAttachment(m, at, state, attachment)) {
        msg.content = attachment.content.dump();
        msg.contentType = attachment.contentType;
        return;
    }
    msg.content = Json { { "text", requiredText(m, "text", at) } }.dump();
    msg.contentType = "0";
}

} // namespace

// The target depends on the sender and not on the reader: what 1001 writes to 1002 has target 1002
// for both of them. This is what lets postMessage send one body to every receiver. Numbers go out
// as text.
Json DemoWorld::State::messageJson(const Chat& chat, const Message& msg) const
{
    const std::string target = chat.group ? chat.id : chat.otherThan(msg.sourceId);
    return Json { { "id", msg.id }, { "uuid", msg.uuid }, { "createdAt", std::to_string(msg.createdMs) },
        { "contentType", msg.contentType }, { "content", msg.content }, { "sourceId", msg.sourceId },
        { "sourceType", "2" }, { "targetId", target }, { "targetType", chat.group ? "1" : "2" },
        { "name", nameOf(msg.sourceId) }, { "title", chat.group ? chat.fullname : nameOf(msg.sourceId) } };
}

// The thread as one user sees it: in a one-to-one chat its id and name are those of the other
// member, and pin, mute and hidden marks are looked up under "user/chat". A user without an entry
// in unread has read everything. "notify" is the reverse of muted, and "createdAt" carries the
// time of the last change.
Json DemoWorld::State::threadJson(const Chat& chat, const std::string& userId) const
{
    const auto unread = chat.unread.find(userId);
    return Json { { "targetId", chat.idFor(userId) }, { "targetType", chat.group ? "1" : "2" },
        { "fullname", chat.group ? chat.fullname : nameOf(chat.otherThan(userId)) }, { "avatar", "" },
        { "createdAt", std::to_string(chat.updatedMs) },
        { "unread", std::to_string(unread == chat.unread.end() ? 0 : unread->second) }, { "pinned", pinnedChats.count(userId + "/" + chat.idFor(userId)) ? "1" : "0" },
        { "status", hiddenChats.count(userId + "/" + chat.idFor(userId)) ? "1" : "0" }, { "notify", mutedChats.count(userId + "/" + chat.idFor(userId)) ? "0" : "1" }, { "version", std::to_string(chat.version) } };
}


// Works in two passes, because versions must follow time across all chats while the seed lists
// messages chat by chat. The first checks each chat and collects its messages, the second sorts
// them together, numbers them and hands them to their chats.
void readChatSeed(Seed& seed, State& state)
{
    const Json& json = seed.json;
    // The chat is held by its index and not by a pointer, since state.chats still grows while
    // messages are gathered and may move its elements.
    struct Seeded {
        std::size_t chat;
        std::int64_t createdMs;
        std::size_t order;
        State::Message message;
    };
    std::vector<Seeded> seeded;
    const Json& chats = requiredArray(json, "chats", "seed");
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
        state.knownUsers(chat.members, where);
        // A set drops repeats, so a smaller set betrays one: 1001, 1002, 1001 leave two ids of
        // three.
        if (std::set<std::string>(chat.members.begin(), chat.members.end()).size() != chat.members.size())
            fail(where, "a member is listed twice");
        if (chat.group) {
            chat.id = requiredText(c, "id", where);
            chat.fullname = requiredText(c, "fullname", where);
            seed.claim(chat.id, where);
            if (chat.members.empty())
                fail(where, "a group needs members");
        } else {
            if (chat.members.size() != 2)
                fail(where, "a direct chat has exactly two members");
            // A one-to-one chat gets no id here and is addressed by its other member, so a second
            // chat of the same two could not be told from the first.
            for (const auto& other : state.chats)
                if (!other.group && other.hasMember(chat.members[0]) && other.hasMember(chat.members[1]))
                    fail(where, "these two members already have a direct chat");
        }
        if (const auto unread = c.find("unread"); unread != c.end()) {
            if (!unread->is_object())
                fail(where, "\"unread\" must map user ids to counts");
            // Counts are taken as given and not compared with the messages; a user who is no
            // member is refused, as no thread of his could show the count.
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
            // The chat is added to state.chats only after its messages, so the present size is the
            // index it is about to get.
            seeded.push_back({ state.chats.size(), seed.startMs - minutesAgoMs(messages[m], at), seeded.size(),
                std::move(msg) });
        }
        // Stands only for a chat without messages; the numbering below replaces it with the time
        // of the latest message.
        chat.updatedMs = seed.startMs;
        state.chats.push_back(std::move(chat));
    }

    // The seed's messages in time order take versions (and ids) 1, 2, ...
    std::stable_sort(seeded.begin(), seeded.end(),
        [](const Seeded& a, const Seeded& b) { return a.createdMs < b.createdMs; });
    // Messages of 30 and 10 minutes ago in one chat and of 20 in another get versions 1, 3 and 2.
    // As the walk goes forward in time, each chat ends with the version and time of its newest
    // message, and its list is in rising order.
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
    // A chat without messages must not stay at 0: synchronisation sends what is newer than the
    // app's version, and a new app asks from 0, so it would never hear of the chat.
    for (auto& chat : state.chats)
        if (chat.version == 0)
            chat.version = ++state.lastVersion;
}

// Gives the changes after the app's versions in two separate lists, threads and messages, each
// with its own starting version, its own limit and the version to ask from next time. Hidden chats
// are sent too, marked by their status.
Json DemoWorld::syncChats(const std::string& userId, const Json& syncReq) const
{
    // A missing limit, or one that is not an integer, means 100. The lower bound of 1 matters
    // below: a cut list is read with back(), which needs at least one element.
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
        // These pointers lead into the state, so they hold only under the lock; the answer is
        // built from them before the lambda returns.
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
        // The order by version is what makes a cut resumable: of changes 4, 7 and 9 with a limit
        // of 2 the app gets 4 and 7 with version 7, and asking from 7 brings 9.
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
        // With 250 messages, versions 1 to 250, and a limit of 100, this keeps 151 to 250.
        // msgVersion stays at the newest version, so later synchronisations do not go back for the
        // rest.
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
    // The end is exclusive, and 0, as for an absent id, means the newest page. An id can be
    // compared with a version because both are the same number.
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
        // Takes the page from the tail but leaves it oldest first: with versions 1 to 50, an end
        // of 31 and a limit of 20, the app gets 11 to 30.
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
    // The counterpart of history: the named message is included and the page runs forward, so a
    // limit of 3 gives it and the next two of the chat. Without an id the list is empty.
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
        // An empty query must stop here: find would match it at every position without moving on,
        // and the marking loop below would never end.
        if (query.empty())
            return Json { { "elements", elements } };
        std::size_t found = 0;
        for (const auto& chat : s.chats) {
            if (!chat.hasMember(userId) || chat.idFor(userId) != targetId)
                continue;
            // Goes backwards through the chat, so the newest hits come first, and stops as soon as
            // the page is full.
            for (auto it = chat.messages.rbegin(); it != chat.messages.rend() && elements.size() < count; ++it) {
                const std::string text = textOf(platform::parseJson(it->content), "text");
                // The order of the tests matters: found grows only for a text message that holds
                // the query, so the offset counts hits and not messages. With an offset of 20 the
                // first 20 hits are passed over.
                if (it->contentType != "0" || text.find(query) == std::string::npos || found++ < skip)
                    continue;
                std::string marked;
                // Copies the text and wraps each hit, going on after its end, so hits do not
                // overlap: "aa" in "aaa" gives "<em>aa</em>a". The search is by exact bytes, so
                // upper and lower case differ.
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
    // The message is checked for its parts before the lock is taken and against the world under
    // it. On refusal nothing is stored, error tells why and the result is empty; otherwise the
    // result is the pushes for the caller to deliver.
    const std::string targetId = textOf(content, "targetId");
    const std::string targetType = textOf(content, "targetType");
    const std::string uuid = textOf(content, "uuid");
    std::string contentType = textOf(content, "contentType");
    if (contentType.empty())
        contentType = "0";
    std::string body;
    // Content may come as text or as a JSON value; the latter is dumped, so that a stored message
    // always holds text.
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
                // The first message between two users creates their chat. The pointer is taken
                // after push_back, which may move the chats.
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
            // The sender is compared too, since a uuid is only unique to whoever made it. A repeat
            // gets the first message's id and time again, while the others get no second push and
            // no higher unread count.
            if (msg.uuid == uuid && msg.sourceId == senderId) {
                ack(msg);
                return pushes;
            }
        }
        State::Message msg;
        // Message and chat take the same new version, so the next synchronisation reports the
        // message together with its thread's new unread count.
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
        // One body serves all receivers; the sender is left out and gets only the acknowledgement,
        // which ties his uuid to the new id.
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
        // Sets the mark of this user alone; the others' counts and the chat's version stay as they
        // are.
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
    // The pick was copied out of the state, and the lock is free again before postMessage takes it
    // for itself.
    if (!pick)
        return std::nullopt;
    const std::string line = lines[step % std::size(lines)];
    // Built like a message from the app, with the content as JSON text. Time and step make the
    // uuid new each time, or postMessage would take the line for a repeat.
    const Json content { { "targetId", pick->first }, { "targetType", "1" }, { "contentType", "0" },
        { "content", Json { { "text", line } }.dump() }, { "uuid", "chatter-" + std::to_string(nowMs()) + "-" + std::to_string(step) } };
    std::string error;
    return postMessage(pick->second, content, error);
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

std::optional<std::string> DemoWorld::removeGroupMembers(const std::string& actorId, const std::string& groupId,
                                                         const Json& userIds)
{
    // An empty result means success, a text is the refusal to show; the other group methods answer
    // in the same way.
    return state_->withLock([&](State& s) -> std::optional<std::string> {
        for (auto& chat : s.chats) {
            if (!chat.group || chat.id != groupId)
                continue;
            // The group's owner is its first member.
            if (chat.members.empty() || chat.members.front() != actorId)
                return std::string("您没有权限进行此操作");
            if (!userIds.is_array())
                return std::string("参数错误");
            // The owner's own id is passed over, so the first place, which makes him the owner,
            // stays his. Ids of people not in the group have no effect.
            for (const auto& id : userIds)
                if (id.is_string() && id.get<std::string>() != actorId)
                    std::erase(chat.members, id.get<std::string>());
            s.directoryVersion = s.nextVersion();
            return std::nullopt;
        }
        return std::string("群组不存在");
    });
}


// --- Chat settings ---

std::optional<Json> DemoWorld::chatSettings(const std::string& userId, const std::string& chatId) const
{
    return state_->withLock([&](State& s) -> std::optional<Json> {
        const auto* chat = s.chatFor(userId, chatId);
        if (!chat)
            return std::nullopt;
        // The same "user/chat" key as in threadJson and changeChat, such as "1001/g57"; all three
        // must build it alike, or a setting would be stored where it is not read.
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
        // Each member of the change is applied as it is met. Names not handled here are passed
        // over without a refusal.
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
                // Both settings share the code although their sets mean opposite things: "pinned"
                // true and "notify" false insert the key, "pinned" false and "notify" true erase
                // it.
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
        // Pin, notification and status are part of the thread, so the chat needs a new version for
        // the next synchronisation to carry them.
        chat->version = s.nextVersion();
        return std::nullopt;
    });
}

std::string DemoWorld::createGroup(const std::string& userId, const Json& userIds, const std::string& fullname)
{
    return state_->withLock([&](State& s) {
        State::Chat chat;
        chat.group = true;
        // The creator has to come first, because the first member is the group's owner wherever
        // rights are checked.
        chat.members.push_back(userId);
        // Unknown users, repeats and the creator himself are skipped without an error, so a group
        // of one can result.
        if (userIds.is_array())
            for (const auto& id : userIds)
                if (id.is_string() && s.user(id.get<std::string>()) && !chat.hasMember(id.get<std::string>()))
                    chat.members.push_back(id.get<std::string>());
        chat.fullname = fullname.empty() ? std::string("群聊") : fullname;
        chat.version = s.nextVersion();
        // The id comes from the version just taken: version 57 gives "g57". The counter only
        // rises, so no two created groups share an id.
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
        // New members go to the end, which leaves the owner in place; unknown users and present
        // members are skipped and the call still succeeds.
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
        // When the owner leaves, the next member moves to the front and so becomes the owner.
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
        // front() may be read because the membership test above has shown that the list is not
        // empty.
        if (chat->members.front() != userId)
            return std::string("只有群主可以解散群组");
        // Removes the chat with its messages. The pointer chat is not valid after this, so all
        // checks that need it come first.
        std::erase_if(s.chats, [&](const State::Chat& c) { return c.group && c.id == groupId; });
        s.directoryVersion = s.nextVersion();
        return std::nullopt;
    });
}

// --- Routes ---

void addChatRoutes(DemoRouteTable& routes, const DemoServiceHooks& service)
{
    // In a path each "*" stands for one part, handed over in c.segments in order. The user is the
    // one of the call, not one named in the body, and the world's methods check his membership.
    routes.add("POST", "messages/sync", [service](const DemoCall& c) {
        const Json syncReq = c.body.is_object() ? c.body.value("syncReq", Json::object()) : Json::object();
        return demoOk(service.world.syncChats(c.userId, syncReq));
    });
    routes.add("GET", "chats/*/messages/history", [service](const DemoCall& c) {
        // An absent limit means 20; one that is no number is read by atoi as 0, which the method
        // raises to 1.
        const std::string limit = c.request.queryValue("limit");
        return demoOk(service.world.history(c.userId, c.segments[0], c.request.queryValue("endMessageId"),
            limit.empty() ? 20 : std::atoi(limit.c_str())));
    });

    // Chat send pipeline and badges: a conversation read on the device (the
    // version sent along is not kept).
    routes.add("PUT", "chats/*/unread", [service](const DemoCall& c) {
        if (!service.world.markChatRead(c.userId, c.segments[0]))
            return demoRefused("40012", "会话不存在");
        return demoOk(Json::object());
    });

    // Chat history around a message and its search: the message and those
    // after it (older ones come from the history route above), and the hits
    // of a conversation.
    routes.add("GET", "chats/*/messages/query", [service](const DemoCall& c) {
        const std::string limit = c.request.queryValue("limit");
        return demoOk(service.world.historyFrom(c.userId, c.segments[0], c.request.queryValue("messageId"),
            limit.empty() ? 20 : std::atoi(limit.c_str())));
    });
    routes.add("GET", "searchmsg", [service](const DemoCall& c) {
        const std::string limit = c.request.queryValue("limit");
        return demoOk(service.world.searchMessages(c.userId, c.request.queryValue("targetId"), c.request.queryValue("query"),
            std::atoi(c.request.queryValue("offset").c_str()), limit.empty() ? 20 : std::atoi(limit.c_str())));
    });

    // A group owner's member removal (the contact book's).
    routes.add("DELETE", "group/batch", [service](const DemoCall& c) {
        const Json body = c.body.is_object() ? c.body : Json::object();
        if (auto refusal = service.world.removeGroupMembers(c.userId, demoTextAt(body, "groupId"), body.value("userIds", Json())))
            return demoRefused("403", *refusal);
        return demoOk(Json::object());
    });

    // Group and one-to-one chat settings: what the world knows of a
    // conversation, its name (the owner's), the user's pin and
    // notification, members (the owner's), leaving, dismissing, creating.
    routes.add("GET", "chats/*", [service](const DemoCall& c) {
        auto settings = service.world.chatSettings(c.userId, c.segments[0]);
        return settings ? demoOk(*settings) : demoRefused("404", "会话不存在");
    });
    routes.add("PUT", "chats/*", [service](const DemoCall& c) {
        auto refusal = service.world.changeChat(c.userId, c.segments[0], c.body);
        return refusal ? demoRefused("403", *refusal) : demoOk(Json::object());
    });
    routes.add("POST", "chats", [service](const DemoCall& c) {
        const Json body = c.body.is_object() ? c.body : Json::object();
        return demoOk({ { "groupId", service.world.createGroup(c.userId, body.value("userIds", Json()), demoTextAt(body, "fullname")) } });
    });
    routes.add("POST", "group/*", [service](const DemoCall& c) {
        const Json body = c.body.is_object() ? c.body : Json::object();
        auto refusal = service.world.addGroupMembers(c.userId, c.segments[0], body.value("userIds", Json()));
        return refusal ? demoRefused("403", *refusal) : demoOk(Json::object());
    });
    routes.add("DELETE", "group/*/*", [service](const DemoCall& c) {
        auto refusal = service.world.removeGroupMembers(c.userId, c.segments[0], Json::array({ c.segments[1] }));
        return refusal ? demoRefused("403", *refusal) : demoOk(Json::object());
    });
    routes.add("POST", "chats/*/leave", [service](const DemoCall& c) {
        auto refusal = service.world.leaveGroup(c.userId, c.segments[0]);
        return refusal ? demoRefused("403", *refusal) : demoOk(Json::object());
    });
    routes.add("DELETE", "chats/*", [service](const DemoCall& c) {
        auto refusal = service.world.dismissGroup(c.userId, c.segments[0]);
        return refusal ? demoRefused("403", *refusal) : demoOk(Json::object());
    });
}
