#include "SDK/customViews/MZEmojiLabel/MZEmojiLabel.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cfloat>
#include <map>
#include <mutex>
#include <unordered_map>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Guarded.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Pasteboard.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/AttributedStringCursor.h"
#include "SDK/NetClient/FilesOnDisk.h"

namespace {

constexpr const char* kEmojiLabelLogCategory = "MZEmojiLabel";
constexpr const char* kEmojiDictionaryFile = "_expr2img";
constexpr platform::Color kDefaultLinkColor { 0, 145 / 255.0, 234 / 255.0, 1 };

// The longest code the default pattern allows: the brackets and 8 characters.
constexpr int kLongestEmojiCode = 10;

// A hostile text can make a pattern backtrack for ages: a hundred thousand
// "w" against the URL pattern takes quadratic time. A matcher that has done
// this much work over one text (ICU counts ten thousand match steps to the
// unit; a chat-length text needs well under one, a 100k-character chat about
// a fifth of this) gives up, and the pattern finds no more links in that text.
constexpr int32_t kMatchStepLimit = 1000;

constexpr const char* kUrlPattern =
    R"(((http[s]{0,1}|ftp)://[a-zA-Z0-9\.\-]+\.([a-zA-Z0-9]+)(:\d+)?(/[a-zA-Z0-9\.\-~!@#$%^&*+?:_/=<>()]*)?))"
    R"(|(www.[a-zA-Z0-9\.\-]+\.([a-zA-Z0-9]+)(:\d+)?(/[a-zA-Z0-9\.\-~!@#$%^&*+?:_/=<>()]*)?))";
constexpr const char* kPhonePattern =
    R"(\d{3}-\d{8}|\d{3}-\d{7}|\d{4}-\d{8}|\d{4}-\d{7}|1+[358]+\d{9}|\d{3}\d{7}|\d{8}|\d{7})";
constexpr const char* kEmailPattern = R"([A-Z0-9a-z\._%+-]+@([A-Za-z0-9-]+\.)+[A-Za-z]{2,4})";
constexpr const char* kMentionPattern = R"(@[\u4e00-\u9fa5\w\-]+)";
constexpr const char* kTopicPattern = R"(#([\u4e00-\u9fa5\w\-]+)#)";
constexpr const char* kEmojiCodePattern = R"(\[[^\[\]]{1,8}\])";

struct LinkPrefix {
    EmojiLabelLinkKind kind;
    const char* prefix;
};
// In the order a tap decodes them.
constexpr LinkPrefix kLinkPrefixes[] = {
    { EmojiLabelLinkKind::url, "url->" },
    { EmojiLabelLinkKind::phoneNumber, "phoneNumber->" },
    { EmojiLabelLinkKind::email, "email->" },
    { EmojiLabelLinkKind::custom, "custom->" },
    { EmojiLabelLinkKind::at, "at->" },
    { EmojiLabelLinkKind::poundSign, "poundSign->" },
};

const char* prefixOf(EmojiLabelLinkKind kind)
{
    return kLinkPrefixes[int(kind)].prefix;
}

// Compiled once for the process and shared by every label; a pattern that
// fails to compile is a fault of this file, and detection goes without it.
std::shared_ptr<const icu::RegexPattern> sharedPattern(const char* text)
{
    auto compiled = MZEmojiLabelRegexPlistManager::compile(text);
    if (!compiled)
        platform::Log::error(kEmojiLabelLogCategory, "pattern does not compile: {}", text);
    return compiled;
}

struct LinkPattern {
    std::shared_ptr<const icu::RegexPattern> pattern;
    EmojiLabelLinkKind kind;
};

// URL, phone number, e-mail, @mention, then the two optional ones.
const std::vector<LinkPattern>& linkPatterns()
{
    static const std::vector<LinkPattern> patterns {
        { sharedPattern(kUrlPattern), EmojiLabelLinkKind::url },
        { sharedPattern(kPhonePattern), EmojiLabelLinkKind::phoneNumber },
        { sharedPattern(kEmailPattern), EmojiLabelLinkKind::email },
        { sharedPattern(kMentionPattern), EmojiLabelLinkKind::custom },
        { sharedPattern(kTopicPattern), EmojiLabelLinkKind::poundSign },
        { sharedPattern(kEmojiCodePattern), EmojiLabelLinkKind::at },
    };
    return patterns;
}

std::shared_ptr<const icu::RegexPattern> defaultEmojiPattern()
{
    static const std::shared_ptr<const icu::RegexPattern> pattern = sharedPattern(kEmojiCodePattern);
    return pattern;
}

std::string utf8Of(const icu::UnicodeString& text, int32_t start, int32_t length)
{
    std::string out;
    text.tempSubString(start, length).toUTF8String(out);
    return out;
}

// Runs the pattern over the text and hands each match's [start, end) to the
// visitor, giving up on a search that takes too long.
template <class Visit>
void forEachMatch(const icu::RegexPattern& pattern, const icu::UnicodeString& text, Visit&& visit)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(pattern.matcher(text, status));
    if (U_FAILURE(status) || !matcher)
        return;
    matcher->setTimeLimit(kMatchStepLimit, status);
    while (U_SUCCESS(status) && matcher->find(status)) {
        int32_t start = matcher->start(status);
        int32_t end = matcher->end(status);
        if (U_FAILURE(status))
            break;
        visit(start, end);
    }
    if (status == U_REGEX_TIME_OUT)
        platform::Log::warning(kEmojiLabelLogCategory, "link search gave up on a text of {} characters", text.length());
}

