#include "platform/ui/TableRowTops.h"

#include <algorithm>

namespace platform {

void TableRowTops::reset(int count, double guess)
{
    count_ = std::max(0, count);
    guess_ = guess;
    entries_.clear();
    sums_.clear();
}

void TableRowTops::append(int row, double height, bool guess)
{
    entries_.push_back({ row, height, guess });
    sums_.push_back(before(entries_.size() - 1) + (height - guess_));
}

std::size_t TableRowTops::entryAt(int row) const
{
    // Every row kept: entry k is row k.
    if (entries_.size() == std::size_t(count_))
        return std::size_t(std::clamp(row, 0, count_));
    return std::size_t(std::lower_bound(entries_.begin(), entries_.end(), row, [](const Entry& e, int r) { return e.row < r; })
        - entries_.begin());
}

double TableRowTops::top(int row) const
{
    row = std::clamp(row, 0, count_);
    return double(row) * guess_ + before(entryAt(row));
}

double TableRowTops::height(int row) const
{
    std::size_t k = entryAt(row);
    return k < entries_.size() && entries_[k].row == row ? entries_[k].height : guess_;
}

bool TableRowTops::isGuess(int row) const
{
    std::size_t k = entryAt(row);
    return k < entries_.size() && entries_[k].row == row ? entries_[k].guess : true;
}

int TableRowTops::rowAt(double y) const
{
    if (y < 0)
        return -1;
    int lo = 0, hi = count_;
    while (lo < hi) {
        int mid = lo + (hi - lo + 1) / 2;
        if (top(mid) <= y)
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

bool TableRowTops::measure(const std::vector<std::pair<int, double>>& heights)
{
    bool changed = false;
    std::size_t first = entries_.size();
    std::vector<Entry> added;
    for (auto& [row, h] : heights) {
        if (row < 0 || row >= count_)
            continue;
        std::size_t k = entryAt(row);
        if (k < entries_.size() && entries_[k].row == row) {
            changed = changed || entries_[k].height != h;
            entries_[k] = { row, h, false };
            first = std::min(first, k);
        } else {
            changed = changed || h != guess_;
            added.push_back({ row, h, false });
        }
    }
    if (!added.empty()) {
        // Both lists are in row order: merged from the back in place, only
        // the entries after the first new row move (none when scrolling on
        // down measures rows below all others).
        std::size_t i = entries_.size();
        std::size_t j = added.size();
        entries_.resize(i + j);
        std::size_t w = entries_.size();
        while (j > 0) {
            if (i > 0 && entries_[i - 1].row > added[j - 1].row)
                entries_[--w] = entries_[--i];
            else
                entries_[--w] = added[--j];
        }
        first = std::min(first, w);
    }
    sumFrom(first);
    return changed;
}

void TableRowTops::sumFrom(std::size_t k)
{
    sums_.resize(entries_.size());
    for (; k < entries_.size(); ++k)
        sums_[k] = before(k) + (entries_[k].height - guess_);
}

std::vector<std::pair<int, double>> TableRowTops::measured() const
{
    std::vector<std::pair<int, double>> out;
    for (auto& e : entries_)
        if (!e.guess)
            out.emplace_back(e.row, e.height);
    return out;
}

} // namespace platform
