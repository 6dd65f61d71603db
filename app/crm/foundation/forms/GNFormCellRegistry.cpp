/*
 * Ties the form engine's own cell classes to their names. Each registration goes to two
 * registries: GNFormCells, whose factory takes the style from its caller and which may also hold a
 * height function, and the platform's InterfaceRegistry, whose builder always uses the Value1
 * style. Both routes end in GNFormBaseCell::make, so setUp has run before a caller receives the
 * cell.
 */
#include "crm/foundation/forms/GNFormBaseCell.h"
#include "crm/foundation/forms/GNFormControlCells.h"
#include "crm/foundation/forms/GNFormDatePickerCell.h"
#include "crm/foundation/forms/GNFormDefaultCell.h"
#include "crm/foundation/forms/GNFormImagePickerCell.h"
#include "crm/foundation/forms/GNFormOptionCells.h"
#include "crm/foundation/forms/GNFormTextFieldCell.h"
#include "crm/foundation/forms/GNFormTextViewCell.h"
#include "crm/foundation/forms/GnFormNoteCell.h"
#include "platform/ui/InterfaceRegistry.h"

namespace {

template<class T>
void registerFormCell(const char* name, GNFormCells::Height height = nullptr)
{
    // Copied into a string because both lambdas keep the name after this call returns; it also
    // becomes the reuse identifier of the cells they make.
    const std::string id = name;
    GNFormCells::registerCell(
        id, [id](platform::TableViewCellStyle style) -> std::shared_ptr<GNFormBaseCell> { return GNFormBaseCell::make<T>(style, id); },
        std::move(height));
    // Names a form definition may give are checked against the interface
    // registry when the definition is read.
    platform::InterfaceRegistry::registerBuilder(id, [id](platform::Responder*) -> std::shared_ptr<platform::Responder> {
        return GNFormBaseCell::make<T>(platform::TableViewCellStyle::Value1, id);
    });
}

} // namespace

void GNFormCells::registerBuiltinCells()
{
    // The initializer of a local static runs on the first call, so later calls register nothing
    // again.
    static const bool once = [] {
        registerFormCell<GNFormDefaultCell>("GNFormDefaultCell", &GNFormDefaultCell::heightForField);
        // Measured by the default cell's function: a change there alters the height of these rows
        // too.
        registerFormCell<GNFormLabel2EditCell>("GNFormLabel2EditCell", &GNFormDefaultCell::heightForField);
        registerFormCell<GNFormTextFieldCell>("GNFormTextFieldCell", &GNFormTextFieldCell::heightForField);
        registerFormCell<GNFormTextViewCell>("GNFormTextViewCell", &GNFormTextViewCell::heightForField);
        registerFormCell<GNFormSwitchCell>("GNFormSwitchCell");
        registerFormCell<GNFormStepperCell>("GNFormStepperCell");
        registerFormCell<GNFormSliderCell>("GNFormSliderCell");
        registerFormCell<GNFormDatePickerCell>("GNFormDatePickerCell", &GNFormDatePickerCell::heightForField);
        registerFormCell<GNFormImagePickerCell>("GNFormImagePickerCell", &GNFormImagePickerCell::heightForField);
        registerFormCell<GNFormOptionPickerCell>("GNFormOptionPickerCell");
        registerFormCell<GNFormOptionSegmentsCell>("GNFormOptionSegmentsCell");
        registerFormCell<GnFormNoteCell>("GnFormNoteCell", &GnFormNoteCell::heightForField);
        return true;
    }();
    (void)once;
}
