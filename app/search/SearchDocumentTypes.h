#pragma once
#include <string>

// The search service's document types (`docTypeId`) and the texts each
// shows: the group title of the global search, its more-results row, and
// the header of the search by type (which names type 8 "网盘").
enum SearchDocType : int {
    kSearchDocReport = 1,
    kSearchDocOutdoor = 2,
    kSearchDocTask = 3,
    kSearchDocAnnouncement = 4,
    kSearchDocFile = 5,
    kSearchDocSharePost = 6,
    kSearchDocApproval = 7,
    kSearchDocNetDisk = 8,
    kSearchDocProject = 9,
};

// "汇报" … "项目"; "" for 8 and every other code.
std::string searchGroupTitle(int docTypeId);
// "查看更多相关的汇报" …; "查看更多相关" where the group has no title.
std::string searchMoreResultsText(int docTypeId);
// The header of the search by type: the group title, "网盘" for 8.
std::string subSearchTitle(int docTypeId);
