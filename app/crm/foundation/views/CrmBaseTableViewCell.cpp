/*
 * Gives table rows a shared disclosure arrow and swaps the picture on the swipe's delete button.
 * Layout creates the arrow on first need and places it each time; the swipe code searches the
 * row's subviews by class name, once at the transition and once more from the main loop. The swipe
 * icon has to be set before the transition, or nothing is replaced.
 */
#include "crm/foundation/views/CrmBaseTableViewCell.h"

#include <cstdlib>

#include "SDK/NetClient/FilesOnDisk.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"

namespace {

// One arrow picture for every row.
const std::shared_ptr<platform::Image>& arrowImage()
{
    static const std::shared_ptr<platform::Image> image = bundleImage("list_arrow_right");
    return image;
}

} // namespace

CrmBaseTableViewCell::CrmBaseTableViewCell(platform::TableViewCellStyle style, std::string reuseIdentifier)
    : platform::TableViewCell(style, std::move(reuseIdentifier))
{
}

void CrmBaseTableViewCell::layoutSubviews()
{
    platform::TableViewCell::layoutSubviews();
    if (accessoryType() != platform::TableViewCellAccessoryType::DisclosureIndicator)
        return;
    if (!arrow_) {
        arrow_ = std::make_shared<platform::ImageView>(platform::Rect());
        arrow_->setImage(arrowImage());
        arrow_->setContentMode(platform::ContentMode::Center);
        arrow_->setHidden(true);
        addSubview(arrow_);
    }
    const auto size = frame().size;
    arrow_->setHidden(false);
    // A 320 by 44 row puts the 18 by 18 arrow at x 286 and y 13, centred in height and 16 from the
    // right edge.
    arrow_->setFrame(platform::Rect(size.width - 16 - 18, (size.height - 18) / 2, 18, 18));
    if (accessoryView() != arrow_) {
        setAccessoryView(arrow_);
        // Set again so the arrow ends up here whatever setAccessoryView() does to its frame.
        arrow_->setFrame(platform::Rect(size.width - 16 - 18, (size.height - 18) / 2, 18, 18));
    }
}

void CrmBaseTableViewCell::willTransitionToState(bool showingDeleteConfirmation)
{
    // Systems from 8 on draw their own delete button; it is left alone.
    if (!showingDeleteConfirmation || !swipeIcon_ || std::atof(platform::Device::current().systemVersion().c_str()) >= 8)
        return;
    recurseAndReplaceSubViewIfDeleteConfirmationControl(subviews());
    std::weak_ptr<platform::View> weak = sharedFromThis();
    // The second walk catches a delete control added after this call returns; the weak pointer
    // lets the row go in the meantime.
    platform::RunLoop::main().post([weak] {
        if (auto self = std::static_pointer_cast<CrmBaseTableViewCell>(weak.lock()))
            self->recurseAndReplaceSubViewIfDeleteConfirmationControl(self->subviews());
    });
}

void CrmBaseTableViewCell::recurseAndReplaceSubViewIfDeleteConfirmationControl(
    const std::vector<std::shared_ptr<platform::View>>& views)
{
    // Nested calls count too, so one walk through a row with deeper views adds more than 1.
    ++swipeWalks_;
    for (const auto& view : views) {
        const auto name = view->className();
        if (name == "UITableViewCellDeleteConfirmationButton") {
            if (auto button = std::dynamic_pointer_cast<platform::Button>(view)) {
                button->setImage(swipeIcon_);
                button->setBackgroundColor(platform::Color::clear());
            }
        }
        if (name == "UITableViewCellDeleteConfirmationView") {
            // A copy of the list, so removing views does not disturb the loop.
            auto subs = view->subviews();
            for (const auto& sub : subs)
                if (!std::dynamic_pointer_cast<platform::Button>(sub))
                    sub->removeFromSuperview();
        }
        if (!view->subviews().empty())
            recurseAndReplaceSubViewIfDeleteConfirmationControl(view->subviews());
    }
}
