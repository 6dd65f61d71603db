#pragma once

namespace platform {
class TextView;
}

// The height a text view needs for its text at the width of its frame with
// its font: the text height of the string additions (whole points plus 8).
// Main thread.
double qrb_contentHeight(const platform::TextView& textView);
