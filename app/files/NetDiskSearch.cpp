/*
 * Sends keyword queries and lets just the newest reply through to its completion. Each search
 * raises the shared counter and its reply compares the number it was sent under. Cancelling or
 * destroying the object replaces the counter, so a late reply finds its weak pointer expired and
 * returns before using this.
 */
#include "files/NetDiskSearch.h"

#include "SDK/NetClient/ApiTypes.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "files/OAFileCenterFile.h"

#include <nlohmann/json.hpp>

NetDiskSearch::~NetDiskSearch()
{
    cancel();
}

bool NetDiskSearch::search(const std::string& keyword, const std::string& folderId, bool filesOnly,
    Completion completion)
{
    if (keyword.empty())
        return false;
    // If searches 1 and 2 are both out, reply 1 finds the counter at 2 and is dropped.
    const int sent = ++*generation_;
    latestKeyword_ = keyword;
    ++pending_;
    // The keyword and the folder travel as query values, which the client
    // encodes: a keyword with "&" or "#" stays one keyword.
    Json params = Json::object();
    params["keyword"] = keyword;
    if (!folderId.empty())
        params["folderId"] = folderId;
    std::weak_ptr<int> generation = generation_;
    apiRequest(kApi, ApiRequestMethod::GET, params,
        [this, generation, sent, filesOnly, completion = std::move(completion)](const Json& data,
            const std::optional<std::string>& message, const std::optional<std::string>&) {
            auto current = generation.lock();
            if (!current)
                return;
            // Counted down for superseded replies too, or isSearching() would stay true.
            --pending_;
            if (*current != sent || !completion)
                return;
            if (message) {
                completion(std::nullopt, *message);
                return;
            }
            completion(resultsFromReply(data, filesOnly), std::string());
        });
    return true;
}

void NetDiskSearch::cancel()
{
    ++*generation_;
    // The replies still out find their generation gone and touch nothing.
    generation_ = std::make_shared<int>(*generation_);
    pending_ = 0;
}

std::vector<NetDiskSearch::File> NetDiskSearch::resultsFromReply(const Json& data, bool filesOnly)
{
    std::vector<File> results;
    // A reply that is no object counts as a search without hits, not as a failure.
    if (!data.is_object())
        return results;
    if (!filesOnly)
        if (auto folders = data.find("folders"); folders != data.end())
            results = OAFileCenterFile::instancesFromNetDiskFolders(*folders);
    if (auto files = data.find("fileMetaDataDTOs"); files != data.end())
        for (auto& file : OAFileCenterFile::instancesFromNetDiskFiles(*files))
            results.push_back(std::move(file));
    // Folders and files were appended separately, so the joined list is sorted once at the end.
    OAFileCenterFile::sortFilesByName(results);
    return results;
}

std::string NetDiskSearch::noResultText(const std::string& keyword)
{
    return "没有找到与" + keyword + "相关的文件";
}
