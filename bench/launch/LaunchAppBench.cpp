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
//   50,000 and 200,000 members (goals 16 and 50 ms);
// - with "--launch-only=screens", the first frame after every tap on the
//   way through the gallery's signed-in screens, in the real app on a
//   display, each run a fresh process signed in anew (goal 100 ms for the
//   slowest; a run takes minutes, so it is a line of its own).
//
// Each figure is the median of its runs; the machine's load is printed
// beside it. "--launch-runs=N" sets the number of runs (at least 5).
#include "BenchGoal.h"
#include "LaunchDirectory.h"
#include "LaunchProcess.h"
#include "LaunchScreens.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], launchdirectory::kDriverFlag) == 0)
        return launchdirectory::runDriver(argc, argv);
    int runs = 0; // unless given: 7, and 5 for the screens
    bool app = true;
    bool directory = true;
    bool screens = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--launch-runs=", 14) == 0)
            runs = std::max(5, std::atoi(argv[i] + 14));
        else if (std::strcmp(argv[i], "--launch-only=app") == 0)
            directory = false;
        else if (std::strcmp(argv[i], "--launch-only=directory") == 0)
            app = false;
        else if (std::strcmp(argv[i], "--launch-only=screens") == 0) {
            screens = true;
            app = directory = false;
        }
    }
    if (screens)
        launchscreens::measure(runs ? runs : 5);
    if (app)
        launchprocess::measureAppLaunch(runs ? runs : 7);
    if (directory)
        launchdirectory::measure(runs ? runs : 7);
    return 0;
}
