/*
 * Shows one task as a bordered box of seven rows, with a switch button on the box's lower edge. A
 * refill goes through the row updaters, then the switch, then configDetail(), which turns the task
 * and the expanded state into the entries of the stack. Row views are made on first use and kept,
 * so an updater has to set or hide whatever an earlier value left behind. A tap on a row goes to
 * launch(), which passes the current task to the screen it opens.
 */
#include "tasks/QRBTaskPropertyView.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/categories/StringDateDisplay.h"
#include "SDK/categories/views/QRBActivateConstraint.h"
#include "SDK/categories/views/QZAutoLayout.h"
#include "SDK/customViews/OASeparatorView.h"
#include "contacts/Contact.h"
#include "crm/customers/CrmCustomer.h"
#include "platform/foundation/Screen.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/ValueControls.h"
#include "shell/QZPlaceholderViewController.h"
#include "tasks/KVDProjectTaskAccessoryViewController.h"
#include "tasks/KVDProjectTaskDuedateViewController.h"
#include "tasks/KVDProjectTaskLevelViewController.h"
#include "tasks/KVDProjectTaskPrincipalViewController.h"
#include "tasks/KVDProjectTaskScopeViewController.h"
#include "tasks/KVDProjectTaskSubListViewController.h"
#include "tasks/QRBTask.h"
#include "tasks/QRBTaskAssociateCustomerViewController.h"
#include "tasks/QRBTaskPropertyStackViewButton.h"
#include "tasks/QRBTaskPropertySublistButton.h"
#include "tasks/TaskPropertyLayout.h"
#include "tasks/TaskRules.h"
#include "tasks/TaskScreenRequests.h"
#include "tasks/TaskValues.h"
#include "work/detailPage/views/SimpleStackView/SimpleStackView.h"
#include "work/detailPage/views/SimpleStackView/SimpleStackViewUtility.h"

namespace {

using taskproperty::Row;

// The title is the invitation shown while the property has no value; the icon is a bundle image
// name and is the same in both states.
struct RowLook {
    const char* title;
    const char* icon;
};
// Indexed by key − 1.
constexpr RowLook kRowLooks[QRBTaskPropertyView::kRowCount] = {
    { "选择负责人", "project_task_person_icon" },
    { "选择优先级", "project_task_level_icon" },
    { "选择截止时间", "project_task_duetime_icon" },
    { "上传附件", "project_task_accessory_icon" },
    { "添加子任务", "project_task_subsels" },
    { "关联客户", "project_task_custom_icon" },
    { "抄送范围", "project_task_scop_icon" },
};
constexpr const char* kEllipsisImage = "project_taskdetail_points.png";
constexpr const char* kCustomerDetail = "CrmCustomerDetailController";
constexpr double kChipFontSize = 14;
constexpr double kChipHeight = 28;
constexpr double kLevelChipWidth = 72;
const platform::Color kValueColor = platform::Color::hex(0x666666);
const platform::Color kInvitationColor = platform::Color::hex(0x999999);
const platform::Color kPanelBackground = platform::Color::rgb(242, 244, 247);

// Makes a chip that takes no touches, so it does not compete with the tap on its row. No width is
// set here: the callers add a width constraint and count the same width into the chip row.
std::shared_ptr<platform::Button> propertyChip(const std::string& title, platform::Color background, platform::Color text)
{
    auto chip = std::make_shared<platform::Button>(platform::ButtonType::System);
    chip->setTitle(title);
    chip->setTitleColor(text);
    chip->titleLabel()->setFont(platform::Font::systemFont(kChipFontSize));
    chip->setBackgroundColor(background);
    chip->setCornerRadius(2);
    chip->setContentEdgeInsets({ 5, 8, 6, 8 });
    chip->setUserInteractionEnabled(false);
    return chip;
}

// The chips' row is placed by frame in its row: it takes the chips' width.
void setChipRowWidth(platform::View& stack, double width)
{
    // Changes the size alone; the origin is set by the row's own layoutSubviews(), which reads
    // this height to centre the stack.
    auto frame = stack.frame();
    frame.size = { width, kChipHeight };
    stack.setFrame(frame);
}

} // namespace

