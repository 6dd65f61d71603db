#pragma once

namespace platform {
class Font;
}

// The line height the hand-made layouts reckon with: ascender − descender
// + 1, one point more than the font's own line height.
double LineHeight(const platform::Font& font);