// The images of emoji are asked for at every draw; keep each one once.
std::shared_ptr<platform::Image> emojiImage(const std::string& bundle, const std::string& name)
{
    static platform::Guarded<std::unordered_map<std::string, std::shared_ptr<platform::Image>>> cache;
    const std::string key = bundle.empty() ? name : bundle + "/" + name;
    {
        auto c = cache.lock();
        if (auto it = c->find(key); it != c->end())
            return it->second;
    }
    std::shared_ptr<platform::Image> image;
    if (bundle.empty()) {
        // Names come from the emoji table; tools/images/names/emoji.txt lists them all.
        image = bundleImage(name);
    } else {
        for (const char* scale : { "@3x", "@2x", "" }) {
            if (auto path = platform::Bundle::main().pathForResource(name + scale, "png", bundle)) {
                image = platform::Image::fromFile(*path);
                break;
            }
        }
    }
    cache.withLock([&](auto& c) { c.emplace(key, image); });
    return image;
}

} // namespace

MZEmojiLabel::MZEmojiLabel(platform::Rect frame)
    : AttributedLabel(frame)
{
    MZEmojiLabel::commonInit();
}

MZEmojiLabel::~MZEmojiLabel() = default;

void MZEmojiLabel::commonInit()
{
    settingUp_ = true;
    AttributedLabel::commonInit();
    setUserInteractionEnabled(true);
    setMultipleTouchEnabled(false);
    setNumberOfLines(0);
    Label::setLineBreakMode(platform::LineBreakMode::CharWrap);
    setTextInsets({});
    setLineHeightMultiple(1);
    const platform::Color color = commonLinkColor();
    setLinkStyle({ color, isLinkWithUnderLine_, platform::Color::clear() });
    setActiveLinkStyle({ color, false, platform::Color::white(0.631) });
    setInactiveLinkStyle({ platform::Color::white(0.5), false, platform::Color::clear() });
    settingUp_ = false;
    // Links drawn in the styles just set, not in the ones before them.
    render();
}

platform::Color MZEmojiLabel::commonLinkColor() const
{
    return commonLinkColor_.value_or(kDefaultLinkColor);
}

void MZEmojiLabel::setCommonLinkColor(std::optional<platform::Color> color)
{
    commonLinkColor_ = color;
    commonInit();
}

