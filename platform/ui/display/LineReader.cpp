#include "platform/ui/display/LineReader.h"

#include "platform/foundation/Log.h"

#include <cerrno>
#include <unistd.h>
#include <utility>

namespace platform {

LineReader::LineReader(int fd, LineHandler onLine, std::function<void()> onEnd)
    : fd_(fd)
    , onLine_(std::move(onLine))
    , onEnd_(std::move(onEnd))
{
    source_ = RunLoop::main().addReadSource(fd_, [this] {
        readSome();
        return true;
    });
}

LineReader::~LineReader()
{
    if (source_)
        RunLoop::main().removeSource(source_);
}

void LineReader::close()
{
    RunLoop::main().removeSource(source_);
    source_ = 0;
}

void LineReader::readSome()
{
    char buffer[4096];
    // One read per wake-up: the loop said there is something, so it does
    // not block, and the descriptor keeps its blocking mode for whoever
    // shares it.
    ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    if (n <= 0) {
        close();
        if (!pending_.empty() && !dropping_)
            onLine_(std::exchange(pending_, {}));
        if (auto onEnd = std::move(onEnd_))
            onEnd();
        return;
    }
    pending_.append(buffer, std::size_t(n));
    std::size_t start = 0;
    for (std::size_t nl; (nl = pending_.find('\n', start)) != std::string::npos; start = nl + 1) {
        if (dropping_) {
            dropping_ = false;
            continue;
        }
        // The handler may run the loop; this source waits meanwhile.
        onLine_(pending_.substr(start, nl - start));
    }
    pending_.erase(0, start);
    if (pending_.size() > kMaxLineBytes) {
        if (!dropping_)
            Log::error("LineReader", "a line longer than {} bytes is dropped", kMaxLineBytes);
        dropping_ = true;
        pending_.clear();
    }
}

} // namespace platform
