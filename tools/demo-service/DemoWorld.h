#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/foundation/Guarded.h"
#include "platform/foundation/Json.h"

// The demo service's world: one organisation with its departments and users,
// the accounts that may sign in, and the chats with their history, seeded
// from a JSON file and changed in memory while the service runs. Answers are
// JSON values in the shapes the app reads; the service wraps them in the
// reply envelope. Thread-safe: the REST workers and the push client's thread
// share one world.
//
// The seed is a folder of world files, one per subsystem (world/directory.json,
// account.json, chat.json, ...), whose top-level keys make one object; a
// single file or text with every key is the same seed. Its keys (every id a
// text):
//   {"organization": {"id", "fullname"},
//    "departments": [{"id", "fullname", "parentId"?, "managerId"?, "userIds": [...]}],
//    "users": [{"id", "fullname", "jobTitle"?, "mobile"?, "email"?}],
//    "accounts": [{"login", "userId", "salt", "sha256"}],
//    "otherOrganizations"?: [{"id", "fullname", "members": [...],
//                             "profiles"?: [{"id", "of"}], "pending"?: [...]}],
//    "chats": [{"id" (groups only), "kind": "group"|"direct", "fullname" (groups only),
//               "members": [...], "unread"?: {userId: count},
//               "messages": [{"from", "minutesAgo", and "text" or one of "picture":
//                             {"width", "height", "colour"?}, "voice": {"seconds"},
//                             "file": {"name", "text"?}}]}],
//    "posts"?, "announcements"?: [{"id", "from", "minutesAgo", "title"?, "content"?,
//                                  "pictures"?: [{"width", "height", "colour"?}] (nine at most),
//                                  "files"?: [{"name", "text"?}], "likes"?: [...], "unreadFor"?: [...],
//                                  "atUsers"?: [...], "comments"?: [{"from", "minutesAgo", "text",
//                                  "replyTo"? (index of an earlier comment)}]}],
//    "reportStatistics"?: {"committed": [{"userId", "delayed"}], "uncommitted": [...]}}
// An account's "sha256" is the lower-case hex SHA-256 of its salt followed by
// the password (hashPassword); the password itself is never stored.
class DemoWorld {
public:
    // Where the app finds the service: the API base ends in "/".
    struct Endpoints {
        std::string apiBase;
        std::string mqttHost;
        int mqttPort = 0;
    };

    // The pushes that one posted chat message causes: topic and payload
    // (a JSON text).
    struct Push {
        std::string topic;
        std::string payload;
    };

    // The world of a seed folder (or a single seed file); nullptr and a
    // message naming the file and the fault when one cannot be read, two
    // give the same key, or the whole is not a valid seed.
    static std::unique_ptr<DemoWorld> load(const std::string& path, std::string& error);
    // The same from the seed's text (`origin` names it in messages).
    static std::unique_ptr<DemoWorld> fromText(std::string_view text, std::string& error,
                                               std::string_view origin = "seed");

    ~DemoWorld();
    DemoWorld(const DemoWorld&) = delete;
    DemoWorld& operator=(const DemoWorld&) = delete;

    // --- Accounts ---
    // Lower-case hex SHA-256 of salt + password.
    static std::string hashPassword(std::string_view salt, std::string_view password);
    // A fresh random salt (hex) for a new account.
    static std::string newSalt();
    // The user of a login name (compared without case) and password.
    std::optional<std::string> signIn(std::string_view login, std::string_view password) const;
    // The access token of a user with an account: derived from the account's
    // stored hash, so a session survives a restart of the service with the
    // same world. Empty for users without an account.
    std::string tokenFor(const std::string& userId) const;
    // The user an "Authorization" header value ("Bearer <token>") stands for.
    std::optional<std::string> userForAuthorization(std::string_view header) const;

    // --- Answers (the envelope's "data") ---
    // The user's profile as login, "profile" and "profile/runas" return it,
    // with the server settings that point the app at these endpoints.
    Json profile(const std::string& userId, const Endpoints& endpoints) const;
    // The device registration's reply.
    Json deviceConfig(const Json& request, const Endpoints& endpoints) const;
    // The directory items of the user's organisation changed since the
    // version ("updatedAt"); the seed's own organisation for no user.
    Json directory(const std::string& version, const std::string& userId = {}) const;
    // The chat synchronisation: conversations and messages of the user
    // after the versions of the request's "syncReq".
    Json syncChats(const std::string& userId, const Json& syncReq) const;
    // Up to `limit` messages of the user's conversation `chatId` older than
    // the message `endMessageId` ("0" or empty: the newest), oldest first.
    Json history(const std::string& userId, const std::string& chatId, const std::string& endMessageId,
                 int limit) const;

