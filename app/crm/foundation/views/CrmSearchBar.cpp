/*
 * Dresses the platform's search bar for the CRM lists, wholly inside the layout pass. The extra
 * views are created on the first pass that can hold them and only placed again on later ones. The
 * same pass picks the application's status bar style and, when the filter button is asked for,
 * divides the field's row between the two unless the cancel button shows.
 */
#include "crm/foundation/views/CrmSearchBar.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "crm/foundation/views/CrmColors.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"

namespace {

// One background for every CRM search bar, drawn once.
std::shared_ptr<platform::Image> searchBarBackground(double barHeight)
{
    // The first bar's height fixes the size for good: after a first bar of 44 the image is 1 by
    // 64, and a later bar of 56 gets the same one, stretched by its image view.
    static const std::shared_ptr<platform::Image> image
        = platform::Image::solid({ 1, barHeight + 20 }, kCrmBackgroundColor);
    return image;
}

} // namespace

void CrmSearchBar::layoutSubviews()
{
    // The platform's layout goes first, because the filter button's geometry below is taken from
    // the field's frame.
    platform::SearchBar::layoutSubviews();
    const double height = frame().height();
    if (auto* window = this->window())
        window->setBackgroundColor(kCrmBackgroundColor);
    auto content = subviews().empty() ? nullptr : subviews().front();
    if (!background_ && content) {
        // Over the platform's own background, under the field.
        background_ = std::make_shared<platform::ImageView>(searchBarBackground(height));
        background_->setContentMode(platform::ContentMode::ScaleToFill);
        content->insertSubview(background_, 1);
    }
    if (background_)
        background_->setFrame(platform::Rect(0, 0, frame().width(), height));
    if (!topLine_) {
        topLine_ = std::make_shared<platform::View>();
        topLine_->setBackgroundColor(platform::Color::rgb(204, 204, 204));
        addSubview(topLine_);
        bottomLine_ = std::make_shared<platform::View>();
        bottomLine_->setBackgroundColor(platform::Color::rgb(204, 204, 204));
        addSubview(bottomLine_);
    }
    topLine_->setFrame(platform::Rect(0, -1, platform::MainScreen::bounds().width(), 0.5));
    bottomLine_->setFrame(platform::Rect(0, height - 1, frame().width(), 0.5));

    auto field = searchField();
    field->setBorderWidth(0.5);
    field->setBorderColor(platform::Color::rgb(224, 224, 224));
    field->setCornerRadius(5.5);
    auto cancel = cancelButton();
    const bool otherButtonShown = cancel && showsCancelButton() && !cancel->isHidden();
    platform::Application::shared().setStatusBarStyle(
        otherButtonShown ? platform::StatusBarStyle::Default : platform::StatusBarStyle::LightContent);
    if (!isNeedFilterButton_)
        return;
    if (!filterButton_ && content) {
        filterButton_ = std::make_shared<platform::Button>(platform::Rect(field->frame().width() - 57, 8, 65, 30));
        filterButton_->setTitle("高级筛选");
        filterButton_->titleLabel()->setFont(platform::Font::systemFont(12));
        filterButton_->setTitleColor(platform::Color::rgb(78, 83, 91));
        if (auto bg = bundleImage("search_filter_bg.png"))
            filterButton_->setBackgroundImage(bg->resizableImage({ 3, 3, 3, 3 }));
        filterButton_->setBackgroundImage(bundleImage("crm_filter_button_pressed.png"), platform::ControlState::Highlighted);
        filterButton_->setAccessibilityIdentifier("crmFilterButton");
        content->addSubview(filterButton_);
    }
    // Without a content view there was nothing to put the button in; a later pass tries again.
    if (!filterButton_)
        return;
    if (!otherButtonShown) {
        auto f = field->frame();
        // The 73 taken off are the button's 65 and a gap of 8: a field 359 wide becomes 286, ends
        // at 294, and the button runs from 302 to 367.
        field->setFrame(platform::Rect(8, 8, f.width() - 73, 30));
        filterButton_->setFrame(platform::Rect(field->frame().maxX() + 8, 8, 65, 30));
        filterButton_->setHidden(false);
    } else {
        filterButton_->setHidden(true);
    }
}

std::shared_ptr<platform::Image> CrmSearchBar::backgroundImage() const
{
    // Null until a layout pass has found a content view.
    return background_ ? background_->image() : nullptr;
}
