/*
 * Keeps the demo service's accounts and serves the HTTP routes for them: sign-in, tokens,
 * profiles, uploaded files, SMS and picture codes, password changes, sign-up and the settings of
 * the Me page. readAccountSeed fills the state from the seed, and the DemoWorld methods then read
 * and change it inside withLock. The handlers registered by addAccountRoutes take the fields out
 * of a call, ask one or more of these methods, and turn a false or empty result into a refusal
 * with a code and a message. Methods that need several steps, such as profile, call helpers that
 * take the lock themselves, so those calls stand outside their own locked sections. Codes that
 * would travel by SMS or picture are written to the console by the handlers.
 */
#include "DemoAccount.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include "DemoRoutes.h"
#include "DemoWorldState.h"

using namespace demoworld;
using State = DemoWorld::State;
using testsupport::FakeRestReply;

namespace {

// The picture of every picture check: the demo prints the code on its
// console instead of drawing it.
constexpr const char* kDemoPicturePng =
    "iVBORw0KGgoAAAANSUhEUgAAAHgAAAAsCAIAAAAhGetkAAAAVklEQVR42u3QMQ0AAAgDsPl3SkAEFri4mlRBUz08iALRohEtWrQF0aIRLVq0BdGiES1aNKJFI1q0aESLRrRo0YgWjWjRohEtGtGiRSNaNKJFi0a0aO4WcFm7STGk2JMAAAAASUVORK5CYII=";

// The input names must stay those that the POST handler of h5/organizations reads: fullname,
// mobile and password. The relative addresses depend on where the page is served: from
// h5/organizations/new.html, "../organizations" leads to h5/organizations and "success.html" to
// h5/organizations/success.html.
constexpr const char* kDemoSignUpPage = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>免费试用</title></head>
<body><h1>免费试用</h1>
<form id="signup" action="../organizations" method="post">
<p><input name="fullname" placeholder="姓名"></p>
<p><input name="mobile" placeholder="手机号"></p>
<p><input name="password" type="password" placeholder="密码（6-20位）"></p>
<p><button type="submit">注册</button></p>
</form>
<p>注册后进入 <a href="success.html">完成页</a></p>
</body></html>
)";

constexpr const char* kDemoSignUpDonePage = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>注册成功</title></head>
<body><h1>注册成功</h1><p><a href="app://enterapp">进入应用</a></p></body></html>
)";

// Writes two lower-case digits for each byte, the high half first, so the byte 0xA7 becomes "a7"
// and 32 bytes become 64 characters. Stored hashes are compared as text with this output, which is
// why the seed's hashes are lowered when they are read.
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

// Returns 64 hexadecimal digits, or an empty string if the digest can't be computed. In a password
// check an empty result can't equal a stored hash of 64 digits, so such a failure is a refusal.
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
    // The lambda takes unsigned char because std::tolower is undefined for negative values other
    // than EOF, and a plain char may be negative for the bytes of non-ASCII text.
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// The seed's optional "otherOrganizations": [{"id", "fullname", "members":
// [user ids], "profiles"?: [{"id", "of"}], "pending"?: [user ids]}]. A
// department belongs to the organisation its "parentId" names. A profile is
// a member whose account is that of the user "of", who has an account.
void readOrganizations(const Json& seed, State& state)
{
    // Users, departments and accounts must be in the state before this runs: members are looked up
    // among the users, profiles are checked against the accounts, and departments are matched at
    // the end. A seed without the section leaves the state as it is. The code after each check
    // uses the value without testing it again, so it relies on fail not returning.
    const auto section = seed.find("otherOrganizations");
    if (section == seed.end())
        return;
    if (!section->is_array())
        fail("otherOrganizations", "must be an array");
    // Starting the set with the main organisation's id means that an entry reusing that id is
    // refused in the same way as one listed twice.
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
            // organizationOfEntry holds a single organisation for each id, so a second membership
            // would overwrite the first. Someone who belongs to two organisations is instead given
            // a second user, tied to the first through "profiles".
            if (state.organizationOfEntry.count(member))
                fail(where, "the user \"" + member + "\" is a member of two organisations");
            state.organizationOfEntry[member] = org.id;
        }
        if (o.contains("pending"))
            for (const auto& waiting : idList(o, "pending", where)) {
                // The members of this organisation were recorded just above, so the lookup finds
                // this id only for one of them. The pending list therefore marks some of the
                // members as waiting and doesn't add people of its own.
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
                // Keeps the link between profiles and accounts one step deep: "of" can't itself be
                // a profile, must hold its own account, and "id" must have none. With an account
                // for user 1 and none for user 7, {"id": "7", "of": "1"} is accepted, and a later
                // {"id": "8", "of": "7"} fails.
                if (state.profileOwner.count(of) || state.accountHolder(of) != of || state.accountOf(id)
                    || !state.accountOf(of))
                    fail(at, "\"of\" must be a user with an account of its own, and \"id\" one without");
                state.profileOwner[id] = of;
            }
        }
        state.otherOrganizations.push_back(std::move(org));
    }
    // Runs after the loop because otherOrganization has to find organisations from the whole
    // section, whatever their order in the seed.
    for (const auto& d : state.departments)
        if (state.otherOrganization(d.parentId))
            state.organizationOfEntry[d.id] = d.parentId;
}

} // namespace

