/*
 * Puts a form on screen as a table and answers the table's data source and delegate calls from it.
 * setForm turns the form into sections, and a row's index path is looked up in them to find its
 * field; the field's own class, value class or type then picks the cell class. A cell is made
 * empty in cellForRow, gets its field in willDisplayCell and acts on a tap in didSelectRow.
 * Lookups and actions not settled here go on to the parent controller, and an outside delegate is
 * consulted in many of the table's calls. Index paths and field pointers hold only until the
 * sections are rebuilt.
 */
#include "crm/foundation/forms/GNFormTableController.h"

#include <algorithm>

#include <cstdio>

#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "crm/foundation/forms/GNFormBaseCell.h"
#include "crm/foundation/forms/GNFormClasses.h"
#include "crm/foundation/forms/GNFormTextViewCell.h"
#include "crm/foundation/forms/GNFormViewController.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/UIAnimation.h"
#include "platform/ui/ViewController.h"

using platform::IndexPath;
using platform::TableView;

namespace {

// A type with no entry here, such as kTypeOption, ends at the kTypeDefault entry through
// classForType unless an entry is registered for it.
const std::map<std::string, std::string>& defaultFormTypeCells()
{
    // Built once and shared; the constructor copies it, so a registration on one controller does
    // not reach the others.
    static const std::map<std::string, std::string> table {
        { gnform::kTypeDefault, "GNFormDefaultCell" },
        { gnform::kTypeLabel2Edit, "GNFormLabel2EditCell" },
        { gnform::kTypeText, "GNFormTextFieldCell" },
        { gnform::kTypeURL, "GNFormTextFieldCell" },
        { gnform::kTypeEmail, "GNFormTextFieldCell" },
        { gnform::kTypePhone, "GNFormTextFieldCell" },
        { gnform::kTypePassword, "GNFormTextFieldCell" },
        { gnform::kTypeNumber, "GNFormTextFieldCell" },
        { gnform::kTypeFloat, "GNFormTextFieldCell" },
        { gnform::kTypeInteger, "GNFormTextFieldCell" },
        { gnform::kTypeUnsigned, "GNFormTextFieldCell" },
        { gnform::kTypeLongText, "GNFormTextViewCell" },
        { gnform::kTypeBoolean, "GNFormSwitchCell" },
        { gnform::kTypeDate, "GNFormDatePickerCell" },
        { gnform::kTypeTime, "GNFormDatePickerCell" },
        { gnform::kTypeDateTime, "GNFormDatePickerCell" },
        { gnform::kTypeImage, "GNFormImagePickerCell" },
        { gnform::kTypeNote, "GnFormNoteCell" },
    };
    return table;
}

// Called before a registering method touches its table, so a refused name throws and leaves the
// table as it was.
void requireFormCellClass(const std::string& name)
{
    if (!GNFormCells::isCellClass(name))
        throw GNFormsException("Invalid parameter not satisfying: [cellClass conformsToProtocol:@protocol(GNFormFieldCell)] (" + name + ")");
}

void requireFormScreenClass(const std::string& name)
{
    if (!GNFormScreens::isScreenClass(name))
        throw GNFormsException("Invalid parameter not satisfying: [controllerClass conformsToProtocol:@protocol(GNFormFieldViewController)] ("
            + name + ")");
}

// Text is used as it stands, a class gives no title, and other values go through fieldDescription.
std::string sectionTitleText(const GNValue& v)
{
    if (v.isText())
        return v.asText();
    if (v.asClass())
        return {};
    return fieldDescription(v);
}

} // namespace

// The observers capture a bare this, so the destructor has to remove them. self_ is still empty
// here; create fills it in afterwards, which is why nothing in the constructor may hand it out.
GNFormTableController::GNFormTableController()
    : cellClassesForFieldTypes_(defaultFormTypeCells())
    , controllerClassesForFieldTypes_ { { gnform::kTypeDefault, GNFormScreens::kFormScreen } }
{
    GNFormCells::registerBuiltinCells();
    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(this, platform::kKeyboardWillShowNotification,
        [this](const platform::Notification& n) { keyboardWillShow(n); });
    center.addObserver(this, platform::kKeyboardWillHideNotification,
        [this](const platform::Notification& n) { keyboardWillHide(n); });
}

