/*
 * Builds a grid of captioned icon buttons for starting pieces of work, plus a close button under
 * it. viewDidLoad creates the entries in a fixed order through addEntry, then updateButtons hides
 * the announcement entry where the user lacks the right and has placeEntry pack the shown ones
 * into cells. A tap that opens a screen records a usage code, tells the holder to take the menu
 * away and then opens the screen, in that order. The customer entry just shows a message and
 * leaves the menu standing.
 */
#include "work/menu/WorkMenuController.h"

#include <algorithm>
#include <cmath>
#include <variant>

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "SDK/utils/AmbushPoint/AmbushPointManager.h"
#include "contacts/QZUserContactBook.h"
#include "platform/foundation/Screen.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "shell/QZPlaceholderViewController.h"
#include "work/QZComposeAnnouncementViewController.h"
#include "work/QZComposeViewController.h"

namespace {

// A button of 60, a gap of 6 and a caption of 20 fill 86 of the 108 points of a row, which leaves
// 22 between rows. Raising either size eats into that gap.
constexpr double kButtonSide = 60;
constexpr double kLabelHeight = 20;

void saveUsage(const char* code)
{
    AmbushPointManager::shareInstanced().saveAmbushPointWithCode(code);
}

// A plain screen gets a navigation controller around it, while one that already is a navigation
// controller is presented as it stands, so the two are never nested. Null presents nothing.
void presentInNavigation(const std::shared_ptr<platform::ViewController>& screen)
{
    if (!screen)
        return;
    if (std::dynamic_pointer_cast<platform::NavigationController>(screen))
        presentOnTopAnimated(screen, true);
    else
        presentOnTopAnimated(wrapInNavigationController(screen), true);
}

// The screen is asked for by its class name, so the menu can open it without including its header.
void presentByName(const char* className, const char* title)
{
    presentInNavigation(QZPlaceholderViewController::screenOrPlaceholder(std::string(className), std::monostate {}, title));
}

} // namespace

WorkMenuController::WorkMenuController() = default;

// Needs the menu to be owned by a shared_ptr already, so it cannot be used from the constructor.
std::shared_ptr<WorkMenuController> WorkMenuController::self()
{
    return std::static_pointer_cast<WorkMenuController>(sharedFromThis());
}

void WorkMenuController::viewDidLoad()
{
    QZViewController::viewDidLoad();
    // Opaque: the titles of the screen under the menu read through a veil.
    view()->setBackgroundColor(platform::Color::whiteColor());
    // The numbers given here are first places only, since updateButtons places the entries again
    // at the end. What counts afterwards is the order of these calls, which is the order of
    // entries_.
    addEntry("写汇报", "menu_report", "WorkMenu.report", 0, [](WorkMenuController& menu) { menu.tapReport(); });
    // The two extra pointers keep hold of this entry's button and caption, because updateButtons
    // hides and shows them as a pair.
    addEntry("发公告", "menu_announce", "WorkMenu.announce", 1, [](WorkMenuController& menu) { menu.tapAnnouncement(); },
        &announceButton_, &announceButtonLabel_);
    addEntry("外勤签到", "menu_attendance", "WorkMenu.attendance", 2,
        [](WorkMenuController& menu) { menu.tapAttendances(); });
    addEntry("新建任务", "menu_task", "WorkMenu.task", 3, [](WorkMenuController& menu) { menu.tapTask(); });
    addEntry("发起审批", "menu_review", "WorkMenu.review", 4, [](WorkMenuController& menu) { menu.tapReview(); });
    addEntry("客户", "menu_crm", "WorkMenu.share", 5, [](WorkMenuController& menu) { menu.tapShare(); });

    const auto bounds = view()->bounds();
    // Centred, with its top 74 above the bottom edge and 44 high, so 30 points stay free below it.
    // It is not put into entries_ and so takes no cell of the grid.
    closeButton_ = std::make_shared<platform::Button>(
        platform::Rect((bounds.size.width - 44) / 2, bounds.size.height - 74, 44, 44));
    closeButton_->setImage(bundleImage("menu_close"));
    closeButton_->setAccessibilityIdentifier("WorkMenu.close");
    // The button belongs to the menu's own view, so a strong pointer in its handler would keep the
    // menu alive forever.
    std::weak_ptr<WorkMenuController> weak = self();
    closeButton_->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto menu = weak.lock()) {
            menu->closeController();
            menu->close();
        }
    });
    view()->addSubview(closeButton_);
    // Has to follow the addEntry calls: it uses the announcement button and caption without a null
    // check.
    updateButtons();
}

