#pragma once
#include <functional>

namespace platform {
class ScrollView;
}

// Runs a block at every change of a scroll view's content offset. A scroll
// view has one block; whoever registers it unregisters it before the scroll
// view goes away (the block may hold what the scroll view does not).
void kvd_scrollWhileDo(platform::ScrollView& scrollView, std::function<void()> block);
// The block now registered; empty when none.
std::function<void()> kvd_scrollWhileDoing(const platform::ScrollView& scrollView);
void kvd_unregisterScrollWhileDo(platform::ScrollView& scrollView);
