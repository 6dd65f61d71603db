#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Json.h"

// What the post-detail screens decide from their data, apart from drawing.

// Whether the user wrote the object: both ids known and equal. Two unknown
// ids (a detail not yet delivered, a signed-out user) are no author.
bool isWorkAuthor(const std::string& userId, const std::string& authorId);

// --- Comments ---
// A comment counts as unread unless its "unread" is the text (or number) 0.
bool isUnreadComment(const Json& comment);
// The history above the unread comments folds away: shown are the last
// min(n, unread + 3) comments, or all of them when the history is open.
struct WorkCommentFolding {
    std::size_t total = 0;
    std::size_t unread = 0;
    std::size_t firstShown = 0;   // index of the first shown comment
    bool needShowMoreCell = false;
    std::size_t shownCount() const { return total - firstShown; }
    std::size_t hiddenCount() const { return firstShown; }
};
WorkCommentFolding foldWorkComments(const Json& comments, bool showAll);
// "查看%lu条历史回复" with the hidden number, or "隐藏历史回复" when open.
std::string workShowMoreCommentsText(const WorkCommentFolding& folding, bool showAll);
// The list without the first comment whose id is the given one; nothing when
// the id is empty or no comment has it (comments without an id never match).
std::optional<Json> workCommentsWithoutId(const Json& comments, const std::string& commentId);

// --- Footer ---
// "%ld人未读（共%ld人）" while someone has not read it, else "全部已读（%ld人）".
std::string workReceiptLineText(std::size_t unread, std::size_t read);
// "receiptRequired" "0" clears, "1" sets, anything else keeps the setting.
bool workReceiptRequired(const Json& detail, bool previous);

// --- Attachments and pictures ---
// At most this many attachment rows; the tip counts every file.
constexpr std::size_t kWorkMaxAttachmentRows = 8;
inline std::size_t workAttachmentRowCount(std::size_t files) { return files < kWorkMaxAttachmentRows ? files : kWorkMaxAttachmentRows; }
// The grid's picture: "/mid" for a single one, "/small" among several; ""
// out of range.
std::string workGridImageUrl(const Json& attachments, std::int64_t index);

// --- The server's answer to a detail request ---
enum class WorkDetailOutcome {
    deleted,     // "40012", "60021": close, tell the opener, drop the copy
    outOfReach,  // "40002", "60020": close, drop the copy
    fresh,       // data came: store and show it
    failed,      // no data: the message, then the stored copy again
};
WorkDetailOutcome workDetailOutcome(const std::optional<std::string>& status, const Json& data);

// --- The people sheets ---
struct WorkPeopleSection {
    std::string title;
    std::vector<std::string> userIds;
};
// The read-receipt sheet: unread then read when both are there; else one
// section saying all are unread, or all read (with nobody, "共0人").
std::vector<WorkPeopleSection> workReceiptSheetSections(const std::vector<std::string>& unread,
                                                        const std::vector<std::string>& read);

// --- A sign-in position on a map ---
// "mapservicevendor" 1 Baidu, 2 or 4 AMap, 3 the system map: the map
// screen's class name; nothing for any other code.
std::optional<std::string> workMapScreenForVendor(std::int64_t vendor);
