#pragma once
#include <functional>
#include <memory>
#include <string>

#include "baseViewController/QZViewController.h"
#include "crm/foundation/forms/GNFormTableController.h"

namespace platform {
class Button;
}

// A screen opened for one form row.
class GNFormFieldViewController {
public:
    virtual ~GNFormFieldViewController() = default;
    virtual const std::shared_ptr<GNFormField>& field() const = 0;
    virtual void setField(std::shared_ptr<GNFormField> field) = 0;
};

// The screens that open for one form row, by class name: each adopts
// GNFormFieldViewController and is made for its row (which it is then given
// with setField). "GNFormViewController" is one from the start; a
// registered screen is also known to the screen registry under its name,
// so a row may name it as its "viewController". Main thread.
class GNFormScreens {
public:
    static constexpr const char* kFormScreen = "GNFormViewController";
    using Factory = std::function<std::shared_ptr<platform::ViewController>(const std::shared_ptr<GNFormField>& field)>;
    static void registerScreen(const std::string& name, Factory factory);
    static bool isScreenClass(const std::string& name);
    // A new screen of the class for the row; nothing for a name not
    // registered.
    static std::shared_ptr<platform::ViewController> make(const std::string& name, const std::shared_ptr<GNFormField>& field);
};

// A form in a grouped table. Opened for a row it shows the row's options,
// items or nested form (a multiple choice confirmed with "确定(n)"); as a
// base class it gives the record editors their table and form controller.
class GNFormViewController : public QZViewController,
                             public GNFormFieldViewController,
                             public GNFormControllerDelegate {
public:
    static constexpr const char* kOkTitle = "确定";
    static constexpr const char* kOkCountFormat = "确定(%ld)";

    static std::shared_ptr<GNFormViewController> create();
    GNFormViewController();
    ~GNFormViewController() override;

    const std::shared_ptr<GNFormTableController>& formController();
    void setFormController(std::shared_ptr<GNFormTableController> controller) { formController_ = std::move(controller); }
    std::shared_ptr<platform::TableView> tableView();
    void setTableView(std::shared_ptr<platform::TableView> table);
    const std::shared_ptr<platform::Button>& okButton() const { return okButton_; }
    void setOkButton(std::shared_ptr<platform::Button> button) { okButton_ = std::move(button); }

    // --- GNFormFieldViewController ---
    const std::shared_ptr<GNFormField>& field() const override { return field_; }
    // Builds the row's sub-form (raises GNFormsException for a row that has
    // none: a fault of the form's definition).
    void setField(std::shared_ptr<GNFormField> field) override;

    void okButtonPressed();
    void updateOkButton();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // --- GNFormControllerDelegate ---
    void didSelectRow(platform::TableView& table, const platform::IndexPath& indexPath) override;
    std::optional<double> heightForHeader(platform::TableView& table, int section) override;

private:
    std::shared_ptr<GNFormTableController> formController_;
    std::shared_ptr<platform::Button> okButton_;
    std::shared_ptr<GNFormField> field_;
};
