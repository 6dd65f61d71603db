/*
 * Puts a rounded card behind a table cell's content by laying an image view with one stretchable
 * image for the normal state and one for the highlighted state. The view is stored on the cell as
 * an associated object, which also serves as the mark that the cell already has its ground.
 */
#include "SDK/categories/views/KVDRoundCorner.h"

#include "SDK/NetClient/FormatFunctions.h"
#include "SDK/categories/views/KVDRoundImage.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/TableViewCell.h"

std::shared_ptr<platform::ImageView> kvd_cornerImageView(const platform::TableViewCell& cell)
{
    return std::static_pointer_cast<platform::ImageView>(cell.associatedObject(kKVDCornerImageViewKey));
}

void kvd_addCornerRadiusOf(platform::TableViewCell& cell, double radius)
{
    static const platform::Color pressed = colorFromHexString("e5e5e5").value_or(platform::Color::rgb(229, 229, 229));
    kvd_addCornerRadiusOf(cell, radius, platform::Color::whiteColor(), pressed);
}

void kvd_addCornerRadiusOf(platform::TableViewCell& cell, double radius, platform::Color normalColor,
    platform::Color highlightColor)
{
    if (kvd_cornerImageView(cell))
        return;
    auto content = cell.contentView();
    auto corner = std::make_shared<platform::ImageView>(kvd_cornerImageWithColor(normalColor, radius));
    corner->setHighlightedImage(kvd_cornerImageWithColor(highlightColor, radius));
    corner->setFrame(content->bounds());
    corner->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    // Index 0 places the ground behind whatever the content view already holds, so labels added
    // before this call are not covered.
    content->insertSubview(corner, 0);
    cell.setAssociatedObject(kKVDCornerImageViewKey, corner);
}
