/*
 * Walks the two-byte GB2312 codes in order, converts each on its own and checks the total at the
 * end.
 */
#include "BenchCorpus.h"

#include "BenchGoal.h"

#include <iconv.h>

std::vector<std::string> levelOneHanzi(std::string_view goal)
{
    constexpr std::size_t kLevelOneHanzi = 3755;
    iconv_t cd = iconv_open("UTF-8", "GB2312");
    if (cd == iconv_t(-1))
        benchFailed(goal, "iconv cannot convert from GB2312");
    std::vector<std::string> hanzi;
    // Byte 0xB0 is row 16 and 0xD7 is row 55: 40 rows of 94 cells make 3,760 codes, less the five
    // unassigned.
    for (int row = 0xB0; row <= 0xD7; ++row) {
        for (int cell = 0xA1; cell <= 0xFE; ++cell) {
            char in[2] = { char(row), char(cell) };
            char out[8];
            char* inPtr = in;
            char* outPtr = out;
            std::size_t inLeft = sizeof in, outLeft = sizeof out;
            if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == std::size_t(-1)) {
                iconv(cd, nullptr, nullptr, nullptr, nullptr); // the five unassigned cells of row 55
                continue;
            }
            // iconv has moved outPtr past the last byte written, so it marks the end.
            hanzi.emplace_back(out, outPtr);
        }
    }
    iconv_close(cd);
    if (hanzi.size() != kLevelOneHanzi)
        benchFailed(goal, "GB2312 level 1 gave " + std::to_string(hanzi.size()) + " hanzi, not 3755");
    return hanzi;
}
