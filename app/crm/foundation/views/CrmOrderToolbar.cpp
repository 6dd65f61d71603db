/*
 * Puts a row of sort buttons into a host view and tells a delegate which field and direction the
 * user picked. The visible bar is a view added to the host directly, while the toolbar itself is
 * added hidden. A button's tag names its field, and showingIndex_ holds the tag of the marked one.
 * A tap goes to buttonTapped, which picks the direction and updates the flags; updateButton then
 * redraws the arrows and informs the delegate.
 */
#include "crm/foundation/views/CrmOrderToolbar.h"

#include <cmath>

#include "SDK/NetClient/FilesOnDisk.h"
#include "crm/foundation/views/CrmColors.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

namespace {

// Sort field by button position: update time, name, creation time.
constexpr int kTags[] = { 2, 3, 1 };

} // namespace

std::shared_ptr<CrmOrderToolbar> CrmOrderToolbar::create(const std::shared_ptr<platform::View>& host,
    std::vector<CrmSearchToolbarItem> items, std::weak_ptr<CrmOrderToolbarDelegate> target)
{
    auto toolbar = std::make_shared<CrmOrderToolbar>();
    toolbar->orderDelegate_ = std::move(target);
    toolbar->toolbarItems_ = std::move(items);
    // The items and the -1, which matches no button, have to be in place before layoutUI, which
    // builds the buttons and marks the first.
    toolbar->showingIndex_ = -1;
    toolbar->layoutUI(host);
    return toolbar;
}

void CrmOrderToolbar::layoutUI(const std::shared_ptr<platform::View>& host)
{
    host_ = host;
    buttons_.clear();
    addHeaderBar(host);
    setHidden(true);
    host->addSubview(sharedFromThis());
}

void CrmOrderToolbar::addHeaderBar(const std::shared_ptr<platform::View>& host)
{
    headerView_ = std::make_shared<platform::View>(platform::Rect(0, 0, host->bounds().width(), kHeaderHeight));
    headerView_->setBackgroundColor(platform::Color::whiteColor());
    addMiddleLine();
    addToolbarButton();
    host->addSubview(headerView_);
}

void CrmOrderToolbar::addToolbarButton()
{
    const auto n = toolbarItems_.size();
    if (n == 0)
        return;
    // Rounded down to whole points: four items on 375 points get 93 each, leaving 3 free at the
    // right. addMiddleLine uses the same step, so its lines fall on the buttons' edges.
    const double width = std::floor(headerView_->frame().width() / static_cast<double>(n));
    for (std::size_t i = 0; i < n; ++i) {
        auto button = std::make_shared<platform::Button>(
            platform::Rect(static_cast<double>(i) * width, 0, width, headerView_->frame().height()));
        button->setTitle(toolbarItems_[i].title);
        button->setTitleColor(platform::Color::black());
        button->setTitleColor(kCrmBlueColor, platform::ControlState::Highlighted);
        button->titleLabel()->setFont(platform::Font::systemFont(12));
        button->titleLabel()->setLineBreakMode(platform::LineBreakMode::TruncatingTail);
        button->setTitleEdgeInsets({ 0, 0, 0, 12 });
        // A fourth or later button gets tag 0, for which flagFor has no flag, so tapping it does
        // nothing.
        button->setTag(i < 3 ? kTags[i] : 0);
        if (i == 0)
            showingIndex_ = 2;
        // Weak, because the toolbar owns the header, which holds the button and this handler.
        std::weak_ptr<CrmOrderToolbar> weak = std::static_pointer_cast<CrmOrderToolbar>(sharedFromThis());
        button->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control& sender) {
            if (auto self = weak.lock())
                self->buttonTapped(static_cast<platform::Button&>(sender));
        });
        headerView_->addSubview(button);
        buttons_.push_back(button);
    }
    updateButton();
}

void CrmOrderToolbar::addMiddleLine()
{
    const double width = headerView_->frame().width();
    const double height = headerView_->frame().height();
    const auto lineView = [&](platform::Rect frame) {
        auto view = std::make_shared<platform::View>(frame);
        view->setBackgroundColor(platform::Color::rgb(228, 228, 228));
        headerView_->addSubview(view);
    };
    const auto n = toolbarItems_.size();
    if (n > 0) {
        const double step = std::floor(width / static_cast<double>(n));
        for (std::size_t k = 1; k < n; ++k)
            lineView(platform::Rect(static_cast<double>(k) * step, 0, 1, height));
    }
    lineView(platform::Rect(0, height - 1, width, 1));
}

void CrmOrderToolbar::markButtons(bool descending)
{
    for (const auto& button : buttons_) {
        const bool marked = button->tag() == showingIndex_;
        button->setTitleColor(marked ? kCrmBlueColor : platform::Color::black());
        const char* image = !marked ? "crm_default_arrow_icon.png"
            : descending            ? "crm_downselect_arrow_icon.png"
                                    : "crm_upselect_arrow_icon.png";
        button->setImage(bundleImage(image));
        auto insets = button->imageEdgeInsets();
        insets.left = button->frame().width() / 2 + 31;
        button->setImageEdgeInsets(insets);
    }
}

// Draws the marks without telling the delegate, so building the bar reports no choice.
void CrmOrderToolbar::updateButton()
{
    markButtons(true);
}

void CrmOrderToolbar::updateButton(platform::Button& button, bool descending)
{
    markButtons(descending);
    if (auto delegate = orderDelegate())
        delegate->didSelectButton(button.tag(), descending ? 2 : 1);
}

// Gives the member itself so the caller can change it. A flag holds the direction the field's next
// tap will use, true for descending.
bool* CrmOrderToolbar::flagFor(int tag)
{
    switch (tag) {
    case 1:
        return &createDateOrder_;
    case 2:
        return &updateDateOrder_;
    case 3:
        return &fullNameOrder_;
    default:
        return nullptr;
    }
}

// With its flag true, a first tap on update time sends (2, 2) and a second sends (2, 1). Tapping
// name then sends (3, 1) and puts update time back to descending first.
void CrmOrderToolbar::buttonTapped(platform::Button& button)
{
    const int tag = button.tag();
    bool* flag = flagFor(tag);
    if (!flag)
        return;
    showingIndex_ = tag;
    // Read before the resets below, which also overwrite the tapped field's own flag; the opposite
    // direction is stored after them for the next tap.
    const bool descending = *flag;
    // The other fields start again from their first direction.
    updateDateOrder_ = true;
    fullNameOrder_ = false;
    createDateOrder_ = true;
    *flag = !descending;
    updateButton(button, descending);
}
