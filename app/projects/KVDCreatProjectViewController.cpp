/*
 * Shows the form for a new project as a table of fixed cells and sends what was entered to the
 * project manager. viewDidLoad builds the cells once, and the table callbacks hand them out by
 * section and row. Owner and visibility are kept in ownership_: each chooser screen reports a
 * pick, which is stored there, followed by the matching rule (ownerWins or visibilityWins) and a
 * rewrite of both value rows. createProject asks ownership_ for a refusal, fills project_ and
 * sends it, with sending_ set until the reply. A team given by the opener must be set before the
 * view loads, because ownerWins first runs there.
 */
#include "projects/KVDCreatProjectViewController.h"

#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "SDK/customViews/textLimits/QRBMaximumLength.h"
#include "SDK/categories/views/ScrollViewAvoidKeyboard.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "projects/KVDKanbanBoardRules.h"
#include "projects/KVDProjectOwnerTypeListViewController.h"
#include "projects/KVDProjectPrivacyTypeListViewController.h"
#include "tasks/KVDProject.h"
#include "tasks/KVDProjectManager.h"
#include "tasks/KVDProjectTeam.h"

namespace {

constexpr double kCreateRowInset = 14;
constexpr double kCreateCaptionWidth = 80;

// Makes the common start of a row. Rows with the disclosure mark lead to another screen; the
// others hold their own input, so they show no selection when tapped.
std::shared_ptr<platform::TableViewCell> captionCell(const std::string& caption, bool disclosure)
{
    auto cell = std::make_shared<platform::TableViewCell>();
    auto label = std::make_shared<platform::Label>(platform::Rect(kCreateRowInset, 0, kCreateCaptionWidth, 44));
    label->setText(caption);
    label->setFont(platform::Font::systemFont(16));
    label->setTextColor(platform::Color::rgb(51, 51, 51));
    cell->contentView()->addSubview(label);
    if (disclosure)
        cell->setAccessoryType(platform::TableViewCellAccessoryType::DisclosureIndicator);
    else
        cell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    return cell;
}

// At a width of 375 the label starts at 94 and is 233 wide, so it ends at 327, 48 short of the
// row's edge. The cell holds the label as a subview, and the returned pointer lets the caller
// change its text later.
std::shared_ptr<platform::Label> valueLabel(platform::TableViewCell& cell, double width)
{
    // Right-aligned short of the row's disclosure mark.
    auto label = std::make_shared<platform::Label>(
        platform::Rect(kCreateRowInset + kCreateCaptionWidth, 0, width - kCreateRowInset - kCreateCaptionWidth - 48, 44));
    label->setFont(platform::Font::systemFont(15));
    label->setTextColor(platform::Color::white(0.55));
    label->setTextAlignment(platform::TextAlignment::Right);
    cell.contentView()->addSubview(label);
    return label;
}

// Fills the space between the caption and the right inset: at a width of 375 it starts at 94, is
// 267 wide and ends at 361. The flexible width lets it follow the cell if the cell's width differs
// from the one passed in.
std::shared_ptr<platform::TextField> fieldIn(platform::TableViewCell& cell, double width, const std::string& placeholder)
{
    auto field = std::make_shared<platform::TextField>(
        platform::Rect(kCreateRowInset + kCreateCaptionWidth, 0, width - 2 * kCreateRowInset - kCreateCaptionWidth, 44));
    field->setPlaceholder(placeholder);
    field->setFont(platform::Font::systemFont(15));
    field->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
    cell.contentView()->addSubview(field);
    return field;
}

} // namespace

KVDCreatProjectViewController::KVDCreatProjectViewController() = default;

KVDCreatProjectViewController::~KVDCreatProjectViewController()
{
    // The table is shared through tableView() and can outlive this screen, so it is cut off from
    // the data source and delegate that are about to go. It is null if the view was never loaded.
    if (tableView_) {
        tableView_->setDataSource({});
        tableView_->setDelegate({});
    }
}

