/*
 * Builds the rows of an expense claim: the filer, the heading of a big category and the single
 * item, with helpers for their amount and date texts. An item row is filled from a
 * QZSingleReimItem or from a ReimItem. Both ways write the date and the name first and then call
 * setDescription, which places the labels and sets the cell's height; it looks at the name, so
 * that order matters. The static height functions run the same code on a cell of their own, so
 * measuring and showing follow one set of rules.
 */
#include "approvals/ReimClaimCells.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/FormatFunctions.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/categories/CalendarAdditions.h"
#include "SDK/categories/StringDateDisplay.h"
#include "approvals/QZSingleReimItem.h"
#include "approvals/ReimItem.h"
#include "contacts/Contact.h"
#include "contacts/MLSCircleRemoteImageButtonContactBook.h"
#include "contacts/QPAddressBookUser.h"
#include "contacts/QZContactDoc.h"
#include "contacts/QZDepartment.h"
#include "media/MLSCircleRemoteImageButton.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

namespace {

// Kept free under the lowest text when the row's height is worked out.
constexpr double kItemBottomSpace = 15;
// The day (22) over the month (14) a point apart, and the least row that
// leaves it a margin of 12 above and below.
constexpr double kDateBlockHeight = 37;
// At this height the date block starts at round((60 - 37) / 2) = 12.
constexpr double kItemMinimumHeight = 60;

platform::Color claimGrey() { return platform::Color::rgb(139, 144, 151); }

} // namespace

// "-1234567.5" first becomes "-1234567.50" and then "-¥1,234,567.50". A text that is no plain
// number gives "¥0.00", as amountTextWithTwoDecimals reads it as zero.
std::string currencyTextOfAmount(std::string_view amount)
{
    auto fixed = amountTextWithTwoDecimals(amount);
    std::string sign;
    // The minus is set aside so that it is not counted as a digit when grouping; "-123" would
    // otherwise get a comma after its sign.
    if (!fixed.empty() && fixed.front() == '-') {
        sign = "-";
        fixed.erase(0, 1);
    }
    auto dot = fixed.find('.');
    std::string whole = fixed.substr(0, dot);
    std::string grouped;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        // A comma goes in where the digits still to come are a multiple of three. The test for i >
        // 0 keeps "123456" from starting with one.
        if (i > 0 && (whole.size() - i) % 3 == 0)
            grouped += ',';
        grouped += whole[i];
    }
    return sign + "¥" + grouped + (dot == std::string::npos ? std::string(".00") : fixed.substr(dot));
}

std::pair<std::string, std::string> reimItemDayAndMonth(std::string_view milliseconds)
{
    // Fewer than six characters, the empty text included, are taken as no date.
    if (milliseconds.size() < 6)
        return {};
    long long ms = 0;
    // Works on the view's own range, so no terminating zero is needed. A text that does not start
    // with a number, or one too big for the type, gives two empty texts; characters after the
    // number are ignored.
    auto [end, error] = std::from_chars(milliseconds.data(), milliseconds.data() + milliseconds.size(), ms);
    if (error != std::errc() || end == milliseconds.data())
        return {};
    // The whole-number division drops the milliseconds before the value becomes a double, so the
    // calendar gets whole seconds.
    auto parts = Calendar::defaultCalendar().components(static_cast<double>(ms / 1000));
    return { std::to_string(parts.day), chineseNumeral(parts.month) + "月" };
}

void styleReimItemDateLabels(platform::Label& day, platform::Label& month)
{
    day.setFont(platform::Font::boldSystemFont(20));
    day.setTextAlignment(platform::TextAlignment::Center);
    month.setFont(platform::Font::systemFont(11));
    month.setTextColor(claimGrey());
    month.setTextAlignment(platform::TextAlignment::Center);
}

void showReimItemHeading(const ReimItem& item, platform::Label& day, platform::Label& month, platform::Label& name)
{
    // A missing or unreadable date shows no day rather than 1 January 1970.
    auto [dayText, monthText] = reimItemDayAndMonth(item.time);
    day.setText(dayText);
    month.setText(monthText);
    name.setText(item.smallClassName);
}

// --- Big category ---