void MZEmojiLabel::setIsLinkWithUnderLine(bool underline)
{
    isLinkWithUnderLine_ = underline;
    commonInit();
}

std::shared_ptr<const EmojiDictionary> MZEmojiLabel::emojiDictionary()
{
    static const std::shared_ptr<const EmojiDictionary> dictionary = [] {
        auto d = MZEmojiLabelRegexPlistManager::readDictionary(kEmojiDictionaryFile);
        if (!d)
            platform::Log::warning(kEmojiLabelLogCategory, "no emoji table in the bundle: codes show as text");
        return d;
    }();
    return dictionary;
}

void MZEmojiLabel::prepare()
{
    emojiDictionary();
    linkPatterns();
    defaultEmojiPattern();
}

// MARK: Text

void MZEmojiLabel::setText(std::string text)
{
    emojiText_ = std::move(text);
    render();
}

void MZEmojiLabel::setText(platform::AttributedString text)
{
    emojiText_ = std::move(text);
    render();
}

void MZEmojiLabel::clearText()
{
    emojiText_ = std::monostate {};
    render();
}

void MZEmojiLabel::render()
{
    if (settingUp_)
        return;
    if (std::holds_alternative<std::monostate>(emojiText_)) {
        setAttributedText(std::nullopt);
        return;
    }
    if (auto* plain = std::get_if<std::string>(&emojiText_)) {
        platform::AttributedString shown(*plain);
        if (!disableEmoji_)
            shown = mutableAttributeStringWithEmojiText(shown);
        setTextApplyingLabelAttributes(std::move(shown));
    } else {
        const auto& attributed = std::get<platform::AttributedString>(emojiText_);
        setAttributedText(disableEmoji_ ? attributed : mutableAttributeStringWithEmojiText(attributed));
    }
    applyTruncationToken();
    detectLinks();
    AddCustomLinks();
}

void MZEmojiLabel::setAttributedTruncationToken(std::optional<platform::AttributedString> token)
{
    truncationToken_ = std::move(token);
    render();
}

void MZEmojiLabel::applyTruncationToken()
{
    const auto& shown = attributedText();
    const double width = bounds().width();
    const int lines = numberOfLines();
    if (!truncationToken_ || truncationToken_->empty() || !shown || shown->empty() || lines <= 0 || width <= 0)
        return;
    const platform::LineBreakMode wrap = lineBreakMode() == platform::LineBreakMode::CharWrap
        ? platform::LineBreakMode::CharWrap : platform::LineBreakMode::WordWrap;
    platform::TextLayout full(*shown, width, lines, wrap);
    if (!full.isTruncated() || full.lineCount() <= 0)
        return;
    // Back from the end of the last line shown until the text and the token
    // fit in the lines the label allows.
    const auto last = full.lineRange(full.lineCount() - 1);
    const icu::UnicodeString units = icu::UnicodeString::fromUTF8(shown->text());
    std::size_t cut = std::min(shown->length(), last.first + last.second);
    while (cut > 0) {
        // Never between the two halves of a character outside the BMP.
        if (cut < std::size_t(units.length()) && U16_IS_TRAIL(units[int32_t(cut)]))
            --cut;
        platform::AttributedString candidate = shown->substring(0, cut);
        candidate.append(*truncationToken_);
        if (platform::TextLayout(candidate, width, 0, wrap).lineCount() <= lines) {
            setAttributedText(std::move(candidate));
            return;
        }
        --cut;
    }
}