std::shared_ptr<GNFormTableController> GNFormTableController::create()
{
    // self_ is what the table, the sections and queued work receive. A controller made without
    // create would pass them an empty pointer. It is weak, so the controller does not keep itself
    // alive.
    auto controller = std::make_shared<GNFormTableController>();
    controller->self_ = controller;
    return controller;
}

GNFormTableController::~GNFormTableController()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    // The table is shared and may outlive the controller, so both of its links back are cleared.
    if (tableView_) {
        tableView_->setDataSource({});
        tableView_->setDelegate({});
    }
}

void GNFormTableController::setTableView(std::shared_ptr<TableView> table)
{
    tableView_ = std::move(table);
    // Passing null just lets go of the table; the methods that use tableView_ check for that.
    if (!tableView_)
        return;
    tableView_->setDataSource(self_);
    tableView_->setDelegate(self_);
    tableView_->setEditing(false);
    // Rows still have to respond to taps while the table is in editing mode.
    tableView_->setAllowsSelectionDuringEditing(true);
    // Comes last, so that the rows are asked for once the data source and delegate are in place.
    tableView_->reloadData();
}

// Climbs the responder chain from the table and takes the first view controller met. The result is
// null without a table, or when no view controller stands above it.
std::shared_ptr<platform::ViewController> GNFormTableController::tableViewController() const
{
    for (platform::Responder* r = tableView_.get(); r; r = r->nextResponder())
        if (auto* c = dynamic_cast<platform::ViewController*>(r))
            return std::static_pointer_cast<platform::ViewController>(c->shared_from_this());
    return nullptr;
}

void GNFormTableController::setDelegate(std::weak_ptr<GNFormControllerDelegate> delegate)
{
    delegate_ = std::move(delegate);
    if (tableView_) {
        // The table is given this controller again, not the new delegate, which hears of table
        // events only through the forwarding methods below.
        tableView_->setDelegate({});
        tableView_->setDelegate(self_);
    }
}

// Builds new sections and fields, so pointers and index paths taken earlier no longer match. A
// null form leaves no sections. The table is not told; reloadData does both steps.
void GNFormTableController::setForm(std::shared_ptr<GNForm> form)
{
    form_ = std::move(form);
    sections_ = form_ ? GNFormSection::sectionsWithForm(form_, self_) : std::vector<std::shared_ptr<GNFormSection>> {};
}

void GNFormTableController::reloadData()
{
    // The parameter is taken by value, so passing form_ itself is a copy and survives the
    // assignment inside setForm.
    setForm(form_);
    if (tableView_)
        tableView_->reloadData();
}

std::shared_ptr<GNFormSection> GNFormTableController::sectionAtIndex(std::size_t index) const
{
    // Callers cast the table's int section to size_t. A negative one becomes a huge number (-1
    // becomes the largest size_t), fails this test and gives null as well.
    return index < sections_.size() ? sections_[index] : nullptr;
}

std::size_t GNFormTableController::numberOfFieldsInSection(std::size_t section) const
{
    return section < sections_.size() ? sections_[section]->fields().size() : 0;
}

std::shared_ptr<GNFormField> GNFormTableController::fieldForIndexPath(const IndexPath& ip) const
{
    // The signs are checked first because the comparisons below are unsigned.
    if (ip.section < 0 || ip.row < 0 || static_cast<std::size_t>(ip.section) >= sections_.size())
        return nullptr;
    const auto& fields = sections_[ip.section]->fields();
    return static_cast<std::size_t>(ip.row) < fields.size() ? fields[ip.row] : nullptr;
}

// Fields are matched by address, not by key, so a field kept from before a rebuild is not found
// even if the form still has a row with its key.
std::optional<IndexPath> GNFormTableController::indexPathForField(const GNFormField& field) const
{
    for (std::size_t s = 0; s < sections_.size(); ++s) {
        const auto& fields = sections_[s]->fields();
        for (std::size_t r = 0; r < fields.size(); ++r)
            if (fields[r].get() == &field)
                return IndexPath { static_cast<int>(s), static_cast<int>(r) };
    }
    return std::nullopt;
}

