#pragma once
#include <compare>
#include <cstdio>
#include <string>

namespace platform {

// A row (or item) in a section of a table or collection.
struct IndexPath {
    int section = 0;
    int row = 0;

    int item() const { return row; }
    static IndexPath forRow(int row, int section) { return { section, row }; }
    static IndexPath forItem(int item, int section) { return { section, item }; }
    auto operator<=>(const IndexPath&) const = default;
    std::string description() const
    {
        char buf[32];
        std::snprintf(buf, sizeof buf, "[%d,%d]", section, row);
        return buf;
    }
};

} // namespace platform
