/*
 * Configures and lays out what form row cells have in common, and keeps a registry that makes
 * cells by class name. Setting a field stores it, refreshes the cell and requests layout; layout
 * then reads the same field to decide whether the title sits above the value. Key paths adjust
 * labels, accessory and selection style from data. The size helpers need only a field and a size,
 * while the navigation helpers find the surrounding table and the row that follows.
 */
#include "crm/foundation/forms/GNFormBaseCell.h"

#include <cmath>
#include <map>

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "platform/foundation/Utf16.h"
#include "platform/graphics/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

using platform::TableViewCellAccessoryType;

GNFormBaseCell::GNFormBaseCell(platform::TableViewCellStyle style, std::string reuseIdentifier)
    : CrmBaseTableViewCell(style, std::move(reuseIdentifier))
{
    auto title = textLabel();
    // The smallest text is 12 points, given as a fraction of the font size: about 0.71 for 17
    // points. It uses the title font set at this moment, so a later font change needs a new
    // factor.
    title->setMinimumScaleFactor(12.0 / title->font().pointSize());
    auto detail = detailTextLabel();
    detail->setFont(platform::Font::systemFont(17));
    detail->setMinimumScaleFactor(12.0 / 17.0);
}

GNFormBaseCell::~GNFormBaseCell() = default;

void GNFormBaseCell::setField(std::shared_ptr<GNFormField> field)
{
    // Stored first because update takes no argument and the new field must already be in place.
    // Layout follows since the title's position depends on the field.
    field_ = std::move(field);
    update();
    setNeedsLayout();
}

std::shared_ptr<platform::ImageView> GNFormBaseCell::checkView()
{
    // Made on first use, so rows that never show a check carry no extra view. In a 320 by 44 cell
    // it starts at x 320 - 16 - 24 = 280 and y 22 - 12 = 10.
    if (!checkView_) {
        const auto b = bounds();
        checkView_ = std::make_shared<platform::ImageView>(platform::Rect(b.width() - 16 - 24, b.height() / 2 - 12, 24, 24));
        checkView_->setImage(bundleImage("checkBox.png"));
        contentView()->addSubview(checkView_);
    }
    return checkView_;
}

void GNFormBaseCell::setCheckIcon(bool shown)
{
    // Hiding an icon that was never made must not create it.
    if (!shown && !checkView_)
        return;
    checkView()->setHidden(!shown);
}

void GNFormBaseCell::didSelectWithTableView(platform::TableView&, const std::shared_ptr<platform::ViewController>&) { }

bool GNFormBaseCell::setValueForKeyPath(const std::string& keyPath, const GNValue& value)
{
    // Reported as handled but without effect: the style is a constructor argument and isn't
    // changed here.
    if (keyPath == "style")
        return true;
    // Clamping keeps the cast within 0 to 4, so 9 becomes 4 and -1 becomes 0.
    auto alignment = [&value] { return static_cast<platform::TextAlignment>(std::clamp<std::int64_t>(value.asInt64(), 0, 4)); };
    if (keyPath == "textLabel.textAlignment") {
        textLabel()->setTextAlignment(alignment());
        return true;
    }
    if (keyPath == "detailTextLabel.textAlignment") {
        detailTextLabel()->setTextAlignment(alignment());
        return true;
    }
    if (keyPath == "textLabel.text") {
        textLabel()->setText(value.textForm());
        return true;
    }
    if (keyPath == "detailTextLabel.text") {
        detailTextLabel()->setText(value.textForm());
        return true;
    }
    if (keyPath == "detailTextLabel.numberOfLines") {
        detailTextLabel()->setNumberOfLines(static_cast<int>(value.asInt64()));
        return true;
    }
    if (keyPath == "accessoryType") {
        // Goes through the field-aware setter, so a boolean or option row keeps its check icon
        // whatever accessory is given.
        setFieldAccessoryType(static_cast<TableViewCellAccessoryType>(std::clamp<std::int64_t>(value.asInt64(), 0, 4)));
        return true;
    }
    if (keyPath == "selectionStyle") {
        setSelectionStyle(static_cast<platform::TableViewCellSelectionStyle>(std::clamp<std::int64_t>(value.asInt64(), 0, 3)));
        return true;
    }
    return false;
}

void GNFormBaseCell::setFieldAccessoryType(TableViewCellAccessoryType type)
{
    // These rows show their value as a check icon and drop the requested accessory. The value is
    // read at this call, so the icon follows a later change only when this runs again.
    if (field_ && (field_->type() == gnform::kTypeBoolean || field_->type() == gnform::kTypeOption)) {
        setAccessoryType(TableViewCellAccessoryType::None);
        setCheckIcon(field_->value().asBool());
        return;
    }
    setAccessoryType(type);
}

std::shared_ptr<platform::TableView> GNFormBaseCell::formTableView() const
{
    if (auto table = tableView())
        return table;
    // With no table recorded on the cell, the nearest table view among its ancestors is used.
    for (auto v = superview(); v; v = v->superview())
        if (auto table = std::dynamic_pointer_cast<platform::TableView>(v))
            return table;
    return nullptr;
}

std::optional<platform::IndexPath> GNFormBaseCell::indexPathForNextCell() const
{
    auto table = formTableView();
    if (!table)
        return std::nullopt;
    auto here = table->indexPathForCell(*this);
    if (!here)
        return std::nullopt;
    if (here->row + 1 < table->numberOfRows(here->section))
        return platform::IndexPath { here->section, here->row + 1 };
    // Empty sections are skipped. With sections of 2, 0 and 3 rows, the cell after section 0, row
    // 1 is section 2, row 0; after the last row there is none.
    for (int s = here->section + 1; s < table->numberOfSections(); ++s)
        if (table->numberOfRows(s) > 0)
            return platform::IndexPath { s, 0 };
    return std::nullopt;
}