void GNFormTableController::enumerateFieldsWithBlock(const FieldVisitor& visitor)
{
    // A copy: a visitor's action may rebuild the sections.
    auto sections = sections_;
    // The section objects themselves are shared with sections_, and each one's rows are copied
    // only when the loop reaches it. A visitor that changes a later section in place therefore has
    // that change visited. The cell value stays empty without a table or when the table gives no
    // form cell for the row, so visitors must accept that.
    for (std::size_t s = 0; s < sections.size(); ++s) {
        auto fields = sections[s]->fields();
        for (std::size_t r = 0; r < fields.size(); ++r) {
            GNValue cell;
            if (tableView_)
                if (auto c = std::dynamic_pointer_cast<GNFormBaseCell>(
                        tableView_->cellForRow(IndexPath { static_cast<int>(s), static_cast<int>(r) })))
                    cell = c->sender();
            visitor(fields[r], cell);
        }
    }
}

// The member pointer says which table to search, so one walk serves cells and screens. The class
// chain is the outer loop and the parent controllers the inner one: a closer class in a parent
// beats an ancestor class here. If B derives from A, with A registered here and B in the parent, a
// B value gets the parent's entry. The walk stops before NSObject, so an entry for that name is
// not reached.
std::optional<std::string> GNFormTableController::classForValueClass(const GNFormField& field,
    std::map<std::string, std::string> GNFormTableController::*table) const
{
    // A subclass of a registered value class (a mutable list, a record
    // derived from another) gets its ancestor's entry.
    for (std::string name = field.valueClass().className(); !name.empty() && name != "NSObject";
         name = GNFormClasses::superclassName(name)) {
        for (const auto* c = this; c; c = c->parent_.get()) {
            const auto& entries = c->*table;
            if (auto it = entries.find(name); it != entries.end())
                return it->second;
        }
    }
    return std::nullopt;
}

// Looks for the exact type here and then up the parents, and only then uses the default entry,
// which is read from this controller alone. A parent's entry for a type thus beats this
// controller's default. The result is empty if there is no default entry here.
std::string GNFormTableController::classForType(const GNFormField& field,
    std::map<std::string, std::string> GNFormTableController::*table) const
{
    if (field.type() != gnform::kTypeDefault) {
        for (const auto* c = this; c; c = c->parent_.get()) {
            const auto& entries = c->*table;
            if (auto it = entries.find(field.type()); it != entries.end())
                return it->second;
        }
    }
    const auto& own = this->*table;
    auto it = own.find(gnform::kTypeDefault);
    return it == own.end() ? std::string() : it->second;
}

// The order is the field's own named class, then the value class, then the type. The value class
// counts only for kTypeDefault rows: a kTypeText row holding a registered class still gets the
// cell for kTypeText.
std::string GNFormTableController::cellClassForField(const GNFormField& field) const
{
    if (field.cellClass().kind == GNValueClass::Kind::Named)
        return field.cellClass().name;
    if (field.type() == gnform::kTypeDefault)
        if (auto found = classForValueClass(field, &GNFormTableController::cellClassesForFieldClasses_))
            return *found;
    return classForType(field, &GNFormTableController::cellClassesForFieldTypes_);
}

// Same order as cellClassForField, but without a first look at a class named by the field.
std::string GNFormTableController::viewControllerClassForField(const GNFormField& field) const
{
    if (field.type() == gnform::kTypeDefault)
        if (auto found = classForValueClass(field, &GNFormTableController::controllerClassesForFieldClasses_))
            return *found;
    return classForType(field, &GNFormTableController::controllerClassesForFieldTypes_);
}

// Replaces the whole type table, so entries registered for single types are lost. Call it before
// registerViewControllerClassForFieldType, not after. The entries by value class stay.
void GNFormTableController::registerDefaultViewControllerClass(const std::string& controllerClass)
{
    requireFormScreenClass(controllerClass);
    controllerClassesForFieldTypes_ = { { gnform::kTypeDefault, controllerClass } };
}

void GNFormTableController::registerViewControllerClassForFieldType(const std::string& controllerClass, const std::string& type)
{
    requireFormScreenClass(controllerClass);
    controllerClassesForFieldTypes_[type] = controllerClass;
}

void GNFormTableController::registerViewControllerClassForFieldClass(const std::string& controllerClass,
    const std::string& valueClass)
{
    requireFormScreenClass(controllerClass);
    controllerClassesForFieldClasses_[valueClass] = controllerClass;
}

