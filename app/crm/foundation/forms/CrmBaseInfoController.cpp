/*
 * Runs a record form from showing it, through saving, to leaving it. viewDidLoad and reloadData
 * both go through initGNForm, which puts the data source's record into the form controller and
 * keeps its first values for hasChanges. Edits reach the record through the rows or the one-field
 * editor, and either can lead to saveForm, which sets saving_, runs the checks and hands over to
 * the delegate. The save stays open until afterSaveForm is called with the outcome, which frees
 * saving_ and reloads the rows. Record loads are numbered by loadGeneration_, so a late reply can
 * be told from the current one.
 */
#include "crm/foundation/forms/CrmBaseInfoController.h"

#include <algorithm>
#include <cassert>

#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "crm/foundation/CrmBaseModel.h"
#include "crm/foundation/forms/GNFormBaseCell.h"
#include "crm/foundation/forms/GNFormTextFieldCell.h"
#include "crm/foundation/forms/GNFormTextViewCell.h"
#include "crm/foundation/forms/GnFormNoteCell.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TableView.h"

namespace {

platform::KeyboardType keyboardForRealType(GNKeyboardType type)
{
    switch (type) {
    case GNKeyboardType::NumberPad: return platform::KeyboardType::NumberPad;
    case GNKeyboardType::DecimalPad: return platform::KeyboardType::DecimalPad;
    case GNKeyboardType::EmailAddress: return platform::KeyboardType::EmailAddress;
    case GNKeyboardType::NumbersAndPunctuation: return platform::KeyboardType::ASCIICapable;
    case GNKeyboardType::URL: return platform::KeyboardType::URL;
    case GNKeyboardType::Default: break;
    }
    return platform::KeyboardType::Default;
}

} // namespace

CrmBaseInfoController::CrmBaseInfoController() = default;

CrmBaseInfoController::~CrmBaseInfoController() = default;

// Asks the data source afresh on each call, not the form on show. Without a source or record the
// answer is 0, the style of a new record.
std::int64_t CrmBaseInfoController::formStyle()
{
    auto source = dataSource();
    auto record = source ? source->form() : nullptr;
    return record ? record->formStyle() : 0;
}

void CrmBaseInfoController::viewDidLoad()
{
    GNFormViewController::viewDidLoad();
    auto self = std::static_pointer_cast<CrmBaseInfoController>(shared_from_this());
    if (!dataSource_.lock())
        dataSource_ = self;
    if (!delegate_.lock())
        delegate_ = self;
    std::weak_ptr<CrmBaseInfoController> weak = self;
    navigationItem().setLeftBarButtonItem(backBarButtonItem([weak](platform::BarButtonItem&) {
        if (auto screen = weak.lock())
            screen->leave();
    }, "返回"));
    initGNForm();
    initRightButton();
}

void CrmBaseInfoController::initGNForm()
{
    auto source = dataSource();
    auto controller = formController();
    controller->setDelegate(std::static_pointer_cast<CrmBaseInfoController>(shared_from_this()));
    // Setting the form builds its sections; the table then only reloads
    // (building them a second time doubled opening a form of hundreds of
    // rows).
    controller->setForm(source ? source->form() : nullptr);
    if (const auto& table = controller->tableView())
        table->reloadData();
    // The first values are taken once per loaded record, after setForm, since currentValues reads
    // them through the form controller. With no record yet the flag stays false, and the next call
    // takes them.
    if (!startTaken_ && controller->form()) {
        takeStartValues();
        startTaken_ = true;
    }
    initRightButton();
    initAccessoryView();
}

void CrmBaseInfoController::reloadData()
{
    commitEditingText();
    // A record loaded anew starts its own comparison.
    startTaken_ = false;
    initGNForm();
}

bool CrmBaseInfoController::isHiddenRightButton() { return formStyle() != 0; }

void CrmBaseInfoController::initRightButton()
{
    if (isHiddenRightButton()) {
        rightButton_.reset();
        navigationItem().setRightBarButtonItem(nullptr);
        return;
    }
    std::weak_ptr<CrmBaseInfoController> weak = std::static_pointer_cast<CrmBaseInfoController>(shared_from_this());
    rightButton_ = normalBarButtonItem([weak](platform::BarButtonItem&) {
        if (auto screen = weak.lock())
            screen->tapRightBtn();
    }, kSaveTitle);
    rightButton_->setEnabled(!saving_);
    navigationItem().setRightBarButtonItem(rightButton_);
}

void CrmBaseInfoController::tapRightBtn()
{
    if (!isHiddenRightButton())
        saveForm();
}

bool CrmBaseInfoController::checkCustomFieldValue()
{
    auto source = dataSource();
    auto record = std::dynamic_pointer_cast<CrmBaseModel>(source ? source->form() : nullptr);
    return !record || record->validateCustomFieldValue();
}

