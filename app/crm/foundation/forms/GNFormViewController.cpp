/*
 * Shows a form in a grouped table screen and keeps the name-to-factory table for screens opened
 * from a row. setField turns the row into a sub-form and hands it to the lazily made table
 * controller; viewDidLoad then adds the table and, for a multiple choice, a confirm button.
 * Selecting a row comes back through the delegate and refreshes the button's count; pressing the
 * button writes the selection to the row, runs the row's action and pops the screen. Call setField
 * before the view loads, because viewDidLoad decides there whether to add the button.
 */
#include "crm/foundation/forms/GNFormViewController.h"

#include <map>

#include "SDK/NetClient/FilesOnDisk.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "crm/foundation/forms/GNFormBaseCell.h"
#include "crm/foundation/forms/GNFormClasses.h"
#include "platform/ui/Button.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"

namespace {

platform::Rect formScreenFrame()
{
    auto b = platform::MainScreen::bounds();
    return platform::Rect(0, platform::MainScreen::kStatusBarHeight, b.width(), b.height() - platform::MainScreen::kStatusBarHeight);
}

std::map<std::string, GNFormScreens::Factory>& formScreenFactories()
{
    // Built on first use, so registering from another file's static initialiser works whatever the
    // start-up order.
    static std::map<std::string, GNFormScreens::Factory> factories {
        { GNFormScreens::kFormScreen, [](const std::shared_ptr<GNFormField>&) -> std::shared_ptr<platform::ViewController> {
             return GNFormViewController::create();
         } },
    };
    return factories;
}

} // namespace

void GNFormScreens::registerScreen(const std::string& name, Factory factory)
{
    // An empty factory means "unregister"; the name leaves both registries so that they stay in
    // step.
    if (!factory) {
        formScreenFactories().erase(name);
        ScreenFactoryRegistry::unregisterFactory(name);
        return;
    }
    // Copied here before the next statement moves the factory away; swapping the two would store
    // an empty one.
    formScreenFactories()[name] = factory;
    ScreenFactoryRegistry::registerFactory<std::shared_ptr<GNFormField>>(name, std::move(factory));
}

bool GNFormScreens::isScreenClass(const std::string& name)
{
    return formScreenFactories().count(name) > 0;
}

std::shared_ptr<platform::ViewController> GNFormScreens::make(const std::string& name, const std::shared_ptr<GNFormField>& field)
{
    auto it = formScreenFactories().find(name);
    return it == formScreenFactories().end() || !it->second ? nullptr : it->second(field);
}

std::shared_ptr<GNFormViewController> GNFormViewController::create() { return std::make_shared<GNFormViewController>(); }

GNFormViewController::GNFormViewController() = default;

GNFormViewController::~GNFormViewController()
{
    if (formController_)
        formController_->setDelegate({});
}

const std::shared_ptr<GNFormTableController>& GNFormViewController::formController()
{
    // Needs shared_from_this(), so it must not run from a constructor or on an object not owned by
    // a shared_ptr. A controller given to setFormController is returned as it is.
    if (!formController_) {
        formController_ = GNFormTableController::create();
        formController_->setDelegate(std::static_pointer_cast<GNFormViewController>(shared_from_this()));
    }
    return formController_;
}

std::shared_ptr<platform::TableView> GNFormViewController::tableView() { return formController()->tableView(); }

void GNFormViewController::setTableView(std::shared_ptr<platform::TableView> table)
{
    formController()->setTableView(table);
    // Before loading, the table becomes the whole view, and viewDidLoad then finds it and adds
    // none of its own.
    if (!isViewLoaded())
        setView(table);
}

