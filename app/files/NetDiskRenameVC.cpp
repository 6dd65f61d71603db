/*
 * Shows a single name field with a done button and passes the text to doneBlock if it is usable.
 * hintText, oldFileName and the title are read while the view loads, so the caller sets them
 * beforehand. The done button is disabled on each tap and comes back at once for a refused name,
 * otherwise when the caller calls setDoneEnabled.
 */
#include "files/NetDiskRenameVC.h"

#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "files/NetDiskAccess.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TextField.h"

void NetDiskRenameVC::viewDidLoad()
{
    QZViewController::viewDidLoad();
    setEdgesForExtendedLayout(platform::RectEdge::None);
    auto root = view();
    root->setBackgroundColor(platform::Color::rgb(244, 246, 248));
    // Held weakly, because the form owns the button and a strong capture would make a cycle.
    std::weak_ptr<NetDiskRenameVC> weak = std::static_pointer_cast<NetDiskRenameVC>(sharedFromThis());
    doneButton_ = barButtonWithTitle(kDoneTitle, [weak](platform::BarButtonItem&) {
        if (auto screen = weak.lock())
            screen->showFinish();
    });
    navigationItem().setRightBarButtonItem(doneButton_);
    // A title set by the caller before loading wins over the default.
    if (title().empty())
        setTitle(kDefaultTitle);
    nameField = std::make_shared<platform::TextField>(
        platform::Rect { { 0, 20 }, { root->bounds().size.width, 44 } });
    nameField->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
    nameField->setBackgroundColor(platform::Color::white(1));
    // The text starts off the screen's edge.
    nameField->setLeftView(std::make_shared<platform::View>(platform::Rect { { 0, 0 }, { 15, 44 } }));
    nameField->setLeftViewMode(platform::TextFieldViewMode::Always);
    nameField->setPlaceholder(hintText);
    nameField->setAccessibilityIdentifier("NetDiskRenameVC.name");
    if (!oldFileName.empty())
        nameField->setText(oldFileName);
    root->addSubview(nameField);
    nameField->becomeFirstResponder();
}

void NetDiskRenameVC::setDoneEnabled(bool enabled)
{
    if (doneButton_)
        doneButton_->setEnabled(enabled);
}

void NetDiskRenameVC::showFinish()
{
    // Taken away first, so that a double tap gives doneBlock one call.
    setDoneEnabled(false);
    const std::string text = nameField ? nameField->text() : std::string();
    // A name of blanks alone names nothing the user could find again.
    if (!netdiskaccess::isUsableName(text)) {
        AlertBox::showMessage(kInvalidName, 2);
        setDoneEnabled(true);
        return;
    }
    if (doneBlock)
        doneBlock(text);
}