void CrmBaseInfoController::saveForm()
{
    // One save at a time: a second tap, a second confirmation or a change
    // made while the first is on its way would send the record twice.
    if (saving_)
        return;
    // Set before the text is committed, so a save asked for during the commit or the checks is
    // refused. From here each refusal has to end in afterSaveForm, or saving_ would stay set and
    // block later saves.
    saving_ = true;
    commitEditingText();
    if (rightButton_)
        rightButton_->setEnabled(false);
    if (!checkCustomFieldValue()) {
        afterSaveForm(false);
        return;
    }
    auto d = delegate();
    if (d && !d->beforeSaveForm()) {
        afterSaveForm(false);
        return;
    }
    // A save from the one-field editor shows its overlay over the editor, which covers this
    // screen; afterSaveForm hides the overlay on both views.
    auto editor = currentGetTextVC();
    showHudInView(editor ? editor->view() : view(), kSavingText);
    if (d)
        d->didSaveForm();
}

void CrmBaseInfoController::saveWhenFree()
{
    // One flag stands for any number of changes: three made during one save lead to a single
    // further save, which sends the record as it then stands. In this class continueSaves is what
    // reads the flag.
    if (saving_) {
        pendingSave_ = true;
        return;
    }
    saveForm();
}

void CrmBaseInfoController::continueSaves(bool saved, const std::function<void()>& reload)
{
    // This comes first because saveForm returns at once while saving_ is set. If B is changed
    // while A is being sent, A's reply starts the save of B without a reload, and B's successful
    // reply then reloads. A waiting change is also sent after a failed save.
    afterSaveForm(saved);
    if (takePendingSave()) {
        saveForm();
        return;
    }
    if (saved && reload)
        reload();
}

std::uint64_t CrmBaseInfoController::beginRecordLoad()
{
    showHudInView(view());
    // The first load gets 1; a second begun before its reply gets 2, and the reply carrying 1 is
    // then refused by recordLoadLanded.
    return ++loadGeneration_;
}

bool CrmBaseInfoController::recordLoadLanded(std::uint64_t generation)
{
    if (generation != loadGeneration_)
        return false;
    hideHudInView(view());
    return true;
}

void CrmBaseInfoController::afterSaveForm(bool success)
{
    // Holds the screen to the end of the method, even if closing the editor releases its last
    // other owner.
    auto keep = shared_from_this();
    saving_ = false;
    hideHudInView(view());
    if (rightButton_)
        rightButton_->setEnabled(true);
    auto editor = currentGetTextVC();
    if (editor) {
        hideHudInView(editor->view());
        if (success) {
            // Only the editor itself is closed: when the user has already
            // left it, the top screen is another one.
            if (qrb_isCurrentTopViewController(*editor))
                popOrDismissTop(true);
        } else {
            // The record takes back its value from before the edit, and the editor is then enabled
            // so its text can be sent again.
            if (editingField_)
                editingField_->setValue(oldValue_);
            enableGetTextView();
        }
    } else if (!success && editingField_) {
        // The editor went before the reply: the record goes back to what
        // the server has.
        editingField_->setValue(oldValue_);
    }
    // A refused single-field save keeps its editor, and the row it edits,
    // for another try.
    const bool editorStays = editor && !success;
    currentGetTextVC_.reset();
    if (!editorStays)
        editingField_.reset();
    oldValue_ = GNValue();
    // Text typed into a row while the save ran is written to its field before the rows are loaded
    // again.
    commitEditingText();
    formController()->reloadData();
}

bool CrmBaseInfoController::respondsToFormAction(const std::string& selector) const
{
    return selector == "editForm:" || respondsToExtraAction(selector);
}

void CrmBaseInfoController::performFormAction(const std::string& selector, const GNValue& sender)
{
    if (selector == "editForm:")
        editForm(sender.objectAs<GNFormBaseCell>());
    else
        performExtraAction(selector, sender);
}

void CrmBaseInfoController::editForm(const std::shared_ptr<GNFormBaseCell>& cell)
{
    auto field = cell ? cell->field() : nullptr;
    if (!field)
        return;
    // Option and date rows arrive with the chosen value already in the field, so they only need
    // saving. Rows of other types, such as a text row without options, go through the one-field
    // editor.
    if (field->optionCount() > 0 || field->type() == gnform::kTypeDate || field->type() == gnform::kTypeDateTime) {
        saveWhenFree();
        return;
    }
    openOneFieldEditor(field);
}

