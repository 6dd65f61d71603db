#pragma once

namespace platform {
struct CollectionViewLayoutAttributes;
}

// The frame words of views for the place a collection layout gives one item:
// its edges, moves and stretches that put an edge at a value, and its size
// and centre one coordinate at a time.
namespace qrb {

using LayoutAttributes = platform::CollectionViewLayoutAttributes;

double x(const LayoutAttributes& attributes);
double y(const LayoutAttributes& attributes);
double maxX(const LayoutAttributes& attributes);
double maxY(const LayoutAttributes& attributes);
// Moves the origin; the size stays.
void setX(LayoutAttributes& attributes, double x);
void setY(LayoutAttributes& attributes, double y);
// Moves the frame so that its right (bottom) edge lies at the value.
void setMaxXByShift(LayoutAttributes& attributes, double value);
void setMaxYByShift(LayoutAttributes& attributes, double value);
// Resizes the frame so that its right (bottom) edge lies at the value.
void setMaxXByStretch(LayoutAttributes& attributes, double value);
void setMaxYByStretch(LayoutAttributes& attributes, double value);

// The size changes, the origin stays.
double width(const LayoutAttributes& attributes);
double height(const LayoutAttributes& attributes);
void setWidth(LayoutAttributes& attributes, double width);
void setHeight(LayoutAttributes& attributes, double height);
// The centre moves along one axis; the other coordinate and the size stay.
double centerX(const LayoutAttributes& attributes);
double centerY(const LayoutAttributes& attributes);
void setCenterX(LayoutAttributes& attributes, double centerX);
void setCenterY(LayoutAttributes& attributes, double centerY);

} // namespace qrb