reimBigItemTableViewCell::reimBigItemTableViewCell()
    : TableViewCell(platform::TableViewCellStyle::Default, "reimBigItemTableViewCell")
    , bigClassNameLabel_(std::make_shared<platform::Label>())
    , sumLabel_(std::make_shared<platform::Label>())
{
    setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    bigClassNameLabel_->setFont(platform::Font::boldSystemFont(15));
    sumLabel_->setFont(platform::Font::systemFont(15));
    sumLabel_->setTextAlignment(platform::TextAlignment::Right);
    contentView()->addSubview(bigClassNameLabel_);
    contentView()->addSubview(sumLabel_);
    addButton_ = std::make_shared<platform::Button>();
    addButton_->setTitle("+");
    addButton_->setTitleColor(platform::Color::rgb(40, 136, 229));
    addButton_->titleLabel()->setFont(platform::Font::systemFont(22));
    addButton_->setAccessibilityIdentifier(kAddButtonId);
    // Hidden until a layout finds addItemBigClass set.
    addButton_->setHidden(true);
    // The bare `this` holds as long as the button does not outlive the cell that owns it.
    addButton_->addTarget(platform::ControlEvent::TouchUpInside, [this](platform::Control&) { addButtonClick(); });
    contentView()->addSubview(addButton_);
}

reimBigItemTableViewCell::~reimBigItemTableViewCell() = default;

void reimBigItemTableViewCell::addButtonClick()
{
    // Calling an empty std::function throws, so a row without a listener has to be caught here.
    if (addItemBigClass)
        addItemBigClass();
}

void reimBigItemTableViewCell::layoutSubviews()
{
    TableViewCell::layoutSubviews();
    const double width = contentView()->bounds().width();
    // The add button shows only where a screen gives it something to do.
    const bool adds = static_cast<bool>(addItemBigClass);
    // Looked at only during a layout, so a listener set later shows its button at the next one.
    addButton_->setHidden(!adds);
    // The button takes its square out of the name's half: 15 + nameWidth + kHeight is width / 2,
    // where the sum begins. The sum therefore keeps its place with or without the button.
    const double nameWidth = width / 2 - 15 - (adds ? kHeight : 0);
    bigClassNameLabel_->setFrame({ { 15, 0 }, { nameWidth, kHeight } });
    addButton_->setFrame({ { 15 + nameWidth, 0 }, { kHeight, kHeight } });
    sumLabel_->setFrame({ { width / 2, 0 }, { width / 2 - 15, kHeight } });
}

// --- One item ---

ReimSmallItemCell::ReimSmallItemCell()
    : TableViewCell(platform::TableViewCellStyle::Default, "ReimSmallItemCell")
    , dayLabel_(std::make_shared<platform::Label>(platform::Rect { { 15, 10 }, { 36, 24 } }))
    , monthLabel_(std::make_shared<platform::Label>(platform::Rect { { 15, 34 }, { 36, 16 } }))
    , nameLabel_(std::make_shared<platform::Label>(platform::Rect { { 64, 12 }, { 160, 20 } }))
    , moneyLabel_(std::make_shared<platform::Label>(platform::Rect { { 230, 12 }, { 110, 20 } }))
    , descriptionLabel_(std::make_shared<platform::Label>(platform::Rect { { 64, 36 }, { 160, 18 } }))
    , bottomSeperator_(std::make_shared<platform::View>())
    , attachmentIconView_(std::make_shared<platform::ImageView>(platform::Rect { { 346, 14 }, { 16, 16 } }))
{
    // placeLabels takes the width from this frame, so it has to be set before anything is
    // measured. The height is only a start; setDescription replaces it.
    setFrame({ { 0, 0 }, { kWidth, 60 } });
    styleReimItemDateLabels(*dayLabel_, *monthLabel_);
    nameLabel_->setFont(platform::Font::systemFont(15));
    moneyLabel_->setFont(platform::Font::systemFont(15));
    moneyLabel_->setTextAlignment(platform::TextAlignment::Right);
    descriptionLabel_->setFont(platform::Font::systemFont(13));
    descriptionLabel_->setTextColor(claimGrey());
    // No limit on lines, so that the explanation is measured at its full wrapped height.
    descriptionLabel_->setNumberOfLines(0);
    bottomSeperator_->setBackgroundColor(platform::Color::rgb(230, 230, 230));
    attachmentIconView_->setImage(bundleImage("reim_item_attachment"));
    attachmentIconView_->setHidden(true);
    // The casts give the braced list a single element type, which the loop needs.
    for (auto view : { std::static_pointer_cast<platform::View>(dayLabel_), std::static_pointer_cast<platform::View>(monthLabel_),
             std::static_pointer_cast<platform::View>(nameLabel_), std::static_pointer_cast<platform::View>(moneyLabel_),
             std::static_pointer_cast<platform::View>(descriptionLabel_), bottomSeperator_,
             std::static_pointer_cast<platform::View>(attachmentIconView_) })
        contentView()->addSubview(view);
}

