/*
 * Runs one row of an approval form, from building its views to handing back what was entered.
 * runSetUp() makes the views once, setDict() stores the field and calls renderUI() to copy it into
 * them, and layoutSubviews() places them. What the user types stays in the text field or text
 * view: validateCell() and getCellInput() read whichever of the two is not hidden, while dict_
 * keeps the field as it was set. Focus and edits leave through becomeFirstResponderBlock and
 * valueChangedBlock. The protected helpers give subclasses tap areas, fold-out wheels and footers.
 */
#include "approvals/ReviewTableViewCell.h"

#include <algorithm>
#include <map>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/customViews/OASeparatorView.h"
#include "SDK/customViews/OATextFiled.h"
#include "approvals/ReviewFieldRules.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace {

const platform::Color kTitleColor = platform::Color::rgb(102, 102, 102);
const platform::Color kValueColor = platform::Color::rgb(51, 51, 51);
const platform::Color kPlaceholderColor = platform::Color::rgb(153, 153, 153);
const platform::Color kSeparatorColor = platform::Color::rgb(216, 216, 216);

std::shared_ptr<OASeparatorView> makeSeparator()
{
    auto line = std::make_shared<OASeparatorView>();
    line->setSeperatorColor(kSeparatorColor);
    return line;
}

} // namespace

std::shared_ptr<platform::Image> reviewBundleImage(const std::string& name)
{
    // Main thread only, as every cell.
    static auto& images = *new std::map<std::string, std::shared_ptr<platform::Image>>();
    auto found = images.find(name);
    if (found != images.end())
        return found->second;
    auto image = bundleImage(name);
    // Whatever came back is kept, even a null, so a name that gave no picture is not looked up
    // again.
    images.emplace(name, image);
    return image;
}

// No views are made here: setUp() needs sharedFromThis(), which works only once a shared_ptr owns
// the cell. dict_ starts as an empty object so that it can be read before the first setDict().
ReviewTableViewCell::ReviewTableViewCell()
    : TableViewCell(platform::TableViewCellStyle::Default, "ReviewTableViewCell")
    , dict_(std::make_unique<Json>(Json::object()))
{
}

// Defined here, where Json is a complete type, because unique_ptr needs that to delete it.
ReviewTableViewCell::~ReviewTableViewCell() = default;

void ReviewTableViewCell::runSetUp()
{
    if (setUpDone_)
        return;
    // Set before the call, so a setUp() that reaches runSetUp() again does not build the views
    // twice.
    setUpDone_ = true;
    setUp();
}

// Overrides call this first, since the accessors such as textField() return null until it has run.
void ReviewTableViewCell::setUp()
{
    setBackgroundColor(platform::Color::whiteColor());
    setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    setClipsToBounds(true);
    setSeparatorInset({ 0, 2000, 0, 0 });
    auto content = contentView();

    titleLabel_ = std::make_shared<platform::Label>();
    titleLabel_->setTextColor(kTitleColor);
    titleLabel_->setFont(platform::Font::named("HelveticaNeue", 16));
    content->addSubview(titleLabel_);

    textField_ = std::make_shared<OATextFiled>();
    textField_->setTextColor(kValueColor);
    textField_->setFont(platform::Font::systemFont(16));
    textField_->setBorderStyle(platform::TextBorderStyle::None);
    textField_->setClearButtonMode(platform::TextFieldViewMode::Never);
    textField_->setBackgroundColor(platform::Color::clear());
    content->addSubview(textField_);

    textView_ = std::make_shared<platform::TextView>();
    textView_->setTextColor(kValueColor);
    textView_->setFont(platform::Font::systemFont(16));
    textView_->setBackgroundColor(platform::Color::clear());
    textView_->setScrollEnabled(false);
    textView_->setShowsVerticalScrollIndicator(false);
    textView_->setShowsHorizontalScrollIndicator(false);
    content->addSubview(textView_);

    defaultValueLabel_ = std::make_shared<platform::Label>();
    defaultValueLabel_->setTextColor(kPlaceholderColor);
    defaultValueLabel_->setFont(platform::Font::systemFont(16));
    defaultValueLabel_->setNumberOfLines(0);
    // The label lies over the text field and the text view, so it must let taps through to them.
    defaultValueLabel_->setUserInteractionEnabled(false);
    content->addSubview(defaultValueLabel_);

    accessoryIconView_ = std::make_shared<platform::ImageView>();
    accessoryIconView_->setImage(reviewBundleImage("list_arrow_right"));
    accessoryIconView_->setHidden(true);
    content->addSubview(accessoryIconView_);

    topSeperator_ = makeSeparator();
    bottomSeperator_ = makeSeparator();
    // These lines belong to the cell, not to its content view, so a subclass that empties the
    // content view, as ReviewTableViewCell_textView does, keeps them.
    addSubview(topSeperator_);
    addSubview(bottomSeperator_);

    auto self = std::static_pointer_cast<ReviewTableViewCell>(sharedFromThis());
    textField_->setDelegate(std::static_pointer_cast<platform::TextFieldDelegate>(self));
    textView_->setDelegate(std::static_pointer_cast<platform::TextViewDelegate>(self));
    // The cell owns the text field and the field owns this handler; a strong pointer here would
    // close the circle and keep the cell alive for good.
    std::weak_ptr<ReviewTableViewCell> weak = self;
    textField_->addTarget(platform::ControlEvent::EditingChanged, [weak](platform::Control&) {
        if (auto cell = weak.lock())
            cell->textFieldDidChanged();
    });
}

