/*
 * Holds the content and state of a bar entry and links it both ways with whatever shows it. The
 * setters here store the value first and then call changed, so an onChange listener that reads the
 * item back sees the new value. A tap comes in through trigger, which hands the item to its
 * action.
 */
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

namespace {

// Spaces get an empty title; the constructor marks them in space_, which is what tells them from
// an item without text.
std::string_view systemTitle(BarButtonSystemItem item)
{
    switch (item) {
    case BarButtonSystemItem::Done: return "完成";
    case BarButtonSystemItem::Cancel: return "取消";
    case BarButtonSystemItem::Edit: return "编辑";
    case BarButtonSystemItem::Save: return "存储";
    case BarButtonSystemItem::Add: return "+";
    case BarButtonSystemItem::Search: return "搜索";
    case BarButtonSystemItem::Refresh: return "刷新";
    case BarButtonSystemItem::FlexibleSpace:
    case BarButtonSystemItem::FixedSpace: return {};
    }
    return {};
}

} // namespace

BarButtonItem::BarButtonItem(BarButtonSystemItem item, Action a)
    : action(std::move(a))
    , title_(systemTitle(item))
    , style_(item == BarButtonSystemItem::Done ? BarButtonItemStyle::Done : BarButtonItemStyle::Plain)
    , space_(item == BarButtonSystemItem::FlexibleSpace || item == BarButtonSystemItem::FixedSpace)
{
}

void BarButtonItem::setTitle(std::string title)
{
    title_ = std::move(title);
    changed();
}

void BarButtonItem::setAccessibilityLabel(std::string label)
{
    accessibilityLabel_ = std::move(label);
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
    // The action may drop the last other reference to the item, so this one keeps it alive until
    // the call returns. The item must already be owned by a shared_ptr, or shared_from_this
    // throws.
    auto keep = shared_from_this();
    action(*this);
}

} // namespace platform