platform::AttributedString MZEmojiLabel::mutableAttributeStringWithEmojiText(const platform::AttributedString& text) const
{
    auto custom = customEmojiRegularExpression_.lock();
    auto pattern = custom ? custom : defaultEmojiPattern();
    auto dictionary = custom ? customEmojiDictionary_.lock() : emojiDictionary();
    if (!pattern || text.empty())
        return text;
    // Every code of the table starts with "[": most texts have none, and
    // need no scan.
    if (!custom && text.text().find('[') == std::string::npos)
        return text;

    // An emoji takes 1.25 lines of the label's font: the line above the
    // baseline and a quarter of it below.
    const double line = font().lineHeight();
    const platform::Size emojiSize { 1.25 * line, 1.25 * line };
    const double descent = 0.25 * line;

    const icu::UnicodeString units = icu::UnicodeString::fromUTF8(text.text());
    platform::AttributedString out;
    platform::AttributedStringCursor cursor(text);
    auto lookUp = [&dictionary](const std::string& code) -> const std::string* {
        if (!dictionary)
            return nullptr;
        auto it = dictionary->find(code);
        return it == dictionary->end() ? nullptr : &it->second;
    };
    forEachMatch(*pattern, units, [&](int32_t start, int32_t end) {
        cursor.copyTo(out, std::size_t(start));
        const std::string* name = lookUp(utf8Of(units, start, end - start));
        int32_t tail = end;
        if (!name && !custom && end - start >= 3) {
            // "[微笑呀]" unknown, but a known code at its start still shows.
            for (int32_t n = 3; n <= std::min(end - start, kLongestEmojiCode) && !name; ++n) {
                name = lookUp(utf8Of(units, start, n));
                if (name)
                    tail = start + n;
            }
        }
        if (!name)
            return cursor.copyTo(out, std::size_t(end));
        out.appendPlaceholder(emojiSize, *name, descent);
        cursor.skipTo(std::size_t(tail));
        cursor.copyTo(out, std::size_t(end));
    });
    cursor.copyTo(out, text.length());
    return out;
}

// MARK: Links

void MZEmojiLabel::detectLinks()
{
    if (!attributedText() || attributedText()->empty())
        return;
    // A label that looks for no kind of link (a measuring row's) neither
    // compiles the patterns nor converts its text.
    if (disableThreeCommon_ && !isNeedAtAndPoundSign_)
        return;
    const icu::UnicodeString units = icu::UnicodeString::fromUTF8(attributedText()->text());
    const auto& patterns = linkPatterns();
    std::size_t first = disableThreeCommon_ ? 4 : 0;
    std::size_t last = isNeedAtAndPoundSign_ ? patterns.size() : 4;
    // Ranges taken so far, start → end; they never overlap, so the one
    // starting last before a match's end is the only one it can meet.
    std::map<int32_t, int32_t> taken;
    std::vector<platform::TextCheckingResult> results;
    for (std::size_t i = first; i < last; ++i) {
        if (!patterns[i].pattern)
            continue;
        forEachMatch(*patterns[i].pattern, units, [&](int32_t start, int32_t end) {
            if (end <= start)
                return;
            auto after = taken.lower_bound(end);
            if (after != taken.begin() && std::prev(after)->second > start)
                return;
            taken.emplace(start, end);
            results.push_back({ platform::TextCheckingResult::Type::Correction,
                { std::size_t(start), std::size_t(end - start) },
                prefixOf(patterns[i].kind) + utf8Of(units, start, end - start) });
        });
    }
    addLinks(results, linkStyle());
}

void MZEmojiLabel::AddCustomLinks()
{
    if (aryCustomLinks_.empty() || !attributedText())
        return;
    const icu::UnicodeString units = icu::UnicodeString::fromUTF8(attributedText()->text());
    std::vector<platform::TextCheckingResult> results;
    for (const auto& link : aryCustomLinks_) {
        const icu::UnicodeString needle = icu::UnicodeString::fromUTF8(link);
        if (needle.isEmpty())
            continue;
        for (int32_t at = units.indexOf(needle); at >= 0; at = units.indexOf(needle, at + needle.length())) {
            results.push_back({ platform::TextCheckingResult::Type::Correction,
                { std::size_t(at), std::size_t(needle.length()) },
                prefixOf(EmojiLabelLinkKind::custom) + utf8Of(units, at, needle.length()) });
        }
    }
    addLinks(results, linkStyle());
}

