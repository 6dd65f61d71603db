/*
 * Shows a project's name, owner, visibility, description and number in a fixed table, and lets a
 * project leader turn the same rows into an editing form. setProject() keeps a copy in project_
 * and puts owner and privacy into ownership_; refresh() writes both into the widgets and matches
 * them to editMode_. save() goes the other way: it gathers the widgets and ownership_ into a fresh
 * copy, sends that, and adopts it once the update succeeds. The cells are built once in
 * viewDidLoad(), and the table methods rely on their section order: name, owner and visibility,
 * description, number, delete.
 */
#include "projects/KVDProjectEditViewController.h"

#include <algorithm>

#include "SDK/NetClient/AppGlue.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/categories/views/ProgressHUDOkHud.h"
#include "SDK/categories/views/ScrollViewAvoidKeyboard.h"
#include "SDK/customViews/AlertBox.h"
#include "SDK/customViews/textLimits/QRBMaximumLength.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "projects/KVDKanbanBoardRules.h"
#include "projects/KVDNavigatorController.h"
#include "projects/KVDProjectOwnerTypeListViewController.h"
#include "projects/KVDProjectPrivacyTypeListViewController.h"
#include "tasks/KVDProject.h"
#include "tasks/KVDProjectManager.h"
#include "tasks/KVDProjectTeam.h"
#include "tasks/ProjectRules.h"

namespace {

// Left margin of captions and text, also used as the right margin where a row shows no disclosure
// mark.
constexpr double kEditInset = 14;
// Caption width; with the inset, values start at x = 14 + 80 = 94.
constexpr double kEditCaption = 80;
// The description starts below its caption instead of beside it, so its row height has to add this
// offset.
constexpr double kEditTextTop = 40;
// Least text height of the description row while editing, so that a short or empty description
// still leaves room to type.
constexpr double kEditDescriptionMinimum = 150;

// Builds a row with its caption already in place. The caller adds the value widget and holds on to
// the cell, as these rows are kept in cells_ and not recycled.
std::shared_ptr<platform::TableViewCell> editCaptionCell(const std::string& caption)
{
    auto cell = std::make_shared<platform::TableViewCell>();
    auto label = std::make_shared<platform::Label>(platform::Rect(kEditInset, 0, kEditCaption, 44));
    label->setText(caption);
    label->setFont(platform::Font::systemFont(16));
    label->setTextColor(platform::Color::rgb(51, 51, 51));
    cell->contentView()->addSubview(label);
    return cell;
}

// The frame set here is the one for edit mode: in a table 375 wide it runs from 94 to 327, leaving
// 48 at the right. refresh() widens it when the row is only read.
std::shared_ptr<platform::Label> editValueLabel(platform::TableViewCell& cell, double width)
{
    // Right-aligned short of the row's disclosure mark.
    auto label = std::make_shared<platform::Label>(platform::Rect(kEditInset + kEditCaption, 0, width - kEditInset - kEditCaption - 48, 44));
    label->setFont(platform::Font::systemFont(15));
    label->setTextAlignment(platform::TextAlignment::Right);
    cell.contentView()->addSubview(label);
    return label;
}

// The field ends one inset short of the row's right edge: 375 wide gives 375 - 28 - 80 = 267, from
// 94 to 361.
std::shared_ptr<platform::TextField> editField(platform::TableViewCell& cell, double width)
{
    auto field = std::make_shared<platform::TextField>(platform::Rect(kEditInset + kEditCaption, 0, width - 2 * kEditInset - kEditCaption, 44));
    field->setFont(platform::Font::systemFont(15));
    cell.contentView()->addSubview(field);
    return field;
}

} // namespace

// The table is held by shared_ptr and can outlive this screen, so it is cut loose from its data
// source and delegate here. The check covers a screen whose view was not loaded.
KVDProjectEditViewController::~KVDProjectEditViewController()
{
    if (tableView_) {
        tableView_->setDataSource({});
        tableView_->setDelegate({});
    }
}

