#pragma once
#include <functional>
#include <memory>

#include "platform/ui/View.h"

namespace platform {
class ActivityIndicatorView;
class TableView;
}

// More rows at the end of a table: a footer holding an activity indicator,
// and a handler that runs once when the rows are scrolled to their end. The
// indicator turns from then until the owner calls stopAnimating (when the
// page has landed), and no further end of the table runs the handler while
// it turns. An owner whose list is complete turns the loader off; a fresh
// list turns it on again. The table's content offset observer is the
// loader's. Main thread.
class InfiniteScrollingView : public platform::View {
public:
    static constexpr double kHeight = 60;
    enum class State { Stopped, Loading };

    // Installs the loader as the table's footer; the table keeps it.
    static std::shared_ptr<InfiniteScrollingView> addToTable(const std::shared_ptr<platform::TableView>& table,
        std::function<void()> actionHandler);

    explicit InfiniteScrollingView(platform::Rect frame = {});

    State state() const { return state_; }
    // Turns the indicator and holds the handler back, as when it ran.
    void startAnimating();
    void stopAnimating();
    bool showsInfiniteScrolling() const { return enabled_; }
    // Off: the footer is hidden and the end of the table runs nothing.
    void setShowsInfiniteScrolling(bool on);
    const std::shared_ptr<platform::ActivityIndicatorView>& activityIndicatorView() const { return indicator_; }

    // Runs the handler when the table shows its end now (rows present, the
    // loader on and stopped).
    void triggerIfAtEnd();

private:
    std::weak_ptr<platform::TableView> table_;
    std::function<void()> actionHandler_;
    std::shared_ptr<platform::ActivityIndicatorView> indicator_;
    State state_ = State::Stopped;
    bool enabled_ = true;
};
