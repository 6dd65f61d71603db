/*
 * Table rows that present an expense item and, in the last class, take typed input for it. The
 * display rows create their labels once in the constructor and place them there or in
 * layoutSubviews. The input row holds a label, a text field and a text view together, and
 * setCellType decides which of them shows. Editing events travel from the inputs through a
 * listener to the row, which updates itemValue and then calls the owner's callbacks. Heights
 * measured ahead of time depend on the same fonts and margins as the layout code, so the two must
 * change together.
 */
#include "approvals/ReimFlatItemCells.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "approvals/ReimClaimCells.h"
#include "approvals/ReimItem.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"

namespace {

platform::Color flatItemGrey() { return platform::Color::rgb(139, 144, 151); }

// Every "￥" out of a typed amount.
std::string withoutYuanSigns(std::string text)
{
    const std::string yuan = ReimSampleTableViewCell::kYuan;
    // The search resumes at the erased position, so adjacent signs go too: "￥￥12" becomes "12".
    // The sign takes several bytes in UTF-8, which is why its whole size is erased and not one
    // char.
    for (auto at = text.find(yuan); at != std::string::npos; at = text.find(yuan, at))
        text.erase(at, yuan.size());
    return text;
}

// 288 is the 320-point row less 16 points on either side.
constexpr double kSampleTextWidth = 288;
constexpr double kSampleTextMaxHeight = 1000;
// 34 points above the text plus 12 below it. layoutSubviews takes the same 46 off the row's
// height, so a change here belongs there too.
constexpr double kSampleTextExtra = 46;

} // namespace

// --- One flat item ---

reimItemTableViewCell::reimItemTableViewCell()
    : TableViewCell(platform::TableViewCellStyle::Default, "reimItemTableViewCell")
    , dayLabel_(std::make_shared<platform::Label>())
    , monthLabel_(std::make_shared<platform::Label>())
    , nameLabel_(std::make_shared<platform::Label>())
    , sumLabel_(std::make_shared<platform::Label>())
{
    setFrame({ { 0, 0 }, { 375, kHeight } });
    styleReimItemDateLabels(*dayLabel_, *monthLabel_);
    nameLabel_->setFont(platform::Font::systemFont(15));
    sumLabel_->setFont(platform::Font::systemFont(15));
    sumLabel_->setTextAlignment(platform::TextAlignment::Right);
    for (const auto& label : { dayLabel_, monthLabel_, nameLabel_, sumLabel_ })
        contentView()->addSubview(label);
}

reimItemTableViewCell::~reimItemTableViewCell() = default;

void reimItemTableViewCell::setItem(const std::shared_ptr<ReimItem>& item)
{
    // Compares pointers, not contents: edits made inside the ReimItem already held are not redrawn
    // by passing it again.
    if (item == item_)
        return;
    item_ = item;
    // Null is remembered as the current item but leaves the label texts as they were. Passing the
    // earlier item afterwards fills the row again, since it now differs from null.
    if (!item)
        return;
    showReimItemHeading(*item, *dayLabel_, *monthLabel_, *nameLabel_);
    // The sum is shown as the text the item holds, without parsing or rounding.
    sumLabel_->setText(std::string("￥ ") + item->sum);
    // The label is only 120 points wide, so a long amount shrinks instead of being cut.
    sumLabel_->setAdjustsFontSizeToFitWidth(true);
}

void reimItemTableViewCell::layoutSubviews()
{
    TableViewCell::layoutSubviews();
    const double width = contentView()->bounds().width();
    dayLabel_->setFrame({ { 15, 9 }, { 36, 22 } });
    monthLabel_->setFrame({ { 12, 32 }, { 42, 14 } });
    // The name takes what the date and the amount leave. In a 375-point row it is 171 wide and
    // ends at 235, five points before the amount starts at 240. Below 204 points the difference
    // would turn negative, hence the floor of 0.
    nameLabel_->setFrame({ { 64, 20 }, { std::max(0.0, width - 64 - 140), 20 } });
    sumLabel_->setFrame({ { width - 135, 20 }, { 120, 20 } });
}

