#pragma once
#include <memory>

namespace platform {
class AttributedString;
class Image;
}

// Appends the picture as one inline attachment character, drawn at its own
// size by the labels that show the text. Systems before 8 cannot show
// attachments, and there nothing is appended; so is nothing for no image.
void qrb_appendImage(platform::AttributedString& text, const std::shared_ptr<platform::Image>& image);