void MZEmojiLabel::AddStringLink(const std::string& text)
{
    if (!attributedText())
        return;
    const icu::UnicodeString units = icu::UnicodeString::fromUTF8(attributedText()->text());
    const icu::UnicodeString needle = icu::UnicodeString::fromUTF8(text);
    if (needle.isEmpty())
        return;
    std::vector<platform::TextCheckingResult> results;
    // One character on from each find, so overlapping occurrences all count.
    for (int32_t at = units.indexOf(needle); at >= 0; at = units.indexOf(needle, at + 1)) {
        results.push_back({ platform::TextCheckingResult::Type::Correction,
            { std::size_t(at), std::size_t(needle.length()) },
            prefixOf(EmojiLabelLinkKind::custom) + utf8Of(units, at, needle.length()) });
    }
    addLinks(results, linkStyle());
}

void MZEmojiLabel::AddRangeLink(platform::Utf16Range range)
{
    if (range.length == 0 || !attributedText())
        return;
    const std::string& shown = attributedText()->text();
    range = platform::clampUtf16Range(shown, range);
    if (range.length == 0)
        return;
    addLink({ platform::TextCheckingResult::Type::Correction, range,
                prefixOf(EmojiLabelLinkKind::custom) + platform::utf16Substr(shown, range) },
        linkStyle());
}

void MZEmojiLabel::AddRangeLink(std::ptrdiff_t location, std::ptrdiff_t length)
{
    // A range worked out from marks found in the wrong order comes out
    // negative; it names no characters.
    if (location < 0 || length <= 0)
        return;
    AddRangeLink(platform::Utf16Range { std::size_t(location), std::size_t(length) });
}

std::optional<std::pair<EmojiLabelLinkKind, std::string>> MZEmojiLabel::decodeLink(const std::string& stored)
{
    for (const auto& p : kLinkPrefixes) {
        std::string_view prefix(p.prefix);
        if (stored.size() >= prefix.size() && stored.compare(0, prefix.size(), prefix) == 0)
            return std::pair { p.kind, stored.substr(prefix.size()) };
    }
    return std::nullopt;
}

void MZEmojiLabel::touchesEnded(const std::vector<platform::Touch>& touches)
{
    auto listener = delegate();
    const Link* link = activeLink();
    if (!listener || !link || link->result.type != platform::TextCheckingResult::Type::Correction) {
        AttributedLabel::touchesEnded(touches);
        return;
    }
    auto decoded = decodeLink(link->result.replacementString);
    if (!decoded) {
        AttributedLabel::touchesEnded(touches);
        return;
    }
    setActiveLink(std::nullopt);
    // The delegate may take the label off screen; keep it alive for the call.
    auto self = std::static_pointer_cast<MZEmojiLabel>(sharedFromThis());
    listener->mzEmojiLabelDidSelectLink(*self, decoded->second, decoded->first);
}

// MARK: Options

void MZEmojiLabel::setFont(platform::Font font)
{
    Label::setFont(std::move(font));
    render();
}

void MZEmojiLabel::setLineBreakMode(platform::LineBreakMode mode)
{
    Label::setLineBreakMode(mode);
    render();
}

void MZEmojiLabel::setDisableEmoji(bool disable)
{
    disableEmoji_ = disable;
    render();
}

void MZEmojiLabel::setDisableThreeCommon(bool disable)
{
    disableThreeCommon_ = disable;
    render();
}

void MZEmojiLabel::setIsNeedAtAndPoundSign(bool need)
{
    isNeedAtAndPoundSign_ = need;
    render();
}

void MZEmojiLabel::setCustomEmojiRegex(std::string regex)
{
    customEmojiRegex_ = std::move(regex);
    customEmojiRegularExpression_.reset();
    if (!customEmojiRegex_.empty())
        customEmojiRegularExpression_ = MZEmojiLabelRegexPlistManager::sharedInstance().regularExpressionForRegex(customEmojiRegex_);
    render();
}

