/*
 * Shows one hit of a chat message search as a table row: avatar, sender name, time and the hit's
 * text with the marked words linked. A row is taken from the table's reuse queue or built in code
 * through the interface registry, then filled from the hit. The row height and the text label's
 * height both come from one shared measuring label, so the two agree only while both labels keep
 * the same style, width and tag-free text.
 */
#include "chat/ChatMessageHistoryCellTableViewCell.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/FormatFunctions.h"
#include "SDK/categories/StringDateDisplay.h"
#include "SDK/customViews/CopyableLabel/OAWorkCopyableLabel.h"
#include "chat/ChatMsgSearchResult.h"
#include "contacts/ContactLookup.h"
#include "contacts/QPAddressBookUser.h"
#include "media/MLSCircleRemoteImageButton.h"
#include "platform/graphics/Font.h"
#include "platform/ui/InterfaceRegistry.h"
#include "platform/ui/Label.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/TableView.h"

namespace {

constexpr platform::Color kHitLinkColor = platform::Color::rgb(40, 136, 229);
constexpr double kHitTextFontSize = 16;
constexpr double kHitTextTop = 42;
constexpr double kHitTextLeft = 40;

double hitScreenWidth()
{
    return platform::MainScreen::bounds().size.width;
}

// Applied to both the measuring label and the label in the row. A font or line setting changed on
// just one of them would make the measured height wrong for the text on screen. Zero lines means
// no limit, so long hits wrap instead of being cut to one line.
void styleHitText(MZEmojiLabel& label)
{
    label.setFont(platform::Font::systemFont(kHitTextFontSize));
    label.setNumberOfLines(0);
    label.setClipsToBounds(true);
}

// Measures the hits' texts: one label for the process.
platform::Size measureHitText(const std::string& text)
{
    // Built on the first call and kept. Each call overwrites its text, so calls must not overlap.
    static const std::shared_ptr<MZEmojiLabel> label = [] {
        auto l = std::make_shared<MZEmojiLabel>();
        styleHitText(*l);
        return l;
    }();
    label->setText(text);
    // The height of 1e9 is effectively unbounded, so only the width limits the text and the result
    // is its full wrapped height.
    return label->sizeThatFits({ hitScreenWidth() - ChatMessageHistoryCellTableViewCell::kTextSideSpace, 1e9 });
}

std::shared_ptr<platform::View> buildHitRow(platform::Responder*)
{
    const double width = hitScreenWidth();
    auto cell = std::make_shared<ChatMessageHistoryCellTableViewCell>();
    // The 80 is a starting height; the text label gets its real height when a hit is set.
    cell->setFrame({ 0, 0, width, 80 });
    cell->setBackgroundColor(platform::Color::white(1));
    auto content = cell->contentView();

    cell->userAvatar = std::make_shared<MLSCircleRemoteImageButton>(platform::Rect { 10, 10, 28, 28 });
    cell->userAvatar->setDefaultImage(bundleImage("man100"));
    content->addSubview(cell->userAvatar);

    // Name and time share one line without overlapping: on a 320-point screen the name runs from
    // 46 to 210 and the time from 210 to 310, leaving a margin of 10.
    cell->userNameLabel = std::make_shared<platform::Label>(platform::Rect { 46, 14, width - 46 - 110, 20 });
    cell->userNameLabel->setFont(platform::Font::systemFont(14));
    cell->userNameLabel->setTextColor(platform::Color::rgb(102, 102, 102));
    content->addSubview(cell->userNameLabel);

    cell->timeLabel = std::make_shared<platform::Label>(platform::Rect { width - 110, 14, 100, 20 });
    cell->timeLabel->setFont(platform::Font::systemFont(12));
    cell->timeLabel->setTextColor(platform::Color::rgb(153, 153, 153));
    cell->timeLabel->setTextAlignment(platform::TextAlignment::Right);
    content->addSubview(cell->timeLabel);

    // The width must stay equal to the one used for measuring, or lines would break at different
    // places. The height of 20 is replaced for each hit.
    cell->historyMsgLabel = std::make_shared<OAWorkCopyableLabel>(
        platform::Rect { kHitTextLeft, kHitTextTop, width - ChatMessageHistoryCellTableViewCell::kTextSideSpace, 20 });
    styleHitText(*cell->historyMsgLabel);
    cell->historyMsgLabel->setTextColor(platform::Color::rgb(51, 51, 51));
    cell->historyMsgLabel->setCustomColor(kHitLinkColor);
    cell->historyMsgLabel->setCommonLinkColor(kHitLinkColor);
    // The row is chosen as a whole; the text is not copied from here.
    cell->historyMsgLabel->setCopyingEnabled(false);
    content->addSubview(cell->historyMsgLabel);
    return cell;
}

} // namespace

