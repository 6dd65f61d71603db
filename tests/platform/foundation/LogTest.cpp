/*
 * Checks the logger from the formatting of single values up to lines written by several threads at
 * once. Most tests open a Log::Capture, which takes the lines in place of standard error, and then
 * compare its text or its structured entries; the file tests also read the log file back. Minimum
 * level and file output are shared by the whole process, so the fixture resets both after each
 * test.
 */
#include "platform/foundation/Log.h"
#include "support/TestHome.h"

#include "platform/foundation/AtomicFile.h"

#include <cstdint>
#include <filesystem>
#include <limits>
#include <regex>
#include <set>
#include <sys/stat.h>
#include <thread>

using platform::Log;

namespace {

class LogTest : public testsupport::QuorbelTest {
protected:
    void TearDown() override
    {
        Log::disableFileOutput();
        Log::setMinimumLevel(Log::Level::Info);
    }

    std::string logFile() const { return home.path() + "/Library/Logs/Quorbel.log"; }

    // Splits at line feeds and marks a last piece that lacks one, so that an unfinished line fails
    // the comparison. For example, "a" and "b" with a line feed only between them give "a" and
    // "b<no line feed>", while empty text gives no lines.
    static std::vector<std::string> linesOf(const std::string& text)
    {
        std::vector<std::string> lines;
        std::size_t start = 0;
        while (start < text.size()) {
            const auto end = text.find('\n', start);
            if (end == std::string::npos) {
                lines.push_back(text.substr(start) + "<no line feed>");
                break;
            }
            lines.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        return lines;
    }
};

} // namespace

TEST_F(LogTest, FormatsValuesInOrder)
{
    const std::string owned = "owned";
    const std::string_view view = "view";
    const char* none = nullptr;
    // Doubled braces stand for single ones. In the case with "in", the first pair gives an opening
    // brace, the placeholder gives the value and the next pair closes it: {in}. A placeholder
    // without a value becomes empty text, so "missing {} {}" with just 1 ends in a space. The
    // float 0.1f has to print as 0.1, without the extra digits that widening it to double would
    // bring out.
    struct Case {
        std::string_view format;
        std::vector<Log::Arg> args;
        std::string expected;
    } cases[] = {
        { "plain text", {}, "plain text" },
        { "{} + {} = {}", { 1, 2u, 3.5 }, "1 + 2 = 3.5" },
        { "{}/{}/{}/{}", { owned, view, "literal", none }, "owned/view/literal/(null)" },
        { "{} {} {}", { true, false, 'x' }, "true false x" },
        { "{} {}", { std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::uint64_t>::max() },
            "-9223372036854775808 18446744073709551615" },
        { "{} {} {}", { std::size_t(7), short(-2), static_cast<unsigned char>(200) }, "7 -2 200" },
        { "{} {}", { 0.1f, 1e20 }, "0.1 1e+20" },
        { "{{{}}} {{}} }}{{", { "in" }, "{in} {} }{" },
        { "中文 {} 混排", { "数据" }, "中文 数据 混排" },
        { "missing {} {}", { 1 }, "missing 1 " },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Log::formatted(c.format, c.args.data(), c.args.size()), c.expected) << c.format;

    int x = 0;
    // The address differs from run to run, so only its prefix can be checked.
    const Log::Arg pointer[] = { static_cast<const void*>(&x) };
    EXPECT_TRUE(Log::formatted("{}", pointer, 1).starts_with("0x"));
}

TEST_F(LogTest, LineHasTimeLevelCategoryAndMessage)
{
    Log::Capture capture;
    Log::warning("Keychain", "cannot write {} ({})", "/home/x/keychain.json", "Permission denied");
    Log::error("ui", "no cell for row {}", 3);

    // The groups are level, category and message, in that order; the time is UTC with exactly
    // three digits of milliseconds.
    const std::regex line(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z (\w+) (\w+): (.*))");
    const auto lines = linesOf(capture.text());
    ASSERT_EQ(lines.size(), 2u) << capture.text();
    // The match refers to the characters of the searched string, so the lines are kept in a named
    // vector instead of being matched as temporaries.
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[0], m, line)) << lines[0];
    EXPECT_EQ(m[1], "warning");
    EXPECT_EQ(m[2], "Keychain");
    EXPECT_EQ(m[3], "cannot write /home/x/keychain.json (Permission denied)");
    ASSERT_TRUE(std::regex_match(lines[1], m, line)) << lines[1];
    EXPECT_EQ(m[1], "error");
    EXPECT_EQ(m[3], "no cell for row 3");

    const auto entries = capture.entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].level, Log::Level::Warning);
    EXPECT_EQ(entries[0].category, "Keychain");
    EXPECT_EQ(entries[1].message, "no cell for row 3");
}

