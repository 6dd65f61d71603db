/*
 * Measures a text view's text with its own font at its frame's width, through the shared string
 * helper, so the frame needs its final width first.
 */
#include "SDK/categories/views/TextViewAdditions.h"

#include "SDK/categories/StringAdditions.h"

#include "platform/ui/TextView.h"

double qrb_contentHeight(const platform::TextView& textView)
{
    return qrb_heightWithWidth(textView.text(), textView.frame().width(), textView.font());
}