ReimSmallItemCell::~ReimSmallItemCell() = default;

void ReimSmallItemCell::setSingleItem(const std::shared_ptr<QZSingleReimItem>& item)
{
    // Items are replaced and not edited, so the same pointer means the same content and the row
    // need not be measured again.
    if (item == singleItem_)
        return;
    singleItem_ = item;
    if (!item)
        return;
    auto [day, month] = reimItemDayAndMonth(item->dateText());
    dayLabel_->setText(day);
    monthLabel_->setText(month);
    // Has to be written before setDescription, which moves the money to the left when the name is
    // empty.
    nameLabel_->setText(item->category1Name());
    // The money's column has a fixed width, so a long amount shrinks instead of being cut off.
    moneyLabel_->setAdjustsFontSizeToFitWidth(true);
    // The amount as the server wrote it: a float would print 119.99 for "120".
    setDescription({}, amountTextWithTwoDecimals(item->amountText()));
}

void ReimSmallItemCell::setItem(const std::shared_ptr<ReimItem>& item)
{
    if (item == item_)
        return;
    item_ = item;
    if (!item)
        return;
    showReimItemHeading(*item, *dayLabel_, *monthLabel_, *nameLabel_);
    // The text shown is stored in the item too, so the caller's object changes here.
    item->value = std::string("￥ ") + item->sum;
    moneyLabel_->setAdjustsFontSizeToFitWidth(true);
    setDescription(item->desc, item->value);
}

// Measures on a new cell at its starting width, kWidth. A null item leaves the height of 60 from
// the constructor.
int ReimSmallItemCell::calHeightWithSingleItem(const std::shared_ptr<QZSingleReimItem>& item)
{
    ReimSmallItemCell cell;
    cell.setSingleItem(item);
    // The cast drops the fraction: 75.6 becomes 75.
    return static_cast<int>(cell.frame().height());
}