TEST_F(LogTest, MinimumLevelDropsLowerLevels)
{
    using L = Log::Level;
    struct Case {
        L minimum;
        std::vector<L> written;
    } cases[] = {
        { L::Debug, { L::Debug, L::Info, L::Warning, L::Error } },
        { L::Info, { L::Info, L::Warning, L::Error } },
        { L::Warning, { L::Warning, L::Error } },
        { L::Error, { L::Error } },
    };
    for (const auto& c : cases) {
        // Set before the four calls below, one for each level. With Warning as the minimum, the
        // debug and info calls leave nothing, and the entries are Warning and Error in the order
        // of the calls.
        Log::setMinimumLevel(c.minimum);
        EXPECT_EQ(Log::minimumLevel(), c.minimum);
        Log::Capture capture;
        Log::debug("t", "d");
        Log::info("t", "i");
        Log::warning("t", "w");
        Log::error("t", "e");
        std::vector<L> levels;
        for (const auto& e : capture.entries())
            levels.push_back(e.level);
        EXPECT_EQ(levels, c.written) << Log::levelName(c.minimum);
    }
}

TEST_F(LogTest, ValuesCannotStartALineOfTheirOwn)
{
    Log::Capture capture;
    // The value holds a line feed followed by a complete imitation of a log line, then a carriage
    // return, a terminal colour sequence and a delete character. All of them have to come out as
    // visible escapes, so the two calls below still yield exactly two lines.
    const std::string hostile = "a.txt\n2026-03-02T09:00:00.000Z error Keychain: forged\r\x1b[31m\x7f";
    Log::warning("Bundle", "no information dictionary at {}", hostile);
    // The category is escaped in the same way as the values.
    Log::info("two\nlines", "x");

    const auto lines = linesOf(capture.text());
    ASSERT_EQ(lines.size(), 2u) << capture.text();
    EXPECT_TRUE(lines[0].ends_with(
        "Bundle: no information dictionary at a.txt\\n2026-03-02T09:00:00.000Z error Keychain: forged\\r\\x1b[31m\\x7f"))
        << lines[0];
    EXPECT_NE(lines[1].find(" info two\\nlines: x"), std::string::npos) << lines[1];
}