ChatMessageHistoryCellTableViewCell::ChatMessageHistoryCellTableViewCell(std::string reuseIdentifier)
    : platform::TableViewCell(platform::TableViewCellStyle::Default, std::move(reuseIdentifier))
{
}

void ChatMessageHistoryCellTableViewCell::registerInterface()
{
    // Checked first, so repeated calls register the builder once.
    if (!platform::InterfaceRegistry::hasBuilder(kNibName))
        platform::InterfaceRegistry::registerBuilder(kNibName, buildHitRow);
}

std::shared_ptr<ChatMessageHistoryCellTableViewCell> ChatMessageHistoryCellTableViewCell::cellWithTableView(
    platform::TableView& table, const std::shared_ptr<ChatMsgSearchResult>& result)
{
    auto cell = std::dynamic_pointer_cast<ChatMessageHistoryCellTableViewCell>(table.dequeueReusableCell(kNibName));
    if (!cell) {
        // The builder has to be registered before the registry is asked for a row by that name.
        registerInterface();
        cell = platform::InterfaceRegistry::instantiateAs<ChatMessageHistoryCellTableViewCell>(kNibName);
    }
    if (cell)
        cell->setChatMsgResult(result);
    return cell;
}

double ChatMessageHistoryCellTableViewCell::cellHeighWithChatMsgSearchRsult(const ChatMsgSearchResult& result)
{
    // Measures the text without its tags, since that is what the row displays; the rest of the row
    // adds a constant height.
    return measureHitText(stripEmTags(result.content)).height + kFixedHeight;
}

void ChatMessageHistoryCellTableViewCell::setChatMsgResult(const std::shared_ptr<ChatMsgSearchResult>& result)
{
    chatMsgResult_ = result;
    if (!result)
        return;
    // The directory's name and picture, not the ones the hit carries.
    auto user = ContactLookup::getUserWithId(result->sourceId);
    // An unknown sender gets an empty name, which also clears the name left by the hit a reused
    // row showed before.
    userNameLabel->setText(user ? user->fullName() : std::string());
    const std::string thumbnail = user ? user->thumbnail() : std::string();
    // The suffix is added only to a real address; otherwise an unknown sender would request
    // "/small" alone.
    userAvatar->setImageURL(thumbnail.empty() ? std::string() : thumbnail + "/small");
    timeLabel->setText(formatedChatListDateString(result->createAt));

    const std::string text = stripEmTags(result->content);
    const double height = measureHitText(text).height;
    auto frame = historyMsgLabel->frame();
    // Only the height follows the text; position and width stay as built.
    historyMsgLabel->setFrame({ frame.origin.x, frame.origin.y, frame.size.width, height });
    // Set before the links, whose ranges count positions in this text.
    historyMsgLabel->setText(text);
    // Each marked word is linked where the cleaned text shows it.
    for (const auto& range : emTaggedRanges(result->content))
        historyMsgLabel->AddRangeLink(platform::Utf16Range { range.location, range.length });
}
