#pragma once
// Texts the benchmarks build their corpora from.
#include <string>
#include <string_view>
#include <vector>

// The 3,755 level-1 hanzi of GB2312 (rows 16 to 55) in UTF-8, in code order.
// A failure to convert stops the benchmark `goal` (benchFailed).
std::vector<std::string> levelOneHanzi(std::string_view goal);
