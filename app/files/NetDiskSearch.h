#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Json.h"

class OAFileCenterFile;

// The net disk's keyword search as the search screens run it: one request per
// keystroke, in a folder or over the whole disk. Replies can come back in any
// order, so only the reply to the latest keyword is handed on; an older one
// arriving late would otherwise put stale hits over the newer ones. Main
// thread.
class NetDiskSearch {
public:
    using File = std::shared_ptr<OAFileCenterFile>;
    // The hits (folders first, then by name), or nothing with the failure's
    // message.
    using Completion = std::function<void(std::optional<std::vector<File>> results, const std::string& message)>;

    static constexpr const char* kApi = "onlinedisk/queryKeyword";
    static constexpr const char* kEmptyKeyword = "请输入搜索内容";

    NetDiskSearch() = default;
    NetDiskSearch(const NetDiskSearch&) = delete;
    NetDiskSearch& operator=(const NetDiskSearch&) = delete;
    ~NetDiskSearch();

    // Sends the keyword (within the folder, or the whole disk when it is
    // empty). False without a keyword: nothing is sent and the caller shows
    // kEmptyKeyword. A search still out is superseded: its reply is dropped.
    bool search(const std::string& keyword, const std::string& folderId, bool filesOnly, Completion completion);
    // Drops the reply of the search still out (the screen goes away).
    void cancel();
    bool isSearching() const { return pending_ > 0; }
    const std::string& latestKeyword() const { return latestKeyword_; }

    // The hits of a reply: "folders" then "fileMetaDataDTOs" (files only when
    // picking files), folders first, then by name without regard to case.
    static std::vector<File> resultsFromReply(const Json& data, bool filesOnly);
    // "没有找到与…相关的文件" for the keyword.
    static std::string noResultText(const std::string& keyword);

private:
    // Bumped per search; a reply carries the value it was sent under.
    std::shared_ptr<int> generation_ = std::make_shared<int>(0);
    int pending_ = 0;
    std::string latestKeyword_;
};
