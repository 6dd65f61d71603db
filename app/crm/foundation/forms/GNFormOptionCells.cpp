/*
 * Lets the user pick a field's option on a wheel or on segments. In both cells update() fills the
 * control from the field, and a choice goes back through setOptionSelected() before the row's
 * action runs. Wheel rows and segments use the field's option positions directly, with the
 * placeholder at 0 when there is one.
 */
#include "crm/foundation/forms/GNFormOptionCells.h"

#include "platform/ui/Label.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TableView.h"

// --- Wheel ---

void GNFormOptionPickerCell::setUp()
{
    pickerView_ = std::make_shared<platform::PickerView>(platform::Rect(0, 0, 320, 216));
    // shared_from_this() works only once a shared_ptr owns the cell, which is why the wiring is
    // here and not in a constructor.
    auto self = std::static_pointer_cast<GNFormOptionPickerCell>(shared_from_this());
    pickerView_->setDataSource(self);
    pickerView_->setDelegate(self);
}

void GNFormOptionPickerCell::update()
{
    const auto& f = *field();
    textLabel()->setText(f.title());
    detailTextLabel()->setText(f.fieldDescription());
    pickerView_->reloadAllComponents();
    std::optional<int> row;
    const GNValue value = f.value();
    if (!value.isNothing())
        for (std::size_t i = 0; i < f.options().size(); ++i)
            if (f.options()[i].looselyEquals(value))
                row = static_cast<int>(i);
    // options() leaves the placeholder out while the wheel shows it first. With options A, B, C
    // and a placeholder, value B is found at 1 and selects row 2; no match selects row 0. Without
    // a placeholder, no match leaves the wheel where it is.
    if (!f.placeholder().isNone())
        row = row ? *row + 1 : 0;
    if (row)
        pickerView_->selectRow(*row, 0, false);
}

void GNFormOptionPickerCell::didSelectWithTableView(platform::TableView& table, const std::shared_ptr<platform::ViewController>&)
{
    // A second tap on the open row puts the wheel away.
    if (isFirstResponder())
        resignFirstResponder();
    else
        becomeFirstResponder();
    if (auto ip = table.indexPathForCell(*this))
        table.deselectRow(*ip, true);
}

int GNFormOptionPickerCell::numberOfRows(platform::PickerView&, int)
{
    // The wheel is wired in setUp() and may ask for rows before the cell has a field.
    return field() ? static_cast<int>(field()->optionCount()) : 0;
}

std::string GNFormOptionPickerCell::titleForRow(platform::PickerView&, int row, int)
{
    return field() ? field()->optionDescriptionAtIndex(static_cast<std::uint64_t>(row)) : std::string();
}

void GNFormOptionPickerCell::didSelectRow(platform::PickerView&, int row, int)
{
    auto f = field();
    if (!f || row < 0)
        return;
    auto keep = shared_from_this();
    f->setOptionSelected(true, static_cast<std::uint64_t>(row));
    std::string text = f->fieldDescription();
    if (text.empty())
        text = f->placeholder().isText() ? f->placeholder().asText() : fieldDescription(f->placeholder());
    // Just the text is refreshed here; update() would also reload the wheel the user has just
    // turned.
    detailTextLabel()->setText(text);
    setNeedsLayout();
    runAction();
}

// --- Segments ---

void GNFormOptionSegmentsCell::setUp()
{
    setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    segmentedControl_ = std::make_shared<platform::SegmentedControl>(std::vector<std::string> {}, platform::Rect(0, 0, 160, 29));
    contentView()->addSubview(segmentedControl_);
    // The cell owns the control and the control owns this handler, so a strong capture would keep
    // both alive for good.
    std::weak_ptr<GNFormOptionSegmentsCell> weak = std::static_pointer_cast<GNFormOptionSegmentsCell>(shared_from_this());
    segmentedControl_->addTarget(platform::ControlEvent::ValueChanged, [weak](platform::Control&) {
        if (auto self = weak.lock())
            self->valueChanged();
    });
}

void GNFormOptionSegmentsCell::update()
{
    const auto& f = *field();
    textLabel()->setText(f.title());
    segmentedControl_->removeAllSegments();
    // -1 means that no segment is selected.
    int selected = -1;
    for (std::uint64_t i = 0; i < f.optionCount(); ++i) {
        segmentedControl_->insertSegment(f.optionDescriptionAtIndex(i), static_cast<std::size_t>(i));
        if (f.isOptionSelectedAtIndex(i))
            selected = static_cast<int>(i);
    }
    segmentedControl_->setSelectedSegmentIndex(selected);
}

void GNFormOptionSegmentsCell::layoutSubviews()
{
    GNFormBaseCell::layoutSubviews();
    fitTitleWidth();
    // The title must be fitted first, since the segments start 10 after it. A title at 15 and 80
    // wide in content of 320 by 44 gives x = 105, width 205 and, at height 29, y = 7.5.
    auto title = textLabel()->frame();
    const auto content = contentView()->bounds();
    const double x = title.x() + title.width() + 10;
    const double h = segmentedControl_->frame().height() > 0 ? segmentedControl_->frame().height() : 29;
    segmentedControl_->setFrame(platform::Rect(x, (content.height() - h) / 2, std::max(0.0, content.width() - x - 10), h));
}

void GNFormOptionSegmentsCell::valueChanged()
{
    auto f = field();
    if (!f)
        return;
    auto keep = shared_from_this();
    const auto chosen = segmentedControl_->selectedSegmentIndex();
    // Each option is written, not just the chosen one, so the earlier choice is cleared as well.
    for (std::uint64_t i = 0; i < f->optionCount(); ++i)
        f->setOptionSelected(static_cast<int>(i) == chosen, i);
    runAction();
}
