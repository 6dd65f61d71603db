#pragma once
#include <optional>
#include <string>

class QZWorkViewItem;

// What all feed lists of the process share: the measured row heights and
// the time a detail was last opened from any of them. Main thread.
class QZWorkFeedShared {
public:
    // The height measured for an item, keyed by its id and its texts: an
    // item whose text changed on the server is measured again.
    static std::optional<float> cachedHeight(const QZWorkViewItem& item);
    static void cacheHeight(const QZWorkViewItem& item, float height);

    // True, and the time taken, when no detail was opened from a feed list in
    // the last 0.3 s (on the main loop's clock).
    static bool mayOpenDetail();
    static constexpr double kDetailOpeningInterval = 0.3;

    // Tests: a fresh process's state.
    static void resetForTesting();
};
