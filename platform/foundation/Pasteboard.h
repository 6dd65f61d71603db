#pragma once
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The general pasteboard, held in memory for the life of the process. Setting
// one kind of content replaces everything that was on it.
class Pasteboard {
public:
    static Pasteboard& general();

    Pasteboard(const Pasteboard&) = delete;
    Pasteboard& operator=(const Pasteboard&) = delete;

    // The first text item; nothing when the pasteboard holds no text.
    std::optional<std::string> string() const;
    std::vector<std::string> strings() const;
    // Encoded image bytes (PNG or JPEG); nothing when there is no image.
    std::optional<std::vector<std::uint8_t>> image() const;
    bool hasStrings() const;
    bool hasImages() const;
    // Counts every change, so a reader can tell whether content is new.
    std::uint64_t changeCount() const;

    void setString(std::string text);
    void setStrings(std::vector<std::string> texts);
    void setImage(std::vector<std::uint8_t> encoded);
    void clear();

private:
    Pasteboard() = default;

    mutable std::mutex m_;
    std::vector<std::string> strings_;
    std::optional<std::vector<std::uint8_t>> image_;
    std::uint64_t changeCount_ = 0;
};

} // namespace platform
