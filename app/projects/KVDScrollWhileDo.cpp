/*
 * Thin wrappers around the scroll view's single content-offset observer: registering sets it,
 * asking reads it back, and unregistering clears it with a null function.
 */
#include "projects/KVDScrollWhileDo.h"

#include "platform/ui/ScrollView.h"

void kvd_scrollWhileDo(platform::ScrollView& scrollView, std::function<void()> block)
{
    scrollView.setContentOffsetObserver(std::move(block));
}

std::function<void()> kvd_scrollWhileDoing(const platform::ScrollView& scrollView)
{
    return scrollView.contentOffsetObserver();
}

void kvd_unregisterScrollWhileDo(platform::ScrollView& scrollView)
{
    scrollView.setContentOffsetObserver(nullptr);
}
