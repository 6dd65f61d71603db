#pragma once
#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"

#include <functional>
#include <memory>
#include <string>

namespace platform {

class View;

enum class BarButtonItemStyle { Plain, Bordered, Done };
enum class BarButtonSystemItem { Done, Cancel, Edit, Save, Add, FlexibleSpace, FixedSpace, Search, Refresh };

// An entry of a navigation bar: a title, an image or a custom view, and the
// action run when it is tapped.
class BarButtonItem : public std::enable_shared_from_this<BarButtonItem> {
public:
    using Action = std::function<void(BarButtonItem&)>;

    BarButtonItem(std::string title, BarButtonItemStyle style, Action action = nullptr);
    BarButtonItem(std::shared_ptr<Image> image, BarButtonItemStyle style, Action action = nullptr);
    explicit BarButtonItem(std::shared_ptr<View> customView);
    BarButtonItem(BarButtonSystemItem item, Action action = nullptr);
    BarButtonItem(const BarButtonItem&) = delete;
    BarButtonItem& operator=(const BarButtonItem&) = delete;

    const std::string& title() const { return title_; }
    void setTitle(std::string title);
    std::shared_ptr<Image> image() const { return image_; }
    void setImage(std::shared_ptr<Image> image);
    std::shared_ptr<View> customView() const { return customView_; }
    void setCustomView(std::shared_ptr<View> view);
    BarButtonItemStyle style() const { return style_; }
    void setStyle(BarButtonItemStyle style) { style_ = style; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    Color tintColor() const { return tintColor_; }
    void setTintColor(Color color);
    double width() const { return width_; }
    void setWidth(double width) { width_ = width; }
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    bool isSpace() const { return space_; }
    // What a screen reader (and the console's tap) calls an item that shows
    // only an image.
    const std::string& accessibilityLabel() const { return accessibilityLabel_; }
    void setAccessibilityLabel(std::string label);
    // The view that shows the item in a navigation bar, while one does;
    // hints point at it.
    std::shared_ptr<View> view() const { return view_.lock(); }
    void setView(const std::shared_ptr<View>& view) { view_ = view; }

    Action action;
    // The bar listens to redraw the item.
    std::function<void()> onChange;

    void trigger();

private:
    void changed() { if (onChange) onChange(); }

    std::string title_;
    std::shared_ptr<Image> image_;
    std::shared_ptr<View> customView_;
    std::weak_ptr<View> view_;
    std::string accessibilityLabel_;
    BarButtonItemStyle style_ = BarButtonItemStyle::Plain;
    Color tintColor_ = Color::whiteColor();
    double width_ = 0;
    int tag_ = 0;
    bool enabled_ = true;
    bool space_ = false;
};

} // namespace platform