// Drops the built-in entries too. A kTypeBoolean row then gets this class instead of
// GNFormSwitchCell, unless a parent has an entry for that type or one is registered here
// afterwards.
void GNFormTableController::registerDefaultFieldCellClass(const std::string& cellClass)
{
    requireFormCellClass(cellClass);
    cellClassesForFieldTypes_ = { { gnform::kTypeDefault, cellClass } };
}

void GNFormTableController::registerCellClassForFieldType(const std::string& cellClass, const std::string& type)
{
    requireFormCellClass(cellClass);
    cellClassesForFieldTypes_[type] = cellClass;
}

// The entry also serves subclasses of valueClass without a closer entry of their own, and
// controllers that have this one as parent, but only for rows of kTypeDefault.
void GNFormTableController::registerCellClassForFieldClass(const std::string& cellClass, const std::string& valueClass)
{
    requireFormCellClass(cellClass);
    cellClassesForFieldClasses_[valueClass] = cellClass;
}

// Makes a new cell on each call and does not give it the field; willDisplayCell does that.
// heightForField also calls this merely to measure a cell.
std::shared_ptr<GNFormBaseCell> GNFormTableController::cellForField(const std::shared_ptr<GNFormField>& field)
{
    const std::string name = cellClassForField(*field);
    platform::TableViewCellStyle style = field->canReadValue() ? platform::TableViewCellStyle::Value1
                                                               : platform::TableViewCellStyle::Default;
    // The row may ask for a style by number, held to 0 to 3 before the cast: 7 becomes 3 and -1
    // becomes 0.
    if (auto s = field->attribute("style"); s.isNumber())
        style = static_cast<platform::TableViewCellStyle>(std::clamp<std::int64_t>(s.asInt64(), 0, 3));
    auto cell = GNFormCells::make(name, style);
    // A class named by the field itself has not passed requireFormCellClass, so the name may be
    // one that cannot be made. The default cell stands in for it.
    if (!cell)
        cell = GNFormCells::make("GNFormDefaultCell", style);
    // The cell takes the table's width and keeps its own height, or 44 if it has none.
    if (tableView_)
        cell->setFrame(platform::Rect(0, 0, tableView_->bounds().width(), cell->frame().height() > 0 ? cell->frame().height() : 44));
    return cell;
}

double GNFormTableController::heightForField(const std::shared_ptr<GNFormField>& field)
{
    const std::string name = cellClassForField(*field);
    const double width = tableView_ ? tableView_->frame().width() : 320;
    // A class with a height function is asked for each row, with the field and the width, so its
    // rows can differ. This has to come before the cache, which knows only one height per class.
    if (const auto* h = GNFormCells::height(name))
        return (*h)(*field, width);
    auto it = cellHeightCache_.find(name);
    if (it != cellHeightCache_.end())
        return it->second;
    // Without a height function, one cell is made and measured, and its height then serves every
    // later row of that class. A cell class whose height depends on the content needs a height
    // function.
    auto cell = cellForField(field);
    const double height = cell->bounds().height() > 0 ? cell->bounds().height() : 44;
    cellHeightCache_[name] = height;
    return height;
}

// Climbs from the table and returns the nearest responder that both takes form actions and answers
// this selector; one that answers only other selectors is passed over. Null without a table.
const GNFormActionResponder* GNFormTableController::responderFor(const std::string& selector) const
{
    for (platform::Responder* r = tableView_.get(); r; r = r->nextResponder())
        if (const auto* answering = dynamic_cast<const GNFormActionResponder*>(r); answering && answering->respondsToFormAction(selector))
            return answering;
    return nullptr;
}

bool GNFormTableController::answersAction(const std::string& selector) const
{
    if (responderFor(selector))
        return true;
    // The parent searches the responder chain of its own table, then its own parent in turn.
    return parent_ && parent_->answersAction(selector);
}

bool GNFormTableController::performAction(const std::string& selector, const GNValue& sender)
{
    // Uses the same search as answersAction, so the two agree while the responder chain stays the
    // same. A false result means that nobody was called. The search is const and returns a const
    // pointer, hence the cast before performing.
    if (auto* answering = const_cast<GNFormActionResponder*>(responderFor(selector))) {
        answering->performFormAction(selector, sender);
        return true;
    }
    return parent_ && parent_->performAction(selector, sender);
}

