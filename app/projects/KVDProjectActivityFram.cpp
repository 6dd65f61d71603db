/*
 * Measures the texts of an activity and stacks its blocks downwards, with y carrying the bottom
 * edge reached so far. A picture or file block that is absent adds neither height nor gap. All of
 * it happens in the constructor, so an activity or a width that changes later needs a new object.
 * The attachment icon and label and the two buttons are placed relative to the block that holds
 * them, the other frames relative to the row.
 */
#include "projects/KVDProjectActivityFram.h"

#include <algorithm>

#include "SDK/categories/StringDateDisplay.h"
#include "contacts/Contact.h"
#include "files/OAFileCenterFile.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/MainScreen.h"
#include "tasks/KVDProjectActivity.h"

namespace {

constexpr double kActivityGap = 14;
constexpr double kActivityColumnX = 58;
constexpr double kActivityBarHeight = 31;
constexpr double kActivityFileLine = 26;

platform::Size oneLine(const std::string& text, double points)
{
    // An empty text takes no room at all, not even the height of a line.
    if (text.empty())
        return { 0, 0 };
    return platform::measureText(text, platform::Font::systemFont(points), 100000, 1);
}

} // namespace

KVDProjectActivityFram::KVDProjectActivityFram(std::shared_ptr<KVDProjectActivity> activity)
    : KVDProjectActivityFram(std::move(activity), platform::MainScreen::bounds().width())
{
}

KVDProjectActivityFram::KVDProjectActivityFram(std::shared_ptr<KVDProjectActivity> activity, double screenWidth)
    : activity_(std::move(activity))
{
    compute(screenWidth);
}

void KVDProjectActivityFram::compute(double s)
{
    // Without an activity the frames stay as constructed and the row height stays 0.
    if (!activity_)
        return;
    const KVDProjectActivity& a = *activity_;
    // 108 is the 58 points left of the column plus 50 on its right. On a screen 375 wide the
    // column is 267 wide and ends at 325, which is also where the time label ends.
    const double c = s - 108;
    userIconF = { 14, 14, 30, 30 };
    const auto& author = a.createdByIdInfo();
    const platform::Size name = oneLine(author ? author->fullname() : std::string(), 14);
    userNameLabelF = { kActivityColumnX, 14, name.width, name.height };
    const platform::Size explained = oneLine(a.contentExplained().value_or(std::string()), 14);
    descriptionLabelF = { userNameLabelF.maxX() + kActivityGap, 14, explained.width, explained.height };
    const platform::Size time = oneLine(formatedDateString(a.createdAt()), 11);
    // Set from the right edge and lined up with the bottom of the name: a time 60 wide on a 375
    // screen starts at 265.
    createTiemLabelF = { s - 36 - 14 - time.width, 14 + name.height - time.height, time.width, time.height };

    double y = userNameLabelF.maxY() + kActivityGap;
    if (a.content().empty()) {
        contentLebelF = { kActivityColumnX, y, 0, 0 };
    } else {
        const double text = platform::measureText(a.content(), platform::Font::systemFont(15), c).height;
        // The cap applies to the text before 13 points are added, so the frame is at most 129
        // high.
        contentLebelF = { kActivityColumnX, y, c, std::min(text, kContentCap) + 13 };
    }
    y = contentLebelF.maxY();

    const std::size_t pictures = a.attachments().is_array() ? a.attachments().size() : 0;
    if (pictures > 0)
        y += kActivityGap;
    double gridWidth = c, gridHeight = 0;
    if (pictures == 1) {
        gridWidth = gridHeight = kSinglePicture;
    } else if (pictures >= 2 && pictures <= 4) {
        // Up to four pictures share one row. With c at 267 a side is (267 - 15) / 4 = 63, and four
        // sides with three gaps of 5 fill the width exactly.
        gridHeight = pictureSide(c);
    } else if (pictures >= 5) {
        // Two rows and the gap between them, 2 * 63 + 5 = 131 for the same width. The height stops
        // growing here: nine pictures get as much as five.
        gridHeight = 2 * pictureSide(c) + 5;
    }
    imageCollectionViewF = { kActivityColumnX, y, gridWidth, gridHeight };
    y += gridHeight;

    const std::size_t files = a.files().is_array() ? a.files().size() : 0;
    if (files > 0)
        y += kActivityGap;
    attachmentLabelContainerF = { kActivityColumnX, y, c, files > 0 ? kActivityFileLine : 0 };
    y += attachmentLabelContainerF.height();
    attachmentIconF = { 0, (attachmentLabelContainerF.height() - 18) / 2, 18, 18 };
    // The line's height follows files(), but its text follows fileObjects(). A single object gives
    // its file name; several, or a single null one, give the count, as in "3个附件".
    if (const auto objects = a.fileObjects(); objects && !objects->empty())
        attachmentText_ = objects->size() == 1 && objects->front() ? objects->front()->fileName()
                                                                    : std::to_string(objects->size()) + kAttachmentsFormat;
    const platform::Size label = oneLine(attachmentText_, 14);
    // Bottom-aligned with the icon: in the 26-point line the icon spans 4 to 22, so a label 17
    // high starts at 5.
    attachmentLabelF = { 32, attachmentIconF.y() + 18 - label.height, label.width, label.height };

    praiseLayoutF = { kActivityColumnX, y, c, kActivityBarHeight };
    commentButtonF = { c - 72, 0, 72, kActivityBarHeight };
    praiseButtonF = { c - 158, 0, 72, kActivityBarHeight };
    // The bar is the last block and nothing is added below it. With a name 17 high and no text,
    // pictures or files, y is 14 + 17 + 14 = 45 and the row 76 high.
    cellHeight_ = praiseLayoutF.maxY();
}