std::shared_ptr<QRBTaskPropertyView> QRBTaskPropertyView::viewFromNib()
{
    auto panel = std::make_shared<QRBTaskPropertyView>(platform::Rect(0, 0, platform::Screen::main().width() - 28, 0));
    // build() calls sharedFromThis(), which needs an owning shared_ptr, so it can run only after
    // make_shared has returned and not from the constructor.
    panel->build();
    return panel;
}

QRBTaskPropertyView::QRBTaskPropertyView(platform::Rect frame)
    : platform::View(frame)
{
}

void QRBTaskPropertyView::build()
{
    setBackgroundColor(kPanelBackground);
    setClipsToBounds(true);
    // Its height follows the box of rows.
    setTranslatesAutoresizingMaskIntoConstraints(false);
    simpleView_ = std::make_shared<SimpleStackView>(platform::Rect(0, 0, bounds().width(), 0));
    simpleView_->setMarginLeft(0);
    simpleView_->setMarginRight(0);
    simpleView_->setBorderWidth(0.5);
    simpleView_->setBorderColor(platform::Color::rgb(204, 204, 204));
    simpleView_->setCornerRadius(5);
    simpleView_->setBackgroundColor(platform::Color::whiteColor());
    simpleView_->setClipsToBounds(true);
    simpleView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    addSubview(simpleView_);
    auto self = sharedFromThis();
    qzStickViewToBorder(self, simpleView_, true, true, false, true);
    // The switch straddles the box's lower edge, inside the panel's bounds.
    bottomConstraint_ = platform::LayoutConstraint::create(self, platform::LayoutAttribute::Bottom,
        platform::LayoutRelation::Equal, simpleView_, platform::LayoutAttribute::Bottom, 1, 0);
    // The panel ends at the box's lower edge plus this constant. It starts at 0;
    // updateOpenOrClosePropertyButton() raises it to 12 when the switch shows, so the button's
    // lower half fits inside the clipped bounds.
    qrb_activateConstraint(bottomConstraint_);

    switchButton_ = std::make_shared<platform::Button>(platform::Rect(0, 0, kSwitchSize, kSwitchSize));
    switchButton_->setAccessibilityIdentifier("taskPropertySwitch");
    switchButton_->setHidden(true);
    // The panel owns the button and the button owns this handler: a strong capture would close the
    // circle and keep the panel alive for good.
    std::weak_ptr<QRBTaskPropertyView> weak = std::static_pointer_cast<QRBTaskPropertyView>(self);
    switchButton_->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto panel = weak.lock())
            panel->onSwitchButtonClick();
    });
    addSubview(switchButton_);

    // An empty task stands in until setTask() is called, because the updaters dereference task_
    // without a check.
    task_ = std::make_shared<QRBTask>();
    isPropertyShow_ = false;
    // This first refill also makes the seven row views, through cellView().
    updateProperty();
}

void QRBTaskPropertyView::layoutSubviews()
{
    platform::View::layoutSubviews();
    // A layout pass that comes before build() has made both views has nothing to place.
    if (!switchButton_ || !simpleView_)
        return;
    const auto box = simpleView_->frame();
    // Placed by frame after the box has its own: in a panel 347 wide the button sits at x = (347 -
    // 24) / 2 = 161.5, with its middle on the box's lower edge.
    switchButton_->setFrame({ (bounds().width() - kSwitchSize) / 2, box.maxY() - kSwitchSize / 2, kSwitchSize, kSwitchSize });
    // The button and the box are siblings that overlap, so the button has to be on top to show its
    // upper half and take the tap.
    bringSubviewToFront(switchButton_.get());
}