// --- Label and one-line value ---

namespace {

// The row's frames: the value gets what the label leaves of the width.
constexpr double kDetailValueX = 110;
// 375 - 110 - 15 = 250 points. Both the constructor's label and canDisplayAll use it, which keeps
// the answer true to the row on screen.
constexpr double kDetailValueWidth = ReimItemDetailCell::kWidth - kDetailValueX - 15;

// Shared by the value label and by canDisplayAll; setting another font on the label alone would
// make the measurement wrong.
platform::Font detailValueFont() { return platform::Font::systemFont(15); }

} // namespace

ReimItemDetailCell::ReimItemDetailCell()
    : TableViewCell(platform::TableViewCellStyle::Default, "ReimItemDetailCell")
    , itemLabel_(std::make_shared<platform::Label>(platform::Rect { 15, 12, 90, 20 }))
    , valueLabel_(std::make_shared<platform::Label>(platform::Rect { kDetailValueX, 12, kDetailValueWidth, 20 }))
{
    setFrame({ { 0, 0 }, { kWidth, kHeight } });
    setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    itemLabel_->setFont(platform::Font::systemFont(15));
    itemLabel_->setTextColor(platform::Color::rgb(153, 153, 153));
    valueLabel_->setFont(detailValueFont());
    valueLabel_->setTextColor(platform::Color::rgb(51, 51, 51));
    contentView()->addSubview(itemLabel_);
    contentView()->addSubview(valueLabel_);
}

ReimItemDetailCell::~ReimItemDetailCell() = default;

// Compares the text's one-line width with the label's fixed 250 points; a text of exactly 250
// still counts as fitting.
bool ReimItemDetailCell::canDisplayAll(const std::string& text)
{
    // The fresh row's value label is always this wide in this font: measure
    // against those rather than building a row per question.
    return kDetailValueWidth >= platform::measureText(text, detailValueFont(), 0, 1).width;
}

// --- Name and amount ---

ReimBigItemCell::ReimBigItemCell()
    : TableViewCell(platform::TableViewCellStyle::Default, "ReimBigItemCell")
    , nameLabel_(std::make_shared<platform::Label>())
    , moneyLabel_(std::make_shared<platform::Label>())
{
    setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    nameLabel_->setFont(platform::Font::boldSystemFont(15));
    moneyLabel_->setFont(platform::Font::systemFont(15));
    moneyLabel_->setTextAlignment(platform::TextAlignment::Right);
    contentView()->addSubview(nameLabel_);
    contentView()->addSubview(moneyLabel_);
}

ReimBigItemCell::~ReimBigItemCell() = default;

void ReimBigItemCell::layoutSubviews()
{
    TableViewCell::layoutSubviews();
    const double width = contentView()->bounds().width();
    // Each label gets half the row less a 15-point outer margin. At 375 points the name runs from
    // 15 to 187.5 and the amount from 187.5 to 360, so they meet without overlapping.
    nameLabel_->setFrame({ { 15, 0 }, { width / 2 - 15, kHeight } });
    moneyLabel_->setFrame({ { width / 2, 0 }, { width / 2 - 15, kHeight } });
}

// --- One input row ---

// Hands the inputs' editing to the row. The inputs may outlive the row (a
// window still holding its first responder), so the row cuts the link as it
// goes.
class ReimSampleTableViewCell::TextViewListener : public platform::TextViewDelegate {
public:
    explicit TextViewListener(ReimSampleTableViewCell& cell)
        : cell_(&cell)
    {
    }
    void textViewDidBeginEditing(platform::TextView&) override
    {
        if (cell_)
            cell_->inputBegan();
    }
    void textViewDidEndEditing(platform::TextView&) override
    {
        if (cell_)
            cell_->textViewEnded();
    }
    void textViewDidChange(platform::TextView&) override
    {
        if (cell_)
            cell_->textViewChanged();
    }
    void fieldBegan()
    {
        if (cell_)
            cell_->inputBegan();
    }
    void fieldEnded()
    {
        if (cell_)
            cell_->fieldEnded();
    }
    void forget() { cell_ = nullptr; }

private:
    // Not owned. Null once the row has called forget, which is why each callback tests it first.
    ReimSampleTableViewCell* cell_;
};