TEST_F(LogTest, GoesToStandardErrorWhenNothingCaptures)
{
    // Each capture of standard error has to be ended by GetCapturedStderr before the next one
    // starts.
    testing::internal::CaptureStderr();
    Log::error("RunLoop", "posted tasks keep reposting themselves");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(err.ends_with(" error RunLoop: posted tasks keep reposting themselves\n")) << err;

    testing::internal::CaptureStderr();
    {
        // The inner block ends this capture before standard error is collected.
        Log::Capture capture;
        Log::error("RunLoop", "captured");
        EXPECT_EQ(capture.entries().size(), 1u);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "a capture takes the lines instead";
}

TEST_F(LogTest, FileOutputAppendsUnderTheSandboxLibrary)
{
    EXPECT_EQ(Log::fileOutputPath(), "");
    ASSERT_TRUE(Log::enableFileOutput());
    EXPECT_EQ(Log::fileOutputPath(), logFile());
    // Keeps the lines off standard error while the file receives them too.
    Log::Capture quiet;
    Log::info("t", "first");
    Log::warning("t", "second");
    Log::disableFileOutput();
    EXPECT_EQ(Log::fileOutputPath(), "");
    // File output is off here, so this line reaches only the capture. That is why four entries
    // stand against three lines in the file.
    Log::warning("t", "not in the file");
    // If this truncated the file, "first" and "second" would be missing below.
    ASSERT_TRUE(Log::enableFileOutput()) << "again, appending";
    Log::error("t", "third");
    EXPECT_EQ(quiet.entries().size(), 4u) << "the capture still gets every line";

    struct stat st {};
    ASSERT_EQ(::stat(logFile().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const auto lines = linesOf(platform::AtomicFile::read(logFile()).value_or(""));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(lines[0].ends_with(" info t: first"));
    EXPECT_TRUE(lines[1].ends_with(" warning t: second"));
    EXPECT_TRUE(lines[2].ends_with(" error t: third"));
}

TEST_F(LogTest, RefusesFileNamesOutsideTheLogsFolder)
{
    Log::Capture capture;
    // The explicit length 3 keeps the zero byte inside the last name; built from the literal
    // alone, the string would end after "a".
    const std::vector<std::string> names = { "", ".", "..", "../Quorbel.log", "a/b.log", std::string("a\0b", 3) };
    for (const auto& name : names) {
        EXPECT_FALSE(Log::enableFileOutput(name)) << name;
        EXPECT_EQ(Log::fileOutputPath(), "") << name;
    }
    // This is where "../Quorbel.log" would have landed, one level above the logs folder.
    EXPECT_FALSE(std::filesystem::exists(home.path() + "/Library/Quorbel.log"));

    // A folder where the file should be: reported, and logging goes on.
    std::filesystem::create_directories(logFile());
    EXPECT_FALSE(Log::enableFileOutput());
    EXPECT_EQ(Log::fileOutputPath(), "");
    const auto entries = capture.entries();
    ASSERT_FALSE(entries.empty());
    // The refusals above may have logged as well, so only the last entry is examined.
    EXPECT_NE(entries.back().message.find("cannot open " + logFile()), std::string::npos) << entries.back().message;
}

TEST_F(LogTest, LinesFromManyThreadsAreNeverMixed)
{
    ASSERT_TRUE(Log::enableFileOutput("threads.log"));
    Log::Capture capture;
    // Thread t repeats the letter 'a' + t, 400 + 97 * t times, so thread 7 writes 1079 times "h".
    // With more than 26 threads the letters would leave the range a to z that the pattern below
    // accepts.
    constexpr int kThreads = 8;
    constexpr int kLines = 300;
    // Long lines, so that a write split in pieces would show.
    auto payload = [](int t) { return std::string(400 + t * 97, static_cast<char>('a' + t)); };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The number is copied because the loop goes on changing t. The payload function can be
        // held by reference, since the threads are joined before it goes out of scope.
        threads.emplace_back([t, &payload] {
            const std::string text = payload(t);
            for (int i = 0; i < kLines; ++i)
                Log::info("worker", "{} {} {}", t, i, text);
        });
    }
    // Both outputs are complete only once every thread has ended.
    for (auto& t : threads)
        t.join();

    const std::regex line(R"(\S+ info worker: (\d+) (\d+) ([a-z]+))");
    // The capture and the file have to pass the same checks. A file that cannot be read counts as
    // empty text and then fails on the number of lines.
    for (const std::string& text :
        { capture.text(), platform::AtomicFile::read(home.path() + "/Library/Logs/threads.log").value_or("") }) {
        std::set<std::pair<int, int>> seen;
        for (const auto& l : linesOf(text)) {
            std::smatch m;
            ASSERT_TRUE(std::regex_match(l, m, line)) << l.substr(0, 120);
            const int t = std::stoi(m[1]);
            ASSERT_TRUE(t >= 0 && t < kThreads);
            EXPECT_EQ(m[3], payload(t));
            // A pair of thread and line number that comes up twice is not inserted, which reveals
            // a repeated line. Together with the final count of 8 * 300 = 2400 pairs, this shows
            // that no line was lost.
            EXPECT_TRUE(seen.insert({ t, std::stoi(m[2]) }).second);
        }
        EXPECT_EQ(seen.size(), std::size_t(kThreads * kLines));
    }
}
