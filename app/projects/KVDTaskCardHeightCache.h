#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

class QRBTask;

// Card heights kept across reloads. A card is measured again only when what
// decides its height changed: its title, its priority mark or the column's
// width (a task is the same card by its id). Heights of cards no longer on
// the board are let go after two reloads without them.
class KVDTaskCardHeightCache {
public:
    using Measure = std::function<double(const QRBTask&, double width)>;

    double heightForTask(const QRBTask& task, double width, const Measure& measure);
    // Starts a reload: what the reload does not ask for is dropped at the next.
    void beginReload();
    void removeAll() { heights_.clear(); }
    std::size_t size() const { return heights_.size(); }
    // How many heights were measured (not found in the cache).
    std::size_t measuredCount() const { return measured_; }

private:
    struct Entry {
        std::string title;
        std::uint64_t priority = 0;
        double width = 0;
        double height = 0;
        std::uint64_t generation = 0;
    };
    std::unordered_map<std::string, Entry> heights_;
    std::uint64_t generation_ = 0;
    std::size_t measured_ = 0;
};