ReimSampleTableViewCell::ReimSampleTableViewCell()
    : TableViewCell(platform::TableViewCellStyle::Default, "ReimSampleTableViewCell")
    , nameLabel_(std::make_shared<platform::Label>(platform::Rect { 16, 12, kSampleTextWidth, 18 }))
    , detailsLabel_(std::make_shared<platform::Label>(platform::Rect { 16, 34, kSampleTextWidth, 22 }))
    , inputField_(std::make_shared<platform::TextField>(platform::Rect { 16, 34, kSampleTextWidth, 22 }))
    , inputView_(std::make_shared<platform::TextView>(platform::Rect { 12, 30, kSampleTextWidth + 8, 30 }))
    , listener_(std::make_shared<TextViewListener>(*this))
{
    setFrame({ { 0, 0 }, { kWidth, kEmptyHeight } });
    setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    nameLabel_->setFont(platform::Font::systemFont(13));
    nameLabel_->setTextColor(flatItemGrey());
    detailsLabel_->setFont(platform::Font::systemFont(16));
    detailsLabel_->setNumberOfLines(0);
    inputField_->setFont(platform::Font::systemFont(16));
    inputField_->setBorderStyle(platform::TextBorderStyle::None);
    inputView_->setFont(platform::Font::systemFont(16));
    inputView_->setBackgroundColor(platform::Color::clear());
    inputView_->setDelegate(listener_);
    // The field's handlers hold the listener weakly, so they do not prolong its life. If it is
    // gone when an event arrives, the event is dropped.
    std::weak_ptr<TextViewListener> weak = listener_;
    inputField_->addTarget(platform::ControlEvent::EditingDidBegin, [weak](platform::Control&) {
        if (auto listener = weak.lock())
            listener->fieldBegan();
    });
    inputField_->addTarget(platform::ControlEvent::EditingDidEnd, [weak](platform::Control&) {
        if (auto listener = weak.lock())
            listener->fieldEnded();
    });
    for (auto view : { std::static_pointer_cast<platform::View>(nameLabel_), std::static_pointer_cast<platform::View>(detailsLabel_),
             std::static_pointer_cast<platform::View>(inputField_), std::static_pointer_cast<platform::View>(inputView_) })
        contentView()->addSubview(view);
    // All four views are in the row by now; this hides the ones that type 0 does not use.
    setCellType(0);
}

// Must run before the row's memory goes: an input that outlives the row may still reach the
// listener, whose pointer would otherwise dangle.
ReimSampleTableViewCell::~ReimSampleTableViewCell() { listener_->forget(); }

// Switches the row by hiding and showing views that already exist, so texts typed or set earlier
// stay in them. It can be called again when a row is reused for another type.
void ReimSampleTableViewCell::setCellType(int type)
{
    cellType_ = type;
    switch (type) {
    case 0:
    case 4:
        detailsLabel_->setHidden(false);
        inputField_->setHidden(true);
        inputView_->setHidden(true);
        break;
    case 1:
        detailsLabel_->setHidden(true);
        inputField_->setHidden(true);
        // The field is hidden here, but this undoes the decimal pad that type 2 or 3 may have left
        // on it.
        inputField_->setKeyboardType(platform::KeyboardType::Default);
        inputView_->setHidden(false);
        break;
    case 2:
    case 3:
        inputField_->setHidden(false);
        inputField_->setKeyboardType(platform::KeyboardType::DecimalPad);
        inputField_->setPlaceholder(type == 2 ? "0" : "￥0");
        detailsLabel_->setHidden(true);
        inputView_->setHidden(true);
        break;
    // An unknown type is still stored in cellType_, while the views stay as the previous type left
    // them.
    default:
        break;
    }
}