// Lays out the row from top to bottom, then sets its height, then centres what may be centred. The
// centring needs the final height, so it cannot move further up.
void ReimSmallItemCell::setDescription(const std::string& description, const std::string& money)
{
    // Puts the frames and the money's alignment back to their start. The steps below change them,
    // and a reused row would otherwise be measured from its last content.
    placeLabels();
    double bottom = 0;
    double measuredWidth = 0;
    double measuredHeight = 0;
    if (!description.empty()) {
        descriptionLabel_->setHidden(false);
        descriptionLabel_->setText(description);
        // The height of 10000 stands for no limit: only the width makes the text wrap.
        auto fitted = descriptionLabel_->sizeThatFits({ descriptionLabel_->frame().width(), 10000 });
        measuredWidth = std::min(fitted.width, descriptionLabel_->frame().width());
        measuredHeight = fitted.height;
        auto frame = descriptionLabel_->frame();
        frame.size.height = measuredHeight;
        descriptionLabel_->setFrame(frame);
        bottom = frame.minY() + measuredHeight;
    } else {
        descriptionLabel_->setHidden(true);
        // The name ends at 12 + 20 = 32; with the space below that makes 47, so the least height
        // of 60 applies unless the money is taller.
        bottom = nameLabel_->frame().maxY();
    }
    moneyLabel_->setText(money);
    if (!money.empty()) {
        auto frame = moneyLabel_->frame();
        // Without a name the money takes over its place: the left edge moves to the name's and the
        // right edge stays. On a row of 320 it runs from 64 to 255.
        if (nameLabel_->text().empty()) {
            const double right = frame.maxX();
            frame.origin.x = nameLabel_->frame().minX();
            frame.size.width = right - frame.origin.x;
            moneyLabel_->setTextAlignment(platform::TextAlignment::Left);
        }
        frame.size.height = std::max(20.0, moneyLabel_->sizeThatFits({ frame.width(), 10000 }).height);
        moneyLabel_->setFrame(frame);
        // Replaces the value from above whenever there is money. Money 20 high ends at 32; with an
        // explanation of 40 that makes 72, and the row becomes 87.
        bottom = frame.maxY() + measuredHeight;
    }
    // The day over the month is a block of its own: the row is never
    // shorter than the block with a margin above and below, and the block
    // sits in the row's middle, however many lines the explanation takes.
    const double height = std::max(bottom + kItemBottomSpace, kItemMinimumHeight);
    // A row of 87 puts the block at 25: the day from 25 to 47, the month from 48 to 62. Rounding
    // keeps both on whole points.
    const double blockTop = std::round((height - kDateBlockHeight) / 2);
    dayLabel_->setFrame({ { 15, blockTop }, { 36, 22 } });
    monthLabel_->setFrame({ { 12, blockTop + 23 }, { 42, 14 } });
    if (description.empty()) {
        // One line beside the block: in the row's middle too.
        auto frame = nameLabel_->frame();
        frame.origin.y = height / 2 - frame.height() / 2;
        nameLabel_->setFrame(frame);
    }
    // True while the money stands in its own column: the explanation ends at width - 180 at the
    // latest and the money starts at width - 175. Money moved to 64 for want of a name fails the
    // test and keeps its place at the top, clear of the explanation below it.
    if (measuredWidth + descriptionLabel_->frame().minX() < moneyLabel_->frame().minX()) {
        auto frame = moneyLabel_->frame();
        frame.origin.y = height / 2 - frame.height() / 2;
        moneyLabel_->setFrame(frame);
    }
    auto clip = attachmentIconView_->frame();
    // Follows the money's middle, so it must come after the money has reached its final place.
    clip.origin.y = std::round(moneyLabel_->frame().midY() - clip.height() / 2);
    attachmentIconView_->setFrame(clip);
    auto frame = this->frame();
    // This is the height the static functions read back.
    frame.size.height = height;
    setFrame(frame);
    // Half a point high on the row's lower edge, so it needs the final height.
    bottomSeperator_->setFrame({ { 15, height - 0.5 }, { frame.width() - 15, 0.5 } });
    // Only an item given to setSingleItem can show the clip; a row filled through setItem alone
    // has no singleItem_, and its clip stays hidden.
    attachmentIconView_->setHidden(!(singleItem_ && singleItem_->hasAttachments()));
}

// No name is set on this cell, so the money is measured in the wider frame that starts at the
// name's place.
int ReimSmallItemCell::calcHeight(const std::string& description, const std::string& money)
{
    ReimSmallItemCell cell;
    cell.setDescription(description, money);
    return static_cast<int>(cell.frame().height());
}

// A row narrower than 320, such as one that has no size yet, is laid out as if it were 320. The
// name then still gets 320 - 244 = 76 points instead of a negative width.
void ReimSmallItemCell::placeLabels()
{
    // The interface file's frames, across this row's width.
    const double width = std::max(frame().width(), 320.0);
    // The amount and the clip leave room for the row's arrow; the day and
    // month are placed once the row's height is known.
    nameLabel_->setFrame({ { 64, 12 }, { width - 64 - 180, 20 } });
    // On a row of 375 the name ends at 195, the money runs from 200 to 310 and the clip from 315
    // to 331.
    moneyLabel_->setFrame({ { width - 175, 12 }, { 110, 20 } });
    // Set again on each pass, because a row shown without a name has switched it to the left.
    moneyLabel_->setTextAlignment(platform::TextAlignment::Right);
    descriptionLabel_->setFrame({ { 64, 36 }, { width - 64 - 180, 18 } });
    attachmentIconView_->setFrame({ { width - 60, 14 }, { 16, 16 } });
}

// --- Filer ---

