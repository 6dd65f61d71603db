#pragma once
// Whole programs started and timed from outside, for the lines that time
// what a user waits for from a process's start.
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

struct BenchChild {
    pid_t pid = -1;
    int input = -1;  // its standard input, held here
    int output = -1; // its standard output, when asked for
    int report = -1; // its descriptor 3, when asked for
};

// Starts a program; standard output and error go to `log` unless
// `readOutput`; descriptor 3 is a pipe read here when `withReport`.
// `extraEnv` entries ("NAME=value") replace those of this process.
BenchChild benchStart(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv,
    const std::string& log, bool readOutput = false, bool withReport = false);
// A line from the descriptor within the time; nothing when none came.
std::optional<std::string> benchReadLine(int fd, int timeoutMs);
void benchSend(const BenchChild& child, const std::string& text);
// Closes what this process holds of the child and waits for it to end;
// killed when it will not within the time (-1).
int benchFinish(BenchChild& child, int timeoutMs);

// A display for programs that open a window: the one this process has, or a
// virtual one started for the object's life.
class BenchDisplayServer {
public:
    // `folder` takes the virtual display's log.
    explicit BenchDisplayServer(const std::string& folder);
    ~BenchDisplayServer();
    BenchDisplayServer(const BenchDisplayServer&) = delete;
    BenchDisplayServer& operator=(const BenchDisplayServer&) = delete;
    // "DISPLAY=:n" for the programs, or nothing when this process has one.
    const std::vector<std::string>& env() const { return env_; }
    bool isVirtual() const { return xvfb_.has_value(); }

private:
    std::vector<std::string> env_;
    std::optional<BenchChild> xvfb_;
};
