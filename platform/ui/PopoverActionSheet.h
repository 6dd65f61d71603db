#pragma once
#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class Image;
class View;

// A small sheet of entries that pops up where the finger touched (a bar
// button's sheet of actions), above everything in the touched view's window.
// An entry's handler runs on a tap; the sheet stays until it is dismissed
// (by the handler, or by a tap beside it). Main thread only.
class PopoverActionSheet : public std::enable_shared_from_this<PopoverActionSheet> {
public:
    using Handler = std::function<void(PopoverActionSheet&)>;
    struct Entry {
        std::string title;
        Handler handler;
        std::shared_ptr<Image> image;
        // The entry's own colours; none keeps the sheet's base colour and
        // white titles.
        std::optional<Color> backgroundColor;
        std::optional<Color> titleColor;
    };
    // The narrowest a sheet without a size of its own is; it grows to its
    // longest entry.
    static constexpr double kEntryWidth = 140;
    static constexpr double kEntryHeight = 44;
    // Room on either side of an entry's picture and title, and between them.
    static constexpr double kEntryPadding = 16;
    static constexpr double kImageTitleGap = 8;

    static std::shared_ptr<PopoverActionSheet> create(std::string title);

    const std::string& title() const { return title_; }
    void addEntry(std::string title, Handler handler);
    // An entry with a picture before its title.
    void addEntryWithImage(std::string title, std::shared_ptr<Image> image, Handler handler);
    // The colours of the entry added last.
    void setLastEntryColors(Color background, Color title);
    const std::vector<Entry>& entries() const { return entries_; }
    Color baseColor() const { return baseColor_; }
    void setBaseColor(Color color) { baseColor_ = color; }
    // The sheet's opacity, applied over the base colour's own.
    double alpha() const { return alpha_; }
    void setAlpha(double alpha) { alpha_ = alpha; }
    // Entries' pictures after their titles rather than before (a sort
    // menu's direction arrows).
    bool imagesAfterTitles() const { return imagesAfterTitles_; }
    void setImagesAfterTitles(bool on) { imagesAfterTitles_ = on; }
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double radius) { cornerRadius_ = radius; }
    // The most room the sheet takes: its width, and the height its entries
    // share (an entry is never taller than kEntryHeight). None: kEntryWidth
    // wide and kEntryHeight an entry.
    std::optional<Size> size() const { return size_; }
    void setSize(Size size) { size_ = size; }

    // Shows the sheet just below the point of the view (window coordinates
    // of its window), centred on it and kept on screen.
    void showAtPoint(Point point, const std::shared_ptr<View>& inView);
    void dismiss();
    bool isVisible() const { return overlay_ != nullptr; }
    // The sheet's own view while shown.
    std::shared_ptr<View> sheetView() const { return sheet_; }
    // The point asked for by the last showAtPoint, in window coordinates.
    Point shownAt() const { return shownAt_; }

    // The sheet shown last in the process and not dismissed, for tests.
    static std::shared_ptr<PopoverActionSheet> visibleSheet();

private:
    explicit PopoverActionSheet(std::string title) : title_(std::move(title)) { }

    std::string title_;
    std::vector<Entry> entries_;
    Color baseColor_ = Color::rgb(40, 62, 84);
    double cornerRadius_ = 4;
    double alpha_ = 1;
    bool imagesAfterTitles_ = false;
    std::optional<Size> size_;
    std::shared_ptr<View> overlay_;
    std::shared_ptr<View> sheet_;
    Point shownAt_;
};

} // namespace platform