// --- Seed ---

// "accounts": [{"login", "userId", "salt", "sha256"}], then the optional
// "otherOrganizations".
void readAccountSeed(Seed& seed, State& state)
{
    // Reads the accounts first and the organisations last, since the profile checks in
    // readOrganizations ask which users have an account. The "accounts" array is required, while
    // the organisations are optional.
    const Json& accounts = requiredArray(seed.json, "accounts", "seed");
    for (std::size_t i = 0; i < accounts.size(); ++i) {
        const std::string where = "accounts[" + std::to_string(i) + "]";
        if (!accounts[i].is_object())
            fail(where, "must be an object");
        State::Account a;
        // signIn lowers what the user typed and compares it exactly, so the stored login must be
        // in lower case too. It also makes "Bob" and "bob" collide in the duplicate check below.
        a.login = lowerCase(requiredText(accounts[i], "login", where));
        a.userId = requiredText(accounts[i], "userId", where);
        a.salt = requiredText(accounts[i], "salt", where);
        a.sha256 = lowerCase(requiredText(accounts[i], "sha256", where));
        if (a.sha256.size() != 64 || a.sha256.find_first_not_of("0123456789abcdef") != std::string::npos)
            fail(where, "\"sha256\" must be 64 hexadecimal digits (the SHA-256 of salt + password)");
        // The token key starts as a copy of the password hash but is a field of its own.
        // setPassword replaces the hash and not this key, so the tokens built from it don't change
        // with the password.
        a.tokenKey = a.sha256;
        state.knownUsers({ a.userId }, where);
        // Compares with the accounts accepted so far, before this one is added. It keeps both
        // lookups unambiguous: one account for a login and one for a user.
        for (const auto& other : state.accounts)
            if (other.login == a.login || other.userId == a.userId)
                fail(where, "the login or user is already given an account");
        state.accounts.push_back(std::move(a));
    }
    readOrganizations(seed.json, state);
}

// --- Accounts ---

std::string DemoWorld::hashPassword(std::string_view salt, std::string_view password)
{
    // The salt comes before the password, the same order the seed's hashes must have been made in.
    // Changing it would make every seeded password fail.
    std::string text(salt);
    text += password;
    return sha256Hex(text);
}

// Returns 16 random bytes as 32 hexadecimal digits, or an empty string when the random source
// fails. Callers test for the empty string before they touch any state.
std::string DemoWorld::newSalt()
{
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        return {};
    return hexOf(bytes, sizeof bytes);
}

// Gives nullopt both for an unknown login and for a wrong password, so the caller can't tell the
// two apart. The hash is computed only for the account whose login matches, with that account's
// own salt.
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

// Derives the token from the user id and the account's token key and stores nothing, so the same
// user gets the same token at each call. The first 40 of the 64 digest characters are used. A user
// for whom no account is found gets an empty string.
std::string DemoWorld::tokenFor(const std::string& userId) const
{
    const auto hash = state_->withLock([&](const State& s) {
        const auto* a = s.accountOf(userId);
        return a ? a->tokenKey : std::string();
    });
    return hash.empty() ? std::string() : sha256Hex("demo-token:" + userId + ":" + hash).substr(0, 40);
}

