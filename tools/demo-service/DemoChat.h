#pragma once
#include <algorithm>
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

// The chats: groups and direct conversations with their history, unread
// counts, and each user's pins, mutes and hidden conversations
// (world/chat.json: "chats").
struct DemoChatState {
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
    std::vector<Chat> chats;

    // Conversation list: the conversations each user hid from his list, as
    // "<user>/<conversation id>", until a new message comes into them.
    std::set<std::string> hiddenChats;
    // Chat settings: the conversations each user pinned or muted, as
    // "<user>/<conversation id>".
    std::set<std::string> pinnedChats;
    std::set<std::string> mutedChats;

    Chat* chatFor(const std::string& userId, const std::string& chatId)
    {
        for (auto& chat : chats)
            if (chat.hasMember(userId) && chat.idFor(userId) == chatId)
                return &chat;
        return nullptr;
    }
    Chat* groupOf(const std::string& groupId)
    {
        for (auto& chat : chats)
            if (chat.group && chat.id == groupId)
                return &chat;
        return nullptr;
    }
    void showHiddenChat(const Chat& chat)
    {
        for (const auto& member : chat.members)
            hiddenChats.erase(member + "/" + chat.idFor(member));
    }
};

namespace demoworld {
// A seeded attachment as a chat message gives it: "picture": {"width",
// "height", "colour"?} (a PNG of that colour), "voice": {"seconds"} (the
// build's sound) or "file": {"name", "text"?}; the bytes join the world's
// files. False when `item` holds none of them. The content's JSON and its
// message content type ("1", "2", "4").
struct SeedAttachment {
    Json content;
    std::string contentType;
};
bool readSeedAttachment(const Json& item, const std::string& at, DemoWorld::State& state, SeedAttachment& out);
// The seeded item's "minutesAgo" (0 to ten years) in milliseconds.
std::int64_t minutesAgoMs(const Json& item, const std::string& at);
} // namespace demoworld

void readChatSeed(demoworld::Seed& seed, DemoWorld::State& state);
void addChatRoutes(DemoRouteTable& routes, const DemoServiceHooks& service);