// Lists "key: action" for rows whose action nobody would take. The answer depends on where the
// table sits in the responder chain at the time, so ask once the table is in its screen.
std::vector<std::string> GNFormTableController::unansweredActions() const
{
    std::vector<std::string> out;
    for (const auto& section : sections_)
        for (const auto& field : section->fields())
            if (!field->actionName().empty() && !answersAction(field->actionName()))
                out.push_back(field->key() + ": " + field->actionName());
    return out;
}

void GNFormTableController::addItemForAddRowCell(const GNValue& sender)
{
    auto cell = sender.objectAs<GNFormBaseCell>();
    if (!cell || !tableView_)
        return;
    // This is the place of the add row, which is also where the new item goes. With items at 0 and
    // 1 and the add row at 2, the item becomes row 2 and the add row moves to 3, so inserting at
    // the same path matches the new rows.
    auto ip = tableView_->indexPathForCell(*cell);
    if (!ip)
        return;
    auto section = sectionAtIndex(static_cast<std::size_t>(ip->section));
    if (!section)
        return;
    auto table = tableView_;
    // The section changes inside the update block together with insertRows, so that the row count
    // and the announced insertion agree when the block ends.
    table->beginUpdates();
    section->addNewField();
    table->deselectRow(*ip, true);
    table->insertRows({ *ip }, platform::TableViewRowAnimation::Automatic);
    table->endUpdates();
    const IndexPath added = *ip;
    std::weak_ptr<GNFormTableController> weak = self_;
    // Runs after this call has returned, with the update finished, and opens the new row as if it
    // had been tapped. Only a weak pointer is held, and the table is checked again, since either
    // may be gone by then.
    platform::DispatchQueue::main().async([weak, added] {
        auto self = weak.lock();
        if (!self || !self->tableView_)
            return;
        self->didSelectRow(*self->tableView_, added);
        self->tableView_->selectRow(added, false, platform::TableViewScrollPosition::None);
    });
}

// --- Data source ---

int GNFormTableController::numberOfSections(TableView&) { return static_cast<int>(sections_.size()); }

int GNFormTableController::numberOfRows(TableView&, int section)
{
    return static_cast<int>(numberOfFieldsInSection(static_cast<std::size_t>(section)));
}

std::shared_ptr<platform::TableViewCell> GNFormTableController::cellForRow(TableView&, const IndexPath& ip)
{
    auto field = fieldForIndexPath(ip);
    // A path that matches no field still gets a plain cell rather than null.
    if (!field)
        return std::make_shared<platform::TableViewCell>();
    return cellForField(field);
}

std::string GNFormTableController::titleForHeader(TableView&, int section)
{
    auto s = sectionAtIndex(static_cast<std::size_t>(section));
    return s ? sectionTitleText(s->header()) : std::string();
}

std::string GNFormTableController::titleForFooter(TableView&, int section)
{
    auto s = sectionAtIndex(static_cast<std::size_t>(section));
    return s ? sectionTitleText(s->footer()) : std::string();
}

// The delegate's answer wins if it gives one. Otherwise the rows of template sections are
// editable, the add row included, since it carries the insert control.
bool GNFormTableController::canEditRow(TableView& table, const IndexPath& ip)
{
    if (auto d = delegate())
        if (auto answer = d->formCanEditRow(table, ip))
            return *answer;
    return isTemplateSection(static_cast<std::size_t>(ip.section));
}

bool GNFormTableController::isTemplateSection(std::size_t section) const
{
    auto s = sectionAtIndex(section);
    return s && std::dynamic_pointer_cast<GNTemplateForm>(s->form()) != nullptr;
}