std::string QRBTaskPropertyView::currentUserId() const
{
    return QZUser::currentUser().userId();
}

// Keys count from 1 and the arrays from 0. A key outside 1 to 7 gives null, as does a row not made
// yet.
std::shared_ptr<QRBTaskPropertyButton> QRBTaskPropertyView::rowView(int key) const
{
    return key >= 1 && key <= kRowCount ? cellViews_[key - 1] : nullptr;
}

std::shared_ptr<platform::View> QRBTaskPropertyView::separatorView(int key) const
{
    return key >= 1 && key <= kRowCount ? separators_[key - 1] : nullptr;
}

// Answers from the last configDetail(), not from the task as it is now; an unknown key counts as
// not shown.
bool QRBTaskPropertyView::isRowShown(int key) const
{
    return key >= 1 && key <= kRowCount && shown_[key - 1];
}

// A null task is ignored and the earlier one stays, which keeps task_ non-null for the updaters.
// Which rows are shown follows the new task at once, but their texts, chips and the switch change
// only with updateProperty().
void QRBTaskPropertyView::setTask(std::shared_ptr<QRBTask> task)
{
    if (!task)
        return;
    task_ = std::move(task);
    configDetail();
}

// The order matters: the updaters make the row views, which configDetail() skips if they are
// missing, and the switch must be settled before configDetail() asks whether it is hidden.
void QRBTaskPropertyView::updateProperty()
{
    updateMemberCell();
    updateLevelCell();
    updateDuedateCell();
    updateAccessoryCell();
    updateSublistCell();
    updateCustomCell();
    updateScop();
    updateOpenOrClosePropertyButton();
    configDetail();
}

// --- Rows ---

std::shared_ptr<QRBTaskPropertyButton> QRBTaskPropertyView::cellView(int key)
{
    // The key must be 1 to 7; it is used as an index without a check. Holding a reference lets the
    // assignment below fill the cache itself.
    auto& row = cellViews_[key - 1];
    if (!row) {
        // The updaters for principals, priority and sub-tasks cast the result statically to these
        // classes, so a change of kind here has to be made there too.
        if (key == Row::kPrincipals || key == Row::kPriority)
            row = QRBTaskPropertyStackViewButton::viewFromNib();
        else if (key == Row::kSubtasks)
            row = QRBTaskPropertySublistButton::viewFromNib();
        else
            row = QRBTaskPropertyButton::viewFromNib();
        ++rowViewsLoaded_;
        row->setAccessibilityIdentifier("taskProperty" + std::to_string(key));
        // The stack's entries carry no height for a row, so the row brings its own 44.
        qzAddHeightConstraint(row, QRBTaskPropertyButton::kHeight);
        const double width = platform::Screen::main().width();
        // Starts level with the title and ends flush with the row: 43.5 + 0.5 = 44.
        auto separator = std::make_shared<OASeparatorView>(platform::Rect(44, 43.5, width - 44, 0.5));
        separator->setSeperatorColor(platform::Color::rgb(230, 230, 230));
        separator->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
        separator->setUserInteractionEnabled(false);
        separators_[key - 1] = separator;
        row->addSubview(separator);
        // The row lives in the panel's cache, so its handler holds the panel weakly too. The key
        // is copied into the handler and stays valid after this call.
        std::weak_ptr<QRBTaskPropertyView> weak = std::static_pointer_cast<QRBTaskPropertyView>(sharedFromThis());
        row->addTarget(platform::ControlEvent::TouchUpInside, [weak, key](platform::Control&) {
            if (auto panel = weak.lock())
                panel->launch(key);
        });
    }
    // Runs for cached rows as well, so a changed screen width is taken up at the next refill.
    auto frame = row->frame();
    frame.size.width = platform::Screen::main().width();
    row->setFrame(frame);
    row->iconImageView()->setImage(bundleImage(kRowLooks[key - 1].icon));
    return row;
}

