#pragma once
#include "platform/ui/IndexPath.h"

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// The changes one batch of a table or collection view records. Deletions,
// reloads and the origins of moves name positions before the batch;
// insertions and the targets of moves name positions after it.
struct BatchUpdates {
    std::set<int> insertedSections;
    std::set<int> deletedSections;
    std::set<int> reloadedSections;
    std::vector<std::pair<int, int>> movedSections;  // old -> new, as recorded
    std::set<IndexPath> insertedRows;
    std::set<IndexPath> deletedRows;
    std::set<IndexPath> reloadedRows;
    std::vector<std::pair<IndexPath, IndexPath>> movedRows;  // old -> new, as recorded
};

// How the refusals name what the view holds: "row"/"rows"/"table view" or
// "item"/"items"/"collection view".
struct BatchUpdateNouns {
    const char* one = "row";
    const char* many = "rows";
    const char* view = "table view";
};

// Where a batch takes every row of a sectioned view, once the changes have
// been checked against the counts before and after. The view applies the
// plan to its own cells, selection and geometry.
struct BatchUpdatePlan {
    // The plan, or nullopt with `error` saying why the changes and the
    // counts do not add up (the platform's own wording). The counts after
    // come from the data source: `sectionsAfter` sections, `rowsAfter(s)`
    // rows in section s (negative answers count as none).
    static std::optional<BatchUpdatePlan> make(const BatchUpdates& updates, const std::vector<int>& countsBefore, int sectionsAfter,
        const std::function<int(int)>& rowsAfter, const BatchUpdateNouns& nouns, std::string& error);

    // Where a realised cell goes on showing its row: nullopt when the row
    // went away or is reloaded, so the cell goes back to the pool.
    std::optional<IndexPath> cellDestination(const IndexPath& old) const;
    // The new places of those of `old` that stay (a selection follows its rows).
    std::set<IndexPath> follow(const std::set<IndexPath>& old) const;

    std::map<IndexPath, IndexPath> destinations;  // old row -> new, for every row that stays
    std::vector<int> countsAfter;  // rows per section after the batch
    std::vector<int> sectionOrigins;  // per new section: the old one, or -1 for a new section
    std::set<int> insertedSections;
    std::set<int> deletedSections;
    std::set<int> reloadedSections;
    std::set<IndexPath> insertedRows;
    std::set<IndexPath> deletedRows;
    std::set<IndexPath> reloadedRows;
};

} // namespace platform
