#pragma once
// The first frame after each tap on the way through every screen the
// gallery draws, in the real app on a display, each run a fresh process.

namespace launchscreens {

// Times every tap of the gallery's signed-in table and prints the slowest
// ones and the goal line.
void measure(int runs);

} // namespace launchscreens
