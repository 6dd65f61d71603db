/*
 * Builds a heading strip with one label on a grey background; setTimeLine fills in the title.
 */
#include "files/OAFileCenterTimeLineCell.h"

#include "platform/graphics/Font.h"
#include "platform/ui/Label.h"

OAFileCenterTimeLineCell::OAFileCenterTimeLineCell(platform::Rect frame)
    : platform::View(frame)
{
    setBackgroundColor(platform::Color::rgb(244, 246, 248));
    // Leaves 12 points free on each side: a frame 320 wide gets a label 296 wide.
    titleLabel = std::make_shared<platform::Label>(platform::Rect { { 12, 0 }, { frame.size.width - 24, frame.size.height } });
    titleLabel->setFont(platform::Font::systemFont(13));
    titleLabel->setTextColor(platform::Color::rgb(102, 102, 102));
    titleLabel->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    addSubview(titleLabel);
}

void OAFileCenterTimeLineCell::setTimeLine(const OAMyFileCenterTimeLine& timeLine)
{
    titleLabel->setText(timeLine.title());
}
