// Search replies: the groups of a "search/v1.8/group" reply and the hits of a
// "search/type" page, each hit read as its group's row reads it (the cell of
// a document or of any other type, its height), the file record a document
// hit stands for and the screen a hit opens.
#include "FuzzTarget.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/customViews/MZEmojiLabel/MZEmojiLabel.h"
#include "files/OAFileCenterRecord.h"
#include "files/SearchResultFileTableViewCell.h"
#include "platform/ui/Label.h"
#include "search/SearchDocumentTypes.h"
#include "search/SearchResultCells.h"
#include "search/SubSearchViewController.h"

namespace {

void readHit(const Json& hit, int type)
{
    searchGroupTitle(type);
    searchMoreResultsText(type);
    subSearchTitle(type);
    const double height = SearchResultTableViewCell::cellHeightForResult(hit, type);
    fuzzCheck(std::isfinite(height) && height > 0, "a hit's row has a height");
    if (type == kSearchDocFile) {
        auto record = SubSearchViewController::fileRecordForHit(hit);
        fuzzCheck(record != nullptr, "a document hit stands for a file record");
        SearchResultFileTableViewCell cell;
        cell.setRecord(record);
    } else {
        const bool poster = type == kSearchDocSharePost;
        auto cell = poster ? std::make_shared<SearchResultPosterTableViewCell>() : std::make_shared<SearchResultTableViewCell>();
        cell->setType(type);
        cell->setDic(hit);
        const std::string shown = cell->contentLabel->text();
        cell->setDic(hit);
        fuzzCheck(cell->contentLabel->text() == shown, "the same hit again changes nothing");
    }
    SubSearchViewController::detailViewControllerFor(type, jsonStringAtPath(hit, "dbId"), hit);
}

void readHits(const Json& hits, int type)
{
    if (!hits.is_array())
        return;
    for (const auto& hit : hits)
        if (hit.is_object())
            readHit(hit, type);
}

void fuzzSearchReplies(std::string_view data)
{
    const Json reply = dictionaryWithJsonString(data);
    for (const auto& group : jsonArrayAtPath(reply, "groupElements")) {
        const int type = int(jsonIntegerAtPath(group, "docTypeId", 0));
        jsonIntegerAtPath(group, "numFound", 0);
        readHits(jsonArrayAtPath(group, "elements"), type);
    }
    // A page of the search by type: its type is the screen's, any of them.
    const Json page = jsonArrayAtPath(reply, "elements");
    if (!page.empty())
        for (int type = 0; type <= kSearchDocProject; ++type)
            readHits(page, type);
}

[[maybe_unused]] const bool registeredSearchReplies = registerFuzzTarget("searchreplies", fuzzSearchReplies);

} // namespace
