/*
 * Asks for more rows when a table is scrolled to the end of those it has. Each change of the
 * table's content offset runs triggerIfAtEnd, which moves the state from Stopped to Loading and
 * calls the handler. The state then blocks further calls until stopAnimating resets it.
 */
#include "SDK/customViews/InfiniteScrollingView.h"

#include "platform/ui/TableView.h"
#include "platform/ui/ValueControls.h"

std::shared_ptr<InfiniteScrollingView> InfiniteScrollingView::addToTable(
    const std::shared_ptr<platform::TableView>& table, std::function<void()> actionHandler)
{
    auto loader = std::make_shared<InfiniteScrollingView>(platform::Rect(0, 0, table->bounds().width(), kHeight));
    loader->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
    loader->table_ = table;
    loader->actionHandler_ = std::move(actionHandler);
    table->setTableFooterView(loader);
    // The observer is handed to the table, which also keeps the loader as its footer; a weak
    // pointer keeps the callback from owning the loader as well.
    std::weak_ptr<InfiniteScrollingView> weak = loader;
    table->setContentOffsetObserver([weak] {
        if (auto self = weak.lock())
            self->triggerIfAtEnd();
    });
    return loader;
}

InfiniteScrollingView::InfiniteScrollingView(platform::Rect frame)
    : platform::View(frame)
    , indicator_(std::make_shared<platform::ActivityIndicatorView>(platform::ActivityIndicatorStyle::Gray))
{
    indicator_->setHidesWhenStopped(true);
    indicator_->setCenter({ frame.width() / 2, frame.height() / 2 });
    indicator_->setAutoresizingMask(platform::Autoresizing::FlexibleLeftMargin | platform::Autoresizing::FlexibleRightMargin);
    addSubview(indicator_);
}

void InfiniteScrollingView::startAnimating()
{
    state_ = State::Loading;
    indicator_->startAnimating();
}

void InfiniteScrollingView::stopAnimating()
{
    state_ = State::Stopped;
    indicator_->stopAnimating();
}

void InfiniteScrollingView::setShowsInfiniteScrolling(bool on)
{
    enabled_ = on;
    setHidden(!on);
    // Also resets the state, so a loader turned off in the middle of a load can trigger again once
    // it is turned on.
    if (!on)
        stopAnimating();
}

void InfiniteScrollingView::triggerIfAtEnd()
{
    auto table = table_.lock();
    if (!table || !enabled_ || state_ != State::Stopped || !actionHandler_)
        return;
    // The footer alone is no list: the first page is its owner's to ask for.
    const double rowsHeight = table->contentSize().height - frame().height();
    if (rowsHeight <= 0)
        return;
    // With 1000 points of rows, a 500-point table and no bottom inset, the handler runs from an
    // offset of 500 on, before the footer is scrolled into view.
    const double shownBottom = table->contentOffset().y + table->bounds().height() - table->contentInset().bottom;
    if (shownBottom < rowsHeight)
        return;
    // Must come before the handler: a stopAnimating called inside it then has the last word, and
    // scrolling caused by it cannot trigger again.
    startAnimating();
    actionHandler_();
}
