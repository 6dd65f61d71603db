#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <unicode/uversion.h>

#include "platform/ui/AttributedLabel.h"
#include "SDK/customViews/MZEmojiLabel/MZEmojiLabelDelegate.h"
#include "SDK/customViews/MZEmojiLabel/MZEmojiLabelRegexPlistManager.h"

U_NAMESPACE_BEGIN
class RegexPattern;
U_NAMESPACE_END

// The rich text of feeds, chats, comments, tasks and search results: emoji
// codes ("[微笑]") show as inline pictures, URLs, phone numbers, e-mail
// addresses and @mentions become links, and strings the owner names become
// custom links. A tapped link goes to the delegate with its kind and text.
//
// Every text setter and every option below renders the last text given anew
// and rebuilds the detected and custom links; links added with AddStringLink,
// AddRangeLink or the @-scope functions must be added again after it.
// Main thread only.
class MZEmojiLabel : public platform::AttributedLabel {
public:
    // The text as the owner gave it, codes not replaced.
    using EmojiText = std::variant<std::monostate, std::string, platform::AttributedString>;

    explicit MZEmojiLabel(platform::Rect frame = {});
    ~MZEmojiLabel() override;

    // The label's own set-up (lines, wrapping, link styles) over the base's.
    void commonInit() override;

    // --- Text ---
    // A plain text takes the label's font, colour and alignment; an
    // attributed one keeps its own attributes.
    void setText(std::string text);
    void setText(platform::AttributedString text);
    void clearText();
    const EmojiText& emojiText() const { return emojiText_; }
    // The codes of the text replaced by pictures, with the label's settings.
    platform::AttributedString mutableAttributeStringWithEmojiText(const platform::AttributedString& text) const;
    // The default code → image name table, read once; nullptr when missing.
    static std::shared_ptr<const EmojiDictionary> emojiDictionary();
    // Reads the emoji table and compiles the link patterns, so that the first
    // label drawn pays for neither. Safe from any thread.
    static void prepare();

    // --- Options (each renders the text anew) ---
    void setFont(platform::Font font);
    void setLineBreakMode(platform::LineBreakMode mode);
    bool disableEmoji() const { return disableEmoji_; }
    void setDisableEmoji(bool disable);
    // Off: no URL, phone, e-mail or @mention detection.
    bool disableThreeCommon() const { return disableThreeCommon_; }
    void setDisableThreeCommon(bool disable);
    // On: "#topic#" links (kind poundSign) and codes left as text (kind at).
    bool isNeedAtAndPoundSign() const { return isNeedAtAndPoundSign_; }
    void setIsNeedAtAndPoundSign(bool need);
    const std::string& customEmojiRegex() const { return customEmojiRegex_; }
    void setCustomEmojiRegex(std::string regex);
    const std::string& customEmojiPlistName() const { return customEmojiPlistName_; }
    void setCustomEmojiPlistName(std::string name);
    const std::string& customEmojiBundleName() const { return customEmojiBundleName_; }
    void setCustomEmojiBundleName(std::string name);

    // --- Truncation ---
    // Ends the last line, with its own attributes, when the text needs more
    // lines than the label allows at its width; none: the label's own cut.
    const std::optional<platform::AttributedString>& attributedTruncationToken() const { return truncationToken_; }
    void setAttributedTruncationToken(std::optional<platform::AttributedString> token);

    // --- Link look (set before the text; they restart the set-up) ---
    platform::Color commonLinkColor() const;
    void setCommonLinkColor(std::optional<platform::Color> color);
    bool isLinkWithUnderLine() const { return isLinkWithUnderLine_; }
    void setIsLinkWithUnderLine(bool underline);

    // --- Custom links ---
    // Linked at every setText.
    const std::vector<std::string>& aryCustomLinks() const { return aryCustomLinks_; }
    void setAryCustomLinks(std::vector<std::string> links) { aryCustomLinks_ = std::move(links); }
    // Every occurrence of the text in the shown text, overlapping ones too.
    void AddStringLink(const std::string& text);
    // The characters of a range (UTF-16) of the shown text; an empty range,
    // or one with a negative edge, adds nothing.
    void AddRangeLink(platform::Utf16Range range);
    void AddRangeLink(std::ptrdiff_t location, std::ptrdiff_t length);
    void AddCustomLinks();

    // --- Taps ---
    std::shared_ptr<MZEmojiLabelDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<MZEmojiLabelDelegate> delegate) { delegate_ = std::move(delegate); }

    // --- Size and the rest ---
    platform::Size sizeThatFits(platform::Size size) const override;
    platform::Size preferredSizeWithMaxWidth(double width) const;
    // The text with its codes as written goes to the pasteboard.
    void copy() const;
    void setBackgroundColorWhenLongPress(platform::Color color) { setBackgroundColor(color); }

    void touchesEnded(const std::vector<platform::Touch>& touches) override;

    // The decoded form of a link's stored text ("url->…" → url, "…").
    static std::optional<std::pair<EmojiLabelLinkKind, std::string>> decodeLink(const std::string& stored);

protected:
    void drawFrame(platform::Canvas& canvas, const platform::TextLayout& layout, platform::Point origin) const override;

private:
    void render();
    void detectLinks();
    void applyTruncationToken();

    EmojiText emojiText_;
    bool disableEmoji_ = false;
    bool disableThreeCommon_ = false;
    bool isNeedAtAndPoundSign_ = false;
    bool isLinkWithUnderLine_ = false;
    std::optional<platform::Color> commonLinkColor_;
    std::string customEmojiRegex_;
    std::string customEmojiPlistName_;
    std::string customEmojiBundleName_;
    std::weak_ptr<const icu::RegexPattern> customEmojiRegularExpression_;
    std::weak_ptr<const EmojiDictionary> customEmojiDictionary_;
    std::vector<std::string> aryCustomLinks_;
    std::optional<platform::AttributedString> truncationToken_;
    std::weak_ptr<MZEmojiLabelDelegate> delegate_;
    bool settingUp_ = false;
};

// Work the feed screens hand off: on the global queue, and back on main.
void runBlockInBackground(std::function<void()> block);
void runBlockOnMainQueue(std::function<void()> block);
