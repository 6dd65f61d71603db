/*
 * Shows a row as title and value text, and decides what a tap on it does. update picks the
 * accessory, selection style and alignment from the row's type, segue and action.
 * didSelectWithTableView then takes the first case that fits: toggle a choice, run an action,
 * follow a segue, or open the screen of a sub-form. Screens come from the row itself, the form's
 * registrations or the app's screen factories, and are pushed on the controller's navigation
 * stack. heightForField measures the same value text without needing a cell.
 */
#include "crm/foundation/forms/GNFormDefaultCell.h"

#include <cmath>
#include <cstdio>
#include <variant>

#include "crm/foundation/forms/GNFormViewController.h"
#include "crm/foundation/forms/GNFormClasses.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"

using platform::TableViewCellAccessoryType;

namespace {

bool isChoiceRowType(const std::string& type)
{
    return type == gnform::kTypeBoolean || type == gnform::kTypeOption || type == gnform::kTypeMutipleOption;
}

} // namespace

// Each call sets the selection style and alignment afresh, because a reused cell may still carry
// those of another row. The cases are ordered: a label row returns before its segue is looked at,
// and a choice row with a segue gets the disclosure arrow.
void GNFormDefaultCell::update()
{
    const auto& f = *field();
    textLabel()->setText(f.title());
    detailTextLabel()->setNumberOfLines(0);
    detailTextLabel()->setText(f.fieldDescription());
    setSelectionStyle(platform::TableViewCellSelectionStyle::Default);
    textLabel()->setTextAlignment(platform::TextAlignment::Left);
    if (f.type() == gnform::kTypeLabel) {
        setFieldAccessoryType(TableViewCellAccessoryType::None);
        if (f.action().isNone())
            setSelectionStyle(platform::TableViewCellSelectionStyle::None);
        return;
    }
    if (f.isSubform() || !f.segue().isNone() || f.type() == gnform::kTypeLabel2Edit) {
        setFieldAccessoryType(TableViewCellAccessoryType::DisclosureIndicator);
        return;
    }
    if (isChoiceRowType(f.type())) {
        // A choice row expresses its value through the check, so the description set above is
        // cleared.
        detailTextLabel()->setText("");
        showChoiceAccessory();
        return;
    }
    setFieldAccessoryType(TableViewCellAccessoryType::None);
    // A plain row without an action cannot be highlighted; one with an action looks like a button,
    // with its title centred.
    if (f.action().isNone())
        setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    else
        textLabel()->setTextAlignment(platform::TextAlignment::Center);
}

void GNFormDefaultCell::showChoiceAccessory()
{
    setFieldAccessoryType(field()->value().asBool() ? TableViewCellAccessoryType::Checkmark : TableViewCellAccessoryType::None);
}