// Finds the user behind an "Authorization" value by computing the token of each user in turn and
// comparing, since there is no table of sessions. The prefix must match exactly, including its
// case and the one space.
std::optional<std::string> DemoWorld::userForAuthorization(std::string_view header) const
{
    constexpr std::string_view kBearer = "Bearer ";
    if (header.substr(0, kBearer.size()) != kBearer)
        return std::nullopt;
    const std::string token(header.substr(kBearer.size()));
    // tokenFor answers an empty string for a user without an account, so without this test a bare
    // "Bearer " would match the first such user.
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
    // Fetched before the locked section because tokenFor takes the lock itself.
    const std::string token = tokenFor(userId);
    Json answer = state_->withLock([&](const State& s) {
        const auto* u = s.user(userId);
        const auto* a = s.accountOf(userId);
        // An unknown user gives an empty object. addMemberships and addProfileFields return at
        // once on an empty profile, so the answer stays empty instead of gaining fields of nobody.
        if (!u)
            return Json::object();
        const Json settings { { "api", { { "baseUri", endpoints.apiBase } } },
            { "file", { { "baseUri", endpoints.apiBase + "files/" } } },
            { "mqtt", { { "host", endpoints.mqttHost }, { "port", std::to_string(endpoints.mqttPort) },
                          { "topic", kMessageTopic } } },
            { "mail", { { "entryUri", endpoints.apiBase + "mail/index.html" } } }, { "reviewEnabled", "0" }, { "marketingUrl", "" } };
        // The organisation, the count, the type and the avatar flag are first values here, which
        // addMemberships may replace. A user without an account shows the mobile number as
        // "loginAccount".
        Json made { { "id", u->id }, { "loginAccount", a ? a->login : u->mobile }, { "fullname", u->fullname },
            { "jobTitle", u->jobTitle }, { "mobile", u->mobile }, { "email", u->email }, { "defaultAvatar", true },
            { "status", "1" }, { "type", "1" }, { "access_token", token },
            { "organization", { { "id", s.organizationId }, { "fullname", s.organizationName } } },
            { "activedCount", std::to_string(s.users.size()) }, { "allProfiles", Json::array() },
            { "alternativeProfiles", Json::array() }, { "settings", settings } };
        // The feed's report manager may manage report subordinates.
        if (s.reportManager == u->id)
            made["featureRoles"] = Json::array({ "1" });
        return made;
    });
    // addMemberships needs the finished answer, as it copies "loginAccount" from it into the
    // alternative profiles. addProfileFields then lays the user's own edits over the result, so an
    // edited "mobile" wins over the one from the directory.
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
        // Returns the organisation of an id together with its number of active users. The
        // comparison yields 0 or 1 for each user, so an organisation of three users with one still
        // pending counts 2.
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
        // Lists the other profiles of the same account. The profile being shown is skipped, and so
        // is an id that has no user record, because its name and job title are read from that
        // record.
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

// Decides whether one signed-in user may switch to another profile: the target must exist as a
// user and be among the profiles of the caller's account. The profile/runas handler asks this
// before it answers with the target's profile and token.
bool DemoWorld::canRunAs(const std::string& userId, const std::string& profileId) const
{
    return state_->withLock([&](const State& s) {
        const auto profiles = s.profilesOf(userId);
        return s.user(profileId) && std::find(profiles.begin(), profiles.end(), profileId) != profiles.end();
    });
}

// Looks for a pending member by full name, because the reminder is sent before sign-in and carries
// no user id. It returns the organisation's name for the console message, and nullopt if the
// organisation is unknown or nobody of that name is waiting.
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

// Changes the avatar, the full name or both, and leaves alone what the change doesn't mention.
// Both values are checked before either is stored, so a refusal here changes nothing. The name
// goes into the directory's user record, unlike the fields kept by updateProfileFields.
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

// Numbers files by how many are held: the first becomes "F1", and with four stored the next is
// "F5". Ids stay distinct as long as entries are not removed from the map, so code that deletes
// files would need another way to number them.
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

// Repeats the caller's device id, or uses a fixed one when the request has none. The notification
// values are defaults, which addNotifyConfig replaces once the user has saved settings.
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

// --- Accounts: SMS codes, password reset and sign-up ---

namespace demoaccounts {

// Draws one random byte for each symbol and returns an empty string if the random source fails.
// The alphabet must have 1 to 256 symbols: an empty one would divide by zero, and with more than
// 256 no byte would ever be accepted.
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

// The length is tested first, so text[0] is read only when there is a character. "12345678901"
// passes, while ten digits, a leading "+" or a space inside do not.
bool isMobileNumber(const std::string& text)
{
    return text.size() == 11 && text[0] == '1' && text.find_first_not_of("0123456789") == std::string::npos;
}

// Sizes are in bytes, and both limits are included: 6 and 20 characters pass, 5 and 21 do not. The
// loop variable is unsigned because std::isalnum is undefined for negative values other than EOF.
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

// Issues a login code for a mobile that has an account. Each code sent raises a counter for that
// number, and once it reaches kSmsCodesBeforePicture the caller must pass the picture check, which
// sets the counter back to 0.
DemoWorld::SmsCodeRequest DemoWorld::requestSmsCode(const std::string& mobile)
{
    return state_->withLock([&](State& s) {
        SmsCodeRequest request;
        // Returned as constructed, and before s.sms is touched, so asking about an unregistered
        // number leaves no entry behind.
        if (!s.accountForMobile(mobile))
            return request;
        auto& entry = s.sms[mobile];
        if (entry.codesSincePicture >= kSmsCodesBeforePicture) {
            request.outcome = SmsCodeRequest::Outcome::NeedsPicture;
            return request;
        }
        // A new code overwrites the previous one, so only the latest works, and its lifetime
        // starts again.
        entry.code = demoaccounts::randomDigits(6, "0123456789");
        entry.issuedMs = nowMs();
        ++entry.codesSincePicture;
        request.outcome = SmsCodeRequest::Outcome::Sent;
        request.code = entry.code;
        return request;
    });
}

// Accepts a code once: a match clears it, so a second try with the same code fails. A wrong code
// leaves the stored one in place. The empty test is needed because a cleared code would otherwise
// equal an empty input.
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

// Replaces any earlier picture code for the number and creates the entry if there is none, so this
// works before an SMS code was ever requested. The counter changes only when the answer is
// checked.
std::string DemoWorld::newPictureCode(const std::string& mobile)
{
    // No look-alike characters: the code is read off a picture.
    const std::string code = demoaccounts::randomDigits(4, "ABCDEFGHJKLMNPQRSTUVWXYZ23456789");
    state_->withLock([&](State& s) { s.sms[mobile].pictureCode = code; });
    return code;
}

// Compares without regard to case, as the code is typed by hand. The right answer uses up the
// picture code and resets the counter, after which requestSmsCode sends codes again. A wrong
// answer changes nothing.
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

// The salt is made before the lock is taken, and a failure there leaves the old password in force.
// Each change gets a new salt, so setting the same password again still gives a different hash.
bool DemoWorld::setPassword(const std::string& userId, std::string_view password)
{
    const std::string salt = newSalt();
    if (salt.empty())
        return false;
    return state_->withLock([&](State& s) {
        // A profile in another organisation changes its holder's account.
        const std::string holder = s.accountHolder(userId);
        // Salt and hash are replaced together, since either one alone would make the password
        // unverifiable. The token key stays, so the token that made this call goes on working.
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

// Hashes the candidate with the account's current salt and compares the result. A user without an
// account gets false, the same answer as for a wrong password.
bool DemoWorld::checkPassword(const std::string& userId, std::string_view password) const
{
    return state_->withLock([&](const State& s) {
        const auto* a = s.accountOf(userId);
        return a && hashPassword(a->salt, password) == a->sha256;
    });
}

// Creates a user and an account together and returns the new user's id. On refusal it returns
// nullopt with a message in error, which the handler passes on as it is. All input is checked, and
// the salt made, before the state is locked.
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
    // The limit is in bytes: a common Chinese character takes three in UTF-8, so 60 bytes hold 20
    // of them. Markup characters and line breaks are refused too.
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
        // Tested in the same locked section that adds the account, so two sign-ups with one number
        // can't both succeed.
        if (s.accountForMobile(mobile)) {
            error = "该手机号已注册";
            return std::nullopt;
        }
        // The new id is one above the highest number among the present users: with 101, 107 and
        // 103 it is "108". Counting the users instead would give 4, which could clash with an
        // existing id after gaps.
        std::int64_t highest = 0;
        for (const auto& u : s.users)
            highest = std::max(highest, numberOf(u.id));
        State::User user;
        user.id = std::to_string(highest + 1);
        user.fullname = fullname;
        user.mobile = mobile;
        s.users.push_back(user);
        const std::string digest = hashPassword(salt, password);
        // The digest is passed twice, as the password hash and as the token key, the same start
        // that readAccountSeed gives a seeded account.
        s.accounts.push_back({ mobile, user.id, salt, digest, digest });
        // The directory changed: every app takes it anew.
        s.directoryVersion = s.nextVersion();
        return user.id;
    });
}

// --- The Me page ---

bool DemoWorld::updateProfileFields(const std::string& userId, const Json& change)
{
    // Checks the whole change before it stores anything, so a refused field doesn't leave the
    // others half saved. Keys outside the edited list are ignored, not refused.
    if (!change.is_object())
        return false;
    static constexpr const char* kEdited[] = { "mobile", "phone", "qq", "introduction", "birthday" };
    // These two may be left out but not emptied, while "phone", "introduction" and "birthday" may
    // be set to an empty string.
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
        // A first access creates a null value, which is made an object here because
        // addProfileFields merges it into the profile as one. Later changes add to it, so a field
        // set earlier stays until it is sent again.
        if (!fields.is_object())
            fields = Json::object();
        for (const char* key : kEdited)
            if (change.contains(key))
                fields[key] = change[key];
        return true;
    });
}