// The type is part of the identifier, so rows of different types are kept apart: type "number"
// gives "ReviewTableViewCell_Identifier_number".
std::string ReviewTableViewCell::cellIdentifierForData(const Json& field)
{
    return "ReviewTableViewCell_Identifier_" + jsonStringAtPath(field, "type");
}

// The null checks let it be called before setUp(), but the views then miss the setting. The top
// line is hidden for either value.
void ReviewTableViewCell::setCanEdit(bool canEdit)
{
    canEdit_ = canEdit;
    if (textField_)
        textField_->setUserInteractionEnabled(canEdit);
    if (textView_)
        textView_->setUserInteractionEnabled(canEdit);
    if (topSeperator_)
        topSeperator_->setHidden(true);
}

const Json& ReviewTableViewCell::dict() const
{
    return *dict_;
}

void ReviewTableViewCell::setDict(const Json& field)
{
    *dict_ = field.is_object() ? field : Json::object();
    // Readers may rely on "properties" being an object: {"id":"3","properties":null} is stored as
    // {"id":"3","properties":{}}.
    if (!dict_->contains("properties") || !(*dict_)["properties"].is_object())
        (*dict_)["properties"] = Json::object();
    // Both are read before renderUI(), which asks isRequired() whether to add the optional suffix.
    typeID_ = jsonStringAtPath(*dict_, "id");
    required_ = reviewIsRequired(*dict_);
    renderUI();
}

Json ReviewTableViewCell::propertiesDict() const
{
    return reviewProperties(*dict_);
}

bool ReviewTableViewCell::isRequired() const
{
    return required_;
}

// Read back from the label, so anything a subclass appended, such as the unit of a number row,
// also appears in the message validateCell() builds.
std::string ReviewTableViewCell::title() const
{
    return titleLabel_ ? titleLabel_->text() : std::string();
}

// Does nothing until the views exist. Only the input being shown gets the value; the other one
// keeps its old text, which is harmless because the readers skip a hidden input.
void ReviewTableViewCell::renderUI()
{
    if (!titleLabel_)
        return;
    titleLabel_->setText(reviewTitle(*dict_));
    const std::string value = reviewValueText(*dict_);
    const bool multiLine = showMultipleLineText();
    textView_->setHidden(!multiLine);
    textField_->setHidden(multiLine);
    if (multiLine)
        textView_->setText(value);
    else
        textField_->setText(value);
    std::string placeholder = jsonStringAtPath(*dict_, "properties/placeholder");
    if (!isRequired())
        placeholder += kReviewOptionalSuffix;
    defaultValueLabel_->setText(placeholder);
    // Has to follow the setText calls, as it looks at the text now in the input.
    updatePlaceHolderStatus();
    setNeedsLayout();
}

void ReviewTableViewCell::updatePlaceHolderStatus()
{
    if (!defaultValueLabel_)
        return;
    const bool hasText = showMultipleLineText() ? !textView_->text().empty() : !textField_->text().empty();
    defaultValueLabel_->setHidden(hasText);
}

