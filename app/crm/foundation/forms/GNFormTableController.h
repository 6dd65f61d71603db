#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "crm/foundation/forms/GNFormSection.h"
#include "platform/ui/TableView.h"

namespace platform {
struct Notification;
class ViewController;
}
class GNFormBaseCell;

// A screen or view that answers actions a form row names by text
// ("editForm:", "chooseCustomer"): the form's table asks up its responder
// chain for the first one that answers.
class GNFormActionResponder {
public:
    virtual ~GNFormActionResponder() = default;
    virtual bool respondsToFormAction(const std::string& selector) const = 0;
    virtual void performFormAction(const std::string& selector, const GNValue& sender) = 0;
};

// What the form's owner hears of its table. The table calls the controller
// does not answer itself reach it as they are (TableViewDelegate); the ones
// the controller answers let the delegate answer first where it wants to.
class GNFormControllerDelegate : public platform::TableViewDelegate {
public:
    // Whether a row may be edited; nothing leaves it to the table.
    virtual std::optional<bool> formCanEditRow(platform::TableView&, const platform::IndexPath&) { return std::nullopt; }
    // Nothing: the controller's own editing style (template rows).
    virtual std::optional<platform::TableViewCellEditingStyle> formEditingStyleForRow(platform::TableView&, const platform::IndexPath&)
    {
        return std::nullopt;
    }
    // True when the delegate handled the commit in the controller's place.
    virtual bool formCommitEditingStyle(platform::TableView&, platform::TableViewCellEditingStyle, const platform::IndexPath&) { return false; }
};

