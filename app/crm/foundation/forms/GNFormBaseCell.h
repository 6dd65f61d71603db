#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "crm/foundation/forms/GNFormField.h"
#include "platform/ui/IndexPath.h"
#include "crm/foundation/views/CrmBaseTableViewCell.h"

namespace platform {
class ImageView;
class TableView;
class ViewController;
}

// The base of every form cell: it shows one row (GNFormField) and hands the
// user's edits back through the row's value and action. Subclasses build
// their controls in setUp and show the row in update.
class GNFormBaseCell : public CrmBaseTableViewCell {
public:
    GNFormBaseCell(platform::TableViewCellStyle style, std::string reuseIdentifier);
    ~GNFormBaseCell() override;

    const std::shared_ptr<GNFormField>& field() const { return field_; }
    // Keeps the row, shows it (update) and asks for a layout pass.
    void setField(std::shared_ptr<GNFormField> field);
    std::shared_ptr<platform::ImageView> checkView();
    void setCheckIcon(bool shown);

    // The row was chosen, in this table on that screen.
    virtual void didSelectWithTableView(platform::TableView& table, const std::shared_ptr<platform::ViewController>& controller);
    // A cell setting of the row ("textLabel.textAlignment", ...): false for a
    // key path the cell does not know. "style" is taken when the cell is
    // made and ignored here.
    virtual bool setValueForKeyPath(const std::string& keyPath, const GNValue& value);
    // Boolean and option rows show the check icon for a true value instead
    // of the accessory asked for.
    void setFieldAccessoryType(platform::TableViewCellAccessoryType type);

    std::shared_ptr<platform::TableView> formTableView() const;
    std::optional<platform::IndexPath> indexPathForNextCell() const;
    std::shared_ptr<platform::TableViewCell> nextCell() const;
    // This cell as the sender of its row's action.
    GNValue sender();
    // Runs the row's action with this cell; a row without one is not called.
    void runAction();

    // max(44, T + ⌈size height⌉ + 24), T = 21 for a titled title-up row.
    static double heightForFieldSize(const GNFormField& field, platform::Size size);
    // The width left for the value text of a row in a table that wide.
    static double widthForField(const GNFormField& field, double width);

    void layoutSubviews() override;

    // Makes a cell of class T and builds its controls.
    template<class T>
    static std::shared_ptr<T> make(platform::TableViewCellStyle style, std::string reuseIdentifier)
    {
        auto cell = std::make_shared<T>(style, std::move(reuseIdentifier));
        cell->setUp();
        return cell;
    }

    // Resigns the first responder inside the table (the focused text).
    static void resignFirstResponderIn(platform::TableView& table);

    virtual void setUp() { }
    virtual void update() { }

protected:
    // The title label's width fitted to its text, kept within 97 to 240.
    void fitTitleWidth();

private:
    std::shared_ptr<GNFormField> field_;
    std::shared_ptr<platform::ImageView> checkView_;
};

// The cell classes the form knows by name: each makes a cell of a style and
// may answer a row's height without making one.
class GNFormCells {
public:
    using Factory = std::function<std::shared_ptr<GNFormBaseCell>(platform::TableViewCellStyle style)>;
    using Height = std::function<double(const GNFormField& field, double width)>;
    static void registerCell(const std::string& name, Factory factory, Height height = nullptr);
    static bool isCellClass(const std::string& name);
    // nullptr for a name not registered.
    static std::shared_ptr<GNFormBaseCell> make(const std::string& name, platform::TableViewCellStyle style);
    static const Height* height(const std::string& name);
    // The cells of the form engine, registered once.
    static void registerBuiltinCells();
};