namespace {

// Unhides the title because chips or sub-task counts may have replaced it earlier, and sets the
// colour each time because the same label serves both values and invitations.
void showTitle(QRBTaskPropertyButton& row, const std::string& text, platform::Color color)
{
    row.labelTitle()->setHidden(false);
    row.labelTitle()->setText(text);
    row.labelTitle()->setTextColor(color);
}

} // namespace

// Fills the principals row with as many name chips as the screen's width allows, and keeps two
// sums: used decides whether the next name fits, rowWidth becomes the width of the stack.
void QRBTaskPropertyView::updateMemberCell()
{
    auto row = std::static_pointer_cast<QRBTaskPropertyStackViewButton>(cellView(Row::kPrincipals));
    auto stack = row->stackView();
    if (task_->principalUsers().empty()) {
        stack->setHidden(true);
        // A lone zero spacing replaces the earlier entries, so no chip of a previous value stays
        // in the hidden stack.
        stack->setArrangedStuffs({ 0 });
        showTitle(*row, kRowLooks[0].title, kInvitationColor);
        return;
    }
    row->labelTitle()->setHidden(true);
    stack->setHidden(false);
    stack->setMarginLeft(0);
    stack->setMarginRight(0);
    // Completed principals first, in green; the row ends in an ellipsis
    // where the next name would no longer fit.
    const auto font = platform::Font::systemFont(kChipFontSize);
    const double available = platform::Screen::main().width() - taskproperty::kRowMargins;
    std::vector<StackStuff> entries;
    double used = 0;
    double rowWidth = 0;
    // Shared by both walks: once the ellipsis is in, the second group adds nothing.
    bool full = false;
    auto walk = [&](const Contact::List& people, bool completed) {
        for (const auto& person : people) {
            if (full)
                return;
            // A null person yields an empty name and is passed over like a nameless one, without
            // taking up any space.
            const auto name = person ? person->displayName() : std::string();
            if (name.empty())
                continue;
            // Where used would stand after this chip: text width, insets and one trailing spacing.
            const double next = used + platform::measureText(name, font, 0).width + taskproperty::kChipInsets
                + taskproperty::kChipSpacing;
            // The ellipsis room is held back for every name, the last one included, so the
            // ellipsis still fits whenever a name has to be left out.
            if (next + taskproperty::kEllipsisReserve > available) {
                auto points = std::make_shared<platform::ImageView>(bundleImage(kEllipsisImage));
                points->setAccessibilityIdentifier("taskPrincipalsMore");
                qzAddWidthConstraint(points, 15);
                entries.push_back(10);
                entries.push_back(StackStuff::triple(13, points, 12));
                // The gap of 10 and the image's 15 add 25 to the row, matching the entries just
                // pushed.
                rowWidth += 10 + 15;
                full = true;
                return;
            }
            // Spacing goes before a chip, and the first gets 0. Chips of 60 and 80 thus make a row
            // of 140 plus one spacing.
            const double spacing = entries.empty() ? 0 : taskproperty::kChipSpacing;
            entries.push_back(spacing);
            auto chip = completed ? propertyChip(name, platform::Color::rgb(26, 179, 148), platform::Color::whiteColor())
                                  : propertyChip(name, platform::Color::rgb(240, 240, 240), platform::Color::rgb(153, 153, 153));
            // Takes the trailing spacing off again, leaving text plus insets. The constraint and
            // rowWidth must use this same number, or the stack's frame would not match its chips.
            const double chipWidth = next - used - taskproperty::kChipSpacing;
            qzAddWidthConstraint(chip, chipWidth);
            entries.push_back(chip);
            rowWidth += spacing + chipWidth;
            used = next;
        }
    };
    walk(task_->completedPrincipalUsers(), true);
    walk(task_->uncompletedPrincipalUsers(), false);
    setChipRowWidth(*stack, rowWidth);
    // If no person had a name there are no entries, and the single zero clears the old chips.
    stack->setArrangedStuffs(entries.empty() ? std::vector<StackStuff> { 0 } : entries);
}