void KVDCreatProjectViewController::viewDidLoad()
{
    KVDViewController::viewDidLoad();
    setEdgesForExtendedLayout(platform::RectEdge::None);
    const double width = view()->bounds().width();
    tableView_ = addGroundTable(*this, view()->bounds(), platform::TableViewStyle::Grouped, platform::TableViewCellSeparatorStyle::SingleLine);

    auto nameCell = captionCell("项目名称", false);
    projectNameField_ = fieldIn(*nameCell, width, "请输入项目名称");
    projectNameField_->setAccessibilityIdentifier("KVDCreatProjectViewController.name");
    ownerCell_ = captionCell("所有者", true);
    ownerLabel_ = valueLabel(*ownerCell_, width);
    visibleStateCell_ = captionCell("可见性", true);
    visiblelabel_ = valueLabel(*visibleStateCell_, width);
    auto describCell = captionCell("项目描述", false);
    // The text view sits below the caption instead of beside it. With a row height of 150 it is
    // 102 high, from 40 to 142, which leaves 8 free at the bottom.
    describTextField_ = std::make_shared<platform::TextView>(
        platform::Rect(kCreateRowInset, 40, width - 2 * kCreateRowInset, kDescriptionRowHeight - 48));
    describTextField_->setFont(platform::Font::systemFont(15));
    describTextField_->setAccessibilityIdentifier("KVDCreatProjectViewController.description");
    describCell->contentView()->addSubview(describTextField_);
    auto codeCell = captionCell("项目编号", false);
    codeField_ = fieldIn(*codeCell, width, "请输入项目编号");
    codeField_->setAccessibilityIdentifier("KVDCreatProjectViewController.code");
    // The position in this list is the table's section and row. heightForRow relies on the
    // description being section 2, and didSelectRow on section 1 holding owner then visibility, so
    // a change of order here must be made there too.
    cells_ = { { nameCell }, { ownerCell_, visibleStateCell_ }, { describCell }, { codeCell } };

    // The button belongs to this screen's own navigation item, so a strong pointer in its action
    // would keep the screen alive for good.
    std::weak_ptr<KVDCreatProjectViewController> weak = std::static_pointer_cast<KVDCreatProjectViewController>(sharedFromThis());
    navigationItem().setRightBarButtonItem(barButtonWithTitle(kCreateTitle, [weak](platform::BarButtonItem&) {
        if (auto screen = weak.lock())
            screen->createProject();
    }));
    qrb_setMaxLength(projectNameField_, kNameLimit);
    qrb_setMaxLength(describTextField_, kDescriptionLimit);
    qrb_setMaxLength(codeField_, kCodeLimit);
    // Applies the owner's rule to the starting state, including a team set by the opener, before
    // the value rows are first filled in viewWillAppear.
    ownership_.ownerWins();
    setTitle(kTitle);
    // One project object serves the whole life of the screen. Each attempt to create writes the
    // current entries over it.
    project_ = std::make_shared<KVDProject>();
}

void KVDCreatProjectViewController::viewWillAppear(bool animated)
{
    KVDViewController::viewWillAppear(animated);
    // viewDidLoad leaves the owner and visibility labels empty, so this is what first fills them.
    refreshValueRows();
    if (tableView_)
        kvd_registerAutoAvoidKeyboard(*tableView_);
}

void KVDCreatProjectViewController::viewWillDisappear(bool animated)
{
    KVDViewController::viewWillDisappear(animated);
    // Pairs with the registration in viewWillAppear, so the table is registered only from
    // appearing to disappearing.
    if (tableView_)
        kvd_unregisterAutoAvoidKeyboard(*tableView_);
}

void KVDCreatProjectViewController::refreshValueRows()
{
    // visiblelabel_ is made after ownerLabel_, so once it exists both can be written. Before the
    // view loads there is nothing to show and the call does nothing.
    if (!visiblelabel_)
        return;
    visiblelabel_->setText(KVDProjectOwnership::privacyRowText(ownership_.privacy));
    ownerLabel_->setText(ownership_.team ? ownership_.team->teamName() : std::string(kNoTeam));
}

int KVDCreatProjectViewController::numberOfSections(platform::TableView&)
{
    return int(cells_.size());
}

int KVDCreatProjectViewController::numberOfRows(platform::TableView&, int section)
{
    // A section outside cells_, negative ones included, has no rows.
    return section >= 0 && std::size_t(section) < cells_.size() ? int(cells_[std::size_t(section)].size()) : 0;
}

std::shared_ptr<platform::TableViewCell> KVDCreatProjectViewController::cellForRow(platform::TableView&, const platform::IndexPath& path)
{
    // The same cell objects are returned each time and none are reused for other rows, so typed
    // text stays in its field while the table scrolls. A path outside cells_ makes at() throw.
    auto cell = cells_.at(std::size_t(path.section)).at(std::size_t(path.row));
    cell->setSeparatorInset({ 0, kCreateRowInset, 0, 0 });
    cell->setShowsSeparator(true, platform::Color::rgb(224, 224, 224));
    return cell;
}

std::optional<double> KVDCreatProjectViewController::heightForRow(platform::TableView&, const platform::IndexPath& path)
{
    return path.section == 2 ? kDescriptionRowHeight : kRowHeight;
}