void GNFormViewController::setField(std::shared_ptr<GNFormField> field)
{
    field_ = std::move(field);
    std::shared_ptr<GNForm> form;
    // The order matters: a collection row that also has options opens as a choice list, not as an
    // item editor. The field must not be null.
    if (!field_->options().empty()) {
        form = GNOptionsForm::create(field_);
    } else if (field_->isCollectionType()) {
        form = GNTemplateForm::create(field_);
    } else if (field_->valueClass().kind == GNValueClass::Kind::Named && GNFormClasses::isFormClass(field_->valueClass().name)) {
        form = field_->value().asForm();
        if (!form) {
            // The new record is stored in the row first and read back, so the sub-form edits the
            // object the row holds.
            field_->setValue(GNValue::object(GNFormClasses::makeForm(field_->valueClass().name)));
            form = field_->value().asForm();
        }
    }
    if (!form)
        throw GNFormsException("GNFormViewController field value must conform to GNForm protocol");
    auto parent = std::dynamic_pointer_cast<GNFormTableController>(field_->formController());
    formController()->setParentFormController(parent);
    formController()->setForm(form);
}

void GNFormViewController::viewDidLoad()
{
    QZViewController::viewDidLoad();
    // A subclass may load without a row; that counts as single selection.
    const bool multiple = field_ && field_->multipleSelection();
    if (!formController()->tableView()) {
        const auto app = formScreenFrame();
        auto table = std::make_shared<platform::TableView>(platform::Rect(0, 0, app.width(), app.height() - 44),
            platform::TableViewStyle::Grouped);
        table->setAllowsMultipleSelection(multiple);
        formController()->setTableView(table);
        view()->addSubview(table);
    }
    if (multiple) {
        const auto app = formScreenFrame();
        // With an app height of 647 the table ends at 603 and the button spans 549 to 593,
        // floating 10 points above the table's end.
        okButton_ = std::make_shared<platform::Button>(platform::Rect(15, app.height() - 98, app.width() - 30, 44));
        okButton_->setBackgroundImage(bundleImage("icon_apprise_bg"));
        okButton_->setTitle(kOkTitle);
        // The screen owns the button and the button holds this handler, so a strong capture would
        // keep both alive for good.
        std::weak_ptr<GNFormViewController> weak = std::static_pointer_cast<GNFormViewController>(shared_from_this());
        okButton_->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
            if (auto self = weak.lock())
                self->okButtonPressed();
        });
        view()->addSubview(okButton_);
        updateOkButton();
    }
}

void GNFormViewController::viewWillAppear(bool animated)
{
    QZViewController::viewWillAppear(animated);
    auto table = formController()->tableView();
    if (!table)
        return;
    if (auto selected = table->indexPathForSelectedRow()) {
        table->reloadData();
        // Selected again after the reload, without animation, so that the deselection below has a
        // highlighted row to fade.
        table->selectRow(*selected, false, platform::TableViewScrollPosition::None);
        table->deselectRow(*selected, true);
    }
}

void GNFormViewController::updateOkButton()
{
    auto options = std::dynamic_pointer_cast<GNOptionsForm>(formController()->form());
    if (!options || !okButton_)
        return;
    const auto n = options->fieldsSelection().size();
    okButton_->setTitle(n == 0 ? std::string(kOkTitle) : "确定(" + std::to_string(n) + ")");
}

void GNFormViewController::okButtonPressed()
{
    auto options = std::dynamic_pointer_cast<GNOptionsForm>(formController()->form());
    if (!options)
        return;
    auto row = options->field();
    const auto& cls = row->valueClass();
    // Sets, index sets and numbers fail this test and are not written here. The write precedes the
    // action, which can therefore read the new value.
    if (cls.isText() || cls.isArrayLike())
        row->setValue(options->selectedValue());
    if (!row->action().isNone()) {
        if (auto rowController = row->formController()) {
            const std::string key = row->key();
            // The action expects the row's cell as its sender, so the parent controller's rows are
            // searched by key to get it.
            rowController->enumerateFieldsWithBlock([&key](const std::shared_ptr<GNFormField>& f, const GNValue& cell) {
                if (f->key() != key)
                    return;
                if (const auto* action = f->action().asAction(); action && action->run)
                    action->run(cell);
            });
        }
    }
    if (auto nav = navigationController())
        nav->popViewController(true);
}

void GNFormViewController::didSelectRow(platform::TableView&, const platform::IndexPath&) { updateOkButton(); }

// A UIKit grouped table takes 0 as "default height", hence a tiny positive value to make the
// header vanish.
std::optional<double> GNFormViewController::heightForHeader(platform::TableView&, int) { return 0.000001; }
