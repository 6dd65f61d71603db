/*
 * Pure decisions for the detail screens: each function works out its answer from its arguments
 * alone, keeps no state and draws nothing, so they can be called in any order. The comment
 * functions build on one another: foldWorkComments counts with isUnreadComment and picks the first
 * shown index, and workShowMoreCommentsText words the row from that result. A comment list that is
 * not an array folds to zero counts and has nothing to remove.
 */
#include "work/detailPage/WorkDetailRules.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"

bool isWorkAuthor(const std::string& userId, const std::string& authorId)
{
    return !userId.empty() && !authorId.empty() && userId == authorId;
}

bool isUnreadComment(const Json& comment)
{
    // Read in place: a list is folded again after every change.
    if (!comment.is_object())
        return true;
    const auto unread = comment.find("unread");
    if (unread == comment.end() || unread->is_null())
        return true;
    // Text is compared through a reference, which spares a copy per comment on every fold; other
    // types have to be turned into text first.
    if (unread->is_string())
        return unread->get_ref<const std::string&>() != "0";
    return jsonDescription(*unread) != "0";
}

WorkCommentFolding foldWorkComments(const Json& comments, bool showAll)
{
    WorkCommentFolding folding;
    if (!comments.is_array())
        return folding;
    folding.total = comments.size();
    for (const auto& comment : comments)
        folding.unread += isUnreadComment(comment);
    // With 10 comments, 2 of them unread, kept is 5, so firstShown becomes 5 and indexes 5 to 9
    // show. With 5 comments and 2 unread, nothing is hidden and no row is needed.
    const std::size_t kept = folding.unread + 3;
    folding.needShowMoreCell = folding.total >= 4 && folding.total > kept;
    // An open history leaves firstShown at 0 but needShowMoreCell set, because the same row is
    // needed to fold the history again.
    if (!showAll && folding.total > kept)
        folding.firstShown = folding.total - kept;
    return folding;
}

std::string workShowMoreCommentsText(const WorkCommentFolding& folding, bool showAll)
{
    if (showAll)
        return "隐藏历史回复";
    return "查看" + std::to_string(folding.hiddenCount()) + "条历史回复";
}

std::optional<Json> workCommentsWithoutId(const Json& comments, const std::string& commentId)
{
    if (commentId.empty() || !comments.is_array())
        return std::nullopt;
    for (std::size_t i = 0; i < comments.size(); ++i) {
        if (!comments[i].is_object() || jsonStringAtPath(comments[i], "id") != commentId)
            continue;
        // The copy is made only once a match is found, and the caller's list stays as it was.
        // Returning right after the erase keeps the loop from running on over shifted indexes.
        Json kept = comments;
        kept.erase(kept.begin() + std::ptrdiff_t(i));
        return kept;
    }
    return std::nullopt;
}

std::string workReceiptLineText(std::size_t unread, std::size_t read)
{
    const std::size_t total = unread + read;
    if (unread > 0)
        return std::to_string(unread) + "人未读（共" + std::to_string(total) + "人）";
    return "全部已读（" + std::to_string(total) + "人）";
}

std::vector<WorkPeopleSection> workReceiptSheetSections(const std::vector<std::string>& unread,
                                                        const std::vector<std::string>& read)
{
    if (!unread.empty() && !read.empty())
        return { { "未读" + std::to_string(unread.size()), unread }, { "已读" + std::to_string(read.size()), read } };
    if (!unread.empty())
        return { { "全部未读  (共" + std::to_string(unread.size()) + "人)", unread } };
    return { { "全部已读  (共" + std::to_string(read.size()) + "人)", read } };
}

bool workReceiptRequired(const Json& detail, bool previous)
{
    const std::string value = jsonStringAtPath(detail, "receiptRequired");
    if (value == "0")
        return false;
    if (value == "1")
        return true;
    return previous;
}

std::string workGridImageUrl(const Json& attachments, std::int64_t index)
{
    const Json url = objectAtIndexOrNil(attachments, index);
    if (!url.is_string())
        return "";
    return url.get<std::string>() + (attachments.size() == 1 ? "/mid" : "/small");
}

WorkDetailOutcome workDetailOutcome(const std::optional<std::string>& status, const Json& data)
{
    // A missing status becomes an empty code that matches nothing below, leaving the data to
    // decide. The codes are tested first, so an answer with "40012" counts as deleted even when it
    // carries data.
    const std::string code = status.value_or("");
    if (code == "40012" || code == "60021")
        return WorkDetailOutcome::deleted;
    if (code == "40002" || code == "60020")
        return WorkDetailOutcome::outOfReach;
    if (!isAbsent(data) && !data.is_null())
        return WorkDetailOutcome::fresh;
    return WorkDetailOutcome::failed;
}

std::optional<std::string> workMapScreenForVendor(std::int64_t vendor)
{
    switch (vendor) {
    case 1:
        return std::string("ViewGeoViewController");
    case 2:
    case 4:
        return std::string("ViewGaodeViewController");
    case 3:
        return std::string("ViewMKMapViewController");
    default:
        return std::nullopt;
    }
}