void CrmBaseInfoController::openOneFieldEditor(const std::shared_ptr<GNFormField>& field)
{
    // A save on its way keeps the editor shut: its answer would land on
    // another row.
    if (saving_)
        return;
    auto editor = std::make_shared<QZGetTextViewController>();
    const GNValue value = field->value();
    if (field->type() == gnform::kTypeNote)
        editor->setMyText(value["content"].textForm());
    else
        editor->setMyText(field->valueDescription(value));
    editor->setNavTitle(field->title());
    editor->setTitle(field->title());
    editor->setSendTitle(kSaveTitle);
    editor->setCanBeBlank(true);
    if (field->maxLength().isNumber() || field->maxLength().isText())
        editor->setMaxLength(static_cast<long>(field->maxLength().asInt64()));
    if (field->type() != gnform::kTypeNote)
        editor->setKeyboardType(keyboardForRealType(keyboardTypeForFieldType(field->realType())));
    editor->setDelegate(std::static_pointer_cast<CrmBaseInfoController>(shared_from_this()));
    editingField_ = field;
    // Lets getTextViewControllerDidEnterText tell this editor from an earlier one, whose text must
    // not reach the new row.
    openEditor_ = editor;
    openViewController(editor);
}

void CrmBaseInfoController::getTextViewControllerDidEnterText(QZGetTextViewController& editor)
{
    if (saving_ || !editingField_ || openEditor_.lock().get() != &editor)
        return;
    currentGetTextVC_ = std::static_pointer_cast<QZGetTextViewController>(editor.shared_from_this());
    // Read before setValue below, since afterSaveForm needs it to undo a refused edit.
    oldValue_ = editingField_->value();
    GNValue newValue;
    if (editingField_->key() == "remarks" || editingField_->type() == gnform::kTypeNote) {
        // The note's other entries are carried along and only "content" changes; a value that is
        // not a dictionary starts from an empty one.
        newValue = oldValue_.isDictionary() ? oldValue_ : GNValue::dictionary({});
        newValue.set("content", GNValue::text(editor.myText()));
    } else {
        newValue = GNValue::text(editor.myText());
    }
    editingField_->setValue(newValue);
    saveForm();
}

void CrmBaseInfoController::enableGetTextView()
{
    platform::NotificationCenter::defaultCenter().post(kSetQZGetTextViewControllerEnabledNotification);
}

std::map<std::string, GNValue> CrmBaseInfoController::currentValues()
{
    std::map<std::string, GNValue> values;
    formController()->enumerateFieldsWithBlock([&values](const std::shared_ptr<GNFormField>& field, const GNValue&) {
        // Fields without a key or a readable value take no part in the comparison; of two with the
        // same key the later one counts.
        if (!field->key().empty() && field->canReadValue())
            values[field->key()] = field->value();
    });
    return values;
}

void CrmBaseInfoController::takeStartValues() { startValues_ = currentValues(); }

// Compares only the keys present now, so a row that has gone is no change. A key absent at the
// start counts as no value: from nothing to an empty text is no change, from nothing to "A" is
// one.
bool CrmBaseInfoController::hasChanges()
{
    commitEditingText();
    const auto now = currentValues();
    for (const auto& [key, value] : now) {
        auto it = startValues_.find(key);
        const GNValue before = it == startValues_.end() ? GNValue() : it->second;
        // An emptied text is no change from no value.
        auto empty = [](const GNValue& v) { return v.isNothing() || (v.isText() && v.asText().empty()); };
        if (empty(before) && empty(value))
            continue;
        if (!(before == value))
            return true;
    }
    return false;
}

// Called before the rows are read, compared or reloaded. Only a visible row that has the keyboard
// focus is written; a row merely shown is left alone.
void CrmBaseInfoController::commitEditingText()
{
    auto table = formController()->tableView();
    if (!table)
        return;
    // Pinyin still composing is confirmed as shown first, so the row keeps
    // what the user sees, within its limit.
    for (const auto& cell : table->visibleCells()) {
        if (auto text = std::dynamic_pointer_cast<GNFormTextFieldCell>(cell); text && text->textField()->isFirstResponder()) {
            text->textField()->unmarkText();
            text->updateFieldValue();
        } else if (auto view = std::dynamic_pointer_cast<GNFormTextViewCell>(cell); view && view->textView()->isFirstResponder()) {
            view->textView()->unmarkText();
            view->updateFieldValue();
        }
    }
}

void CrmBaseInfoController::leave()
{
    // The style is tested first, so only a new record is compared and asked about; with other
    // styles the user goes straight back.
    if (formStyle() != 0 || !hasChanges()) {
        backButtonPressed(*this);
        return;
    }
    std::weak_ptr<CrmBaseInfoController> weak = std::static_pointer_cast<CrmBaseInfoController>(shared_from_this());
    auto alert = platform::AlertController::create("", kLeaveQuestion, platform::AlertControllerStyle::Alert);
    alert->addAction(platform::AlertAction::create(kCancelTitle, platform::AlertActionStyle::Cancel));
    alert->addAction(platform::AlertAction::create(kConfirmTitle, platform::AlertActionStyle::Default, [weak](platform::AlertAction&) {
        if (auto screen = weak.lock())
            backButtonPressed(*screen);
    }));
    presentViewController(alert, true);
}

