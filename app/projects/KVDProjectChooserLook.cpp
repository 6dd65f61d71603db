/*
 * Builds the small grey caption above a chooser's list, as a new view on each call, as wide as the
 * main screen.
 */
#include "projects/KVDProjectChooserLook.h"

#include "platform/graphics/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/MainScreen.h"

std::shared_ptr<platform::View> kvdChooserHeader(const std::string& text)
{
    const double width = platform::MainScreen::bounds().width();
    auto header = std::make_shared<platform::View>(platform::Rect(0, 0, width, 33));
    // 8 points above and below the 17-point label make up the header's 33.
    auto label = std::make_shared<platform::Label>(platform::Rect(13, 8, width, 17));
    label->setFont(platform::Font::systemFont(12));
    label->setTextColor(platform::Color::white(0.5));
    label->setText(text);
    header->addSubview(label);
    return header;
}
