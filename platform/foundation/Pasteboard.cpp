/*
 * Holds either texts or one encoded image in memory, with a mutex taken by every read and write.
 * Each setter replaces one kind, drops the other and raises the change count in the same locked
 * step, so a reader never sees both.
 */
#include "platform/foundation/Pasteboard.h"

namespace platform {

Pasteboard& Pasteboard::general()
{
    static Pasteboard* board = new Pasteboard();
    return *board;
}

std::optional<std::string> Pasteboard::string() const
{
    std::lock_guard lock(m_);
    // With several texts, the first one stands for them all.
    if (strings_.empty())
        return std::nullopt;
    return strings_.front();
}

std::vector<std::string> Pasteboard::strings() const
{
    std::lock_guard lock(m_);
    return strings_;
}

std::optional<std::vector<std::uint8_t>> Pasteboard::image() const
{
    std::lock_guard lock(m_);
    return image_;
}

bool Pasteboard::hasStrings() const
{
    std::lock_guard lock(m_);
    return !strings_.empty();
}

bool Pasteboard::hasImages() const
{
    std::lock_guard lock(m_);
    return image_.has_value();
}

std::uint64_t Pasteboard::changeCount() const
{
    std::lock_guard lock(m_);
    return changeCount_;
}

void Pasteboard::setString(std::string text)
{
    std::lock_guard lock(m_);
    strings_ = { std::move(text) };
    image_.reset();
    ++changeCount_;
}

void Pasteboard::setStrings(std::vector<std::string> texts)
{
    std::lock_guard lock(m_);
    // An empty list leaves hasStrings() false, yet still counts as a change.
    strings_ = std::move(texts);
    image_.reset();
    ++changeCount_;
}

void Pasteboard::setImage(std::vector<std::uint8_t> encoded)
{
    std::lock_guard lock(m_);
    strings_.clear();
    image_ = std::move(encoded);
    ++changeCount_;
}

void Pasteboard::clear()
{
    std::lock_guard lock(m_);
    strings_.clear();
    image_.reset();
    // Counts even when the board was already empty.
    ++changeCount_;
}

} // namespace platform
