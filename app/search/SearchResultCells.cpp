/*
 * Builds the header, footer and result cells of the search lists and fills result cells from JSON
 * hits. A result cell has two layouts, fixed at construction: the normal one with title and
 * content, and the poster one with content only. The type is set first, then the hit, since setDic
 * measures with the type's font. Matches arrive as em marks in the text; the marks are stripped
 * for display and their positions become link ranges. cellHeightForResult works out a row's height
 * without a cell, so its figures must be kept in step with the layout here.
 */
#include "search/SearchResultCells.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/categories/StringDateDisplay.h"
#include "SDK/customViews/MZEmojiLabel/MZEmojiLabel.h"
#include "contacts/Contact.h"
#include "media/MLSCircleRemoteImageButton.h"
#include "platform/foundation/Screen.h"
#include "platform/foundation/Utf16.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "search/SearchDocumentTypes.h"

namespace {

constexpr platform::Color kCellsLinkColor = platform::Color::rgb(40, 136, 229);
constexpr double kCellsLeft = 55;

double textWidth()
{
    // Leaves 55 on the left and 10 on the right: a 375-point screen gives 310. Shared by the
    // layout and both measurements, so that lines break alike.
    return std::floor(platform::Screen::main().width() - 65);
}

std::shared_ptr<platform::Label> label(double size, platform::Color color)
{
    auto made = std::make_shared<platform::Label>();
    made->setFont(platform::Font::systemFont(size));
    made->setTextColor(color);
    return made;
}

double contentFontSize(int type) { return type == kSearchDocApproval ? 14 : 15; }

} // namespace

SearchHeaderTableViewCell::SearchHeaderTableViewCell()
{
    setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    const double width = platform::Screen::main().width();
    setFrame({ 0, 0, width, 35 });
    contentView()->setFrame({ 0, 0, width, 35 });
    headerLabel = label(13, platform::Color::rgb(153, 153, 153));
    // Ends 15 points before the button, which starts at width - 70.
    headerLabel->setFrame({ 15, 0, width - 100, 35 });
    headerLabel->setAutoresizingMask(platform::Autoresizing::FlexibleHeight);
    contentView()->addSubview(headerLabel);
    rightButton = std::make_shared<platform::Button>(platform::Rect(width - 70, 7, 55, 28));
    rightButton->setTitle("筛选");
    rightButton->setTitleColor(platform::Color::rgb(40, 136, 229));
    // Hidden at first, so a header shows no filter button until its user reveals it.
    rightButton->setHidden(true);
    rightButton->setAccessibilityIdentifier("SubSearchViewController.filter");
    contentView()->addSubview(rightButton);
}

SearchFooterTableViewCell::SearchFooterTableViewCell()
{
    const double width = platform::Screen::main().width();
    setFrame({ 0, 0, width, 44 });
    contentView()->setFrame({ 0, 0, width, 44 });
    searchWordsLabel = label(14, kCellsLinkColor);
    searchWordsLabel->setFrame({ 15, 0, width - 30, 44 });
    contentView()->addSubview(searchWordsLabel);
}

// Each layout has its own reuse identifier, so a recycled poster cell is not handed out as a
// normal one.
SearchResultTableViewCell::SearchResultTableViewCell(bool poster)
    : platform::TableViewCell(platform::TableViewCellStyle::Default, poster ? kPosterReuseIdentifier : kReuseIdentifier)
    , poster_(poster)
{
    const double width = platform::Screen::main().width();
    setFrame({ 0, 0, width, 100 });
    contentView()->setFrame({ 0, 0, width, 100 });
    authorIcon = std::make_shared<MLSCircleRemoteImageButton>(platform::Rect(12, 12, 34, 34));
    authorIcon->setDefaultImage(bundleImage("man100.png"));
    namelabel = label(14, platform::Color::rgb(51, 51, 51));
    namelabel->setFrame({ kCellsLeft, 12, width - kCellsLeft - 90, 18 });
    timeLabel = label(12, platform::Color::rgb(153, 153, 153));
    timeLabel->setFrame({ width - 90, 12, 78, 18 });
    timeLabel->setTextAlignment(platform::TextAlignment::Right);
    titleLabel = std::make_shared<MZEmojiLabel>();
    titleLabel->setFrame({ kCellsLeft, 34, textWidth(), 20 });
    titleLabel->setFont(platform::Font::systemFont(16));
    titleLabel->setNumberOfLines(1);
    titleLabel->setDisableEmoji(true);
    contentLabel = std::make_shared<MZEmojiLabel>();
    // Without a title the poster's content moves up to the title's place at 34, and it may run to
    // three lines.
    contentLabel->setFrame({ kCellsLeft, poster ? 34.0 : 58.0, textWidth(), 40 });
    contentLabel->setDisableEmoji(true);
    contentLabel->setNumberOfLines(poster ? 3 : 2);
    // A content with line breaks would draw past its measured lines.
    contentLabel->setClipsToBounds(true);
    seperator = std::make_shared<platform::View>(platform::Rect(kCellsLeft, 99.5, width - kCellsLeft, 0.5));
    // The flexible top margin keeps the line at the bottom edge when the cell's height changes
    // from 100.
    seperator->setAutoresizingMask(platform::Autoresizing::FlexibleTopMargin | platform::Autoresizing::FlexibleWidth);
    seperator->setBackgroundColor(platform::Color::rgb(228, 228, 228));
    for (const std::shared_ptr<platform::View>& view :
         std::initializer_list<std::shared_ptr<platform::View>> { authorIcon, namelabel, timeLabel, titleLabel, contentLabel, seperator })
        contentView()->addSubview(view);
    titleLabel->setHidden(poster);
}