// Static, so a table can ask for the height before a row exists. The font must match that of
// detailsLabel_. A measured 38.2 gives 39 + 46 = 85, and a measured 5,000 is cut to 1,000 and
// gives 1,046.
int ReimSampleTableViewCell::CellHeightWithDetails(const Json& details)
{
    if (!details.is_string() || details.get_ref<const std::string&>().empty())
        return static_cast<int>(kEmptyHeight);
    const double height = platform::measureText(details.get_ref<const std::string&>(), platform::Font::systemFont(16),
        kSampleTextWidth).height;
    return static_cast<int>(std::ceil(std::min(height, kSampleTextMaxHeight)) + kSampleTextExtra);
}

void ReimSampleTableViewCell::setOnSizeChange(std::function<void(const std::string&, double)> onSizeChange)
{
    onSizeChange_ = std::move(onSizeChange);
    // The row grows with its text instead.
    inputView_->setScrollEnabled(false);
}

// Reached from both the field and the text view. The callback receives the row itself, so it can
// read itemId.
void ReimSampleTableViewCell::inputBegan()
{
    if (touchInCell)
        touchInCell(*this);
}

void ReimSampleTableViewCell::fieldEnded()
{
    // Stripping the sign before storing keeps itemValue free of it. For type 3 one sign is then
    // put back in the field, so "￥12" edited again and again stays "￥12" while itemValue is "12".
    itemValue = withoutYuanSigns(inputField_->text());
    if (cellType_ == 3)
        inputField_->setText(std::string(kYuan) + itemValue);
    if (touchOutCell)
        touchOutCell(itemValue);
}

void ReimSampleTableViewCell::textViewEnded()
{
    // Free text is kept as typed, including any yuan signs.
    itemValue = inputView_->text();
    if (touchOutCell)
        touchOutCell(itemValue);
}

void ReimSampleTableViewCell::textViewChanged()
{
    // Without a size handler the text view keeps its height, as nobody would resize the row around
    // it.
    if (!onSizeChange_)
        return;
    auto frame = inputView_->frame();
    // 100000 stands for unlimited height, so only the width constrains the text. Rounding up gives
    // whole points, which lets the change be compared with 0 exactly.
    const double fitted = std::ceil(inputView_->sizeThatFits({ frame.width(), 100000 }).height);
    const double change = fitted - frame.height();
    if (change == 0)
        return;
    // The new height is stored before the callback, so the next change counts from it. Growing
    // from 30 to 49 reports 19, and deleting that line again reports -19.
    frame.size.height = fitted;
    inputView_->setFrame(frame);
    onSizeChange_(inputView_->text(), change);
}

bool ReimSampleTableViewCell::resignFirstResponder()
{
    // Either input may have the focus, so both are asked to give it up. The returned value is the
    // row's own, not theirs.
    inputField_->resignFirstResponder();
    inputView_->resignFirstResponder();
    return TableViewCell::resignFirstResponder();
}

void ReimSampleTableViewCell::layoutSubviews()
{
    TableViewCell::layoutSubviews();
    const double width = contentView()->bounds().width();
    const double textWidth = std::max(0.0, width - 32);
    auto frame = detailsLabel_->frame();
    frame.size.width = textWidth;
    // Inverse of CellHeightWithDetails: a height of 85 leaves 39 for the text, and the empty 68
    // leaves the minimum of 22.
    frame.size.height = std::max(22.0, contentView()->bounds().height() - 46);
    detailsLabel_->setFrame(frame);
    nameLabel_->setFrame({ nameLabel_->frame().origin, { textWidth, 18 } });
    inputField_->setFrame({ inputField_->frame().origin, { textWidth, 22 } });
    // The height is left alone because textViewChanged sets it; a fixed one here would undo the
    // growth at the next layout. The extra 8 points let the view, which starts at 12, reach 4
    // points beyond the labels on both sides.
    inputView_->setFrame({ inputView_->frame().origin, { textWidth + 8, inputView_->frame().height() } });
}