// Turns a form model into a table: sections and rows (one new cell per
// display), cell classes by type, by value class or by the row's "cell",
// cell settings before and after the row is given, row heights, selection,
// editing of list-valued rows, the focused row kept above the keyboard, and
// actions named by text sent up the responder chain.
class GNFormTableController : public GNFormController,
                              public platform::TableViewDataSource,
                              public platform::TableViewDelegate {
public:
    static std::shared_ptr<GNFormTableController> create();
    ~GNFormTableController() override;
    GNFormTableController(const GNFormTableController&) = delete;
    GNFormTableController& operator=(const GNFormTableController&) = delete;

    void setTableView(std::shared_ptr<platform::TableView> table);
    const std::shared_ptr<platform::TableView>& tableView() const { return tableView_; }
    // The screen that holds the table.
    std::shared_ptr<platform::ViewController> tableViewController() const;
    void setDelegate(std::weak_ptr<GNFormControllerDelegate> delegate);
    std::shared_ptr<GNFormControllerDelegate> delegate() const { return delegate_.lock(); }
    void setParentFormController(std::shared_ptr<GNFormTableController> parent) { parent_ = std::move(parent); }
    const std::shared_ptr<GNFormTableController>& parentFormController() const { return parent_; }

    // Keeps the model and rebuilds the sections without reloading the table.
    void setForm(std::shared_ptr<GNForm> form);
    const std::shared_ptr<GNForm>& form() const { return form_; }
    // Rebuilds the sections from the model and reloads the table.
    void reloadData();

    std::size_t numberOfSections() const { return sections_.size(); }
    std::shared_ptr<GNFormSection> sectionAtIndex(std::size_t index) const;
    std::size_t numberOfFieldsInSection(std::size_t section) const;
    std::shared_ptr<GNFormField> fieldForIndexPath(const platform::IndexPath& indexPath) const;
    std::optional<platform::IndexPath> indexPathForField(const GNFormField& field) const;
    void enumerateFieldsWithBlock(const FieldVisitor& visitor) override;

    // --- Cell and screen classes (names) ---
    std::string cellClassForField(const GNFormField& field) const;
    void registerDefaultFieldCellClass(const std::string& cellClass);
    void registerCellClassForFieldType(const std::string& cellClass, const std::string& type);
    void registerCellClassForFieldClass(const std::string& cellClass, const std::string& valueClass);
    std::shared_ptr<GNFormBaseCell> cellForField(const std::shared_ptr<GNFormField>& field);
    // The screen a row without a screen of its own opens: by the value
    // class (or an ancestor) for "default" rows, else by type; the parent
    // form's tables are asked after this one's. Registered names must be
    // screens made for one row (GNFormScreens).
    std::string viewControllerClassForField(const GNFormField& field) const;
    void registerDefaultViewControllerClass(const std::string& controllerClass);
    void registerViewControllerClassForFieldType(const std::string& controllerClass, const std::string& type);
    void registerViewControllerClassForFieldClass(const std::string& controllerClass, const std::string& valueClass);
    double heightForField(const std::shared_ptr<GNFormField>& field);

    // --- Actions ---
    bool performAction(const std::string& selector, const GNValue& sender) override;
    // Whether some responder (or the parent form) would answer the action.
    bool answersAction(const std::string& selector) const;
    // The named actions of the shown rows that nothing answers (a fault of
    // the form's definition; a tap on such a row does nothing).
    std::vector<std::string> unansweredActions() const;
    void addItemForAddRowCell(const GNValue& sender) override;

    // --- Table data source ---
    int numberOfSections(platform::TableView&) override;
    int numberOfRows(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    std::string titleForHeader(platform::TableView&, int section) override;
    std::string titleForFooter(platform::TableView&, int section) override;
    bool canEditRow(platform::TableView&, const platform::IndexPath&) override;
    void commitEditingStyle(platform::TableView&, platform::TableViewCellEditingStyle, const platform::IndexPath&) override;
    bool canMoveRow(platform::TableView&, const platform::IndexPath&) override;
    void moveRow(platform::TableView&, const platform::IndexPath& from, const platform::IndexPath& to) override;

    // --- Table delegate ---
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForHeader(platform::TableView&, int section) override;
    std::optional<double> heightForFooter(platform::TableView&, int section) override;
    std::shared_ptr<platform::View> viewForHeader(platform::TableView&, int section) override;
    std::shared_ptr<platform::View> viewForFooter(platform::TableView&, int section) override;
    void willDisplayCell(platform::TableView&, platform::TableViewCell&, const platform::IndexPath&) override;
    void didEndDisplayingCell(platform::TableView&, platform::TableViewCell&, const platform::IndexPath&) override;
    std::optional<platform::IndexPath> willSelectRow(platform::TableView&, const platform::IndexPath&) override;
    void didSelectRow(platform::TableView&, const platform::IndexPath&) override;
    void didDeselectRow(platform::TableView&, const platform::IndexPath&) override;
    void accessoryButtonTapped(platform::TableView&, const platform::IndexPath&) override;
    platform::TableViewCellEditingStyle editingStyleForRow(platform::TableView&, const platform::IndexPath&) override;
    platform::IndexPath targetIndexPathForMoveFromRow(platform::TableView&, const platform::IndexPath& from,
        const platform::IndexPath& proposed) override;
    void scrollViewWillBeginDragging(platform::ScrollView&) override;
    void scrollViewDidScroll(platform::ScrollView&) override;
    void scrollViewDidEndDragging(platform::ScrollView&, bool willDecelerate) override;

    // The cell of a view inside a table row, or nothing.
    static std::shared_ptr<platform::TableViewCell> cellContainingView(const std::shared_ptr<platform::View>& view);

    // Use create().
    GNFormTableController();

private:
    // Looks the value class, then each ancestor below the root class, up in
    // the value-class table of this controller and then of its parents.
    std::optional<std::string> classForValueClass(const GNFormField& field,
        std::map<std::string, std::string> GNFormTableController::*table) const;
    // The type's entry here, else in the parents; else this one's "default".
    std::string classForType(const GNFormField& field,
        std::map<std::string, std::string> GNFormTableController::*table) const;
    void keyboardWillShow(const platform::Notification& notice);
    void keyboardWillHide(const platform::Notification& notice);
    bool isTemplateSection(std::size_t section) const;
    const GNFormActionResponder* responderFor(const std::string& selector) const;

    std::weak_ptr<GNFormTableController> self_;
    std::shared_ptr<platform::TableView> tableView_;
    std::shared_ptr<GNFormTableController> parent_;
    std::weak_ptr<GNFormControllerDelegate> delegate_;
    std::shared_ptr<GNForm> form_;
    std::vector<std::shared_ptr<GNFormSection>> sections_;
    std::map<std::string, double> cellHeightCache_;
    std::map<std::string, std::string> cellClassesForFieldTypes_;
    std::map<std::string, std::string> cellClassesForFieldClasses_;
    std::map<std::string, std::string> controllerClassesForFieldTypes_;
    std::map<std::string, std::string> controllerClassesForFieldClasses_;
};
