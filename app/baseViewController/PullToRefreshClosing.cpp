/*
 * Ends a pull-to-refresh by stopping the spinner and then animating the list's inset away.
 */
#include "baseViewController/PullToRefreshClosing.h"

#include "platform/ui/ValueControls.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"

void closePullToRefresh(platform::ActivityIndicatorView* spinner, const std::shared_ptr<platform::ScrollView>& list)
{
    if (spinner)
        spinner->stopAnimating();
    if (!list)
        return;
    std::weak_ptr<platform::ScrollView> weakList = list;
    platform::View::animate(kPullToRefreshCloseSeconds, [weakList] {
        auto list = weakList.lock();
        if (!list)
            return;
        list->setContentInset({});
        // A negative offset means rows still rest on the opened room; a positive one, say 120,
        // stays, so the reader keeps their place.
        if (!list->isDragging() && list->contentOffset().y < 0)
            list->setContentOffset({ list->contentOffset().x, 0 });
    });
}
