#pragma once

// (b) The ranking holding 10,000 rows: one more page within 1.5 times page
// 2, and scrolling frames under 16 ms. Prints its goal lines.
void runRankingGoals();