// Stored fields replace those of the same name in the profile. A "mobile" saved here changes only
// what is shown; the login is changed by changeLoginMobile.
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

// Must run after deviceConfig has built the reply, because it replaces the default "notifyConfig"
// as a whole. For a user who never saved settings, the defaults stay.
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
    // First half of the login change: it checks the number, makes a code and remembers both until
    // changeLoginMobile confirms them. The login itself isn't touched here.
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
        // Both pointers lead into the account list, so comparing them tells whether the number
        // belongs to someone else. The caller's own present number is allowed.
        if (holder && holder != own) {
            error = "该手机号已被其他账号使用";
            return std::nullopt;
        }
        // Filed under the account's user id, so there is one open change per account and a new
        // request replaces the earlier number and code.
        s.mobileChanges[own->userId] = { mobile, code, nowMs() };
        return code;
    });
}

// Second half of the login change. The number must be the one the code was requested for, so a
// code sent to one mobile can't confirm another. On success the pending entry is removed, and the
// code works only once.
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
        // The number is kept twice, as the account's login and in the directory's user record, and
        // both must change together. The token depends on the user id and token key, not on the
        // login, so the user stays signed in.
        for (auto& a : s.accounts)
            if (a.userId == holder)
                a.login = mobile;
        for (auto& u : s.users)
            if (u.id == holder)
                u.mobile = mobile;
        return true;
    });
}

