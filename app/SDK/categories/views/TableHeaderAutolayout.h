#pragma once
#include <memory>

namespace platform {
class TableView;
class View;
}

// Makes a view whose height comes from its constraints the table's header:
// the view goes into a container as wide as the table that takes the view's
// fitting height at that width, on the next turn of the main queue (once the caller has
// finished building the view). A view that reports its frame changes (the
// stack view) keeps the header's height in step afterwards. Nothing holds
// the table, the view or the container but the table itself.
//
// The width argument is kept for the callers that pass it; the table's own
// width is the one used.
void qrb_addViewAsHeaderOfTableView(const std::shared_ptr<platform::TableView>& table,
    const std::shared_ptr<platform::View>& view, double tableViewWidth);