// Three looks: the two urgent levels get a coloured chip, normal gets plain text in the value
// colour, and anything else counts as unset and shows the invitation.
void QRBTaskPropertyView::updateLevelCell()
{
    auto row = std::static_pointer_cast<QRBTaskPropertyStackViewButton>(cellView(Row::kPriority));
    auto stack = row->stackView();
    const auto priority = task_->priority();
    if (priority == QRBTask::kPriorityUrgent || priority == QRBTask::kPriorityVeryUrgent) {
        row->labelTitle()->setHidden(true);
        stack->setHidden(false);
        stack->setMarginLeft(0);
        stack->setMarginRight(0);
        const bool urgent = priority == QRBTask::kPriorityUrgent;
        auto chip = propertyChip(urgent ? "紧急" : "非常紧急",
            urgent ? platform::Color::rgb(252, 196, 52) : platform::Color::rgb(255, 113, 60), platform::Color::whiteColor());
        qzAddWidthConstraint(chip, kLevelChipWidth);
        // The only chip has no spacing before it, so the stack is exactly as wide as the chip's
        // constraint.
        setChipRowWidth(*stack, kLevelChipWidth);
        stack->setArrangedStuffs({ 0, chip });
        return;
    }
    // Takes away a chip left from an urgent value before the title comes back.
    stack->setHidden(true);
    stack->setArrangedStuffs({ 0 });
    if (priority == QRBTask::kPriorityNormal)
        showTitle(*row, "普通", kValueColor);
    else
        showTitle(*row, kRowLooks[1].title, kInvitationColor);
}

void QRBTaskPropertyView::updateDuedateCell()
{
    auto row = cellView(Row::kDueDate);
    if (!task_->dueDate().empty())
        showTitle(*row, formatedDateStringStyle01(task_->dueDate()), kValueColor);
    else
        showTitle(*row, kRowLooks[2].title, kInvitationColor);
}

void QRBTaskPropertyView::updateAccessoryCell()
{
    auto row = cellView(Row::kAttachments);
    // Pictures come as JSON and count only if they form an array; a missing file list counts as
    // zero. Two pictures and three files show as 5个附件.
    const std::size_t pictures = task_->images().is_array() ? task_->images().size() : 0;
    const std::size_t files = task_->accessorys() ? task_->accessorys()->size() : 0;
    if (pictures + files > 0)
        showTitle(*row, std::to_string(pictures + files) + "个附件", kValueColor);
    else
        showTitle(*row, kRowLooks[3].title, kInvitationColor);
}

void QRBTaskPropertyView::updateSublistCell()
{
    auto row = std::static_pointer_cast<QRBTaskPropertySublistButton>(cellView(Row::kSubtasks));
    const auto& subTasks = task_->subTasks();
    // A missing list is treated like an empty one.
    const std::size_t total = subTasks ? subTasks->size() : 0;
    row->taskTitleRightLabel()->setTextColor(kInvitationColor);
    if (total == 0) {
        showTitle(*row, kRowLooks[4].title, kInvitationColor);
        row->taskTitleLeftLabel()->setHidden(true);
        row->taskTitleRightLabel()->setHidden(true);
        row->completeProgressView()->setHidden(true);
        return;
    }
    std::size_t done = 0;
    // A null entry still counts in the total but not as done. With four entries and one completed,
    // the row reads 4个子任务 and 1/4, and the bar stands at 0.25.
    for (const auto& sub : *subTasks)
        if (sub && sub->status() == QRBTask::kStatusCompleted)
            ++done;
    row->labelTitle()->setHidden(true);
    row->taskTitleLeftLabel()->setHidden(false);
    row->taskTitleLeftLabel()->setText(std::to_string(total) + "个子任务");
    row->taskTitleLeftLabel()->setTextColor(kValueColor);
    row->taskTitleRightLabel()->setHidden(false);
    row->taskTitleRightLabel()->setText(std::to_string(done) + "/" + std::to_string(total));
    row->completeProgressView()->setHidden(false);
    // The early return above rules out a total of 0. The casts matter, since whole-number division
    // would give 0 for 1/4.
    row->completeProgressView()->setProgress(float(double(done) / double(total)));
}