// Works before or after the view has loaded: without a table refresh() returns at once, and
// viewDidLoad() calls it again at its end. Working on a copy keeps edits made here out of the
// caller's object.
void KVDProjectEditViewController::setProject(const std::shared_ptr<KVDProject>& project)
{
    project_ = project ? project->copy() : nullptr;
    if (project_) {
        ownership_.privacy = project_->privacy();
        // The project carries its owner as an id and a title, while the rows and the choosers work
        // with a team object, so a small one is made from the two. Both are needed: the title is
        // what the row shows, the id is what gets saved.
        if (!project_->ownerId().empty() && !project_->ownerTitle().empty()) {
            auto team = std::make_shared<KVDProjectTeam>();
            team->setObjectId(project_->ownerId());
            team->setTeamName(project_->ownerTitle());
            ownership_.team = team;
        }
    }
    refresh();
}

// False without a project, which also keeps the edit button away. The answer is worked out anew at
// each refresh() from the kept project and the current user.
bool KVDProjectEditViewController::isLeader() const
{
    return project_ && currentUserIsProjectLeader(*project_, QZUser::currentUser().userId());
}

// Changes no project data by itself; refresh() carries the new mode into the button, the widgets
// and the row heights.
void KVDProjectEditViewController::setEditMode(bool on)
{
    editMode_ = on;
    refresh();
}

// Builds the five sections once and fills them from whatever project was set earlier. refresh()
// must come last, because once tableView_ exists it uses the labels, the fields and cells_ without
// further checks.
void KVDProjectEditViewController::viewDidLoad()
{
    KVDViewController::viewDidLoad();
    setEdgesForExtendedLayout(platform::RectEdge::None);
    trackEvent(kPageCode);
    const double width = view()->bounds().width();
    tableView_ = addGroundTable(*this, view()->bounds(), platform::TableViewStyle::Grouped, platform::TableViewCellSeparatorStyle::SingleLine);

    auto nameCell = editCaptionCell("项目名称");
    projectNameField_ = editField(*nameCell, width);
    auto ownerCell = editCaptionCell("所有者");
    ownerLabel_ = editValueLabel(*ownerCell, width);
    auto visibleCell = editCaptionCell("可见性");
    visiblelabel_ = editValueLabel(*visibleCell, width);
    auto describCell = editCaptionCell("项目描述");
    // The text starts where the captions do (the box's own padding left of
    // the inset), and the box lets the row's separator show through.
    describTextField_ = std::make_shared<platform::TextView>(platform::Rect(kEditInset, kEditTextTop, width - 2 * kEditInset, 100));
    describTextField_->setFont(platform::Font::systemFont(15));
    {
        // Moves the left edge out by the padding and widens the box by the same amount, so the
        // right edge stays put. With a padding of 5 in a 375 wide view, x goes from 14 to 9 and
        // the width from 347 to 352, still ending at 361.
        const double padding = describTextField_->textContainerInset().left;
        auto frame = describTextField_->frame();
        frame.origin.x -= padding;
        frame.size.width += padding;
        describTextField_->setFrame(frame);
    }
    describTextField_->setBackgroundColor(platform::Color::clear());
    describTextField_->setTextColor(platform::Color::hex(0x333333));
    describCell->contentView()->addSubview(describTextField_);
    // The text box is as tall as the longest text; the row shows as much as
    // the text takes, and nothing of the box below it.
    describCell->setClipsToBounds(true);
    auto codeCell = editCaptionCell("项目编号");
    peojectCodeNameField_ = editField(*codeCell, width);
    auto deleteCell = std::make_shared<platform::TableViewCell>();
    auto deleteLabel = std::make_shared<platform::Label>(platform::Rect(0, 0, width, 44));
    deleteLabel->setText(kDeleteRow);
    deleteLabel->setTextAlignment(platform::TextAlignment::Center);
    deleteLabel->setTextColor(platform::Color::rgb(230, 67, 64));
    deleteCell->contentView()->addSubview(deleteLabel);
    // The delete row shrinks to a height of 0.1 when it is not offered; clipping keeps its 44 high
    // label from spilling out of it.
    deleteCell->setClipsToBounds(true);
    // The outer index is the section number used in refresh(), heightForRow() and didSelectRow(),
    // and in the header height. Moving or adding a section means changing those together.
    cells_ = { { nameCell }, { ownerCell, visibleCell }, { describCell }, { codeCell }, { deleteCell } };

    setTitle(kTitle);
    qrb_setMaxLength(projectNameField_, KVDProjectOwnership::kNameLimit);
    qrb_setMaxLength(describTextField_, KVDProjectOwnership::kDescriptionLimit);
    qrb_setMaxLength(peojectCodeNameField_, KVDProjectOwnership::kCodeLimit);
    editMode_ = false;
    refresh();
}

