#pragma once
#include "platform/foundation/RunLoop.h"

#include <functional>
#include <string>

namespace platform {

// Reads lines from a descriptor as they arrive, on the main loop and
// without holding it up: the console's commands beside a window. Main
// thread only.
class LineReader {
public:
    using LineHandler = std::function<void(const std::string& line)>;
    // A line longer than this is dropped rather than kept growing.
    static constexpr std::size_t kMaxLineBytes = 1 << 20;

    // Watches at once. onEnd runs once when the input ends or fails, after a
    // last line that had no newline.
    LineReader(int fd, LineHandler onLine, std::function<void()> onEnd = nullptr);
    // Stops watching; the descriptor stays open.
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    bool isOpen() const { return source_ != 0; }

private:
    void readSome();
    void close();

    int fd_;
    LineHandler onLine_;
    std::function<void()> onEnd_;
    RunLoop::SourceId source_ = 0;
    std::string pending_;
    bool dropping_ = false;  // inside a line that was too long
};

} // namespace platform
