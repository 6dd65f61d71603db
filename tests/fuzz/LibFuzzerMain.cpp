// Entry of a libFuzzer program: the one target linked beside this file gets
// every input.
#include "FuzzTarget.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const FuzzTarget* target = [] {
        if (fuzzTargets().size() != 1) {
            std::fprintf(stderr, "a fuzz program links exactly one target\n");
            std::abort();
        }
        return &fuzzTargets().front();
    }();
    runFuzzInput(*target, { reinterpret_cast<const char*>(data), size });
    return 0;
}
