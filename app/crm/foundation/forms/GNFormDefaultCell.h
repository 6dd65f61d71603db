#pragma once
#include "crm/foundation/forms/GNFormBaseCell.h"

// The plain row: title and value text. Read-only labels, options and
// booleans with their check, sub-forms and screens with an arrow, and button
// rows (an action without a value) all use it.
class GNFormDefaultCell : public GNFormBaseCell {
public:
    using GNFormBaseCell::GNFormBaseCell;
    void update() override;
    void didSelectWithTableView(platform::TableView& table, const std::shared_ptr<platform::ViewController>& controller) override;
    // The value text measured at the width left for it.
    static double heightForField(const GNFormField& field, double width);

private:
    void showChoiceAccessory();
    // Pushes the screen a row's segue names, made for the row.
    void showSegueDestination(const std::string& name, const std::shared_ptr<platform::ViewController>& controller);
};

// A row shown as a label and edited on a screen of its own.
class GNFormLabel2EditCell : public GNFormDefaultCell {
public:
    using GNFormDefaultCell::GNFormDefaultCell;
};
