#pragma once
// The runs of one figure. A line reports their median: on a shared machine
// the fastest run says what the program can do when nothing else runs, not
// what a user waits for. The first run, the first in the process, is kept for
// lines that print it beside the warm figure.
#include "BenchTime.h"

#include <cstddef>
#include <vector>

class BenchRuns {
public:
    // Adds a run and gives the median of the runs so far.
    double add(double value)
    {
        runs_.push_back(value);
        return median();
    }

    double median() const { return medianFrom(0); }
    // The median of the runs after the first: the warm figure.
    double warmMedian() const { return medianFrom(1); }

    double first() const { return runs_.empty() ? 0 : runs_.front(); }
    std::size_t count() const { return runs_.size(); }

private:
    double medianFrom(std::size_t from) const
    {
        if (runs_.size() <= from)
            return 0;
        return benchMedian(std::vector<double>(runs_.begin() + std::ptrdiff_t(from), runs_.end()));
    }

    std::vector<double> runs_;
};
