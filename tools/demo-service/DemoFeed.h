#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "DemoWorld.h"

class DemoRouteTable;
struct DemoServiceHooks;
namespace demoworld {
struct Seed;
}

// The work feed: share posts and announcements with their pictures, files,
// likes, unread marks and comments, the comments the app sends (kept until
// the service stops), and the report statistics' people lists
// (world/feed.json: "posts", "announcements", "reportStatistics").
struct DemoFeedState {
    struct Comment {
        std::string id;
        std::string from;
        std::string content;
        std::int64_t createdMs = 0;
        std::string replyToUserId;  // empty: a comment on the object itself
        std::string replyToCommentId;
        // Still unread in its author's notices (world: "unread": true).
        bool unreadNotice = false;
        std::vector<std::string> atUsers;
        std::vector<std::string> atGroups;
        std::vector<std::string> pictureIds;
        Json files = Json::array();  // file dictionaries
    };
    struct Post {
        std::string id;
        std::string objectType;  // "105" share post, "104" announcement
        std::string from;
        std::string title;
        std::string content;
        std::int64_t createdMs = 0;
        std::vector<std::string> pictureIds;
        Json files = Json::array();
        std::vector<std::string> likes;  // user ids, oldest first
        std::set<std::string> unreadFor;
        std::vector<std::string> atUsers;
        // Reports ("101"): the kind (1 day, 2 week, 3 month), to whom, copied
        // to whom and who read it; sent announcements: their scope.
        std::string reportType;
        std::vector<std::string> reportTo;
        std::vector<std::string> copiedTo;
        std::vector<std::string> readBy;
        std::vector<std::string> userScope;
        std::vector<std::string> groupScope;
        bool receiptRequired = false;
    };
    std::vector<Post> posts;  // newest first within each objectType
    // "<objectType>/<objectId>" -> its comments, oldest first.
    std::map<std::string, std::vector<Comment>> comments;
    std::int64_t lastCommentId = 0;
    // "committed": [{"userId", "delayed"}], "uncommitted": [ids]: the same
    // for every report type and date.
    Json reportStatistics = Json::object();
    // The draft box: the records as saved, with "id", "createdById" and
    // "updatedAt" (world/feedbases.json: "reports", "drafts").
    std::vector<Json> drafts;
    std::int64_t lastWorkId = 0;
    // When a colleague last shared a post on his own (DemoWorld::feedChange).
    std::int64_t lastFeedPushMs = 0;
    // The manager the statistics are for, the subordinates in order (those
    // who submitted first) and the reminders sent (DemoFeedReports.cpp).
    std::string reportManager;
    std::vector<std::string> reportSubordinates;
    std::vector<Json> remindersSent;
};

void readFeedSeed(demoworld::Seed& seed, DemoWorld::State& state);
void addFeedRoutes(DemoRouteTable& routes, const DemoServiceHooks& service);
// The member's reports and share posts, newest first, as a member page's
// recent work lists them ("objectId", "objectType" as a number, "title",
// "content", "createdAt", "attachTotal").
Json demoMemberWork(const DemoFeedState& feed, const std::string& memberId);
