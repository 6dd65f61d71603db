/*
 * Reads and edits the frame inside a layout attributes struct, one coordinate at a time. The basic
 * setters write straight into the struct's fields; the shift and centre setters work out a new
 * origin from the current size and pass it to setX or setY, and the stretch setters go through
 * setWidth or setHeight. When both size and position change, set the size first, because a later
 * resize moves the far edge and the centre.
 */
#include "SDK/customViews/LayoutAids/QRBLayoutAttributesFrame.h"

#include "platform/ui/CollectionView.h"

namespace qrb {

double x(const LayoutAttributes& attributes) { return attributes.frame.x(); }
double y(const LayoutAttributes& attributes) { return attributes.frame.y(); }
double maxX(const LayoutAttributes& attributes) { return attributes.frame.x() + attributes.frame.width(); }
double maxY(const LayoutAttributes& attributes) { return attributes.frame.y() + attributes.frame.height(); }

void setX(LayoutAttributes& attributes, double x) { attributes.frame.origin.x = x; }
void setY(LayoutAttributes& attributes, double y) { attributes.frame.origin.y = y; }

// With x 10, width 50 and value 100, x becomes 50.
void setMaxXByShift(LayoutAttributes& attributes, double value) { setX(attributes, value - width(attributes)); }
void setMaxYByShift(LayoutAttributes& attributes, double value) { setY(attributes, value - height(attributes)); }
// The same frame and value keep x at 10 and make the width 90.
void setMaxXByStretch(LayoutAttributes& attributes, double value) { setWidth(attributes, value - x(attributes)); }
void setMaxYByStretch(LayoutAttributes& attributes, double value) { setHeight(attributes, value - y(attributes)); }

double width(const LayoutAttributes& attributes) { return attributes.frame.width(); }
double height(const LayoutAttributes& attributes) { return attributes.frame.height(); }
void setWidth(LayoutAttributes& attributes, double width) { attributes.frame.size.width = width; }
void setHeight(LayoutAttributes& attributes, double height) { attributes.frame.size.height = height; }

double centerX(const LayoutAttributes& attributes) { return attributes.frame.midX(); }
double centerY(const LayoutAttributes& attributes) { return attributes.frame.midY(); }
// A centre of 100 with width 50 puts x at 75.
void setCenterX(LayoutAttributes& attributes, double centerX) { setX(attributes, centerX - width(attributes) / 2); }
void setCenterY(LayoutAttributes& attributes, double centerY) { setY(attributes, centerY - height(attributes) / 2); }

} // namespace qrb
