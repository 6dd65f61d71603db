/*
 * Checks a batch of inserts, deletes, reloads and moves against the counts before and after it,
 * and works out where each surviving row ends up. make settles the sections first, because the row
 * pass needs to know which old section each new one came from. Both passes work alike: drop what
 * leaves, keep the survivors in order, put arrivals in at their final indexes and compare the size
 * with the reported count. The first failed check ends make with a message in error and no plan.
 * cellDestination and follow then answer from the finished destinations map.
 */
#include "platform/ui/BatchUpdatePlan.h"

#include <algorithm>

namespace platform {

std::optional<BatchUpdatePlan> BatchUpdatePlan::make(const BatchUpdates& updates, const std::vector<int>& countsBefore, int sectionsAfter,
    const std::function<int(int)>& rowsAfter, const BatchUpdateNouns& nouns, std::string& error)
{
    // rowsAfter is asked once per new section and a negative answer counts as no rows, so the
    // later checks all compare with the same numbers.
    std::vector<int> countsAfter;
    for (int s = 0; s < sectionsAfter; ++s)
        countsAfter.push_back(std::max(0, rowsAfter(s)));
    auto bad = [&](std::string what) -> std::optional<BatchUpdatePlan> {
        error = std::move(what);
        return std::nullopt;
    };
    auto str = [](auto v) { return std::to_string(v); };
    const std::string one = nouns.one, many = nouns.many, view = nouns.view;
    const int oldS = int(countsBefore.size());
    const int newS = int(countsAfter.size());
    // Gives 0 for a section that did not exist, so the message about a bad row deletion can use it
    // with any section number.
    auto before = [&](int s) { return s >= 0 && s < oldS ? countsBefore[std::size_t(s)] : 0; };
    const auto& delS = updates.deletedSections;
    const auto& insS = updates.insertedSections;
    const auto& relS = updates.reloadedSections;
    const auto& delI = updates.deletedRows;
    const auto& insI = updates.insertedRows;
    const auto& relI = updates.reloadedRows;

    // A row or section moved twice would have two places to be.
    std::map<int, int> moveS;  // old section -> new
    for (auto [f, t] : updates.movedSections)
        if (!moveS.emplace(f, t).second)
            return bad("attempt to move section " + str(f) + " twice in one update");
    std::map<IndexPath, IndexPath> moveI;  // old row -> new
    for (auto& [f, t] : updates.movedRows)
        if (!moveI.emplace(f, t).second)
            return bad("attempt to move " + one + " " + f.description() + " twice in one update");

    // Sections: the survivors keep their order, then insertions and moves
    // take their new places (-1 marks a new section).
    for (int s : delS)
        if (s < 0 || s >= oldS)
            return bad("attempt to delete section " + str(s) + ", but there are only " + str(oldS) + " sections before the update");
    for (int s : relS) {
        if (s < 0 || s >= oldS)
            return bad("attempt to reload section " + str(s) + ", but there are only " + str(oldS) + " sections before the update");
        if (delS.count(s))
            return bad("attempt to delete and reload section " + str(s));
    }
    // Sources are numbered as before the update and targets as after it, so each is checked
    // against its own count.
    for (auto [f, t] : moveS) {
        if (f < 0 || f >= oldS || t < 0 || t >= newS)
            return bad("invalid section move from " + str(f) + " to " + str(t));
        if (delS.count(f) || relS.count(f))
            return bad("attempt to move section " + str(f) + ", which is also deleted or reloaded");
    }
    // origin[new section] is the old section shown there. Moved sections are left out here and
    // come back as arrivals, so they are not counted twice.
    std::vector<int> origin;
    for (int s = 0; s < oldS; ++s)
        if (!delS.count(s) && !moveS.count(s))
            origin.push_back(s);
    std::vector<std::pair<int, int>> arrivals;
    for (int s : insS)
        arrivals.push_back({ s, -1 });
    for (auto [f, t] : moveS)
        arrivals.push_back({ t, f });
    // Going up by target means a later insertion never shifts an earlier one, so each arrival
    // stays at its final index. With 3 old sections, deleting 0 and inserting at 1 turns the
    // survivors {1, 2} into {1, -1, 2}. Sorting also puts equal targets side by side for the
    // duplicate check.
    std::sort(arrivals.begin(), arrivals.end());
    for (std::size_t i = 0; i < arrivals.size(); ++i) {
        auto [at, from] = arrivals[i];
        if (i > 0 && arrivals[i - 1].first == at)
            return bad("two sections inserted or moved to section " + str(at));
        // A target past the current end would leave a gap that no later, higher arrival could
        // fill.
        if (at < 0 || at > int(origin.size()))
            return bad("attempt to insert section " + str(at) + " but there are only " + str(newS) + " sections after the update");
        origin.insert(origin.begin() + at, from);
    }
    // Past this check origin has exactly one entry per new section, which the row loop relies on
    // when it indexes by ns.
    if (int(origin.size()) != newS) {
        return bad("invalid number of sections. The number of sections contained in the " + view + " after the update (" + str(newS)
            + ") must be equal to the number of sections contained in the " + view + " before the update (" + str(oldS)
            + "), plus or minus the number of sections inserted or deleted (" + str(insS.size()) + " inserted, " + str(delS.size()) + " deleted)");
    }

    auto existed = [&](const IndexPath& ip) { return ip.section >= 0 && ip.section < oldS && ip.row >= 0 && ip.row < before(ip.section); };
    for (auto& ip : delI)
        if (!existed(ip))
            return bad("attempt to delete " + one + " " + str(ip.row) + " from section " + str(ip.section) + " which only contains "
                + str(before(ip.section)) + " " + many + " before the update");
    for (auto& ip : relI) {
        if (!existed(ip))
            return bad("attempt to reload " + one + " " + str(ip.row) + " from section " + str(ip.section) + " which does not exist before the update");
        if (delI.count(ip))
            return bad("attempt to delete and reload the same " + one + " " + ip.description());
    }
    // A row may move out of a reloaded section, but not out of a deleted one, and its source must
    // not be deleted or reloaded itself. The upper bound of the target row is checked later, once
    // the section's rows are known.
    for (auto& [f, t] : moveI) {
        if (!existed(f) || t.section < 0 || t.section >= newS || t.row < 0)
            return bad("invalid " + one + " move from " + f.description() + " to " + t.description());
        if (delI.count(f) || relI.count(f) || delS.count(f.section))
            return bad("attempt to move " + one + " " + f.description() + ", which is also deleted or reloaded");
    }
    for (auto& ip : insI)
        if (ip.section < 0 || ip.section >= newS || ip.row < 0)
            return bad("attempt to insert " + one + " " + str(ip.row) + " into section " + str(ip.section) + ", but there are only " + str(newS)
                + " sections after the update");

    // Rows, section by section: where every old row ends up.
    BatchUpdatePlan plan;
    for (int ns = 0; ns < newS; ++ns) {
        const int os = origin[std::size_t(ns)];
        const int newCount = countsAfter[std::size_t(ns)];
        // A new or reloaded section may hold any number of rows.
        const bool fresh = os < 0 || relS.count(os);
        std::vector<std::optional<IndexPath>> rows;  // old row, or nullopt for a new one
        int deleted = 0, movedOut = 0;
        if (!fresh) {
            // Reloaded rows stay among the survivors: they keep a place in the order and only
            // their cell is made anew.
            for (int i = 0; i < before(os); ++i) {
                IndexPath old { os, i };
                if (delI.count(old))
                    ++deleted;
                else if (moveI.count(old))
                    ++movedOut;
                else
                    rows.push_back(old);
            }
        }
        std::vector<std::pair<int, std::optional<IndexPath>>> comes;
        for (auto& ip : insI)
            if (ip.section == ns)
                comes.push_back({ ip.row, std::nullopt });
        const std::size_t inserted = comes.size();
        // A move within one section counts once as out and once as in, so it leaves the section's
        // total unchanged.
        for (auto& [f, t] : moveI)
            if (t.section == ns)
                comes.push_back({ t.row, f });
        const std::size_t movedIn = comes.size() - inserted;
        // Only the target row is compared; the order of equal targets doesn't matter, because the
        // next check rejects them.
        std::sort(comes.begin(), comes.end(), [](auto& a, auto& b) { return a.first < b.first; });
        auto tooFar = [&](int at) {
            return bad("attempt to insert " + one + " " + str(at) + " into section " + str(ns) + ", but there are only " + str(newCount) + " "
                + many + " in section " + str(ns) + " after the update");
        };
        for (std::size_t i = 1; i < comes.size(); ++i)
            if (comes[i].first == comes[i - 1].first)
                return bad("two " + many + " inserted or moved to " + IndexPath { ns, comes[i].first }.description());
        // The old rows of a fresh section are not matched up, so it starts as newCount new rows
        // and only rows moved in from elsewhere get an origin. Inserts here change nothing but
        // must still fall inside the count.
        if (fresh) {
            rows.assign(std::size_t(newCount), std::nullopt);
            for (auto& [at, from] : comes) {
                if (at >= newCount)
                    return tooFar(at);
                rows[std::size_t(at)] = from;
            }
        } else {
            // The same upward insertion as for sections. With 3 old rows, deleting 0 and inserting
            // at 1 gives {1, new, 2}, so old row 1 goes to 0 and old row 2 stays at 2.
            for (auto& [at, from] : comes) {
                if (at > int(rows.size()))
                    return tooFar(at);
                rows.insert(rows.begin() + at, from);
            }
            if (int(rows.size()) != newCount) {
                return bad("invalid number of " + many + " in section " + str(ns) + ". The number of " + many
                    + " contained in an existing section after the update (" + str(newCount) + ") must be equal to the number of " + many
                    + " contained in that section before the update (" + str(before(os)) + "), plus or minus the number of " + many
                    + " inserted or deleted from that section (" + str(inserted) + " inserted, " + str(deleted) + " deleted) and plus or minus the number of "
                    + many + " moved into or out of that section (" + str(movedIn) + " moved in, " + str(movedOut) + " moved out)");
            }
        }
        // Deleted rows, and rows of deleted or reloaded sections that were not moved out, never
        // enter rows and so have no destination.
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i])
                plan.destinations[*rows[i]] = { ns, int(i) };
    }
    plan.countsAfter = std::move(countsAfter);
    plan.sectionOrigins = std::move(origin);
    plan.insertedSections = insS;
    plan.deletedSections = delS;
    plan.reloadedSections = relS;
    plan.insertedRows = insI;
    plan.deletedRows = delI;
    plan.reloadedRows = relI;
    // Clears a message left by an earlier failed call, so after success error is empty.
    error.clear();
    return plan;
}

// A reloaded row has a destination but its old cell can't be reused there, so it gives nothing,
// just like a row that is gone.
std::optional<IndexPath> BatchUpdatePlan::cellDestination(const IndexPath& old) const
{
    auto it = destinations.find(old);
    if (it == destinations.end() || reloadedRows.count(old))
        return std::nullopt;
    return it->second;
}

// Unlike cellDestination this keeps reloaded rows, since the row itself lives on; rows without a
// destination drop out of the set.
std::set<IndexPath> BatchUpdatePlan::follow(const std::set<IndexPath>& old) const
{
    std::set<IndexPath> out;
    for (auto& ip : old)
        if (auto it = destinations.find(ip); it != destinations.end())
            out.insert(it->second);
    return out;
}

} // namespace platform
