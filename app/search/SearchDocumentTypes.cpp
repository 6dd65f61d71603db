/*
 * Maps document type codes to display texts, with searchGroupTitle as the one table the other two
 * functions build on. Unknown codes give an empty title, which the more-results text handles by
 * leaving out the "的" part.
 */
#include "search/SearchDocumentTypes.h"

std::string searchGroupTitle(int docTypeId)
{
    switch (docTypeId) {
    case kSearchDocReport: return "汇报";
    case kSearchDocOutdoor: return "外勤";
    case kSearchDocTask: return "任务";
    case kSearchDocAnnouncement: return "公告";
    case kSearchDocFile: return "文档";
    case kSearchDocSharePost: return "分享";
    case kSearchDocApproval: return "审批";
    case kSearchDocProject: return "项目";
    default: return "";
    }
}

std::string searchMoreResultsText(int docTypeId)
{
    return "查看更多相关" + (searchGroupTitle(docTypeId).empty() ? std::string() : "的" + searchGroupTitle(docTypeId));
}

std::string subSearchTitle(int docTypeId)
{
    // Type 8 is answered here because the group table has no title for it.
    return docTypeId == kSearchDocNetDisk ? std::string("网盘") : searchGroupTitle(docTypeId);
}
