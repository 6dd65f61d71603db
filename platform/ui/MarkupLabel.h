#pragma once
#include <string>
#include <string_view>

#include "platform/ui/Label.h"

namespace platform {

// A label that shows a small markup: `<font color="#RRGGBB" size="17">`
// (either attribute may be left out, quotes single, double or none) closed
// by `</font>`, nested to any depth, and the entities &amp; &lt; &gt; &quot;
// &apos;. Whatever is not that markup shows as written: an unknown tag, a
// `<` without its `>`, an unknown entity, a stray `</font>`. The label's
// font and text colour are the outermost style: set them before the markup.
// Main thread.
class MarkupLabel : public Label {
public:
    explicit MarkupLabel(Rect frame = {}) : Label(frame) { }

    const std::string& markup() const { return markup_; }
    void setMarkup(std::string markup);

    // The markup laid over a base style, as the label shows it.
    static AttributedString parse(std::string_view markup, const TextAttributes& base);

private:
    std::string markup_;
};

} // namespace platform
