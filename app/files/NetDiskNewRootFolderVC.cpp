/*
 * Builds a form of a name field, a scope row and two permission buttons, and passes the values to
 * folderBlock on the done tap. viewDidLoad reads oldname, oldScopeIdsInfo and oldType once, so the
 * caller sets them before the view loads. From then on scopeInfos_ and bReadonly_ hold the
 * choices, and the label and button images are drawn from them. The scope row pushes a contact
 * picker whose answer returns through setScopeInfos. After a successful showFinish the done button
 * stays disabled until setDoneEnabled(true).
 */
#include "files/NetDiskNewRootFolderVC.h"

#include "OAAppDelegate.h"
#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "baseViewController/ContactPickerRequest.h"
#include "files/NetDiskAccess.h"
#include "platform/graphics/Font.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TextField.h"
#include "shell/QZPlaceholderViewController.h"

#include <nlohmann/json.hpp>

namespace {

// The separator goes in front of a name once the string holds something, so null contacts leave no
// stray mark: null, A, null, B gives "A、B". An empty list gives an empty string.
std::string joinedNames(const Contact::List& contacts)
{
    std::string names;
    for (const auto& contact : contacts) {
        if (!contact)
            continue;
        if (!names.empty())
            names += "、";
        names += contact->displayName();
    }
    return names;
}

} // namespace

void NetDiskNewRootFolderVC::viewDidLoad()
{
    QZViewController::viewDidLoad();
    setEdgesForExtendedLayout(platform::RectEdge::None);
    setTitle(kTitle);
    auto root = view();
    root->setBackgroundColor(platform::Color::rgb(244, 246, 248));
    const double width = root->bounds().size.width;
    // The control handlers hold the form weakly, because the form owns the controls and a strong
    // capture would keep both alive. sharedFromThis needs the form to be owned by a shared_ptr
    // already.
    std::weak_ptr<NetDiskNewRootFolderVC> weak = std::static_pointer_cast<NetDiskNewRootFolderVC>(sharedFromThis());
    doneButton_ = barButtonWithTitle(kDoneTitle, [weak](platform::BarButtonItem&) {
        if (auto screen = weak.lock())
            screen->showFinish();
    });
    navigationItem().setRightBarButtonItem(doneButton_);

    nameField = std::make_shared<platform::TextField>(platform::Rect { { 0, 20 }, { width, 44 } });
    nameField->setBackgroundColor(platform::Color::white(1));
    // The text starts off the screen's edge.
    nameField->setLeftView(std::make_shared<platform::View>(platform::Rect { { 0, 0 }, { 15, 44 } }));
    nameField->setLeftViewMode(platform::TextFieldViewMode::Always);
    nameField->setPlaceholder("请输入文件夹名称");
    nameField->setAccessibilityIdentifier("NetDiskNewRootFolderVC.name");
    root->addSubview(nameField);

    auto scopeRow = std::make_shared<platform::Button>(platform::Rect { { 0, 84 }, { width, 44 } });
    scopeRow->setBackgroundColor(platform::Color::white(1));
    scopeRow->setAccessibilityIdentifier("NetDiskNewRootFolderVC.scope");
    scopeRow->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto screen = weak.lock())
            screen->onClickVisibleScope();
    });
    root->addSubview(scopeRow);
    auto scopeCaption = std::make_shared<platform::Label>(platform::Rect { { 15, 84 }, { 80, 44 } });
    scopeCaption->setText("可见范围");
    scopeCaption->setFont(platform::Font::systemFont(15));
    root->addSubview(scopeCaption);
    // Starts right of the caption and leaves 15 free at the right edge: on a width of 320 it runs
    // from 95 to 305.
    scopeLabel = std::make_shared<platform::Label>(platform::Rect { { 95, 84 }, { width - 110, 44 } });
    scopeLabel->setFont(platform::Font::systemFont(14));
    scopeLabel->setTextColor(platform::Color::rgb(102, 102, 102));
    scopeLabel->setTextAlignment(platform::TextAlignment::Right);
    root->addSubview(scopeLabel);

    writeButton = std::make_shared<platform::Button>(platform::Rect { { 0, 148 }, { width / 2, 44 } });
    readonlyButton = std::make_shared<platform::Button>(platform::Rect { { width / 2, 148 }, { width / 2, 44 } });
    writeButton->setTitle(kWriteTitle);
    readonlyButton->setTitle(kReadonlyTitle);
    for (const auto& button : { writeButton, readonlyButton }) {
        button->setBackgroundColor(platform::Color::white(1));
        button->setTitleColor(platform::Color::rgb(51, 51, 51));
        root->addSubview(button);
    }
    writeButton->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto screen = weak.lock())
            screen->onWrite();
    });
    readonlyButton->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto screen = weak.lock())
            screen->onReadonly();
    });

    nameField->becomeFirstResponder();
    if (!oldname.empty())
        nameField->setText(oldname);
    if (!oldScopeIdsInfo.empty()) {
        scopeInfos_ = oldScopeIdsInfo;
        scopeLabel->setText(joinedNames(scopeInfos_));
    }
    if (!oldType.empty())
        bReadonly_ = oldType == "0";
    // Drawn after oldType has settled bReadonly_: "0" gives read-only, another non-empty value
    // gives writable, and an empty one keeps the current flag, which starts as writable.
    drawPermission();
}