// --- Routes ---

void addAccountRoutes(DemoRouteTable& routes, const DemoServiceHooks& service)
{
    // Paths passed to open are those that can be called before signing in. The other handlers rely
    // on c.userId to say who is calling. Each handler holds its own copy of the hooks, so it
    // doesn't depend on the reference given to this function.
    routes.open("profile/login");
    // Account.
    routes.add("POST", "profile/login", [service](const DemoCall& c) {
        const auto user = service.world.signIn(demoTextAt(c.body, "username"), demoTextAt(c.body, "password"));
        if (!user)
            return demoRefused("1", "用户名或密码错误");
        // The vote pages know the signed-in user by this cookie.
        auto reply = demoOk(service.world.profile(*user, service.endpoints()));
        reply.headers.push_back({ "Set-Cookie", "TQUID=" + service.world.tokenFor(*user) + "; Path=/; HttpOnly" });
        return reply;
    });
    routes.add("GET", "profile", [service](const DemoCall& c) { return demoOk(service.world.profile(c.userId, service.endpoints())); });
    routes.add("POST", "profile/runas", [service](const DemoCall& c) {
        // The user's own profile, or one of the same account's in another
        // organisation.
        const std::string profileId = demoTextAt(c.body, "id");
        if (!service.world.canRunAs(c.userId, profileId))
            return demoRefused("1", "没有这个公司的账号");
        // The answer is the target's profile, with the access token that tokenFor gives for that
        // profile, not the caller's record with another name.
        return demoOk(service.world.profile(profileId, service.endpoints()));
    });
    routes.add("GET", "profile/logout", [](const DemoCall&) { return demoOk(Json::object()); });
    // The shell.
    routes.add("POST", "config", [service](const DemoCall& c) {
        Json reply = service.world.deviceConfig(c.body, service.endpoints());
        // Lays the caller's saved notification settings over the defaults, so it has to follow
        // deviceConfig.
        service.world.addNotifyConfig(reply, c.userId);
        return demoOk(reply);
    });
    routes.add("GET", "notifications/unreadcount", [](const DemoCall&) {
        return demoOk({ { "unread", "0" }, { "draftBoxUnread", "0" }, { "postUnread", "0" } });
    });
    routes.add("GET", "skin", [](const DemoCall&) { return demoOk(Json::object()); });
    routes.add("POST", "statistics/actions", [](const DemoCall&) { return demoOk(Json::object()); });

    // Accounts: SMS codes (printed on the console), the picture check,
    // password reset, the first password and the organisation sign-up page.
    for (const char* open : { "verifycode/code/*", "verifycode/verify", "verifycode/imgcode/*",
             "verifycode/verifyimgcode", "h5/organizations/new.html", "h5/organizations",
             "h5/organizations/success.html" })
        routes.open(open);
    routes.add("GET", "verifycode/code/*", [service](const DemoCall& c) {
        // The segment is the part of the path that "*" matched, here the mobile number.
        const std::string mobile = c.segments[0];
        const auto request = service.world.requestSmsCode(mobile);
        switch (request.outcome) {
        case DemoWorld::SmsCodeRequest::Outcome::NoAccount:
            return demoRefused("10001", "该手机号未注册");
        case DemoWorld::SmsCodeRequest::Outcome::NeedsPicture:
            return demoRefused("10080", "请先进行图片验证");
        case DemoWorld::SmsCodeRequest::Outcome::Sent:
            break;
        }
        service.tellConsole("SMS to " + mobile + ": 验证码 " + request.code);
        return demoOk(Json::object());
    });
    routes.add("POST", "verifycode/verify", [service](const DemoCall& c) {
        const auto user = service.world.checkSmsCode(demoTextAt(c.body, "mobile"), demoTextAt(c.body, "code"));
        if (!user)
            return demoRefused("10081", "验证码错误或已过期");
        Json record = service.world.profile(*user, service.endpoints());
        // The same token is in the profile as "access_token"; here it is given under a second
        // name. It lets someone who forgot the password go on to verifycode/password, which needs
        // a signed-in user.
        record["token"] = service.world.tokenFor(*user);
        return demoOk(record);
    });
    routes.add("GET", "verifycode/imgcode/*", [service](const DemoCall& c) {
        const std::string mobile = c.segments[0];
        // The code goes to the console, while the answer holds the same fixed picture for each
        // request. The prefix makes the Base64 text a data address that an image element can show
        // directly.
        service.tellConsole("picture code for " + mobile + ": " + service.world.newPictureCode(mobile));
        return demoOk({ { "base", std::string("data:image/png;base64,") + kDemoPicturePng } });
    });
    routes.add("POST", "verifycode/verifyimgcode", [service](const DemoCall& c) {
        if (!service.world.checkPictureCode(c.request.queryValue("mobile"), c.request.queryValue("icode")))
            return demoRefused("10084", "图片验证码错误");
        return demoOk(Json::object());
    });
    routes.add("POST", "verifycode/password", [service](const DemoCall& c) {
        const std::string password = demoTextAt(c.body, "newPassword");
        if (password.size() < 6 || password.size() > 20)
            return demoRefused("10085", "密码长度须为6到20位");
        if (!service.world.setPassword(c.userId, password))
            return demoRefused("10086", "没有这个账号");
        service.tellConsole("the password of user " + c.userId + " was reset");
        return demoOk(Json::object());
    });
    routes.add("POST", "profile/password", [service](const DemoCall& c) {
        // Unlike the reset above, this asks for the old password first. The new one is then
        // checked for length before setPassword is called, so a bad length leaves the account as
        // it was.
        if (!service.world.checkPassword(c.userId, demoTextAt(c.body, "oldPassword")))
            return demoRefused("10087", "原密码不正确");
        const std::string password = demoTextAt(c.body, "newPassword");
        if (password.size() < 6 || password.size() > 20 || !service.world.setPassword(c.userId, password))
            return demoRefused("10085", "密码长度须为6到20位");
        return demoOk(service.world.profile(c.userId, service.endpoints()));
    });
    routes.add("GET", "h5/organizations/new.html", [](const DemoCall&) {
        return FakeRestReply::text(kDemoSignUpPage, 200, "text/html; charset=utf-8");
    });
    routes.add("GET", "h5/organizations/success.html", [](const DemoCall&) {
        return FakeRestReply::text(kDemoSignUpDonePage, 200, "text/html; charset=utf-8");
    });
    routes.add("POST", "h5/organizations", [service](const DemoCall& c) {
        // The page's form posts the fields as JSON, as its script would.
        std::string error;
        const auto user = service.world.signUp(demoTextAt(c.body, "mobile"), demoTextAt(c.body, "password"),
            demoTextAt(c.body, "fullname"), error);
        if (!user)
            return demoRefused("10088", error);
        service.tellConsole("signed up: " + demoTextAt(c.body, "mobile") + " (user " + *user + ")");
        return demoOk({ { "id", *user }, { "next", "success.html" } });
    });

    // Organisations: the reminder of a waiting join request (sent before
    // anyone is signed in), the first profile's name and avatar, and the
    // pictures uploaded for it.
    for (const char* open : { "openaccount/noticeadmin", "files/*", "files/*/*" })
        routes.open(open);
    routes.add("GET", "openaccount/noticeadmin", [service](const DemoCall& c) {
        const std::string user = c.request.queryValue("user");
        const auto organization = service.world.joinRequestOrganization(c.request.queryValue("tenantId"), user);
        if (!organization)
            return demoRefused("1", "没有待审核的申请");
        service.tellConsole("join request: " + user + " reminds the administrators of " + *organization);
        return demoOk(Json::object());
    });
    routes.add("PUT", "profile", [service](const DemoCall& c) {
        // The body is offered to both methods, each of which takes the keys it knows: the extra
        // fields first, then the avatar and full name. The second runs only if the first accepted
        // the change.
        if (!service.world.updateProfileFields(c.userId, c.body)
            || !service.world.updateProfile(c.userId, c.body, service.endpoints().apiBase + "files/"))
            return demoRefused("1", "资料不正确");
        return demoOk(service.world.profile(c.userId, service.endpoints()));
    });
    routes.add("POST", "files/uploader", [service](const DemoCall& c) {
        const testsupport::FakeRestPart* picture = nullptr;
        // A part counts as the file if it has a file name or an image type, which separates it
        // from plain fields such as "id" and "lastChunk". If several qualify, the last one is
        // used.
        for (const auto& part : c.request.parts)
            if (!part.fileName.empty() || part.contentType.rfind("image/", 0) == 0)
                picture = &part;
        if (!picture || picture->content.empty())
            return demoRefused("1", "没有收到文件");
        // The core's chunks: a chunk after the first names the file it
        // continues; the last one is answered with the whole file's length.
        std::string id = c.request.part("id") ? c.request.part("id")->content : std::string();
        // The first chunk has no id and is stored as a new file, whose id the answer returns for
        // the next chunks to name. If appending to the named id fails, the content becomes a new
        // file instead.
        if (id.empty() || !service.world.appendFile(id, picture->content))
            id = service.world.storeFile(picture->content);
        // Without a "lastChunk" field the upload counts as complete, so a picture sent in one
        // piece needs no extra field. For chunks of 1000, 1000 and 500 bytes the answers give the
        // lengths 1000, 1000 and 2500.
        const bool last = !c.request.part("lastChunk") || c.request.part("lastChunk")->content != "false";
        const std::size_t length = last ? service.world.fileBytes(id).value_or("").size() : picture->content.size();
        const std::string url = service.endpoints().apiBase + "files/" + id;
        auto reply = demoOk({ { "id", id }, { "url", url }, { "imageUrl", url }, { "length", std::to_string(length) },
            { "createdAt", std::to_string(demoworld::nowMs()) } });
        // The net disk's upload delay, when there is a net disk, is put on this reply too, so
        // picture uploads are slowed along with it.
        if (const auto disk = service.world.netDisk())
            reply.delaySeconds = disk->uploadDelay();
        return reply;
    });
    auto servedFile = [service](const DemoCall& c) {
        // Every size variant is the picture itself.
        const auto bytes = service.world.fileBytes(c.segments[0]);
        if (!bytes)
            return demoRefused("404", "文件不存在", 404);
        return FakeRestReply::text(*bytes, 200, "image/jpeg");
    };
    routes.add("GET", "files/*", servedFile);
    routes.add("GET", "files/*/*", servedFile);

    // The Me page: the message-notification settings, the help page (loaded
    // by the browser, without a session) and feedback.
    routes.open("h5/faq/index.html");
    routes.add("POST", "config/notify", [service](const DemoCall& c) {
        if (!c.body.is_object())
            return demoRefused("1", "设置不正确");
        // The body replaces the saved settings as a whole, so the caller has to send all of them
        // and not just the changed one. The config route returns them later.
        service.world.setNotifyConfig(c.userId, c.body);
        return demoOk(Json::object());
    });
    routes.add("GET", "h5/faq/index.html", [](const DemoCall&) {
        return FakeRestReply::text("<html><head><meta charset='utf-8'><title>帮助</title></head><body>"
                                   "<h3>常见问题</h3><p>如何修改头像？在“我”页面点击头像，进入个人信息后点击头像一栏。</p>"
                                   "<p>如何设置勿扰时段？设置 → 消息通知 → 勿扰模式。</p></body></html>",
            200, "text/html; charset=utf-8");
    });
    routes.add("POST", "feedback", [service](const DemoCall& c) {
        // The editor sends no empty feedback; an empty body is taken and dropped.
        const std::string content = demoTextAt(c.body, "content");
        if (!content.empty()) {
            service.world.addFeedback(content);
            service.tellConsole("feedback from " + c.userId + ": " + content);
        }
        return demoOk(Json::object());
    });

    // Account and security: the current password checked again before a
    // change (the answer says only whether it is right), and the login
    // mobile change.
    routes.add("POST", "user/passwordauth", [service](const DemoCall& c) {
        if (!service.world.checkPassword(c.userId, demoTextAt(c.body, "password")))
            return demoRefused("10087", "密码不正确");
        return demoOk(Json { { "result", "1" } });
    });
    // The new login mobile, confirmed by an SMS code sent to it.
    routes.add("POST", "user/verifycode", [service](const DemoCall& c) {
        const std::string mobile = demoTextAt(c.body, "mobile");
        std::string error;
        const auto code = service.world.requestMobileChangeCode(c.userId, mobile, error);
        if (!code)
            return demoRefused("10089", error);
        // The code is only printed and isn't part of the answer, so the app must ask the user to
        // type it in, as with a real SMS.
        service.tellConsole("SMS to " + mobile + ": 验证码 " + *code);
        return demoOk(Json::object());
    });
    routes.add("POST", "user/updatemobile", [service](const DemoCall& c) {
        const std::string mobile = demoTextAt(c.body, "mobile");
        // The mobile must be sent again together with the code, because it is compared with the
        // number stored when the code was requested. A wrong, used or expired code and a different
        // number all get the same refusal.
        if (!service.world.changeLoginMobile(c.userId, mobile, demoTextAt(c.body, "code")))
            return demoRefused("10081", "验证码错误或已过期");
        service.tellConsole("the login of user " + c.userId + " is now " + mobile);
        return demoOk(Json::object());
    });
}