    // --- Customer grants ---
    // Whose customers the user may see ("crm-authorize/customer/principalIds"):
    // the departments he belongs to, in seed order, and no single people.
    Json customerGrants(const std::string& userId) const;

    // --- Contact book ---
    // An administrator's change of members' account status ({"id",
    // "status"} each, "1" enabled, "2" blocked, "3" deleted); the refusal's
    // text otherwise. Every app takes the directory anew.
    std::optional<std::string> changeMemberStatus(const std::string& actorId, const Json& changes);
    // The group's owner (its first member) takes members out of it.
    std::optional<std::string> removeGroupMembers(const std::string& actorId, const std::string& groupId,
                                                  const Json& userIds);

    // --- Changes ---
    // A chat message the user published ("messages/add" content): stored
    // with a server id and time; the acknowledgement to the sender and the
    // message to every other member of the conversation, as pushes. Absent
    // with a reason when the content names no conversation of the sender.
    std::optional<std::vector<Push>> postMessage(const std::string& senderId, const Json& content,
                                                 std::string& error);

    // A colleague without an account says something in a group, as a
    // posted message: step n picks the group and the line. Absent when no
    // group has such a member.
    std::optional<std::vector<Push>> chatter(std::size_t step);

    // --- Accounts: SMS codes, password reset and sign-up ---
    // What a request for an SMS code to a number comes to: a code sent (and
    // its text, which the service only prints), no account with that number,
    // or a picture check due first (after kSmsCodesBeforePicture codes).
    struct SmsCodeRequest {
        enum class Outcome { Sent, NoAccount, NeedsPicture } outcome = Outcome::NoAccount;
        std::string code;
    };
    static constexpr int kSmsCodesBeforePicture = 3;
    static constexpr std::int64_t kSmsCodeLifetimeMs = 10 * 60 * 1000;
    SmsCodeRequest requestSmsCode(const std::string& mobile);
    // The user whose code that is, once: a used, wrong or expired code is
    // nothing.
    std::optional<std::string> checkSmsCode(const std::string& mobile, const std::string& code);
    // A new four-character picture code for the number (what the picture
    // would show); the right one lets SMS codes out again.
    std::string newPictureCode(const std::string& mobile);
    bool checkPictureCode(const std::string& mobile, const std::string& code);
    // A new salt and digest for the user's account; false without an account.
    bool setPassword(const std::string& userId, std::string_view password);
    bool checkPassword(const std::string& userId, std::string_view password) const;
    // A new member of the organisation with an account for the mobile
    // number; absent with the reason for the page when the number is taken
    // or a field is not acceptable.
    std::optional<std::string> signUp(const std::string& mobile, std::string_view password,
                                      const std::string& fullname, std::string& error);

    // --- Organisations: the user in several, and join requests ---
    // Whether the user's account may sign in as the profile (its own or one
    // of the same holder in another organisation).
    bool canRunAs(const std::string& userId, const std::string& profileId) const;
    // The name of the organisation where someone of that name waits for
    // approval; nothing when nobody does.
    std::optional<std::string> joinRequestOrganization(const std::string& organizationId,
                                                       const std::string& fullname) const;
    // PUT "profile": a new "fullname" (not empty) and/or "avatar" (the id of
    // an uploaded file, shown at fileBase + id); false and no change for
    // anything else.
    bool updateProfile(const std::string& userId, const Json& change, const std::string& fileBase);
    // An uploaded file kept in memory under a new id, and its bytes back.
    std::string storeFile(std::string bytes);
    std::optional<std::string> fileBytes(const std::string& fileId) const;

    // --- The Me page ---
    // PUT "profile" of the fields edited on the profile screen ("mobile",
    // "phone", "qq", "introduction", "birthday", all texts; "mobile" and
    // "qq" not empty): false and no change when one is wrong, true (and no
    // change) for a change without them.
    bool updateProfileFields(const std::string& userId, const Json& change);
    // POST "config/notify": the settings, handed back by later device
    // registrations of the user in place of the defaults.
    void setNotifyConfig(const std::string& userId, const Json& config);
    // --- Chat read marks ---
    // PUT "chats/<id>/unread": the user has read the conversation. False
    // when it is none of the user's.
    bool markChatRead(const std::string& userId, const std::string& chatId);
    int unreadOf(const std::string& userId, const std::string& chatId) const;

    void addNotifyConfig(Json& deviceReply, const std::string& userId) const;
    // POST "feedback".
    void addFeedback(const std::string& content);
    std::vector<std::string> feedback() const;