void KVDCreatProjectViewController::didSelectRow(platform::TableView& table, const platform::IndexPath& path)
{
    table.deselectRow(path, true);
    // Only the owner and visibility rows open something; taps on the rows with input fields end
    // here.
    if (path.section != 1)
        return;
    if (path.row == 0)
        chooseOwner();
    else
        choosePrivacy();
}

void KVDCreatProjectViewController::chooseOwner()
{
    auto chooser = std::make_shared<KVDProjectOwnerTypeListViewController>();
    // Passes the current owner so the chooser knows the present choice; an empty id stands for no
    // team.
    chooser->setOwnerTeamID(ownership_.team ? ownership_.team->objectId() : std::string());
    std::weak_ptr<KVDCreatProjectViewController> weak = std::static_pointer_cast<KVDCreatProjectViewController>(sharedFromThis());
    chooser->setFinishBlock([weak](std::shared_ptr<KVDProjectTeam> team) {
        auto screen = weak.lock();
        if (!screen)
            return;
        // A null team means no team, shown as kNoTeam. The rule runs after the new team is stored
        // and before the rows are rewritten, so both rows show the settled state.
        screen->ownership_.team = std::move(team);
        screen->ownership_.ownerWins();
        screen->refreshValueRows();
    });
    openViewController(chooser);
}

void KVDCreatProjectViewController::choosePrivacy()
{
    auto chooser = std::make_shared<KVDProjectPrivacyTypeListViewController>();
    // The choices are asked for at each opening, so they come from the ownership as it stands now
    // and not from when the form was loaded.
    chooser->setPrivacyArray(ownership_.offeredPrivacies());
    chooser->setPrivacyType(ownership_.privacy);
    std::weak_ptr<KVDCreatProjectViewController> weak = std::static_pointer_cast<KVDCreatProjectViewController>(sharedFromThis());
    chooser->setFinishBlock([weak](std::int64_t privacy) {
        auto screen = weak.lock();
        if (!screen)
            return;
        // Mirrors chooseOwner with the other rule: here the visibility was picked last, so
        // visibilityWins runs. The owner row is rewritten as well.
        screen->ownership_.privacy = privacy;
        screen->ownership_.visibilityWins();
        screen->refreshValueRows();
    });
    openViewController(chooser);
}

// Runs in a fixed order: end editing, check, lock the screen, fill the project, send, and unlock
// on the reply. Without a loaded view there are no fields to read, so it returns at once.
void KVDCreatProjectViewController::createProject()
{
    // A second tap while the first is on its way sends nothing.
    if (sending_ || !projectNameField_)
        return;
    toastIfNetworkUnavailable();
    projectNameField_->resignFirstResponder();
    describTextField_->resignFirstResponder();
    codeField_->resignFirstResponder();
    // The trimmed name is both checked and sent, while description and code go out exactly as
    // typed.
    const std::string name = kvd_trimmedText(projectNameField_->text());
    // The check comes before sending_ is set and the button disabled, so a refused form can be
    // corrected and sent again straight away.
    if (auto refusal = ownership_.refusal(name)) {
        AlertBox::showMessage(*refusal, 1);
        return;
    }
    sending_ = true;
    showHudBlockingRightButton(view());
    if (auto button = navigationItem().rightBarButtonItem())
        button->setEnabled(false);
    project_->setProjectName(name);
    project_->setPrivacy(ownership_.privacy);
    project_->setOwnerId(ownership_.team ? ownership_.team->objectId() : std::string());
    project_->setProjectDescription(describTextField_->text());
    project_->setContractNumber(codeField_->text());
    // The request does not keep the screen alive. If the screen is gone when the reply comes,
    // nothing is shown and the refresh block is not called.
    std::weak_ptr<KVDCreatProjectViewController> weak = std::static_pointer_cast<KVDCreatProjectViewController>(sharedFromThis());
    KVDProjectManager::sharedManager().createProject(project_, [weak](const KVDProjectManager::Message& message, StatusKind) {
        auto screen = weak.lock();
        if (!screen)
            return;
        // The lock is undone before the outcome is looked at, so after a failure the entries are
        // still in place and the button works for another try.
        screen->sending_ = false;
        hideHudUnblockingRightButton(screen->view());
        if (auto button = screen->navigationItem().rightBarButtonItem())
            button->setEnabled(true);
        // A message means failure; a reply without one means the project was created.
        if (message) {
            AlertBox::showMessage(*message, 1);
            return;
        }
        AlertBox::showMessage(kCreated, 1.5);
        // The block is optional, as not every opener has a list to reload. It runs before the
        // closing step is scheduled.
        if (screen->refreshBlock_)
            screen->refreshBlock_();
        platform::RunLoop::main().schedule(0.5, [] { popOrDismissTop(true); });
    });
}