void MZEmojiLabel::setCustomEmojiPlistName(std::string name)
{
    if (!name.empty() && !platform::asciiLowercased(name).ends_with(".plist"))
        name += ".plist";
    customEmojiPlistName_ = std::move(name);
    customEmojiDictionary_.reset();
    if (!customEmojiPlistName_.empty())
        customEmojiDictionary_ = MZEmojiLabelRegexPlistManager::sharedInstance().emojiDictForKey(customEmojiPlistName_);
    render();
}

void MZEmojiLabel::setCustomEmojiBundleName(std::string name)
{
    if (!name.empty() && !platform::asciiLowercased(name).ends_with(".bundle"))
        name += ".bundle";
    customEmojiBundleName_ = std::move(name);
    render();
}

// MARK: Size, copy, drawing

platform::Size MZEmojiLabel::sizeThatFits(platform::Size size) const
{
    platform::Size fit = AttributedLabel::sizeThatFits(size);
    if (attributedText() && !attributedText()->empty())
        fit.height += 1;
    return fit;
}

platform::Size MZEmojiLabel::preferredSizeWithMaxWidth(double width) const
{
    return sizeThatFits({ width - textInsets().left - textInsets().right, DBL_MAX });
}

void MZEmojiLabel::copy() const
{
    std::string text;
    if (auto* plain = std::get_if<std::string>(&emojiText_))
        text = *plain;
    else if (auto* attributed = std::get_if<platform::AttributedString>(&emojiText_))
        text = attributed->text();
    if (!text.empty())
        platform::Pasteboard::general().setString(std::move(text));
}

void MZEmojiLabel::drawFrame(platform::Canvas& canvas, const platform::TextLayout& layout, platform::Point origin) const
{
    const double line = font().lineHeight();
    const auto& runs = layout.attributedText().runs();
    // The character a truncation ellipsis takes the place of shows no emoji.
    std::optional<std::size_t> truncatedAt;
    const auto mode = lineBreakMode();
    if (layout.isTruncated() && layout.lineCount() > 0
        && (mode == platform::LineBreakMode::TruncatingHead || mode == platform::LineBreakMode::TruncatingTail
            || mode == platform::LineBreakMode::TruncatingMiddle)) {
        auto [start, length] = layout.lineRange(layout.lineCount() - 1);
        const bool single = layout.lineCount() == 1;
        if (length > 0) {
            if (single && mode == platform::LineBreakMode::TruncatingHead)
                truncatedAt = start;
            else if (single && mode == platform::LineBreakMode::TruncatingMiddle)
                truncatedAt = start + length / 2;
            else
                truncatedAt = start + length - 1;
        }
    }
    std::size_t run = 0;
    for (const auto& box : layout.placeholders()) {
        if (box.index == truncatedAt)
            continue;
        // Boxes come in text order; look the run up going forward.
        while (run < runs.size() && runs[run].location + runs[run].length <= box.index)
            ++run;
        if (run >= runs.size() || runs[run].location != box.index || !runs[run].placeholder)
            continue;
        const auto& placeholder = *runs[run].placeholder;
        // An emoji built for another font size is not ours to draw.
        if (placeholder.image || placeholder.size.width != 1.25 * line)
            continue;
        auto image = emojiImage(customEmojiBundleName_, placeholder.tag);
        if (image)
            canvas.drawImage(*image, box.rect.offsetBy(origin.x, origin.y + 0.1 * line));
    }
}

void runBlockInBackground(std::function<void()> block)
{
    if (block)
        platform::DispatchQueue::global().async(std::move(block));
}

void runBlockOnMainQueue(std::function<void()> block)
{
    if (block)
        platform::DispatchQueue::main().async(std::move(block));
}
