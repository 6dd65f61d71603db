#pragma once
#include <memory>

namespace platform {
class ActivityIndicatorView;
class ScrollView;
}

// The end of a pull-to-refresh reload, shared by the lists that open room
// for a grey spinner above their rows while the reload runs.
//
// Stops the spinner, which stays where it is, still, for the next pull to
// uncover, and closes the room over kPullToRefreshCloseSeconds: the inset
// goes back to none and rows resting on it slide up with it, unless a
// finger holds the list. Either may be absent; a list gone before the
// animation runs is left alone.
constexpr double kPullToRefreshCloseSeconds = 0.3;
void closePullToRefresh(platform::ActivityIndicatorView* spinner, const std::shared_ptr<platform::ScrollView>& list);
