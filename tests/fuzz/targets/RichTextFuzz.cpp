// Rich text as feeds, chats and comments hand it to their labels: emoji codes,
// links, mentions and topics found, custom links added, the text measured and
// drawn.
//
// Input lines: option flags (a decimal number: 1 no pictures, 2 no URL,
// phone, e-mail or mention detection, 4 topics and codes as links, 8
// underlined links, 16 also as an attributed text), a custom link string, a
// range location, a range length, then the text.
#include "FuzzTarget.h"

#include <algorithm>
#include <memory>

#include "SDK/customViews/MZEmojiLabel/MZEmojiLabel.h"
#include "platform/graphics/Canvas.h"

namespace {

void checkLinks(const MZEmojiLabel& label)
{
    const std::size_t length = label.attributedText() ? label.attributedText()->length() : 0;
    for (const auto& link : label.links()) {
        fuzzCheck(link.result.range.length > 0 && link.result.range.end() <= length, "a link lies inside the shown text");
        fuzzCheck(MZEmojiLabel::decodeLink(link.result.replacementString).has_value(), "every link decodes to a kind");
    }
}

void fuzzRichText(std::string_view data)
{
    const auto lines = fuzzLines(data, 5);
    const std::int64_t flags = fuzzInteger(lines[0]);
    const std::string text(lines[4]);

    auto label = std::make_shared<MZEmojiLabel>(platform::Rect(0, 0, 320, 200));
    label->setIsLinkWithUnderLine(flags & 8);
    label->setDisableEmoji(flags & 1);
    label->setDisableThreeCommon(flags & 2);
    label->setIsNeedAtAndPoundSign(flags & 4);
    label->setAryCustomLinks({ std::string(lines[1]) });
    if (flags & 16)
        label->setText(platform::AttributedString(text, { platform::Font::boldSystemFont(13) }));
    else
        label->setText(text);
    checkLinks(*label);

    label->AddStringLink(std::string(lines[1]));
    label->AddRangeLink(std::ptrdiff_t(fuzzInteger(lines[2])), std::ptrdiff_t(fuzzInteger(lines[3])));
    checkLinks(*label);

    const auto size = label->preferredSizeWithMaxWidth(320);
    fuzzCheck(size.width >= 0 && size.height >= 0, "a size is never negative");
    platform::Canvas canvas({ 320, 200 });
    label->drawContent(canvas);
    if (!label->links().empty())
        label->rectsForRange(label->links().front().result.range);
}

} // namespace

[[maybe_unused]] const bool registeredRichText = registerFuzzTarget("richtext", fuzzRichText);