// A delegate that returns true has dealt with the edit, and nothing more happens here. Insert is
// not handled at this point; new items come through addItemForAddRowCell.
void GNFormTableController::commitEditingStyle(TableView& table, platform::TableViewCellEditingStyle style, const IndexPath& ip)
{
    if (auto d = delegate(); d && d->formCommitEditingStyle(table, style, ip))
        return;
    if (style != platform::TableViewCellEditingStyle::Delete)
        return;
    auto section = sectionAtIndex(static_cast<std::size_t>(ip.section));
    if (!section)
        return;
    // Items come first in a template section, so the row number is the item's index. The item
    // leaves the section before deleteRows, within one update block, to keep the counts in step.
    table.beginUpdates();
    section->removeFieldAtIndex(static_cast<std::uint64_t>(ip.row));
    table.deleteRows({ ip }, platform::TableViewRowAnimation::Automatic);
    table.endUpdates();
}

bool GNFormTableController::canMoveRow(TableView&, const IndexPath& ip)
{
    auto section = sectionAtIndex(static_cast<std::size_t>(ip.section));
    auto form = section ? std::dynamic_pointer_cast<GNTemplateForm>(section->form()) : nullptr;
    // The last row is the add row and stays put. With three items there are four rows: row 2 gives
    // 3, which is below 4, and may move; row 3 gives 4 and may not.
    if (!form || static_cast<std::size_t>(ip.row) + 1 >= section->fields().size())
        return false;
    return form->field()->isOrderedCollectionType() && form->field()->isSortable();
}

void GNFormTableController::moveRow(TableView&, const IndexPath& from, const IndexPath& to)
{
    // Only the source section is used, because targetIndexPathForMoveFromRow keeps a move inside
    // it.
    if (auto section = sectionAtIndex(static_cast<std::size_t>(from.section)))
        section->moveFieldAtIndex(static_cast<std::uint64_t>(from.row), static_cast<std::uint64_t>(to.row));
}

// --- Delegate ---

std::optional<double> GNFormTableController::heightForRow(TableView& table, const IndexPath& ip)
{
    if (auto d = delegate())
        if (auto h = d->heightForRow(table, ip))
            return h;
    auto field = fieldForIndexPath(ip);
    // An empty result, not zero, is returned when the path has no field.
    return field ? std::optional<double>(heightForField(field)) : std::nullopt;
}

std::optional<double> GNFormTableController::heightForHeader(TableView& table, int section)
{
    if (auto d = delegate())
        if (auto h = d->heightForHeader(table, section))
            return h;
    auto s = sectionAtIndex(static_cast<std::size_t>(section));
    if (s) {
        // A header may be a view instead of text. Its own height is used if it has been given one;
        // a view of zero height is left to automatic sizing.
        if (auto view = s->header().objectAs<platform::View>(); view && view->frame().height() > 0)
            return view->frame().height();
    }
    return platform::TableViewAutomaticDimension;
}

std::optional<double> GNFormTableController::heightForFooter(TableView& table, int section)
{
    if (auto d = delegate())
        if (auto h = d->heightForFooter(table, section))
            return h;
    auto s = sectionAtIndex(static_cast<std::size_t>(section));
    if (s) {
        if (auto view = s->footer().objectAs<platform::View>(); view && view->frame().height() > 0)
            return view->frame().height();
    }
    return platform::TableViewAutomaticDimension;
}

std::shared_ptr<platform::View> GNFormTableController::viewForHeader(TableView& table, int section)
{
    if (auto d = delegate())
        if (auto v = d->viewForHeader(table, section))
            return v;
    auto s = sectionAtIndex(static_cast<std::size_t>(section));
    // Null for a header that is not a view; its text then comes from titleForHeader.
    return s ? s->header().objectAs<platform::View>() : nullptr;
}

std::shared_ptr<platform::View> GNFormTableController::viewForFooter(TableView& table, int section)
{
    if (auto d = delegate())
        if (auto v = d->viewForFooter(table, section))
            return v;
    auto s = sectionAtIndex(static_cast<std::size_t>(section));
    return s ? s->footer().objectAs<platform::View>() : nullptr;
}

