#include "SDK/categories/views/FontAdditions.h"

#include "platform/graphics/Font.h"

// Adds one point to the font's ascender-to-descender distance.
double LineHeight(const platform::Font& font)
{
    return font.ascender() - font.descender() + 1;
}
