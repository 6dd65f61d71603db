#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A short list of ids packed into one text, each after its length. A
// directory keeps one such list per member (his departments): the few ids fit
// in the text's own bytes, with no list and no text per id around them.
class PackedIds {
public:
    bool empty() const { return bytes_.empty(); }

    // Calls `visit(id)` for each id in order; stops when it answers false.
    template <class Visit>
    void forEach(Visit&& visit) const
    {
        for (std::size_t at = 0; at < bytes_.size();) {
            const auto [length, start] = lengthAt(at);
            if (!visit(std::string_view(bytes_).substr(start, length)))
                return;
            at = start + length;
        }
    }
    bool contains(std::string_view id) const
    {
        bool found = false;
        forEach([&](std::string_view other) { return !(found = other == id); });
        return found;
    }
    std::vector<std::string> toVector() const
    {
        std::vector<std::string> ids;
        forEach([&](std::string_view id) {
            ids.emplace_back(id);
            return true;
        });
        return ids;
    }
    void append(std::string_view id) { bytes_.insert(bytes_.size(), encoded(id)); }
    // Inserts the id before the first id `goesBefore(other)` holds for.
    template <class Before>
    void insertBefore(std::string_view id, Before&& goesBefore)
    {
        std::size_t at = 0;
        while (at < bytes_.size()) {
            const auto [length, start] = lengthAt(at);
            if (goesBefore(std::string_view(bytes_).substr(start, length)))
                break;
            at = start + length;
        }
        bytes_.insert(at, encoded(id));
    }
    // Removes every copy of the id.
    void erase(std::string_view id)
    {
        for (std::size_t at = 0; at < bytes_.size();) {
            const auto [length, start] = lengthAt(at);
            if (std::string_view(bytes_).substr(start, length) == id)
                bytes_.erase(at, start + length - at);
            else
                at = start + length;
        }
    }

private:
    // One byte for a length under 255; else 255 and four bytes.
    static constexpr unsigned char kLongLength = 255;

    static std::string encoded(std::string_view id)
    {
        std::string bytes;
        if (id.size() < kLongLength) {
            bytes.push_back(static_cast<char>(id.size()));
        } else {
            bytes.push_back(static_cast<char>(kLongLength));
            for (int shift = 0; shift < 32; shift += 8)
                bytes.push_back(static_cast<char>((id.size() >> shift) & 0xFF));
        }
        bytes.append(id);
        return bytes;
    }
    // The length of the id whose entry starts at `at`, and where its bytes start.
    std::pair<std::size_t, std::size_t> lengthAt(std::size_t at) const
    {
        const auto first = static_cast<unsigned char>(bytes_[at]);
        if (first < kLongLength)
            return { first, at + 1 };
        std::size_t length = 0;
        for (int i = 0; i < 4; ++i)
            length |= std::size_t(static_cast<unsigned char>(bytes_[at + 1 + static_cast<std::size_t>(i)])) << (8 * i);
        return { length, at + 5 };
    }

    std::string bytes_;
};