// Fills the cell made by cellForRow. The order matters: configuration, field, configuration again,
// delegate, then the colours and detail font below, which therefore replace whatever the earlier
// steps set for them.
void GNFormTableController::willDisplayCell(TableView& table, platform::TableViewCell& plainCell, const IndexPath& ip)
{
    auto* cell = dynamic_cast<GNFormBaseCell*>(&plainCell);
    auto field = fieldForIndexPath(ip);
    if (!cell || !field)
        return;
    // Applied before setField so that the cell has its settings when it takes the field, and again
    // after it so that they win over values setField puts on the same key paths.
    for (const auto& [key, value] : field->cellConfig())
        cell->setValueForKeyPath(key, value);
    cell->setField(field);
    for (const auto& [key, value] : field->cellConfig())
        cell->setValueForKeyPath(key, value);
    if (auto d = delegate())
        d->willDisplayCell(table, plainCell, ip);
    auto title = cell->textLabel();
    title->setTextColor(field->type() == gnform::kTypeOption ? platform::Color::rgb(29, 29, 29) : platform::Color::rgb(139, 144, 151));
    auto detail = cell->detailTextLabel();
    const std::string description = field->valueDescription(field->value());
    // The placeholder is shown, in the smaller font, only if the value has no description, the
    // title is not up and a placeholder exists. Otherwise only the font is set and the text stays
    // as it was.
    if (description.empty() && !field->isTitleUp() && !field->placeholder().isNone()) {
        detail->setFont(platform::Font::systemFont(14));
        detail->setText(field->placeholder().isText() ? field->placeholder().asText() : fieldDescription(field->placeholder()));
    } else {
        detail->setFont(platform::Font::systemFont(17));
    }
    detail->setTextColor(platform::Color::rgb(29, 29, 29));
    title->setBackgroundColor(platform::Color::clear());
    detail->setBackgroundColor(platform::Color::clear());
    // Must follow the general detail colour above, which would otherwise overwrite this grey.
    if (dynamic_cast<GNFormTextViewCell*>(cell))
        detail->setTextColor(platform::Color::white(2.0 / 3.0));
}

void GNFormTableController::didEndDisplayingCell(TableView& table, platform::TableViewCell& cell, const IndexPath& ip)
{
    if (auto d = delegate())
        d->didEndDisplayingCell(table, cell, ip);
}

std::optional<IndexPath> GNFormTableController::willSelectRow(TableView& table, const IndexPath& ip)
{
    // Unlike in canEditRow, the delegate's answer is final: an empty path is passed on and does
    // not fall back to ip.
    if (auto d = delegate())
        return d->willSelectRow(table, ip);
    return ip;
}

void GNFormTableController::didSelectRow(TableView& table, const IndexPath& ip)
{
    // Held for the call: a row's action may rebuild the form.
    auto keep = self_.lock();
    // The cell acts before the delegate hears of the tap, so by then the form may already have
    // changed; the delegate still gets the path as tapped.
    if (auto cell = std::dynamic_pointer_cast<GNFormBaseCell>(table.cellForRow(ip)))
        cell->didSelectWithTableView(table, tableViewController());
    if (auto d = delegate())
        d->didSelectRow(table, ip);
}

void GNFormTableController::didDeselectRow(TableView& table, const IndexPath& ip)
{
    if (auto d = delegate())
        d->didDeselectRow(table, ip);
}

void GNFormTableController::accessoryButtonTapped(TableView& table, const IndexPath& ip)
{
    if (auto d = delegate())
        d->accessoryButtonTapped(table, ip);
}

platform::TableViewCellEditingStyle GNFormTableController::editingStyleForRow(TableView& table, const IndexPath& ip)
{
    if (auto d = delegate())
        if (auto style = d->formEditingStyleForRow(table, ip))
            return *style;
    if (!isTemplateSection(static_cast<std::size_t>(ip.section)))
        return platform::TableViewCellEditingStyle::None;
    // The last row of a template section is the add row: with two items there are three rows, and
    // row 2 gives 3, so it inserts while rows 0 and 1 delete.
    const bool addRow = static_cast<std::size_t>(ip.row) + 1 == numberOfFieldsInSection(static_cast<std::size_t>(ip.section));
    return addRow ? platform::TableViewCellEditingStyle::Insert : platform::TableViewCellEditingStyle::Delete;
}

IndexPath GNFormTableController::targetIndexPathForMoveFromRow(TableView&, const IndexPath& from, const IndexPath& proposed)
{
    const auto rows = numberOfFieldsInSection(static_cast<std::size_t>(from.section));
    // A drop in another section or on the add row's place sends the row back to its start. With
    // four rows, a proposed row 2 is accepted (3 is below 4) and row 3 is not.
    if (proposed.section == from.section && static_cast<std::size_t>(proposed.row) + 1 < rows)
        return proposed;
    return from;
}

