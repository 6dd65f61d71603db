/*
 * Starts the running program again through the shell and reads its standard output back as named
 * numbers. The report asks for a median, the median for the figures of several runs, and each run
 * is one runBenchDriver call that waits for its process, so the runs do not overlap. A failed run
 * or a missing key ends the program instead of giving a partial result.
 */
#include "BenchDriver.h"

#include "BenchGoal.h"
#include "BenchTime.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <regex>

std::string benchProgramPath()
{
    // readlink adds no terminator, so the string is built from the length it returns.
    char self[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        benchFailed("benchmark driver", "cannot find this program");
    return std::string(self, static_cast<std::size_t>(n));
}

std::map<std::string, double> runBenchDriver(const std::string& goal, const std::vector<std::string>& args)
{
    // The quotes keep spaces and shell signs literal. The path and arguments must hold no single
    // quote, which would end the quoting.
    std::string command = "'" + benchProgramPath() + "'";
    for (const auto& arg : args)
        command += " '" + arg + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        benchFailed(goal, "cannot start the driver");
    std::map<std::string, double> figures;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
        // The benchmark library's table can leave a colour code at the start
        // of the next line, before a figure's key.
        static const std::regex colour("\x1b\\[[0-9;]*[A-Za-z]");
        const std::string text = std::regex_replace(line, colour, "");
        char key[128];
        double value = 0;
        // "open 12.5" stores 12.5 under "open"; a line without a number in second place is
        // skipped. A key printed twice keeps its last value.
        if (std::sscanf(text.c_str(), "%127s %lf", key, &value) == 2)
            figures[key] = value;
    }
    // pclose waits for the driver and returns its status, so figures already read are not used
    // when it ends badly, as through benchFailed.
    if (pclose(pipe) != 0)
        benchFailed(goal, "the driver failed: " + command);
    return figures;
}

std::map<std::string, std::vector<double>> benchFiguresOfFreshProcesses(const std::string& goal,
    const std::vector<std::string>& args, const std::vector<std::string>& keys, int runs)
{
    std::map<std::string, std::vector<double>> values;
    for (int run = 0; run < runs; ++run) {
        const auto figures = runBenchDriver(goal, args);
        for (const auto& key : keys) {
            const auto found = figures.find(key);
            if (found == figures.end())
                benchFailed(goal, "a fresh process printed no " + key);
            // Each run must supply each key, so the same index in every list means the same
            // process.
            values[key].push_back(found->second);
        }
    }
    return values;
}

double benchMedianOfFreshProcesses(const std::string& goal, const std::vector<std::string>& args, const std::string& key,
    std::vector<double>* each, int runs)
{
    // `runs` must be at least 1: with no runs the map is empty and at() throws.
    const auto values = benchFiguresOfFreshProcesses(goal, args, { key }, runs).at(key);
    if (each)
        *each = values;
    return benchMedian(values);
}

bool benchStartedWith(const std::string& flag)
{
    // The arguments stand here one after another, separated by zero bytes, hence the binary read
    // and the search for '\0'.
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t start = 0;
    while (start < line.size()) {
        std::size_t end = line.find('\0', start);
        if (end == std::string::npos)
            end = line.size();
        // The whole argument must match: "--run" is not found in "--run=1".
        if (line.compare(start, end - start, flag) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

double benchReportFreshProcesses(const std::string& goal, const std::vector<std::string>& args, const std::string& key,
    double limit, const std::string& unit, std::optional<double> here)
{
    std::vector<double> each;
    const double median = benchMedianOfFreshProcesses(goal, args, key, &each);
    // This line goes to standard output only; the goal line from reportGoal also reaches the
    // summary file.
    std::printf("%s:", goal.c_str());
    if (here)
        std::printf(" %.2f %s in this process,", *here, unit.c_str());
    std::printf(" in fresh processes");
    for (double value : each)
        std::printf(" %.2f", value);
    std::printf(" %s\n", unit.c_str());
    reportGoal(goal + " (median of " + std::to_string(each.size()) + " processes)", median, limit, unit);
    return median;
}