void QRBTaskPropertyView::updateCustomCell()
{
    auto row = cellView(Row::kCustomer);
    const auto& customer = task_->customer();
    // A customer with an empty name shows the invitation, although launch() goes by whether the
    // customer object exists.
    if (customer && !customer->name().empty())
        showTitle(*row, customer->name(), kValueColor);
    else
        showTitle(*row, kRowLooks[5].title, kInvitationColor);
}

void QRBTaskPropertyView::updateScop()
{
    auto row = cellView(Row::kScope);
    const auto scope = task_->superScopeInfo();
    // An empty scope skips the joining; a join that yields no text also ends in the invitation.
    const auto names = scope.empty() ? std::string() : Contact::contactsJoinedBy(scope, "、");
    if (!names.empty())
        showTitle(*row, names, kValueColor);
    else
        showTitle(*row, kRowLooks[6].title, kInvitationColor);
}

// --- The switch and the stack ---

void QRBTaskPropertyView::updateOpenOrClosePropertyButton()
{
    // Without the right to edit there is no switch; isPropertyShow_ is left as it was.
    if (!canEdit(*task_, currentUserId())) {
        switchButton_->setHidden(true);
        switchButtonShow_ = false;
        return;
    }
    const bool project = isProjectTask(*task_);
    // The picture depends on two things: expanded or collapsed picks close or add, and a task
    // outside a project takes the blue variant.
    const char* image = isPropertyShow_
        ? (project ? "project_task_property_closeButton.png" : "project_task_property_closeButton_blue.png")
        : (project ? "project_task_property_addButton.png" : "project_task_property_addButton_blue.png");
    switchButton_->setImage(bundleImage(image));
    const bool hidden = isPropertyAllHaveValue(*task_);
    switchButton_->setHidden(hidden);
    switchButtonShow_ = !hidden;
    // Half of 24 gives 12, the part of the button that hangs below the box.
    bottomConstraint_->setConstant(switchButtonShow_ ? kSwitchSize / 2 : 0);
    layoutTopmostStack();
}

void QRBTaskPropertyView::layoutTopmostStack()
{
    // The panel's height affects the views around it, so layout starts at the outermost stack.
    // Outside any stack the direct parent is laid out, and without a parent nothing happens.
    if (auto top = qzTopmostStackView(*this))
        top->layoutIfNeeded();
    else if (auto* holder = superviewPtr())
        holder->layoutIfNeeded();
}

void QRBTaskPropertyView::configDetail()
{
    // Setting the entries takes out the rows that leave.
    shown_ = taskproperty::rowsShown(*task_, isPropertyShow_);
    // Remembers the rows of the latest collapsed state; while expanded, this set is left alone and
    // used below for the stacking order.
    if (!isPropertyShow_)
        needBringToFront_ = shown_;
    aryProperty_.clear();
    std::shared_ptr<platform::View> lastRow;
    for (int key = 1; key <= kRowCount; ++key) {
        // A row whose view was never made is treated as not shown.
        if (shown_[key - 1] && cellViews_[key - 1]) {
            aryProperty_.push_back(cellViews_[key - 1]);
            lastRow = cellViews_[key - 1];
        } else {
            // A zero keeps the slot, so entry key - 1 belongs to that key. With rows 1 and 3 shown
            // the list is row, 0, row, 0, 0, 0, 0.
            aryProperty_.push_back(0);
        }
    }
    if (!switchButton_->isHidden())
        aryProperty_.push_back(10);
    // Only the last row shown goes without its hairline.
    for (int key = 1; key <= kRowCount; ++key)
        if (separators_[key - 1])
            separators_[key - 1]->setHidden(cellViews_[key - 1] == lastRow);
    // Comes before the reordering below, which needs the shown rows to be in the box already.
    simpleView_->setArrangedStuffs(aryProperty_);
    // Rows shown while collapsed stay above those that come in on expanding.
    for (int key = 1; key <= kRowCount; ++key)
        if (needBringToFront_[key - 1] && cellViews_[key - 1] && shown_[key - 1])
            simpleView_->bringSubviewToFront(cellViews_[key - 1].get());
}