void WorkMenuController::addEntry(const std::string& title, const std::string& image, const std::string& identifier,
    int place, std::function<void(WorkMenuController&)> action, std::shared_ptr<platform::Button>* button,
    std::shared_ptr<platform::Label>* label)
{
    auto entry = std::make_shared<platform::Button>(platform::Rect(0, 0, kButtonSide, kButtonSide));
    entry->setImage(bundleImage(image));
    entry->setAccessibilityIdentifier(identifier);
    // The icon says what its caption says.
    entry->setAccessibilityLabel(title);
    std::weak_ptr<WorkMenuController> weak = self();
    // The locked pointer keeps the menu alive until the action returns, even if the holder drops
    // it from within onClose.
    entry->addTarget(platform::ControlEvent::TouchUpInside, [weak, action](platform::Control&) {
        if (auto menu = weak.lock())
            action(*menu);
    });
    auto caption = std::make_shared<platform::Label>(platform::Rect(0, 0, 0, kLabelHeight));
    caption->setText(title);
    caption->setFont(platform::Font::systemFont(14));
    caption->setTextColor(platform::Color::rgb(51, 51, 51));
    caption->setTextAlignment(platform::TextAlignment::Center);
    // A finger on the caption means the entry too (and is not left to a
    // holder's tap that closes the menu).
    caption->setUserInteractionEnabled(true);
    caption->addGestureRecognizer(std::make_shared<platform::TapGestureRecognizer>([weak, action](platform::GestureRecognizer&) {
        if (auto menu = weak.lock())
            action(*menu);
    }));
    // The new entry is not in entries_ yet, so the count of shown entries inside placeEntry does
    // not include it. The row of its own place is taken into account there instead.
    placeEntry(*entry, *caption, place);
    view()->addSubview(entry);
    view()->addSubview(caption);
    entries_.emplace_back(entry, caption);
    if (button)
        *button = entry;
    if (label)
        *label = caption;
}

void WorkMenuController::placeEntry(platform::View& button, platform::View& caption, int place)
{
    const auto bounds = view()->bounds();
    const double cellWidth = bounds.size.width / kColumns;
    double gridTop = bounds.size.height / 2 - kGridTopAboveMiddle;
    // A panel too short for the grid where the full screen puts it (the
    // workbench's drawer holds this menu in 250 points) centres the grid.
    int shown = 0;
    for (const auto& entry : entries_)
        shown += entry.first->isHidden() ? 0 : 1;
    // Takes the larger of the row this place falls in and the rows the shown entries need. Five
    // shown entries need (5 + 2) / 3 = 2 rows, and place 3 falls in row 3 / 3 + 1 = 2.
    const int rows = std::max(place / kColumns + 1, (shown + kColumns - 1) / kColumns);
    if (gridTop + rows * kRowHeight > bounds.size.height)
        gridTop = std::max(0.0, (bounds.size.height - rows * kRowHeight) / 2);
    // Place 4 is row 1, column 1. In a view 375 wide a cell is 125 wide, so its left edge is 125
    // and the button starts at 125 + 32.5 = 157.5.
    const double cellTop = gridTop + kRowHeight * double(place / kColumns);
    const double cellLeft = cellWidth * double(place % kColumns);
    button.setFrame(platform::Rect(cellLeft + (cellWidth - kButtonSide) / 2, cellTop, kButtonSide, kButtonSide));
    caption.setFrame(platform::Rect(cellLeft, cellTop + kButtonSide + 6, cellWidth, kLabelHeight));
}

