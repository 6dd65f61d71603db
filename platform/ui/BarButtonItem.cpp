#include "platform/ui/BarButtonItem.h"

namespace platform {

BarButtonItem::BarButtonItem(std::string title, BarButtonItemStyle style, Action a)
    : action(std::move(a))
    , title_(std::move(title))
    , style_(style)
{
}

BarButtonItem::BarButtonItem(std::shared_ptr<Image> image, BarButtonItemStyle style, Action a)
    : action(std::move(a))
    , image_(std::move(image))
    , style_(style)
{
}

BarButtonItem::BarButtonItem(std::shared_ptr<View> customView)
    : customView_(std::move(customView))
{
}

BarButtonItem::BarButtonItem(BarButtonSystemItem item, Action a)
    : action(std::move(a))
{
    switch (item) {
    case BarButtonSystemItem::Done: title_ = "完成"; style_ = BarButtonItemStyle::Done; break;
    case BarButtonSystemItem::Cancel: title_ = "取消"; break;
    case BarButtonSystemItem::Edit: title_ = "编辑"; break;
    case BarButtonSystemItem::Save: title_ = "存储"; break;
    case BarButtonSystemItem::Add: title_ = "+"; break;
    case BarButtonSystemItem::Search: title_ = "搜索"; break;
    case BarButtonSystemItem::Refresh: title_ = "刷新"; break;
    case BarButtonSystemItem::FlexibleSpace:
    case BarButtonSystemItem::FixedSpace: space_ = true; break;
    }
}

void BarButtonItem::setTitle(std::string title)
{
    title_ = std::move(title);
    changed();
}

void BarButtonItem::setImage(std::shared_ptr<Image> image)
{
    image_ = std::move(image);
    changed();
}

void BarButtonItem::setCustomView(std::shared_ptr<View> view)
{
    customView_ = std::move(view);
    changed();
}

void BarButtonItem::setEnabled(bool enabled)
{
    enabled_ = enabled;
    changed();
}

void BarButtonItem::setTintColor(Color color)
{
    tintColor_ = color;
    changed();
}

void BarButtonItem::trigger()
{
    if (!enabled_ || !action)
        return;
    auto keep = shared_from_this();
    action(*this);
}

} // namespace platform