// Draws both images from the one flag, so exactly one button looks ticked. Before viewDidLoad
// there are no buttons and just the flag changes. Testing writeButton is enough, since both are
// created together.
void NetDiskNewRootFolderVC::drawPermission()
{
    if (!writeButton)
        return;
    writeButton->setImage(bundleImage(bReadonly_ ? "netdisk_check_unsel.png" : "netdisk_check_sel.png"));
    readonlyButton->setImage(bundleImage(bReadonly_ ? "netdisk_check_sel.png" : "netdisk_check_unsel.png"));
}

void NetDiskNewRootFolderVC::onWrite()
{
    bReadonly_ = false;
    drawPermission();
}

void NetDiskNewRootFolderVC::onReadonly()
{
    bReadonly_ = true;
    drawPermission();
}

void NetDiskNewRootFolderVC::setScopeInfos(const Contact::List& contacts)
{
    scopeInfos_ = contacts;
    if (scopeLabel)
        scopeLabel->setText(joinedNames(scopeInfos_));
    // Popping to this form, rather than by one screen, also closes further screens the picker may
    // have pushed above it.
    if (auto navigation = navigationController())
        navigation->popToViewController(this, true);
}

void NetDiskNewRootFolderVC::onClickVisibleScope()
{
    ContactPickerRequest request;
    request.title = kScopeTitle;
    request.selMulti = true;
    request.selGroup = true;
    request.needFavorite = true;
    // The picker starts from the current scope because its answer replaces the list instead of
    // extending it.
    request.selectedContacts = scopeInfos_;
    std::weak_ptr<NetDiskNewRootFolderVC> weak = std::static_pointer_cast<NetDiskNewRootFolderVC>(sharedFromThis());
    request.selectContactMetaBlock = [weak](const Contact::List& users, const Contact::List& departments,
                                         const Contact::List& groups) {
        // The three kinds become one list, users first, then departments, then groups, and the
        // label names them in that order.
        Contact::List all = users;
        all.insert(all.end(), departments.begin(), departments.end());
        all.insert(all.end(), groups.begin(), groups.end());
        if (auto screen = weak.lock())
            screen->setScopeInfos(all);
    };
    if (auto navigation = navigationController())
        navigation->pushViewController(QZPlaceholderViewController::screenOrPlaceholder(
            OAAppDelegate::kContactBookViewController, request, kScopeTitle), true);
}

void NetDiskNewRootFolderVC::setDoneEnabled(bool enabled)
{
    if (doneButton_)
        doneButton_->setEnabled(enabled);
}

void NetDiskNewRootFolderVC::showFinish()
{
    // Disabled before the checks, so a second tap cannot hand the same folder on twice while the
    // caller's request runs.
    setDoneEnabled(false);
    const std::string name = nameField ? nameField->text() : std::string();
    // The name is checked before the scope, so a form lacking both shows kNoName first. nullptr
    // means that nothing is refused.
    const char* refusal = !netdiskaccess::isUsableName(name) ? kNoName : scopeInfos_.empty() ? kNoScope : nullptr;
    if (refusal) {
        AlertBox::showMessage(refusal, 2);
        setDoneEnabled(true);
        return;
    }
    if (folderBlock)
        folderBlock(name, Contact::toIds(scopeInfos_), bReadonly_ ? "0" : "1");
}
