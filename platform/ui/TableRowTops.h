#pragma once
#include <utility>
#include <vector>

namespace platform {

// Where each row of a table section starts. A section whose rows share one
// guess holds nothing per row: only the rows that differ from it (measured,
// or guessed apart) are kept, in row order, each with the sum of the
// differences before it. So a section of 200,000 guessed rows costs nothing
// to build, and one whose every row is known costs what a plain list would.
class TableRowTops {
public:
    // `count` rows, each a guess of `guess` points (0: none yet known).
    void reset(int count, double guess);
    // Rows in increasing order after every row given so far.
    void append(int row, double height, bool guess);

    int count() const { return count_; }
    // The top of `row` (0 ≤ row ≤ count; count gives the section's height).
    double top(int row) const;
    double total() const { return top(count_); }
    double height(int row) const;
    bool isGuess(int row) const;
    // The last row index in [0, count] whose top is at or above `y`; -1 when
    // `y` lies above the first row.
    int rowAt(double y) const;
    // The rows (ascending, each once) now measured at these heights; true
    // when any of them differs from what it was taken to be.
    bool measure(const std::vector<std::pair<int, double>>& heights);
    // Rows measured so far, in order, with their heights.
    std::vector<std::pair<int, double>> measured() const;

private:
    struct Entry {
        int row;
        double height;
        bool guess;
    };
    // The first entry at or after `row`.
    std::size_t entryAt(int row) const;
    // What the entries before entry k add.
    double before(std::size_t k) const { return k > 0 ? sums_[k - 1] : 0; }
    void sumFrom(std::size_t entry);

    int count_ = 0;
    double guess_ = 0;
    std::vector<Entry> entries_;
    // sums_[k]: what entries 0..k add to the shared guess. Nothing is
    // allocated for a section without entries.
    std::vector<double> sums_;
};

} // namespace platform