    // --- Account and security: the login mobile change ---
    // A code (which the service only prints) for making the number the
    // user's login; absent with the reason when it is no mobile number or
    // another account's.
    static constexpr std::int64_t kMobileChangeCodeLifetimeMs = 30 * 60 * 1000;
    std::optional<std::string> requestMobileChangeCode(const std::string& userId, const std::string& mobile,
                                                       std::string& error);
    // The number becomes the login (and mobile) of the user's account when
    // the code is the one last sent for it and still good; a code is good
    // once.
    bool changeLoginMobile(const std::string& userId, const std::string& mobile, const std::string& code);
    // --- Member pages and administration, departments, invitations ---
    // Administrators are the seed's first member and the department
    // managers (until their roles change); only they change
    // members and departments or review join requests (false: refused).
    bool isAdministrator(const std::string& userId) const;
    // The member's recent work of a kind (0 all), a page of it and the total.
    Json memberActivities(const std::string& memberId, int type, int offset, int limit) const;
    // PUT "contacts/<id>": "roles", "fullname", "jobTitle", "joinedAt" or
    // "allDepartmentIds"; POST "contacts/status". False for an unknown member.
    bool changeMember(const std::string& memberId, const Json& change);
    bool setMemberStatus(const std::string& memberId, const std::string& status);
    // After a member changed: the push that has every device of the
    // member's organisation synchronise its directory.
    std::vector<Push> directoryChangedPushes(const std::string& memberId) const;
    // GET "organizations/<id>"; absent for an unknown department.
    std::optional<Json> departmentDetail(const std::string& departmentId) const;
    // PUT "organizations/<id>" with one of "fullname", "managerId",
    // "contactIds"; false for an unknown department.
    bool changeDepartment(const std::string& departmentId, const Json& change);
    // POST "organizations": the new department as the directory sends it.
    Json createDepartment(const std::string& organizationUserId, const Json& fields);
    bool deleteDepartment(const std::string& departmentId);
    Json invitationSettings(const std::string& userId) const;
    Json joinRequests(int status) const;
    // The reviewed request; absent for an unknown or already reviewed one.
    std::optional<Json> reviewJoinRequest(const std::string& requestId, bool approve, const std::string& reviewerId);

    // --- Chat settings ---
    // A group's owner is its first member. GET "chats/<id>": a group of the
    // user's with its name, members, owner and the user's own pin and
    // notification, or a direct chat with its colleague; absent when the
    // user has no such conversation.
    std::optional<Json> chatSettings(const std::string& userId, const std::string& chatId) const;
    // PUT "chats/<id>" with "fullname" (the owner only), "notify" or
    // "pinned" (the user's own), or "status" "1" (hidden from the user's
    // list until the next message) or "0"; the refusal's text otherwise.
    std::optional<std::string> changeChat(const std::string& userId, const std::string& chatId, const Json& change);
    // POST "chats": a new group of the ids with the creator first (its
    // owner), named `fullname`; its id.
    std::string createGroup(const std::string& userId, const Json& userIds, const std::string& fullname);
    // POST "group/<id>": the owner adds the ids that are no members yet.
    std::optional<std::string> addGroupMembers(const std::string& actorId, const std::string& groupId, const Json& userIds);
    // POST "chats/<id>/leave": a member leaves (the owner's group passes to
    // the next member); DELETE "chats/<id>": the owner dismisses it.
    std::optional<std::string> leaveGroup(const std::string& userId, const std::string& groupId);
    std::optional<std::string> dismissGroup(const std::string& userId, const std::string& groupId);
    // --- Chat history around a message and its search ---
    // The message `messageId` of the user's conversation and the ones after
    // it, `limit` at most, oldest first ("chats/<id>/messages/query").
    Json historyFrom(const std::string& userId, const std::string& chatId, const std::string& messageId,
                     int limit) const;
    // The text messages of the user's conversation `targetId` that hold the
    // query, newest first, from `offset` on, `limit` at most ("searchmsg"):
    // each hit's text with the query marked "<em>" … "</em>".
    Json searchMessages(const std::string& userId, const std::string& targetId, const std::string& query, int offset,
                        int limit) const;

