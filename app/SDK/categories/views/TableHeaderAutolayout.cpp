/*
 * Sizes a table header from constraints, in two steps. A container with a provisional height
 * becomes the header at once; a block on the main queue then adds the view, measures it and gives
 * the container its real height. A stack view also reports later frame changes, which resize the
 * container through the same helper.
 */
#include "SDK/categories/views/TableHeaderAutolayout.h"

#include "SDK/customViews/LayoutAids/QRBStackViewContainerView.h"
#include "work/detailPage/views/SimpleStackView/SimpleStackView.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/TableView.h"

namespace {

constexpr double kHeaderContainerFirstHeight = 1000;

void headerContainerSetHeight(platform::View& container, double height)
{
    const platform::Rect f = container.frame();
    container.setFrame(platform::Rect(f.x(), f.y(), f.width(), height));
}

} // namespace

void qrb_addViewAsHeaderOfTableView(const std::shared_ptr<platform::TableView>& table,
    const std::shared_ptr<platform::View>& view, double)
{
    if (!table || !view)
        return;
    auto container = std::make_shared<QRBStackViewContainerView>(
        platform::Rect(0, 0, table->bounds().width(), kHeaderContainerFirstHeight));
    // The table places its header by frame, so the container keeps the autoresizing translation
    // that the view inside gives up.
    container->setTranslatesAutoresizingMaskIntoConstraints(true);
    container->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
    table->setTableHeaderView(container);

    // The callbacks hold weak references: the stack view keeps its own callback, and a strong
    // reference there to itself or to its container would form a cycle. The caller must keep the
    // view alive until the queued block has run, or the block gives up and the provisional header
    // stays.
    std::weak_ptr<platform::TableView> weakTable = table;
    std::weak_ptr<platform::View> weakView = view;
    std::weak_ptr<platform::View> weakContainer = container;
    platform::DispatchQueue::main().async([weakTable, weakView, weakContainer] {
        auto table = weakTable.lock();
        auto view = weakView.lock();
        auto container = weakContainer.lock();
        if (!table || !view || !container)
            return;
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        container->addSubview(view);
        using platform::LayoutAttribute;
        // The bottom is left unpinned on purpose: tied to the container's 1000 points, the view
        // would be stretched or its constraints would conflict before the measured height is set.
        for (auto attribute : { LayoutAttribute::Top, LayoutAttribute::Leading, LayoutAttribute::Trailing })
            container->addConstraint(platform::LayoutConstraint::create(view, attribute,
                platform::LayoutRelation::Equal, container, attribute, 1, 0));
        // Measured at the width it is pinned to: measured free, a wrapping
        // text would count as one line and run over the rows below.
        view->updateConstraintsIfNeeded();
        headerContainerSetHeight(*container, view->systemLayoutSizeFitting({ container->bounds().width(), 0 }).height);
        // Setting the same container again makes the table take up its new height and move the
        // rows; changing the frame alone may leave them where they were.
        table->setTableHeaderView(container);
    });

    if (auto stack = std::dynamic_pointer_cast<SimpleStackView>(view)) {
        stack->setFrameChanged([weakTable, weakView, weakContainer] {
            auto table = weakTable.lock();
            auto view = weakView.lock();
            auto container = weakContainer.lock();
            if (!table || !view || !container)
                return;
            // Uses the height the stack view has already been laid out with, so nothing is
            // measured again here.
            headerContainerSetHeight(*container, view->frame().height());
            table->setTableHeaderView(container);
        });
    }
}
