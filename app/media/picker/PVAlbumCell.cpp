/*
 * Builds the row of the album list in code: three overlapping thumbnails on the left, title and
 * count beside them. The constructor creates the views and adds them to the content view, and the
 * fields only refer to them weakly.
 */
#include "media/picker/PVAlbumCell.h"

#include "platform/graphics/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

using namespace platform;

PVAlbumCell::PVAlbumCell() : TableViewCell(TableViewCellStyle::Default, "AlbumCell")
{
    auto content = contentView();
    // Back to front, each a little lower and larger.
    auto three = std::make_shared<ImageView>(Rect { 20, 6, 60, 60 });
    // The three frames share the centre x = 50 (20 + 30, 18 + 32, 16 + 34), and the lowest edge is
    // 14 + 68 = 82, within the row height of 86.
    auto two = std::make_shared<ImageView>(Rect { 18, 10, 64, 64 });
    auto one = std::make_shared<ImageView>(Rect { 16, 14, 68, 68 });
    // The order of adding is the stacking order: the view added last, imageView1, lies on top.
    for (const auto& v : { three, two, one }) {
        v->setContentMode(ContentMode::ScaleAspectFill);
        v->setMasksToBounds(true);
        content->addSubview(v);
    }
    auto title = std::make_shared<Label>(Rect { 102, 22, 200, 21 });
    title->setFont(Font::systemFont(17));
    title->setTextColor(Color::black());
    auto count = std::make_shared<Label>(Rect { 102, 46, 200, 15 });
    count->setFont(Font::systemFont(12));
    count->setTextColor(Color::black());
    content->addSubview(title);
    content->addSubview(count);
    imageView1_ = one;
    imageView2_ = two;
    imageView3_ = three;
    titleLabel_ = title;
    countLabel_ = count;
    setAccessoryType(TableViewCellAccessoryType::DisclosureIndicator);
}

void PVAlbumCell::setBorderWidth(double width)
{
    borderWidth_ = width;
    for (const auto& weak : { imageView1_, imageView2_, imageView3_ }) {
        // A thumbnail that no longer exists is skipped.
        if (auto v = weak.lock()) {
            v->setBorderWidth(width);
            v->setBorderColor(Color::whiteColor());
        }
    }
}