ReimCreatorCell::ReimCreatorCell()
    : TableViewCell(platform::TableViewCellStyle::Default, "ReimCreatorCell")
    , headButton_(std::make_shared<MLSCircleRemoteImageButton>(platform::Rect { { 15, 14 }, { 44, 44 } }))
    , nameLabel_(std::make_shared<platform::Label>())
    , departmentLabel_(std::make_shared<platform::Label>())
    , timeLabel_(std::make_shared<platform::Label>())
    , moneyLabel_(std::make_shared<platform::Label>())
{
    setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    nameLabel_->setFont(platform::Font::systemFont(16));
    departmentLabel_->setFont(platform::Font::systemFont(12));
    departmentLabel_->setTextColor(claimGrey());
    timeLabel_->setFont(platform::Font::systemFont(12));
    timeLabel_->setTextColor(claimGrey());
    timeLabel_->setTextAlignment(platform::TextAlignment::Right);
    moneyLabel_->setFont(platform::Font::systemFont(16));
    moneyLabel_->setTextAlignment(platform::TextAlignment::Right);
    for (auto view : { std::static_pointer_cast<platform::View>(headButton_), std::static_pointer_cast<platform::View>(nameLabel_),
             std::static_pointer_cast<platform::View>(departmentLabel_), std::static_pointer_cast<platform::View>(timeLabel_),
             std::static_pointer_cast<platform::View>(moneyLabel_) })
        contentView()->addSubview(view);
}

ReimCreatorCell::~ReimCreatorCell() = default;

// Fills the row for two kinds of record: a "reimburse" record shows the amount of its first
// category, any other one its subtitle. Colour and visibility of the money are set in both
// branches, since a reused row may come from the other kind.
void ReimCreatorCell::setData(const Json& record)
{
    auto owner = Contact::fromDict(jsonObjectAtPath(record, "ownerInfo"));
    qrb::qrb_setContact(*headButton_, owner);
    // Writes an empty name when there is no owner, so a reused row does not keep the last one's.
    nameLabel_->setText(owner ? owner->fullname() : std::string());
    timeLabel_->setText(formatedDateString(jsonStringAtPath(record, "startTime")));

    if (jsonStringAtPath(record, "type") == "reimburse") {
        // Read in place: a claim's categories hold all its items.
        const auto found = record.is_object() ? record.find("categories") : record.end();
        // No usable list of categories shows as "¥0.00". This differs from a first category whose
        // amount text is empty, which hides the label.
        const bool none = found == record.end() || !found->is_array() || found->empty();
        auto amount = none ? std::string("0.00") : jsonStringAtPath((*found)[0], "amount");
        moneyLabel_->setHidden(amount.empty());
        moneyLabel_->setText(amount.empty() ? std::string() : currencyTextOfAmount(amount));
        moneyLabel_->setTextColor(platform::Color::rgb(255, 68, 40));
    } else {
        moneyLabel_->setHidden(false);
        moneyLabel_->setText(jsonStringAtPath(record, "meta/subtitle"));
        moneyLabel_->setTextColor(platform::Color::rgb(29, 29, 29));
    }

    // Through the directory's indexes: one look-up per row, no scan.
    auto ownerId = jsonStringAtPath(record, "owner");
    if (!ownerId.empty()) {
        auto& directory = QZContactDoc::instance();
        auto departments = directory.getUserDepartments(ownerId);
        // front() needs at least one entry. Of several departments the first one listed is shown.
        if (!departments.empty()) {
            if (auto department = directory.getDepartWithId(departments.front())) {
                auto user = directory.getUserWithId(ownerId);
                // A user who is not in the directory counts as having no job title, and the
                // department then stands alone. "Sales" with the title "Manager" reads "Sales
                // Manager".
                auto job = user ? user->jobTitle() : std::string();
                departmentLabel_->setText(job.empty() ? department->fullName() : department->fullName() + " " + job);
            }
        }
    }
    // The frames are worked out in layoutSubviews, not here.
    setNeedsLayout();
}

void ReimCreatorCell::layoutSubviews()
{
    TableViewCell::layoutSubviews();
    const double width = contentView()->bounds().width();
    // On a row of 375 the name runs from 70 to 235, where the money begins. The money and the time
    // both end at 360, 15 from the edge.
    nameLabel_->setFrame({ { 70, 14 }, { width - 70 - 140, 22 } });
    departmentLabel_->setFrame({ { 70, 40 }, { width - 70 - 140, 18 } });
    moneyLabel_->setFrame({ { width - 140, 14 }, { 125, 22 } });
    timeLabel_->setFrame({ { width - 160, 40 }, { 145, 18 } });
}
