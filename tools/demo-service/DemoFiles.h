#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Json.h"

// The demo world's net disk and document centre (world/files.json): root
// folders with the rights each account has on them, sub-folders and files,
// and the documents shared in the chats and posts. Served on the
// "onlinedisk/…" and "documents/list…" paths. Any thread: it keeps its own
// lock.
class DemoNetDisk {
public:
    struct Answer {
        std::string status = "0";
        std::string message;
        Json data = Json::object();
    };
    // The world's uploaded files: a file's bytes by id, and new bytes kept
    // under a new id (a copied file is a file of its own).
    struct Blobs {
        std::function<std::optional<std::string>(const std::string& id)> bytesOf;
        std::function<std::string(std::string bytes)> store;
    };

    struct Item {
        std::string id;
        std::string name;
        std::string parent;  // folder id; the root's children name the root
        bool folder = false;
        std::string type = "1";  // folders: "0" read-only, "1" writable, "2" personal
        std::string owner;       // personal folders
        std::vector<std::string> scope;  // root folders: who sees them (empty: everyone)
        std::map<std::string, std::string> access;  // user id or "*" → nine "0"/"1"
        std::int64_t length = 0;
        std::int64_t createdMs = 0;
        std::string creator;
        int downloads = 0;
    };
    struct Document {
        std::int64_t id = 0;
        std::string carrierId;
        std::int64_t carrierType = 0;
        std::string groupChat;  // a group chat's documents
        std::vector<std::string> members;  // empty: everyone
        std::string from;
        std::int64_t createdMs = 0;
        Json file;
    };

    static constexpr const char* kRootId = "ND0";

    DemoNetDisk(std::vector<Item> items, std::vector<Document> documents);

    Answer listing(const std::string& userId, const std::string& folderId, const std::string& sortType) const;
    Answer create(const std::string& userId, const Json& body);
    Answer updateFolder(const std::string& userId, const std::string& folderId, const Json& body);
    Answer renameFolder(const std::string& userId, const std::string& folderId, const Json& body);
    Answer renameFile(const std::string& userId, const Json& body);
    Answer copyOrMove(const std::string& userId, const Json& body, bool move, std::optional<int> option,
        const Blobs& blobs);
    Answer remove(const std::string& userId, const Json& body);
    // Files uploaded (or already known) registered in a folder.
    Answer registerFiles(const std::string& userId, const Json& body, const Blobs& blobs);
    Answer countDownload(const std::string& fileId);
    Answer documents(const std::string& userId, std::int64_t below, int count, const std::string& groupChat) const;
    // Folders and files whose names hold the keyword, below the folder (the
    // whole disk when it is empty), as far as the user sees them.
    Answer search(const std::string& userId, const std::string& keyword, const std::string& folderId) const;
    // Every file whose name holds the keyword (every file for an empty
    // one), as far as the user sees it: the net disk's part of the search.
    std::vector<Item> filesSeenBy(const std::string& userId, const std::string& keyword) const;

    // For tests: a copy of the item.
    std::optional<Item> item(const std::string& id) const;

    // Steering ("demo/files"): every chunk of an upload is answered this
    // many seconds late, so that a script can act on a transfer under way.
    void setUploadDelay(double seconds);
    double uploadDelay() const;

private:
    const Item* find(const std::string& id) const;
    Item* find(const std::string& id);
    bool visible(const Item& item, const std::string& userId) const;
    // Seen only when every folder above it is seen too.
    bool reachable(const Item& item, const std::string& userId) const;
    bool has(const Item& item, const std::string& userId, int right) const;
    Json accessJson(const Item& item, const std::string& userId) const;
    Json itemJson(const Item& item, const std::string& userId) const;
    bool isInside(const std::string& id, const std::string& folderId) const;
    std::string newId();
    std::string freeName(const std::string& folderId, const std::string& name) const;
    void copyInto(const Item& item, const std::string& to, const std::string& name, const std::string& userId,
        const Blobs& blobs);
    void removeTree(const std::string& id);

    mutable std::mutex lock_;
    std::vector<Item> items_;  // under lock_
    std::vector<Document> documents_;
    int nextId_ = 1000;
    double uploadDelay_ = 0;
};

// Its place in the subsystem table (DemoSubsystems.cpp).
#include "DemoWorld.h"

class DemoRouteTable;
struct DemoServiceHooks;
namespace demoworld {
struct Seed;
}
struct DemoFilesState {
    // Null when the world has no "netDisk".
    std::shared_ptr<DemoNetDisk> netDisk;
};
void readFilesSeed(demoworld::Seed& seed, DemoWorld::State& state);
void addFilesRoutes(DemoRouteTable& routes, const DemoServiceHooks& service);
