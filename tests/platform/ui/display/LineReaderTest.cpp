// The console's commands beside a window: lines read on the main loop as
// they arrive, however the writer splits them.
#include <gtest/gtest.h>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/display/LineReader.h"
#include "support/TestHome.h"

#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

using platform::LineReader;

namespace {

// Feeds a LineReader through a pipe and checks what its callbacks deliver while the test pumps the
// main loop. Writes stop in the middle of a line, so the reader has to join the pieces, and
// closing the write end is what brings the unfinished last line and the end callback. The second
// test sends more than the reader keeps for one line and expects only the line after it.
struct LineReaderPipe {
    LineReaderPipe()
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) == 0) {
            read = fds[0];
            write = fds[1];
        }
    }
    ~LineReaderPipe()
    {
        closeWrite();
        if (read >= 0)
            ::close(read);
    }
    void put(const std::string& text) { ASSERT_EQ(::write(write, text.data(), text.size()), ssize_t(text.size())); }
    void closeWrite()
    {
        if (write >= 0)
            ::close(write);
        // The -1 lets the destructor call this again after a test has already closed the end
        // itself.
        write = -1;
    }
    int read = -1;
    int write = -1;
};

} // namespace

TEST(LineReaderTest, GivesWholeLinesAsTheyArriveAndTheLastOneAtTheEnd)
{
    testsupport::TempHome home;
    LineReaderPipe pipe;
    std::vector<std::string> lines;
    bool ended = false;
    LineReader reader(pipe.read, [&](const std::string& line) { lines.push_back(line); }, [&] { ended = true; });

    pipe.put("dump\ntap 企");
    EXPECT_TRUE(testsupport::runUntil([&] { return lines.size() == 1; }, 10));
    // This completes "tap 企信", adds an empty line and the shot line, and leaves "qu" open: the
    // count goes from 1 to 4.
    pipe.put("信\n\nshot /tmp/a.png\nqu");
    EXPECT_TRUE(testsupport::runUntil([&] { return lines.size() == 4; }, 10));
    EXPECT_FALSE(ended);
    pipe.put("it");
    pipe.closeWrite();
    EXPECT_TRUE(testsupport::runUntil([&] { return ended; }, 10));
    EXPECT_EQ(lines, (std::vector<std::string> { "dump", "tap 企信", "", "shot /tmp/a.png", "quit" }));
    EXPECT_FALSE(reader.isOpen());
}

TEST(LineReaderTest, DropsALineTooLongToKeepAndGoesOn)
{
    testsupport::TempHome home;
    LineReaderPipe pipe;
    std::vector<std::string> lines;
    LineReader reader(pipe.read, [&](const std::string& line) { lines.push_back(line); });
    // A writer on another thread: the pipe holds less than the long line.
    std::thread writer([&] {
        std::string chunk(64 * 1024, 'x');
        // Stops once more than kMaxLineBytes have gone out, by at most one chunk, with no newline
        // among them.
        for (std::size_t sent = 0; sent <= LineReader::kMaxLineBytes; sent += chunk.size())
            pipe.put(chunk);
        pipe.put("\ndump\n");
    });
    EXPECT_TRUE(testsupport::runUntil([&] { return !lines.empty(); }, 30));
    writer.join();
    EXPECT_EQ(lines, (std::vector<std::string> { "dump" }));
}