// A cell that has no size yet counts as 320 points wide, so heights can be measured before the
// first layout.
double ReviewTableViewCell::cellWidth() const
{
    double width = bounds().size.width;
    return width > 0 ? width : 320;
}

// Measures at the width layoutSubviews() gives the label: 320 - 14 - 10 = 296 points with the
// default gap. The floor of 1 keeps the width positive when the gap is large.
double ReviewTableViewCell::getDefautLabelHeight() const
{
    const double w = cellWidth() - 14 - leftGap_;
    return platform::measureText(defaultValueLabel_->text(), defaultValueLabel_->font(), std::max(1.0, w)).height;
}

// Checks for emptiness alone, so a single space passes. With both inputs hidden a required field
// counts as empty.
std::string ReviewTableViewCell::validateCell()
{
    if (!isRequired())
        return {};
    bool empty = true;
    if (textField_ && !textField_->isHidden())
        empty = textField_->text().empty();
    else if (textView_ && !textView_->isHidden())
        empty = textView_->text().empty();
    return empty ? reviewRequiredMessage(title()) : std::string();
}

Json ReviewTableViewCell::getCellInput()
{
    // A cell whose type was not set, or was cleared by prepareForReuse(), sends "" whatever its
    // input shows, so setCellType() must have run before the value is collected.
    if (cellType_ == ReviewFieldType::Unknown)
        return "";
    if (textField_ && !textField_->isHidden())
        return textField_->text();
    if (textView_ && !textView_->isHidden())
        return textView_->text();
    return jsonAbsent();
}

double ReviewTableViewCell::contentHeight()
{
    return kCellHeight;
}

platform::Rect ReviewTableViewCell::visibleRect()
{
    return bounds();
}

// The completion runs before this call returns, so a caller must be ready for it at once.
void ReviewTableViewCell::uploadDataAsync(std::function<void(bool)> completion)
{
    if (completion)
        completion(true);
}

void ReviewTableViewCell::setLeftGap(double gap)
{
    leftGap_ = gap;
    setNeedsLayout();
}

// The button comes without a frame; the caller places it during layout. onTap must not be empty,
// as it is called unchecked, and it should hold the cell weakly, because the cell's own view tree
// keeps the button and so the closure.
std::shared_ptr<platform::Button> ReviewTableViewCell::addClickArea(std::function<void()> onTap)
{
    auto button = std::make_shared<platform::Button>();
    button->setBackgroundColor(platform::Color::clear());
    button->addTarget(platform::ControlEvent::TouchUpInside, [onTap = std::move(onTap)](platform::Control&) { onTap(); });
    contentView()->addSubview(button);
    return button;
}

void ReviewTableViewCell::showOpenState(bool open, platform::View* wheel)
{
    textField()->setTextColor(open ? platform::Color::rgb(40, 136, 245) : platform::Color::black());
    setAccessoryImage(open ? "list_arrow_top" : "list_arrow_bottom");
    if (wheel)
        wheel->setHidden(!open);
    setNeedsLayout();
}

// The click area stops at 80 points so that the wheel below it gets its own touches. The wheel
// spans 80 to 80 + 162 = 242, the height an open row needs.
void ReviewTableViewCell::layoutOpenableRow(platform::Button& clickArea, platform::View* wheel)
{
    clickArea.setFrame({ 0, 0, bounds().size.width, kCellHeight });
    contentView()->bringSubviewToFront(&clickArea);
    if (wheel)
        wheel->setFrame({ 0, kCellHeight, bounds().size.width, kPickerHeight });
}

// The footer is not added to any view; the caller places it. Its width is the cell's at this
// moment and does not follow later changes here.
std::shared_ptr<platform::Button> ReviewTableViewCell::makeAddFooter(const std::string& title, double height,
    std::function<void()> onTap)
{
    auto footer = std::make_shared<platform::Button>(platform::Rect { 0, 0, cellWidth(), height });
    footer->setTitle(title);
    footer->setTitleColor(platform::Color::rgb(40, 136, 229));
    footer->titleLabel()->setFont(platform::Font::systemFont(15));
    footer->addTarget(platform::ControlEvent::TouchUpInside, [onTap = std::move(onTap)](platform::Control&) { onTap(); });
    return footer;
}

void ReviewTableViewCell::setAccessoryImage(const std::string& name)
{
    if (accessoryIconView_)
        accessoryIconView_->setImage(reviewBundleImage(name));
}

