#pragma once
#include <memory>
#include <vector>

#include "platform/graphics/Geometry.h"

namespace platform {

class Canvas;
class Image;
class View;

// Keeps one drawn picture of a view tree and draws again only the regions
// that changed, where a screen knows them (a clock's labels, a moved
// marker), instead of the whole tree on every change.
class RegionRenderer {
public:
    // scale <= 0 uses the screen's scale.
    explicit RegionRenderer(double scale = 0);
    ~RegionRenderer();
    RegionRenderer(const RegionRenderer&) = delete;
    RegionRenderer& operator=(const RegionRenderer&) = delete;

    // The whole tree: the first picture, or after a change nobody measured.
    void drawAll(const View& root);
    // Only the regions (the root's own coordinates); the whole tree when
    // nothing was drawn yet or the root's size changed.
    void drawRegions(const View& root, const std::vector<Rect>& regions);
    // A copy of the picture as it stands.
    std::shared_ptr<Image> image() const;

private:
    double scale_;
    Size size_ {};
    std::unique_ptr<Canvas> canvas_;
};

} // namespace platform