// Registered on appearing and released in viewWillDisappear(), so the table follows the keyboard
// only while this screen is in front.
void KVDProjectEditViewController::viewWillAppear(bool animated)
{
    KVDViewController::viewWillAppear(animated);
    if (tableView_)
        kvd_registerAutoAvoidKeyboard(*tableView_);
}

void KVDProjectEditViewController::viewWillDisappear(bool animated)
{
    KVDViewController::viewWillDisappear(animated);
    if (tableView_)
        kvd_unregisterAutoAvoidKeyboard(*tableView_);
}

// Brings the whole screen in line with project_, ownership_ and editMode_. Callers change that
// state first and call this afterwards.
void KVDProjectEditViewController::refresh()
{
    // setProject() and setEditMode() may run before viewDidLoad(), when there are no widgets to
    // write to yet.
    if (!tableView_)
        return;
    visiblelabel_->setText(KVDProjectOwnership::privacyRowText(ownership_.privacy));
    // Owner and privacy come from ownership_, not from project_, so a choice that is not saved yet
    // shows up in its row.
    ownerLabel_->setText(ownership_.team ? ownership_.team->teamName() : std::string("无"));
    projectNameField_->setText(project_ ? project_->projectName() : std::string());
    describTextField_->setText(project_ ? project_->projectDescription() : std::string());
    peojectCodeNameField_->setText(project_ ? project_->contractNumber() : std::string());
    if (isLeader()) {
        // The button is held by the screen's own navigation item, so its handler takes a weak
        // pointer; a strong one would keep the screen alive through its own button.
        std::weak_ptr<KVDProjectEditViewController> weak = std::static_pointer_cast<KVDProjectEditViewController>(sharedFromThis());
        navigationItem().setRightBarButtonItem(barButtonWithTitle(editMode_ ? kSaveTitle : kEditTitle, [weak](platform::BarButtonItem&) {
            auto screen = weak.lock();
            if (!screen)
                return;
            // The mode is read at the moment of the tap: the first tap opens editing, a tap while
            // editing saves.
            if (screen->editMode_)
                screen->save();
            else
                screen->setEditMode(true);
        }));
    } else {
        navigationItem().setRightBarButtonItem(nullptr);
    }
    // Sections 0 to 3 accept touches only while editing. Section 4, the delete row, is left out
    // because it is offered while reading.
    for (std::size_t section = 0; section < 4; ++section)
        for (const auto& cell : cells_[section])
            cell->setUserInteractionEnabled(editMode_);
    for (const auto& cell : cells_[1])
        cell->setAccessoryType(editMode_ ? platform::TableViewCellAccessoryType::DisclosureIndicator : platform::TableViewCellAccessoryType::None);
    describTextField_->setScrollEnabled(!editMode_);
    describTextField_->setEditable(editMode_);
    for (const auto& field : { projectNameField_, peojectCodeNameField_ }) {
        field->setTextAlignment(editMode_ ? platform::TextAlignment::Left : platform::TextAlignment::Right);
        // Read, every value is in the same grey.
        field->setTextColor(platform::Color::hex(0x333333));
    }
    // Without the disclosure marks the values end where the name's does.
    const double width = view()->bounds().width();
    for (const auto& label : { ownerLabel_, visiblelabel_ }) {
        platform::Rect frame = label->frame();
        // In a 375 wide view the label is 375 - 94 - 48 = 233 wide while editing and 375 - 94 - 14
        // = 267 while reading, which ends at 361 like the name field.
        frame.size.width = width - kEditInset - kEditCaption - (editMode_ ? 48 : kEditInset);
        label->setFrame(frame);
    }
    const platform::Color valueColour = editMode_ ? platform::Color::hex(0x999999) : platform::Color::hex(0x333333);
    ownerLabel_->setTextColor(valueColour);
    visiblelabel_->setTextColor(valueColour);
    // Comes last because the row heights depend on the description text and the mode set above.
    tableView_->reloadData();
}