void QRBTaskPropertyView::onSwitchButtonClick()
{
    // Settles pending layout first, so the change starts from the arrangement now on screen.
    layoutTopmostStack();
    // Flipped before the two calls below, since one picks the switch's picture by it and the other
    // the rows.
    isPropertyShow_ = !isPropertyShow_;
    updateOpenOrClosePropertyButton();
    configDetail();
    // The detail grows or shrinks with the panel.
    std::weak_ptr<QRBTaskPropertyView> weak = std::static_pointer_cast<QRBTaskPropertyView>(sharedFromThis());
    // Laying out inside the block is what lets the new sizes animate, over 0.3. The weak pointer
    // covers a panel that goes away in the meantime.
    platform::View::animate(kSwitchAnimation, [weak] {
        if (auto panel = weak.lock())
            panel->layoutTopmostStack();
    });
}

// --- Row taps ---

void QRBTaskPropertyView::launch(int key)
{
    // Nothing here refills the rows when a screen comes back; that takes a call to
    // updateProperty().
    const auto user = currentUserId();
    switch (key) {
    case Row::kPrincipals: {
        // Opens without an edit check here, as do attachments, sub-tasks and scope; the priority
        // and due date rows ignore the tap of a user who may not edit.
        auto screen = std::make_shared<KVDProjectTaskPrincipalViewController>();
        screen->setTask(task_);
        openViewController(screen);
        break;
    }
    case Row::kPriority: {
        if (!canEdit(*task_, user))
            return;
        auto screen = std::make_shared<KVDProjectTaskLevelViewController>();
        screen->setTask(task_);
        openViewController(screen);
        break;
    }
    case Row::kDueDate: {
        if (!canEdit(*task_, user))
            return;
        auto screen = std::make_shared<KVDProjectTaskDuedateViewController>();
        screen->setTask(task_);
        openViewController(screen);
        break;
    }
    case Row::kAttachments: {
        auto screen = std::make_shared<KVDProjectTaskAccessoryViewController>();
        screen->setTask(task_);
        openViewController(screen);
        break;
    }
    case Row::kSubtasks: {
        auto screen = std::make_shared<KVDProjectTaskSubListViewController>();
        screen->setTask(task_);
        openViewController(screen);
        break;
    }
    case Row::kCustomer: {
        // The association screen opens for a user who may change the customer, and for anyone
        // while there is none. The other branch therefore has a customer to read the name from.
        if (canChangeCustomer(*task_, user) || !task_->customer()) {
            auto screen = std::make_shared<QRBTaskAssociateCustomerViewController>();
            screen->setTask(task_);
            openViewController(screen);
        } else {
            openViewController(QZPlaceholderViewController::screenOrPlaceholder(kCustomerDetail,
                CrmCustomerDetailRequest { task_->customer(), true }, task_->customer()->name()));
        }
        break;
    }
    case Row::kScope: {
        auto screen = std::make_shared<KVDProjectTaskScopeViewController>();
        screen->setTask(task_);
        openViewController(screen);
        break;
    }
    // A key outside the seven rows does nothing.
    default:
        break;
    }
}