void GNFormTableController::scrollViewWillBeginDragging(platform::ScrollView& scrollView)
{
    // Dragging ends text entry in the table before the delegate is told of the drag.
    if (tableView_)
        GNFormBaseCell::resignFirstResponderIn(*tableView_);
    if (auto d = delegate())
        d->scrollViewWillBeginDragging(scrollView);
}

void GNFormTableController::scrollViewDidScroll(platform::ScrollView& scrollView)
{
    if (auto d = delegate())
        d->scrollViewDidScroll(scrollView);
}

void GNFormTableController::scrollViewDidEndDragging(platform::ScrollView& scrollView, bool willDecelerate)
{
    if (auto d = delegate())
        d->scrollViewDidEndDragging(scrollView, willDecelerate);
}

std::shared_ptr<platform::TableViewCell> GNFormTableController::cellContainingView(const std::shared_ptr<platform::View>& view)
{
    // The search starts with the view itself, so a cell passed in is its own answer.
    for (auto v = view; v; v = v->superview())
        if (auto cell = std::dynamic_pointer_cast<platform::TableViewCell>(v))
            return cell;
    return nullptr;
}

// --- Keyboard ---

namespace {

// Tries the table, then what findFirstResponder gives for it, then the visible cells. If the table
// itself has the focus, the callers' search for a cell starts at the table and not in a row.
std::shared_ptr<platform::View> focusedFormViewIn(const std::shared_ptr<TableView>& table)
{
    if (table->isFirstResponder())
        return table;
    if (auto focused = findFirstResponder(table))
        return focused;
    for (const auto& cell : table->visibleCells())
        if (cell->isFirstResponder())
            return cell;
    return nullptr;
}

} // namespace

void GNFormTableController::keyboardWillShow(const platform::Notification& notice)
{
    if (!tableView_)
        return;
    auto focused = focusedFormViewIn(tableView_);
    auto cell = focused ? cellContainingView(focused) : nullptr;
    // The superview is needed because the table's frame is expressed in its coordinates.
    if (!cell || !tableView_->superview())
        return;
    const platform::Rect keyboard = platform::Keyboard::endFrame(notice);
    const platform::Rect inSuper = tableView_->superview()->convertRectFrom(keyboard, nullptr);
    // The keyboard's top is brought into the same coordinates as the table's frame. A table ending
    // at 664 with the keyboard's top at 400 overlaps by 264; a top at 700 gives -36, which the
    // animation turns into 0.
    const double overlap = tableView_->frame().maxY() - inSuper.y();
    auto table = tableView_;
    // The rows move with the keyboard, in its own time.
    platform::View::animate(platform::Keyboard::animationDuration(notice), [table, cell, overlap] {
        // The current insets are read first so that only the bottom edge changes. They are set
        // before the scroll, which needs the added room to bring the last rows above the keyboard.
        auto insets = table->contentInset();
        insets.bottom = std::max(0.0, overlap);
        table->setContentInset(insets);
        auto indicator = table->scrollIndicatorInsets();
        indicator.bottom = insets.bottom;
        table->setScrollIndicatorInsets(indicator);
        // The row's bottom goes to the keyboard's top, so that a row near
        // the end (a date, a wheel) shows above what it opened.
        if (auto ip = table->indexPathForCell(*cell))
            table->scrollToRow(*ip, platform::TableViewScrollPosition::Bottom, false);
    });
}

void GNFormTableController::keyboardWillHide(const platform::Notification& notice)
{
    if (!tableView_)
        return;
    auto focused = focusedFormViewIn(tableView_);
    // Acts only while the focus is in a row found through this table, so a keyboard used elsewhere
    // does not touch its insets.
    if (!focused || !cellContainingView(focused))
        return;
    // The animation holds the table itself and not this controller, so it does not depend on the
    // controller staying alive.
    auto table = tableView_;
    platform::View::animate(platform::Keyboard::animationDuration(notice), [table] {
        auto insets = table->contentInset();
        insets.bottom = 0;
        table->setContentInset(insets);
        auto indicator = table->scrollIndicatorInsets();
        indicator.bottom = 0;
        table->setScrollIndicatorInsets(indicator);
    });
}