// A section outside cells_ has no rows. The sign is tested before the cast, since a negative
// number would turn into a huge index.
int KVDProjectEditViewController::numberOfRows(platform::TableView&, int section)
{
    return section >= 0 && std::size_t(section) < cells_.size() ? int(cells_[std::size_t(section)].size()) : 0;
}

// Hands out the prebuilt cells, so the fields and their text survive a reload. at() throws on a
// path outside the table.
std::shared_ptr<platform::TableViewCell> KVDProjectEditViewController::cellForRow(platform::TableView&, const platform::IndexPath& path)
{
    auto cell = cells_.at(std::size_t(path.section)).at(std::size_t(path.row));
    cell->setSeparatorInset({ 0, kEditInset, 0, 0 });
    cell->setShowsSeparator(true, platform::Color::rgb(224, 224, 224));
    return cell;
}

// The description row grows with its text, the delete row collapses when it is not offered, and
// the others are 44 high.
std::optional<double> KVDProjectEditViewController::heightForRow(platform::TableView&, const platform::IndexPath& path)
{
    if (path.section == 2) {
        // Measured at the box's current width, so the wrapping matches the frame set in
        // viewDidLoad(). Text 36 high gives a row of 36 + 40 + 10 = 86 while reading; while
        // editing the minimum of 150 applies and the row is 200.
        const double text = platform::measureText(describTextField_->text(), describTextField_->font(), describTextField_->bounds().width()).height;
        const double shown = editMode_ ? std::max(text, kEditDescriptionMinimum) : text;
        return shown + kEditTextTop + 10;
    }
    if (path.section == 4)
        return project_ && canDeleteProject(*project_, QZUser::currentUser().userId()) && !editMode_ ? 44 : 0.1;
    return 44;
}

// A tap on a row's caption or margin puts the cursor into its field; the owner and visibility rows
// open a chooser, which reports back through a finish block.
void KVDProjectEditViewController::didSelectRow(platform::TableView& table, const platform::IndexPath& path)
{
    table.deselectRow(path, true);
    std::weak_ptr<KVDProjectEditViewController> weak = std::static_pointer_cast<KVDProjectEditViewController>(sharedFromThis());
    switch (path.section) {
    case 0:
        projectNameField_->becomeFirstResponder();
        break;
    case 1:
        if (path.row == 0) {
            auto chooser = std::make_shared<KVDProjectOwnerTypeListViewController>();
            chooser->setOwnerTeamID(ownership_.team ? ownership_.team->objectId() : std::string());
            // The chooser may report after this screen is gone, hence the weak pointer. A null
            // team means no owner: the id becomes empty and the row shows 无.
            chooser->setFinishBlock([weak](std::shared_ptr<KVDProjectTeam> team) {
                auto screen = weak.lock();
                if (!screen)
                    return;
                screen->ownership_.team = std::move(team);
                if (screen->project_)
                    screen->project_->setOwnerId(screen->ownership_.team ? screen->ownership_.team->objectId() : std::string());
                // Runs once the new team is in place and before refresh(), so the rows show the
                // outcome of both steps.
                screen->ownership_.ownerWins();
                screen->refresh();
            });
            openViewController(chooser);
        } else {
            auto chooser = std::make_shared<KVDProjectPrivacyTypeListViewController>();
            // The choices on offer depend on the owner picked so far, saved or not; an empty id
            // stands for no team.
            chooser->setPrivacyArray(KVDProject::availablePrivacyForTeamId(ownership_.team ? ownership_.team->objectId() : std::string()));
            chooser->setPrivacyType(ownership_.privacy);
            chooser->setFinishBlock([weak](std::int64_t privacy) {
                auto screen = weak.lock();
                if (!screen)
                    return;
                // The counterpart of the owner's block: the new privacy is stored first, then
                // ownership_ is settled from the visibility side, then the rows are redrawn.
                screen->ownership_.privacy = privacy;
                screen->ownership_.visibilityWins();
                screen->refresh();
            });
            openViewController(chooser);
        }
        break;
    case 2:
        describTextField_->becomeFirstResponder();
        break;
    case 3:
        peojectCodeNameField_->becomeFirstResponder();
        break;
    case 4:
        deleteProject();
        break;
    default:
        break;
    }
}

