#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Json.h"

class QZSingleReimItem;

// What an expense claim is made of, apart from its screens: the stored
// category tree, the groups of items by big category with their exact
// totals, the save body, the item dictionary the item editor hands back and
// the approvers remembered per user. Plain functions, main thread (the
// stored values live in the standard user defaults).
namespace reimclaim {

constexpr const char* kReimItemsDictDepth3 = "kReimItemsDictDepth3";
constexpr const char* kPrincipalIdsKey = "principalIds";
constexpr std::size_t kMaxApprovers = 100;
constexpr const char* kCategoryPairFormat = "%@>%@";

// --- The category tree ---
// Stored as JSON text; read back only when it is an object whose "children"
// is an array of objects, else nothing (an empty object).
void storeCategoryTree(const Json& tree);
Json storedCategoryTree();
bool isCategoryTree(const Json& tree);
// The big categories that offer small categories, each and its small
// categories ordered by "weight" read as an integer (stable for equal
// weights); nothing (absent) when no big category is left.
Json filterSourceData(const Json& tree);
// "big>small", or the big category alone when there is no small one.
std::string categoryPairText(std::string_view big, std::string_view small);

// --- Groups of items ---
using Item = std::shared_ptr<QZSingleReimItem>;
using Group = std::vector<Item>;
std::int64_t itemFen(const QZSingleReimItem& item);
std::int64_t groupFen(const Group& group);
std::int64_t claimFen(const std::vector<Group>& groups);
// Appends the item to the group of its big category, or as a new group.
void addItem(std::vector<Group>& groups, Item item);
// Removes the item at (group, index); a group left empty goes. False when
// there is no such item.
bool removeItem(std::vector<Group>& groups, std::size_t group, std::size_t index);

// --- The save body ---
// A text that holds a JSON object or array as that value; anything else
// absent.
Json jsonInText(const Json& value);
// The value a field of an item is sent with: a period as {"sum", "accuracy",
// "items"}; an array or object unchanged; a text holding a JSON object or
// array as that; any other text as it is; anything else as its text ("" for
// none).
Json fieldValueForSave(const Json& field);
// The "children" of the body (one object per group that has items) and the
// claim's total in fen.
// An item as a save sends it: {"properties": {field id: value}, "amount",
// "id" (its small category's)}; its amount in fen into fen.
Json itemSaveEntry(const QZSingleReimItem& item, std::int64_t& fen);
Json submissionChildren(const std::vector<Group>& groups, std::int64_t& totalFen);
// {"status": "0" when submitting else "1", "id": rootId, "children", "amount"}.
Json saveBody(const std::string& rootId, const std::vector<Group>& groups, bool submit);

// --- The item editor's result ---
// One field of the item as handed back: the field with its value (a text
// holding a JSON array or object as that, other texts as they are, arrays
// and objects unchanged, anything else as its text) and, for a period, its
// "halfCount".
Json collectedFieldEntry(const Json& field, const Json& value, std::optional<std::int64_t> halfCount);
// The big category's node with "children" = [the small category's node with
// the collected fields as its "children"] and "amount" = the amount text
// with at most two decimals ("12.5"; "0" when empty or no finite number).
Json itemDictionary(const Json& bigNode, const Json& smallNode, Json fieldEntries, std::string_view amountText);

// --- Approvers ---
// "principalIds/{userId}".
std::string principalIdsKey(std::string_view userId);
std::vector<std::string> storedPrincipalIds(std::string_view userId);
void storePrincipalIds(std::string_view userId, const std::vector<std::string>& ids);
// Keeps the first kMaxApprovers ids; true when some were dropped.
bool keepFirstApprovers(std::vector<std::string>& ids);

} // namespace reimclaim