std::shared_ptr<GNForm> CrmBaseInfoController::form()
{
    assert(false && "subClass must implement this method");
    return nullptr;
}

void CrmBaseInfoController::didSaveForm()
{
    assert(false && "subClass must implement this method");
    afterSaveForm(false);
}

void CrmBaseInfoController::willDisplayCell(platform::TableView&, platform::TableViewCell& cell, const platform::IndexPath&)
{
    auto* note = dynamic_cast<GnFormNoteCell*>(&cell);
    if (!note)
        return;
    // Kept for addImage and SelectFile, which can reach the note row only after it has been
    // displayed.
    noteCell_ = std::static_pointer_cast<GnFormNoteCell>(note->shared_from_this());
    // In style 1 a changed note is saved at once. The handler holds the screen weakly, because the
    // screen's own table shows the cell.
    if (formStyle() == 1) {
        std::weak_ptr<CrmBaseInfoController> weak = std::static_pointer_cast<CrmBaseInfoController>(shared_from_this());
        // A picture or file added while a save is on its way is saved when
        // that one ends, not dropped.
        note->valueDidChanged = [weak](GnFormNoteCell&) {
            if (auto screen = weak.lock())
                screen->saveWhenFree();
        };
    }
}

bool CrmBaseInfoController::isNeedAccessoryView()
{
    // The form shown, not a new one asked of the data source: making the
    // form of a record with hundreds of custom fields costs as much as
    // laying out its first screen.
    auto record = formController()->form();
    if (!record)
        return false;
    if (auto rows = record->fields())
        for (const auto& row : *rows)
            if (row.isDictionary() && row[gnform::kType].textForm() == gnform::kTypeNote)
                return true;
    return false;
}

void CrmBaseInfoController::initAccessoryView()
{
    // Runs again with each initGNForm, so a record loaded late still gets its bar, and an existing
    // bar is not added twice. The view test comes before view() is used, and the row search is
    // skipped for style 2.
    if (accessoryView_ || formStyle() == 2 || !isNeedAccessoryView() || !isViewLoaded())
        return;
    accessoryView_ = CustomInputAccessoryView::customInputAccessoryViewWithMode(customIAVmode(),
        std::static_pointer_cast<CrmBaseInfoController>(shared_from_this()));
    view()->addSubview(accessoryView_);
    layoutAccessoryView();
}

void CrmBaseInfoController::layoutAccessoryView()
{
    if (!accessoryView_)
        return;
    const auto b = view()->bounds();
    accessoryView_->setFrame(platform::Rect(0, b.height() - kAccessoryHeight, b.width(), kAccessoryHeight));
    // The rows end where the bar begins: the last rows (the remarks with
    // their pictures) scroll up above it instead of lying under it.
    if (auto table = formController()->tableView(); table && table->superview() == view()) {
        auto frame = table->frame();
        // In a view 600 high the bar starts at 553, so a table at y 0 gets height 553 and one at y
        // 64 gets 489; a view too short for both gives 0, not a negative height.
        const double height = std::max(0.0, b.height() - kAccessoryHeight - frame.y());
        if (frame.height() != height)
            table->setFrame(platform::Rect(frame.x(), frame.y(), frame.width(), height));
    }
}

void CrmBaseInfoController::viewDidLayoutSubviews()
{
    GNFormViewController::viewDidLayoutSubviews();
    layoutAccessoryView();
}

void CrmBaseInfoController::addImage() { runOnNoteCellLater(true); }

void CrmBaseInfoController::SelectFile() { runOnNoteCellLater(false); }

void CrmBaseInfoController::runOnNoteCellLater(bool image)
{
    // Scrolling to the last 44 points brings a note row at the end on screen, where
    // willDisplayCell records it: with content 900 high, the rectangle spans 856 to 900. The cell
    // is looked up only after the 0.1 delay, and without one nothing happens.
    if (auto table = formController()->tableView()) {
        const double h = table->contentSize().height;
        table->scrollRectToVisible(platform::Rect(0, h - 44, 320, 44), false);
    }
    std::weak_ptr<CrmBaseInfoController> weak = std::static_pointer_cast<CrmBaseInfoController>(shared_from_this());
    platform::RunLoop::main().schedule(0.1, [weak, image] {
        auto screen = weak.lock();
        auto note = screen ? screen->noteCell() : nullptr;
        if (!note)
            return;
        if (image)
            note->addImage();
        else
            note->addFile();
    });
}

std::optional<double> CrmBaseInfoController::heightForHeader(platform::TableView&, int) { return 10; }

std::optional<double> CrmBaseInfoController::heightForFooter(platform::TableView&, int) { return 0.1; }
