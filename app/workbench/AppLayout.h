#pragma once
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

// Layouts keep the codes exactly as stored (a saved list carries on what it
// does not understand), so they hold JSON values; only the app grid's files
// include this.
#include <nlohmann/json.hpp>

namespace platform {
class Image;
}

// The office apps of the workbench: the catalogue of app codes, the layout
// the server gives (main grid, More screen, hidden) and the user changes,
// kept in the store's value table as "AppsView" with the server's titles as
// "AppsTitle", and the entries a grid builds from a list of codes.

// One entry a grid shows.
struct CustomApps {
    std::string title;
    std::shared_ptr<platform::Image> icon;
    // The grid operation that opens the app, resolved by name at the tap;
    // "" opens nothing.
    std::string launcher;
    std::string badgeText;
    bool feature = false;
    bool needHighLight = true;
    int type = 0;
    bool bNew = false;
};

namespace AppLayout {

// The highest code this client knows, sent with every fetch and save.
constexpr int kMaxAppCode = 12;
// The More tile: last in the main grid, never moved, never saved.
constexpr int kMoreAppCode = 13;
// A title-only tile that opens nothing.
constexpr int kEmptyAppCode = 14;
// Apps the main grid holds besides the More tile (the default grid: all
// twelve). The 13th is refused, so an app moved out of a full grid can come
// back.
constexpr std::size_t kMainAppsLimit = 12;

constexpr const char* kAppsViewKey = "AppsView";
constexpr const char* kAppsTitleKey = "AppsTitle";
constexpr const char* kUnsetValue = "default";
constexpr const char* kMoreTitle = "更多";
constexpr const char* kFetchApi = "workbench";
constexpr const char* kSaveApi = "workbench/update";

struct CatalogueEntry {
    int code;
    const char* title;
    const char* icon;      // "" for none
    const char* launcher;  // "" for none
};
// Codes 1 to 14 in order.
const std::vector<CatalogueEntry>& catalogue();
const CatalogueEntry* catalogueEntry(int code);
std::map<int, std::string> defaultTitles();

// The three lists as stored: codes as the layout holds them (numbers; a
// stored text may hold anything, which the grids skip and saves carry on).
struct Layout {
    Json main = Json::array();
    Json more = Json::array();
    Json hidden = Json::array();
    // Written after a change by the user (and in every save).
    bool withMaxAppCode = false;
    Json toJson() const;
};

// The "workbench" reply's data read into a layout and a title map (keys the
// codes as decimal text). Codes as numbers or numeric texts; an element
// without "code" counts as 0; main codes are dropped from the other lists.
struct ReplyLayout {
    Layout layout;
    Json titles = Json::object();
};
ReplyLayout readReply(const Json& data);
// Stores both under their keys.
void storeReply(const ReplyLayout& reply);

// The stored layout: codes 1 to 13 when nothing (or no JSON object) is
// stored; each list that is missing or not an array reads as its default
// (the main one 1 to 13, the others empty). `isDefault` tells the caller
// the main list came from the default.
struct StoredLayout {
    Layout layout;
    bool isDefault = true;
};
StoredLayout loadStoredLayout();
// The same for a stored text (nothing: never written).
StoredLayout layoutFromStoredText(const std::optional<std::string>& text);
// The stored titles by code with 13 → "更多"; nothing when none are stored
// (or the text is no JSON object): the grid keeps its own. A key that is no
// number or a title that is no text is left out (its default shows).
std::optional<std::map<int, std::string>> loadStoredTitles();
std::optional<std::map<int, std::string>> titlesFromStoredText(const std::optional<std::string>& text);

// The stored layout and titles together, as a screen shows them.
struct ShownLayout {
    StoredLayout stored;
    std::optional<std::map<int, std::string>> titles;
};
// Both read from the store (loadStoredLayout, loadStoredTitles).
ShownLayout loadShownLayout();
// What reading both back gives once `reply` is stored (storeReply): a screen
// showing the reply it has just stored takes them from here rather than
// reading back and parsing the texts it wrote a moment before.
ShownLayout shownLayoutOfReply(ReplyLayout reply);
// A "workbench" fetch's answer as a screen shows it: a reply is stored
// (storeReply) and shown as stored; a failure (a message) shows what is
// stored, or the default.
ShownLayout shownLayoutAfterFetch(const Json& data, const std::optional<std::string>& message);

// The code a grid shows for a list element: a number 1..14, else nothing.
std::optional<int> shownCode(const Json& element);

// The entries for `apps`: those of `current` kept (with their marks), new
// ones built from the catalogue with the title in use when not empty, else
// the default title.
std::vector<std::shared_ptr<CustomApps>> visibleApps(const Json& apps,
    const std::vector<std::shared_ptr<CustomApps>>& current, const std::map<int, std::string>& titles,
    const std::set<int>& appsNew);

// The layout after a change of a grid (the main one, or the More screen's):
// its shown codes in order without the More tile (by code, whatever its
// title), the other list with `leaving` appended when given, the hidden list
// unchanged; with "maxAppCode". Stored under "AppsView".
Layout layoutAfterChange(bool mainGrid, const std::vector<std::shared_ptr<CustomApps>>& shown, Json& anotherApps,
    const Json& hidden, const CustomApps* leaving);

// Apps of a main list besides the More tile.
std::size_t mainAppCount(const std::vector<std::shared_ptr<CustomApps>>& shown);
bool mainGridIsFull(const std::vector<std::shared_ptr<CustomApps>>& shown);

} // namespace AppLayout