void GNFormDefaultCell::didSelectWithTableView(platform::TableView& table, const std::shared_ptr<platform::ViewController>& controller)
{
    // Copies the shared pointer, so the row outlives an action that gives this cell another row.
    auto f = field();
    if (!f)
        return;
    // Keeps the cell alive to the end of the method, as an action or a table reload may drop it.
    auto self = std::static_pointer_cast<GNFormDefaultCell>(shared_from_this());
    if (isChoiceRowType(f->type())) {
        // Ends the focused edit before this row changes, so a cell that reports on resignation,
        // such as the date picker, runs its action first.
        resignFirstResponderIn(table);
        f->setValue(GNValue::boolean(!f->value().asBool()));
        // With single selection the tap is the whole choice: the action runs now and the screen is
        // popped below. With multiple selection neither happens, so the user can go on toggling
        // rows.
        if (!f->multipleSelection())
            runAction();
        showChoiceAccessory();
        auto ip = table.indexPathForCell(*this);
        // An option row reloads its whole section so that the other options are redrawn as well;
        // the other choice types just lose their highlight.
        if (f->type() == gnform::kTypeOption) {
            if (ip)
                table.reloadSections({ ip->section }, platform::TableViewRowAnimation::Automatic);
        } else if (ip) {
            table.deselectRow(*ip, true);
        }
        if (!f->multipleSelection() && controller && controller->navigationController())
            controller->navigationController()->popViewController(true);
        return;
    }
    // An action takes precedence over a segue, except in a sub-form row, which goes on to open a
    // screen even if it has an action.
    if (!f->action().isNone() && !f->isSubform()) {
        resignFirstResponderIn(table);
        runAction();
        if (auto ip = table.indexPathForCell(*this))
            table.deselectRow(*ip, true);
        return;
    }
    if (f->segue().isText()) {
        // A segue names the screen it leads to (there are no storyboards
        // here): that screen is made for the row and shown as a push would.
        resignFirstResponderIn(table);
        showSegueDestination(f->segue().asText(), controller);
        return;
    }
    if (!f->isSubform())
        return;
    resignFirstResponderIn(table);
    std::shared_ptr<platform::ViewController> screen;
    const auto& vc = f->viewController();
    // Here the row's value is itself a screen: the one it holds is shown again, and a new one is
    // made if it holds none. This branch does not hand the row to the screen.
    if (f->valueClass().kind == GNValueClass::Kind::Named && ScreenFactoryRegistry::hasFactory(f->valueClass().name)) {
        screen = f->value().objectAs<platform::ViewController>();
        if (!screen)
            screen = ScreenFactoryRegistry::make(f->valueClass().name, std::monostate {});
    } else {
        // The row's own setting comes first, as a class to make or a ready screen. If that gives
        // nothing, the form's registration is asked, and last the general form screen is created.
        if (const auto* cls = vc.asClass(); cls && cls->kind == GNValueClass::Kind::Named)
            screen = ScreenFactoryRegistry::make(cls->name, std::monostate {});
        else if (auto given = vc.objectAs<platform::ViewController>())
            screen = given;
        // No screen of its own: the one its form registered for its value
        // class or type (the form screen unless another was registered).
        if (!screen)
            if (auto form = std::dynamic_pointer_cast<GNFormTableController>(f->formController()))
                screen = GNFormScreens::make(form->viewControllerClassForField(*f), f);
        if (!screen)
            screen = GNFormViewController::create();
        // Form screens are given the row before the push, so they have their content when they
        // appear. Other screens do not get it here.
        if (auto formScreen = std::dynamic_pointer_cast<GNFormFieldViewController>(screen))
            formScreen->setField(f);
    }
    if (!screen)
        return;
    // A title the screen already has is kept; the row's title fills an empty one.
    if (screen->title().empty())
        screen->setTitle(f->title());
    if (controller && controller->navigationController())
        controller->navigationController()->pushViewController(screen, true);
}

void GNFormDefaultCell::showSegueDestination(const std::string& name, const std::shared_ptr<platform::ViewController>& controller)
{
    auto f = field();
    // A screen made for one row first, else the app's screen of that name,
    // made plainly as every other request for it is.
    auto screen = GNFormScreens::make(name, f);
    if (!screen)
        screen = ScreenFactoryRegistry::make(name, std::monostate {});
    if (!screen) {
        std::fprintf(stderr, "GNFormsException: no screen is registered for the segue %s\n", name.c_str());
        return;
    }
    // The row is handed over before the push, so a row the screen rejects leaves the navigation
    // stack unchanged.
    if (auto formScreen = std::dynamic_pointer_cast<GNFormFieldViewController>(screen)) {
        try {
            formScreen->setField(f);
        } catch (const GNFormsException& e) {
            // A form screen for a row that has no sub-form: a fault of the
            // form's definition; the tap opens nothing.
            std::fprintf(stderr, "GNFormsException: %s\n", e.what());
            return;
        }
    }
    if (screen->title().empty())
        screen->setTitle(f->title());
    if (controller && controller->navigationController())
        controller->navigationController()->pushViewController(screen, true);
}

double GNFormDefaultCell::heightForField(const GNFormField& field, double width)
{
    // One label is built on the first call and reused for later measurements, with the font and
    // line settings fixed here. Sharing it without a lock relies on calls coming from one thread.
    static auto measure = [] {
        auto label = std::make_shared<platform::Label>();
        label->setFont(platform::Font::systemFont(17));
        label->setNumberOfLines(0);
        label->setTextAlignment(platform::TextAlignment::Right);
        return label;
    }();
    std::string text = field.fieldDescription();
    // A blank stands in for empty text so that the row is still measured as one line.
    if (text.empty())
        text = " ";
    measure->setText(text);
    // The width is kept at 1 or more in case the title leaves no room for the value. A measured
    // height of 40.5 is rounded up to 41, giving 41 + 24 = 65 for a plain row, while one line of
    // 20 gives the minimum of 44.
    const auto size = measure->sizeThatFits({ std::max(1.0, widthForField(field, width)), 0 });
    return heightForFieldSize(field, size);
}