// Sends a filled copy and leaves project_ alone until the answer arrives, so a failed save leaves
// the kept name, description and number as they were. The screen stays in edit mode with the typed
// text, ready for another try.
void KVDProjectEditViewController::save()
{
    // A second tap while the save is on its way sends nothing.
    if (sending_ || !project_)
        return;
    projectNameField_->resignFirstResponder();
    describTextField_->resignFirstResponder();
    peojectCodeNameField_->resignFirstResponder();
    const std::string name = kvd_trimmedText(projectNameField_->text());
    // Leaves before sending_ is set and the button is blocked, so the next tap can save again.
    if (name.empty()) {
        AlertBox::showMessage(KVDProjectOwnership::kNameMissing, 1);
        return;
    }
    auto filled = project_->copy();
    filled->setProjectName(name);
    filled->setProjectDescription(kvd_trimmedText(describTextField_->text()));
    filled->setContractNumber(kvd_trimmedText(peojectCodeNameField_->text()));
    // No chosen team is saved as an empty owner id.
    filled->setOwnerId(ownership_.team ? ownership_.team->objectId() : std::string());
    filled->setPrivacy(ownership_.privacy);
    // Set before the request goes out and cleared first thing in its answer, whether that is
    // success or failure.
    sending_ = true;
    showHudBlockingRightButton(view(), kSaving);
    if (auto button = navigationItem().rightBarButtonItem())
        button->setEnabled(false);
    std::weak_ptr<KVDProjectEditViewController> weak = std::static_pointer_cast<KVDProjectEditViewController>(sharedFromThis());
    // The block holds filled itself, as it becomes the screen's project on success; the screen is
    // held weakly, so a pending request does not keep it alive.
    KVDProjectManager::sharedManager().updateProjectInfo(filled, [weak, filled](const KVDProjectManager::Message& message, StatusKind) {
        auto screen = weak.lock();
        if (!screen)
            return;
        screen->sending_ = false;
        hideHudUnblockingRightButton(screen->view());
        if (auto button = screen->navigationItem().rightBarButtonItem())
            button->setEnabled(true);
        // A message means the save failed, no message means it went through. The HUD and the
        // button are restored above this test, so both outcomes free the screen.
        if (message) {
            AlertBox::showMessage(*message, 1);
            return;
        }
        showOkHud(kSaved);
        // Must come before setEditMode(false), whose refresh() fills the fields from project_; the
        // other way round the old name would reappear.
        screen->project_ = filled;
        screen->setEditMode(false);
    });
}

// Only asks the question; the request is sent from the confirm action.
void KVDProjectEditViewController::deleteProject()
{
    auto alert = platform::AlertController::create(kDeleteQuestion, kDeleteWarning, platform::AlertControllerStyle::Alert);
    auto cancel = platform::AlertAction::create("取消", platform::AlertActionStyle::Cancel);
    alert->addAction(cancel);
    std::weak_ptr<KVDProjectEditViewController> weak = std::static_pointer_cast<KVDProjectEditViewController>(sharedFromThis());
    alert->addAction(platform::AlertAction::create(kDeleteConfirm, platform::AlertActionStyle::Default, [weak](platform::AlertAction&) {
        auto screen = weak.lock();
        // The project is looked up when the user confirms, not when the alert opens, as
        // setProject() could have cleared it in between.
        if (!screen || !screen->project_)
            return;
        showHudInView(screen->view());
        KVDProjectManager::sharedManager().deleteProject(screen->project_, [weak](const KVDProjectManager::Message& message, StatusKind) {
            auto screen = weak.lock();
            // The HUD is taken down before the result is looked at, so it goes away after a
            // failure too.
            if (screen)
                hideHudInView(screen->view());
            if (message) {
                AlertBox::showMessage(*message, 1);
                return;
            }
            showOkHud(kDeleted);
            KVDNavigatorController::popToProjectRootImmediately(false);
        });
    }));
    // Cancelling is the preferred answer, since the deletion takes the project's tasks and files
    // along.
    alert->setPreferredAction(cancel);
    presentViewController(alert, true);
}