    // --- Work feed ---
    // A page of the share posts ("105") or announcements ("104") as the
    // user sees them, newest first: {"items": [...]}. Pictures are named by
    // their address under `fileBase`.
    Json feedPage(const std::string& userId, const std::string& objectType, int offset, int limit,
                  const std::string& fileBase) const;
    // Now and then (kFeedPushIntervalMs on the service's clock at most) a
    // colleague shares a post (step n picks who and what): it heads the
    // list, and everyone else hears of it by a "feed/unread" push.
    static constexpr std::int64_t kFeedPushIntervalMs = 3 * 60 * 1000;
    std::optional<std::vector<Push>> feedChange(std::size_t step);
    // The comments of an object, oldest first.
    Json comments(const std::string& objectType, const std::string& objectId, const std::string& fileBase) const;
    // GET "notifications/unreadlist": colleagues' comments on the user's
    // posts and reports and their replies to the user, newest first.
    Json commentNotices(const std::string& userId, int offset, int limit, const std::string& fileBase) const;
    // POST "comments": the stored comment as the list gives it; absent with
    // the refusal's text when it names no object or says nothing.
    std::optional<Json> addComment(const std::string& userId, const Json& body, const std::string& fileBase,
                                   std::string& error);
    // GET "reports/statistics/users": who has not submitted (commit 0:
    // "uncommittedUsers") or has (1: "committedUsers" with "delayed").
    Json reportStatisticsUsers(int commit) const;
    // The feed bases: one object's detail ("101" report, "104", "105"), its
    // deletion by its author, a sent announcement, a like toggled, a comment
    // deleted by its author, and the user's drafts. Absent (or false) with
    // the refusal's text in `error`.
    std::optional<Json> workDetail(const std::string& userId, const std::string& objectType, const std::string& id,
                                   const std::string& fileBase, std::string& error) const;
    bool deleteWork(const std::string& userId, const std::string& objectType, const std::string& id, std::string& error);
    std::optional<Json> addAnnouncement(const std::string& userId, const Json& body, std::string& error);
    std::optional<Json> toggleWorkLike(const std::string& userId, const Json& body, std::string& error);
    bool deleteComment(const std::string& userId, const std::string& commentId, std::string& error);
    std::optional<Json> saveDraft(const std::string& userId, const Json& body, bool update, std::string& error);
    std::optional<Json> draft(const std::string& userId, const std::string& id) const;
    bool deleteDraft(const std::string& userId, const std::string& id);

    // --- Projects ---
    // The projects' own state (DemoProjects.h); null without any.
    std::shared_ptr<class DemoProjects> projects() const;
    // The approval forms and records (DemoApprovals.h); null without forms.
    std::shared_ptr<class DemoApprovals> approvals() const;

    // --- CRM customers ---
    // The customers, contacts and sales leads (DemoCrmCustomers.h); null
    // without any.
    std::shared_ptr<struct DemoCrmCustomers> crmCustomers() const;

    // --- Calendar ---
    // The calendar's own state (DemoCalendar.h); null without any.
    std::shared_ptr<class DemoCalendar> calendar() const;
    // A colleague moves one of his events (step n picks which): the
    // "schedule"/"update" pushes to everyone in it. Absent without events.
    std::optional<std::vector<Push>> calendarChange(std::size_t step);

    // --- Workbench (DemoWorkbench.cpp) ---
    std::shared_ptr<class DemoWorkbench> workbench() const;
    // A colleague's action on one subject, at most once a minute.
    std::optional<std::vector<Push>> workbenchChange(std::size_t step);

    // --- Net disk and documents (DemoFiles.cpp) ---
    std::shared_ptr<class DemoNetDisk> netDisk() const;
    // A chunk after the first of an upload: appended to the file it names;
    // false when there is no such file.
    bool appendFile(const std::string& fileId, const std::string& bytes);
    // The attendance service's own state (DemoAttendance.h); null without it.
    std::shared_ptr<class DemoAttendance> attendance() const;

    // --- Inspection ---
    std::vector<std::string> userIds() const;
    std::size_t messageCount() const;

    // The world's data, behind the lock (DemoWorldState.h).
    struct State;
    // Field work and sign-ins (DemoAttendanceOutdoor.cpp): the work runs on
    // the world's state under its lock.
    void withOutdoorState(const std::function<void(State&)>& work);
    // The feed's reports, drafts and reminders (DemoFeedReports.cpp), the same way.
    void withFeedState(const std::function<void(State&)>& work);
    // The vote pages and the web mail (DemoWebVotesMail.cpp), the same way.
    void withWebVotesMailState(const std::function<void(State&)>& work);
    // The colleagues who answer calls (DemoCalls.cpp), the same way.
    void withCallsState(const std::function<void(State&)>& work);

private:
    explicit DemoWorld(std::unique_ptr<platform::Guarded<State>> state);
    // The organisation, member count, join state, avatar and other profiles
    // of the user, on a profile answer.
    void addMemberships(Json& profile, const std::string& userId) const;
    // The fields the user edited, over a profile answer.
    void addProfileFields(Json& profile, const std::string& userId) const;

    std::unique_ptr<platform::Guarded<State>> state_;
};
