// Replays stored inputs through a target, without fuzzing:
//     fuzz_replay TARGET FILE...
// Each file is one input. A fault crashes the program (sanitizer report or a
// failed check) after the name of the file that caused it was printed.
#include "FuzzTarget.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s TARGET FILE...\n", argv[0]);
        return 2;
    }
    const FuzzTarget* target = findFuzzTarget(argv[1]);
    if (!target) {
        std::fprintf(stderr, "no fuzz target named %s\n", argv[1]);
        return 2;
    }
    for (int i = 2; i < argc; ++i) {
        std::ifstream file(argv[i], std::ios::binary);
        if (!file) {
            std::fprintf(stderr, "cannot read %s\n", argv[i]);
            return 1;
        }
        const std::string data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        std::fprintf(stderr, "%s: %s\n", target->name, argv[i]);
        runFuzzInput(*target, data);
    }
    std::printf("%d inputs replayed through %s\n", argc - 2, target->name);
    return 0;
}