void WorkMenuController::updateButtons()
{
    // Before the view loads there are no buttons to hide. Nothing is lost by returning, as
    // viewDidLoad calls this itself and the right is read afresh on each call.
    if (!isViewLoaded())
        return;
    const bool mayPublish = ContactBook::hasAnnouncementRight(QZUser::currentUser());
    announceButton_->setHidden(!mayPublish);
    announceButtonLabel_->setHidden(!mayPublish);
    // The shown entries fill the grid in their order, with no empty cell.
    int place = 0;
    // The place advances for shown entries alone. With the announcement hidden, the check-in moves
    // from place 2 to 1 and the task from 3 to 2, up into the first row.
    for (const auto& [button, caption] : entries_)
        if (!button->isHidden())
            placeEntry(*button, *caption, place++);
}

void WorkMenuController::viewWillAppear(bool animated)
{
    QZViewController::viewWillAppear(animated);
    layoutButtons();
}

// Moves buttons and captions by one common distance, so their spacing stays as placeEntry made it.
// The close button keeps its position.
void WorkMenuController::layoutButtons()
{
    std::vector<std::shared_ptr<platform::View>> moving;
    int visibleButtons = 0;
    const double screenHeight = platform::Screen::main().height();
    double topMost = screenHeight;
    for (const auto& sub : view()->subviews()) {
        const bool isButton = std::dynamic_pointer_cast<platform::Button>(sub) != nullptr;
        if (isButton)
            topMost = std::min(topMost, sub->frame().origin.y);
        if (sub == closeButton_)
            continue;
        if (isButton && !sub->isHidden())
            ++visibleButtons;
        if (isButton || std::dynamic_pointer_cast<platform::Label>(sub))
            moving.push_back(sub);
    }
    // viewDidLoad adds six entries and the close button is not counted, so the frames set by
    // placeEntry stand until a seventh entry is shown.
    if (visibleButtons < 7)
        return;
    const int rows = (visibleButtons + kColumns - 1) / kColumns;
    // Seven buttons make 3 rows, 324 points high, which on a screen of 800 should start at 238.
    // After one pass the top is there and the shift comes out as 0, so appearing again does not
    // move the grid further.
    const double shift = topMost - (screenHeight - rows * kRowHeight) / 2;
    for (const auto& sub : moving) {
        auto frame = sub->frame();
        frame.origin.y -= shift;
        sub->setFrame(frame);
    }
}

// Without an onClose the menu stays up, as it has no other way to leave.
void WorkMenuController::close()
{
    if (onClose)
        onClose();
}

void WorkMenuController::tapReport()
{
    saveUsage("M10052");
    if (userTapBlock)
        userTapBlock();
    // Comes after userTapBlock and before the compose sheet, so the holder has finished with the
    // menu when the new choice appears.
    close();
    QZComposeViewController::composeWithActionSheetWithOnRefresh(nullptr);
}

void WorkMenuController::tapShare()
{
    AlertBox::showMessage(kShareComingMessage, 1);
}

void WorkMenuController::tapAnnouncement()
{
    saveUsage("M10054");
    close();
    presentInNavigation(std::make_shared<QZComposeAnnouncementViewController>());
}

void WorkMenuController::tapAttendances()
{
    saveUsage("M10051");
    close();
    presentByName(kAttendanceScreen, "外勤签到");
}

void WorkMenuController::tapTask()
{
    saveUsage("M10050");
    close();
    presentByName(kTaskScreen, "新建任务");
}

void WorkMenuController::tapReview()
{
    saveUsage("M10053");
    close();
    presentByName(kReviewScreen, "发起审批");
}

void WorkMenuController::closeController()
{
}
