// What a user waits for at a launch, timed from outside in fresh processes:
//
// - the real QuorbelApp, started (fork and exec) on a sandbox signed in
//   against the demo service on loopback, its window on a virtual display:
//   from before the process is started until its first frame with the tab
//   the user lands on is on the screen (goal 300 ms);
// - the directory's restore at 50,000 members in a fresh process, timed
//   from opening the store's files (their keys included) until every member
//   is in memory (goal 300 ms), with the bytes it read beside it;
// - the first directory keystroke after the restore in a fresh process, at
//   50,000 and 200,000 members (goals 16 and 50 ms).
//
// Each figure is the median of its runs; the machine's load is printed
// beside it. "--launch-runs=N" sets the number of runs (at least 5).
#include "BenchGoal.h"
#include "LaunchDirectory.h"
#include "LaunchProcess.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], launchdirectory::kDriverFlag) == 0)
        return launchdirectory::runDriver(argc, argv);
    int runs = 7;
    bool app = true;
    bool directory = true;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--launch-runs=", 14) == 0)
            runs = std::max(5, std::atoi(argv[i] + 14));
        else if (std::strcmp(argv[i], "--launch-only=app") == 0)
            directory = false;
        else if (std::strcmp(argv[i], "--launch-only=directory") == 0)
            app = false;
    }
    if (app)
        launchprocess::measureAppLaunch(runs);
    if (directory)
        launchdirectory::measure(runs);
    return 0;
}