void SearchResultTableViewCell::setType(int type)
{
    // Stored for posters as well, since setDic reads it; their font and colour do not depend on
    // the type.
    type_ = type;
    if (poster_)
        return;
    contentLabel->setFont(platform::Font::systemFont(contentFontSize(type)));
    contentLabel->setTextColor(type == kSearchDocApproval ? platform::Color::rgb(102, 102, 102) : platform::Color::rgb(51, 51, 51));
}

// Takes the marks out pair by pair, so each position counts in the text without marks. In
// "a<em>bc</em>d" open is 1 and close is 7, which gives location 1 and length 2 and leaves "abcd"
// for the next round.
std::vector<EmTaggedRange> SearchResultTableViewCell::highlightRanges(std::string_view marked)
{
    std::vector<EmTaggedRange> ranges;
    std::string text(marked);
    for (;;) {
        const auto open = text.find("<em>");
        const auto close = text.find("</em>");
        // A mark without a partner ends the search; the ranges found so far are kept.
        if (open == std::string::npos || close == std::string::npos)
            break;
        if (close > open) {
            // Positions are in UTF-16 units, not bytes: "中" before a mark counts as 1, though it
            // takes 3 bytes.
            const auto location = platform::utf16Length(text.substr(0, open));
            const auto length = platform::utf16Length(text.substr(open + 4, close - open - 4));
            if (length > 0)
                ranges.push_back({ location, length });
            // The later mark goes first, so that the position of the earlier one still holds.
            text.erase(close, 5);
            text.erase(open, 4);
        } else {
            // A close mark before its open mark: the pair marks nothing.
            text.erase(open, 4);
            text.erase(close, 5);
        }
    }
    return ranges;
}

void SearchResultTableViewCell::setDic(const Json& hit)
{
    const std::string key = hit.dump();
    // Showing the same hit again skips measuring and setting the texts. The type is not part of
    // the key, so a change of type alone does not lay the cell out again.
    if (key == shownHit_)
        return;
    shownHit_ = key;
    const auto author = Contact::fromDict(jsonDictionaryAtPath(hit, "createByInfo"));
    // Without an author the picture address and name are emptied, so a reused cell does not keep
    // the previous ones.
    authorIcon->setImageURL(author ? author->headUrl() : std::string());
    namelabel->setText(author ? author->fullname() : std::string());
    timeLabel->setText(formatedDateStringStyleForSearch(jsonStringAtPath(hit, "createAt")));
    const std::string content = jsonStringAtPath(hit, "content");
    auto frame = contentLabel->frame();
    // File hits have a fixed row height, so their content frame is left as it is.
    if (type_ != kSearchDocFile) {
        // A separate label measures the text as shown, with the marks stripped and the same line
        // limit, so marks add neither width nor lines.
        auto measure = label(poster_ ? 14 : contentFontSize(type_), platform::Color::rgb(51, 51, 51));
        measure->setNumberOfLines(poster_ ? 3 : 2);
        measure->setText(stripEmTags(content));
        frame.size.height = std::ceil(measure->sizeThatFits({ textWidth(), 1000 }).height);
        if (!poster_)
            frame.origin.y = titleLabel->frame().maxY() + 4;
    }
    contentLabel->setFrame(frame);
    // Set here because setType returns early for posters and never gives them a font.
    if (poster_)
        contentLabel->setFont(platform::Font::systemFont(14));
    contentLabel->setCommonLinkColor(kCellsLinkColor);
    contentLabel->setText(stripEmTags(content));
    // Links are added after the text is set, because the ranges refer to that stripped text.
    for (const auto& range : highlightRanges(content))
        contentLabel->AddRangeLink(std::ptrdiff_t(range.location), std::ptrdiff_t(range.length));
    if (!poster_) {
        const std::string title = jsonStringAtPath(hit, "title");
        titleLabel->setHidden(false);
        titleLabel->setCommonLinkColor(kCellsLinkColor);
        titleLabel->setText(stripEmTags(title));
        for (const auto& range : highlightRanges(title))
            titleLabel->AddRangeLink(std::ptrdiff_t(range.location), std::ptrdiff_t(range.length));
    }
}

double SearchResultTableViewCell::cellHeightForResult(const Json& hit, int type)
{
    // Returned before anything is measured, in line with setDic, which does not measure file hits
    // either.
    if (type == kSearchDocFile)
        return kFileHitHeight;
    auto measure = label(contentFontSize(type), platform::Color::rgb(51, 51, 51));
    measure->setNumberOfLines(type == kSearchDocSharePost ? 3 : 2);
    measure->setText(stripEmTags(jsonStringAtPath(hit, "content")));
    const double fitted = std::ceil(measure->sizeThatFits({ textWidth(), 1000 }).height);
    // The normal 69 is the content's top at 58 plus 11 below it; the share post's 54 is the
    // poster's top at 34 plus 20. A fitted height of 36 thus gives rows of 105 and 90.
    return fitted + (type == kSearchDocSharePost ? 54 : 69);
}
