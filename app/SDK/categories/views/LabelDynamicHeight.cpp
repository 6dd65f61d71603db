#include "SDK/categories/views/LabelDynamicHeight.h"

#include "platform/graphics/TextLayout.h"
#include "platform/ui/Label.h"

platform::Size sizeOfMultiLineLabel(const platform::Label& label)
{
    return platform::measureText(label.text(), label.font(), label.frame().width());
}

platform::Size sizeOfMultiLine(std::string_view text, int maxwidth, const platform::Font& font)
{
    // Systems before 7.0 asked the older sizing call and later ones the
    // bounding rectangle of line fragments; both wrap by words at the width
    // and return what the text layout measures.
    return platform::measureText(text, font, maxwidth);
}