void ReviewTableViewCell::layoutSubviews()
{
    TableViewCell::layoutSubviews();
    // setUp() makes all the views together, so this one check covers the unchecked uses below.
    if (!titleLabel_)
        return;
    const double width = bounds().size.width;
    // Leaves 14 points free on the right. In a row 375 wide with a gap of 10, the title and text
    // field run from x = 10 to 361.
    const double w = width - 14;
    const double g = leftGap_;
    titleLabel_->setFrame({ g, 10, w - g, 20 });
    textField_->setFrame({ g, 40, w - g, 30 });
    // Keeps a height that a text area has already grown to; a fixed 45 would cut its text off at
    // every layout pass.
    double textHeight = std::max(45.0, textView_->frame().size.height);
    textView_->setFrame({ g - 4, 37, w - g + 5, textHeight });
    defaultValueLabel_->setFrame({ g, 40, w - g, getDefautLabelHeight() });
    accessoryIconView_->setFrame({ w - 20, 45, 20, 20 });
    accessoryIconView_->setHidden(!showAccessoryIcon());
    // The sign follows the current field: made when first needed, dropped when a reused cell
    // receives a field outside the formula.
    if (reviewIsInFormula(*dict_)) {
        if (!formulaSign_) {
            formulaSign_ = std::make_shared<platform::ImageView>();
            formulaSign_->setImage(reviewBundleImage("review_formula_sign"));
            formulaSign_->setContentMode(platform::ContentMode::Right);
            contentView()->addSubview(formulaSign_);
        }
        // Centres the 16-point sign on the 20-point title line: y = 10 + 2 = 12.
        formulaSign_->setFrame({ w - 52, 10 + (20 - 16) / 2.0, 52, 16 });
    } else if (formulaSign_) {
        formulaSign_->removeFromSuperview();
        formulaSign_ = nullptr;
    }
    topSeperator_->setFrame({ 0, 0, width, 1 });
    bottomSeperator_->setFrame({ 0, bounds().size.height - 1, width, 1 });
    bringSubviewToFront(topSeperator_.get());
    bringSubviewToFront(bottomSeperator_.get());
    layoutFixedBottomSeperator();
}

// The line is hidden, not destroyed, while the row is read-only or did not ask for it, so it can
// return at a later layout.
void ReviewTableViewCell::layoutFixedBottomSeperator()
{
    if (!wantsFixedSeperator_ || !canEdit_) {
        if (fixedBottomSeperator_)
            fixedBottomSeperator_->setHidden(true);
        return;
    }
    if (!fixedBottomSeperator_) {
        fixedBottomSeperator_ = makeSeparator();
        contentView()->addSubview(fixedBottomSeperator_);
    }
    fixedBottomSeperator_->setHidden(false);
    fixedBottomSeperator_->setFrame({ leftGap_, kCellHeight, bounds().size.width - leftGap_, 1 });
    // A wheel's frame starts at this same y of 80, so the line has to be in front to stay visible.
    contentView()->bringSubviewToFront(fixedBottomSeperator_.get());
}

// Clears what was read from the field. The texts in the views, canEdit_ and the two blocks stay as
// they are, so the next user of the cell has to set its own.
void ReviewTableViewCell::prepareForReuse()
{
    cellType_ = ReviewFieldType::Unknown;
    *dict_ = Json::object();
    typeID_.clear();
    required_ = false;
    if (textField_)
        textField_->setPlaceholder({});
}

void ReviewTableViewCell::textFieldDidBeginEditing(platform::TextField&)
{
    notifyFocus();
}

void ReviewTableViewCell::textViewDidBeginEditing(platform::TextView&)
{
    notifyFocus();
}

void ReviewTableViewCell::textFieldDidChanged()
{
    updatePlaceHolderStatus();
    notifyChange(textField_->text());
}

void ReviewTableViewCell::notifyFocus()
{
    if (becomeFirstResponderBlock) {
        // The block may drop the last other reference to this cell, for instance by rebuilding the
        // table; this one keeps the cell, and the block stored in it, alive until the call is
        // over.
        auto keep = sharedFromThis();
        becomeFirstResponderBlock(*this);
    }
}

void ReviewTableViewCell::notifyChange(const Json& value)
{
    if (valueChangedBlock) {
        auto keep = sharedFromThis();
        valueChangedBlock(*this, value);
    }
}