std::shared_ptr<platform::TableViewCell> GNFormBaseCell::nextCell() const
{
    auto next = indexPathForNextCell();
    auto table = formTableView();
    return next && table ? table->cellForRow(*next) : nullptr;
}

GNValue GNFormBaseCell::sender()
{
    // shared_from_this needs a cell already owned by a shared pointer, so this can't be used in a
    // constructor.
    return GNValue::object(std::static_pointer_cast<GNFormBaseCell>(shared_from_this()));
}

void GNFormBaseCell::runAction()
{
    if (!field_)
        return;
    // The row may be rebuilt by its own action: keep it for the call.
    auto field = field_;
    if (const auto* action = field->action().asAction(); action && action->run)
        action->run(sender());
}

double GNFormBaseCell::heightForFieldSize(const GNFormField& field, platform::Size size)
{
    const double t = field.isTitleUp() && !field.title().empty() ? 21 : 0;
    // Narrowing to float before rounding up drops tiny excesses: 20.0000001 counts as 20, not 21.
    // A height of 20 gives 20 + 24 = 44, or 65 with a title above.
    return std::max(44.0, t + std::ceil(static_cast<float>(size.height)) + 12 + 12);
}

double GNFormBaseCell::widthForField(const GNFormField& field, double width)
{
    // A title beside the value is estimated at 17 points per UTF-16 unit, without measuring. For
    // width 320 and a four-unit title, 320 - 68 - 20 leaves 232, or 199 with the arrow.
    const double title = field.isTitleUp() ? 8 : 17.0 * static_cast<double>(platform::utf16Length(field.title()));
    const double arrow = field.type() == gnform::kTypeLabel2Edit || field.isSubform() ? 33 : 0;
    return width - title - 10 - 10 - arrow;
}

void GNFormBaseCell::fitTitleWidth()
{
    auto title = textLabel();
    auto f = title->frame();
    const double fitting = title->text().empty() ? 0 : title->sizeThatFits({ 0, 0 }).width;
    // A measured width of 60 becomes 97 and 300 becomes 240. An empty title gets 0, not the
    // minimum, so it takes no room.
    f.size.width = title->text().empty() ? 0 : std::clamp(fitting, 97.0, 240.0);
    title->setFrame(f);
}

void GNFormBaseCell::layoutSubviews()
{
    // The base class goes first; otherwise it could overwrite the frames set below.
    CrmBaseTableViewCell::layoutSubviews();
    if (checkView_) {
        const auto b = bounds();
        checkView_->setFrame(platform::Rect(b.width() - 16 - 24, b.height() / 2 - 12, 24, 24));
    }
    if (!field_ || !field_->isTitleUp())
        return;
    auto title = textLabel();
    auto detail = detailTextLabel();
    auto tf = title->frame();
    const double fitting = title->text().empty() ? 0 : title->sizeThatFits({ 0, 0 }).width;
    // The title starts at 12 and the value 26 lower, at 38. The value's width is the content width
    // less 28, the same deduction widthForField makes for a raised title without an arrow.
    title->setFrame(platform::Rect(tf.x(), 12, std::clamp(fitting, 97.0, 240.0), tf.height() > 0 ? tf.height() : 21));
    detail->setTextAlignment(platform::TextAlignment::Left);
    const double width = contentView()->bounds().width() - 10 - 10 - 8;
    const double height = detail->sizeThatFits({ width, 0 }).height;
    detail->setFrame(platform::Rect(title->frame().x(), title->frame().y() + 26, width, height));
}

void GNFormBaseCell::resignFirstResponderIn(platform::TableView& table)
{
    auto self = std::static_pointer_cast<platform::View>(table.shared_from_this());
    // When the table itself has the focus, giving it up is enough and the search is skipped.
    if (table.isFirstResponder()) {
        table.resignFirstResponder();
        return;
    }
    if (auto focused = findFirstResponder(self))
        focused->resignFirstResponder();
    // Cells that are first responder themselves (the date and wheel cells).
    for (const auto& cell : table.visibleCells())
        if (cell->isFirstResponder())
            cell->resignFirstResponder();
}

namespace {

struct FormCellEntry {
    GNFormCells::Factory factory;
    GNFormCells::Height height;
};

std::map<std::string, FormCellEntry, std::less<>>& formCellRegistry()
{
    // Built on first use, so cells may register during static initialization in whatever order the
    // sources run.
    static std::map<std::string, FormCellEntry, std::less<>> registry;
    return registry;
}

} // namespace

void GNFormCells::registerCell(const std::string& name, Factory factory, Height height)
{
    // Registering a name again replaces both its factory and its height function.
    formCellRegistry()[name] = FormCellEntry { std::move(factory), std::move(height) };
}

// Tells only that the name is registered; make still returns null if the entry's factory is empty.
bool GNFormCells::isCellClass(const std::string& name) { return formCellRegistry().count(name) > 0; }

std::shared_ptr<GNFormBaseCell> GNFormCells::make(const std::string& name, platform::TableViewCellStyle style)
{
    auto it = formCellRegistry().find(name);
    return it == formCellRegistry().end() || !it->second.factory ? nullptr : it->second.factory(style);
}

const GNFormCells::Height* GNFormCells::height(const std::string& name)
{
    auto it = formCellRegistry().find(name);
    // Points into the registry entry. Map nodes stay put when others are added, but registering
    // this name again changes the function behind the pointer.
    return it == formCellRegistry().end() || !it->second.height ? nullptr : &it->second.height;
}
