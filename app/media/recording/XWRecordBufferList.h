#pragma once
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

// The captured buffers of one recording, handed from the microphone's thread
// to the encoder in order. The encoder sleeps while the list is empty and
// wakes for the next buffer or for the end of the recording.
class XWRecordBufferList {
public:
    using Buffer = std::vector<std::int16_t>;

    XWRecordBufferList() = default;
    XWRecordBufferList(const XWRecordBufferList&) = delete;
    XWRecordBufferList& operator=(const XWRecordBufferList&) = delete;

    void append(Buffer buffer);
    void removeAll();
    // No buffer comes after this one.
    void close();
    bool isClosed() const;
    std::size_t count() const;

    // The first buffer, taken off the list; waits for one while the list is
    // open, and answers nothing once it is closed and empty.
    std::optional<Buffer> takeFirst();

private:
    mutable std::mutex m_;
    std::condition_variable cv_;
    std::deque<Buffer> buffers_;
    bool closed_ = false;
};
