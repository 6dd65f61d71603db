/*
 * Puts a title box and four rows above the base's description and attachments, and turns what is
 * entered into the fields of a post. viewDidLoad() sets the order: the views first, then a draft's
 * values, then the layout, then the picker's callback. The recipient lists are members of the
 * base, shared by the contact picker, the draft, the row labels and the post body. The due date is
 * held by its own row and read through getDuetDate(). When that row changes height, the content
 * under it moves along.
 */
#include "tasks/QZComposeTaskViewController.h"

#include <nlohmann/json.hpp>

#include "OAAppDelegate.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "baseViewController/ContactPickerRequest.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "contacts/Contact.h"
#include "contacts/ContactContactBook.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextView.h"
#include "shell/QZPlaceholderViewController.h"
#include "tasks/ComposeTaskRules.h"
#include "tasks/KVDProjectTaskLevelCleanViewController.h"
#include "tasks/QRBTask.h"
#include "tasks/QZComposeTaskDatePickerCell.h"
#include "tasks/TaskEditing.h"
#include "tasks/TaskRules.h"
#include "work/draft/DraftScreenArgument.h"

namespace {

constexpr double kTitleBandHeight = 72;
constexpr double kComposeInset = 15;
// In minutes. It is both the picker's interval and the step for rounding the date taken on
// opening, so the row shows a time that fits the picker.
constexpr int kDueDateStep = 15;

std::string joinedNames(const Contact::List& contacts)
{
    return Contact::contactsJoinedBy(contacts, "、");
}

} // namespace

void QZComposeTaskViewController::registerScreen()
{
    // Both factories go under one class name and differ in the argument type: nothing for an empty
    // composer, a draft argument for a saved one.
    ScreenFactoryRegistry::registerFactory<std::monostate>(kClassName,
        [](const std::monostate&) -> std::shared_ptr<platform::ViewController> {
            return std::make_shared<QZComposeTaskViewController>();
        });
    ScreenFactoryRegistry::registerFactory<DraftScreenArgument>(kClassName,
        [](const DraftScreenArgument& argument) -> std::shared_ptr<platform::ViewController> {
            auto composer = std::make_shared<QZComposeTaskViewController>();
            // The draft has to be in place before the view loads, because viewDidLoad() restores
            // from it.
            composer->setDraft(argument.draft);
            composer->onDelete = argument.onDelete;
            return composer;
        });
}

QZComposeTaskViewController::QZComposeTaskViewController()
{
    isNeedAT_ = true;
    isNeedCrm_ = true;
    // The task's title is written in its own view; the base's title field
    // has no limit here.
    limitsTitle_ = false;
}

std::shared_ptr<QZComposeTaskViewController> QZComposeTaskViewController::selfTask()
{
    return std::static_pointer_cast<QZComposeTaskViewController>(self());
}

void QZComposeTaskViewController::viewDidLoad()
{
    QZComposeBaseViewController::viewDidLoad();
    statusTitle_ = "抄送";
    isCustomTitle_ = false;
    std::weak_ptr<QZComposeTaskViewController> weak = selfTask();
    navigationItem().setRightBarButtonItem(barButtonWithTitle(kSendTitle, [weak](platform::BarButtonItem&) {
        if (auto screen = weak.lock())
            screen->tapSend();
    }));
    // Comes before restoreDraft(), which writes into the title view and the due-date row made
    // here. layoutUI() follows both, so a draft's contacts are in their lists by then.
    buildRows();
    restoreDraft();
    layoutUI();
    layoutPriority();
    setTitle(kTitle);
    initPicker();
    setInputMode(kInputMode);
    updatePlaceholders();
}

// Adds one tappable row to the scroll view and hands back only its right-hand label, which the
// caller keeps to write the value later. The row itself is left to the view tree.
std::shared_ptr<platform::Label> QZComposeTaskViewController::addRow(const std::string& caption, double y,
    const std::string& id, std::function<void()> action)
{
    const double width = view()->bounds().width();
    auto row = std::make_shared<platform::Button>(platform::Rect(0, y, width, kRowHeight));
    row->setBackgroundColor(platform::Color::whiteColor());
    row->setAccessibilityIdentifier(id);
    row->addTarget(platform::ControlEvent::TouchUpInside, [action = std::move(action)](platform::Control&) { action(); });
    auto name = std::make_shared<platform::Label>(platform::Rect(kComposeInset, 0, 80, kRowHeight));
    name->setText(caption);
    name->setFont(platform::Font::systemFont(16));
    name->setTextColor(platform::Color::hex(0x333333));
    // The caption, the value and the line take no touches, so a tap on any of them reaches the
    // button underneath.
    name->setUserInteractionEnabled(false);
    row->addSubview(name);
    // At a width of 375 the value starts at 95 and is 265 wide, so it ends at 360 and leaves the
    // inset of 15 on the right.
    auto value = std::make_shared<platform::Label>(platform::Rect(kComposeInset + 80, 0, width - 2 * kComposeInset - 80, kRowHeight));
    value->setFont(platform::Font::systemFont(15));
    value->setTextColor(platform::Color::hex(0x666666));
    value->setTextAlignment(platform::TextAlignment::Right);
    value->setUserInteractionEnabled(false);
    row->addSubview(value);
    auto line = std::make_shared<platform::View>(platform::Rect(kComposeInset, kRowHeight - 0.5, width - kComposeInset, 0.5));
    line->setBackgroundColor(platform::Color::rgb(230, 230, 230));
    line->setUserInteractionEnabled(false);
    row->addSubview(line);
    scrollView()->addSubview(row);
    return value;
}

// Stacks the views from the top with a running y. The title box takes 10 to 82, the rows start at
// 92, 136, 180 and 224, and the content goes to 278, ten below the end of the due-date row. A
// further row has to move y on by its height, or the next one covers it.
void QZComposeTaskViewController::buildRows()
{
    const double width = view()->bounds().width();
    // The row handlers hold the screen weakly: the screen owns the views that own them, and a
    // strong hold would keep it alive for good.
    std::weak_ptr<QZComposeTaskViewController> weak = selfTask();

    auto band = std::make_shared<platform::View>(platform::Rect(0, 10, width, kTitleBandHeight));
    band->setBackgroundColor(platform::Color::whiteColor());
    titleTextView_ = std::make_shared<platform::TextView>(
        platform::Rect(kComposeInset - 4, 4, width - 2 * kComposeInset + 8, kTitleBandHeight - 8));
    titleTextView_->setFont(platform::Font::systemFont(17));
    titleTextView_->setAccessibilityIdentifier("QZComposeTask.title");
    // The screen handles the title's text callbacks as well, so those methods compare addresses to
    // tell the title from the description.
    titleTextView_->setDelegate(std::static_pointer_cast<platform::TextViewDelegate>(self()));
    band->addSubview(titleTextView_);
    titlePlaceholder_ = std::make_shared<platform::Label>(platform::Rect(kComposeInset, 10, width - 2 * kComposeInset, 20));
    titlePlaceholder_->setText("任务内容");
    titlePlaceholder_->setFont(platform::Font::systemFont(17));
    titlePlaceholder_->setTextColor(platform::Color::hex(0xBBBBBB));
    titlePlaceholder_->setUserInteractionEnabled(false);
    band->addSubview(titlePlaceholder_);
    scrollView()->addSubview(band);

    double y = band->frame().maxY() + 10;
    principalsLabel_ = addRow("负责人", y, "QZComposeTask.principals", [weak] {
        if (auto screen = weak.lock())
            screen->addPrincipals();
    });
    y += kRowHeight;
    scopeLabel_ = addRow("抄送", y, "QZComposeTask.scope", [weak] {
        if (auto screen = weak.lock())
            screen->addViewer();
    });
    y += kRowHeight;
    priorityLabel_ = addRow("优先级", y, "QZComposeTask.priority", [weak] {
        if (auto screen = weak.lock())
            screen->addPriority();
    });
    y += kRowHeight;
    datePickerCell_ = QZComposeTaskDatePickerCell::create(platform::Rect(0, y, width, QZComposeTaskDatePickerCell::kHeight));
    scrollView()->addSubview(datePickerCell_);

    // The description and the attachments follow the rows; the base's own
    // title field and recipient rows give way to the rows above.
    titleTextLabel()->setHidden(true);
    // Only the origin changes, moving the description to the top of the content where the hidden
    // title field gives way. The size set by the base stays.
    auto body = composeTextView()->frame();
    body.origin.y = 0;
    composeTextView()->setFrame(body);
    descriptionPlaceholder_ = std::make_shared<platform::Label>(platform::Rect(kComposeInset, 8, width - 2 * kComposeInset, 20));
    descriptionPlaceholder_->setText("任务描述（选填）");
    descriptionPlaceholder_->setFont(platform::Font::systemFont(16));
    descriptionPlaceholder_->setTextColor(platform::Color::hex(0xBBBBBB));
    descriptionPlaceholder_->setUserInteractionEnabled(false);
    contentView()->addSubview(descriptionPlaceholder_);
    addViewerLabel()->setHidden(true);
    placeContentBelowDueDate();
}

// Reads the row's present frame, so it has to run again after each change of the row's height. The
// content's top moves; its size does not.
void QZComposeTaskViewController::placeContentBelowDueDate()
{
    auto content = contentView()->frame();
    content.origin.y = datePickerCell_->frame().maxY() + 10;
    contentView()->setFrame(content);
}

void QZComposeTaskViewController::initPicker()
{
    // Made now, so that a first opening proposes the time the screen opened.
    datePickerCell_->datePicker()->setMinuteInterval(kDueDateStep);
    std::weak_ptr<QZComposeTaskViewController> weak = selfTask();
    // The screen keeps the row and the row keeps this block, hence the weak capture.
    datePickerCell_->setExpandBlock([weak](bool expanded) {
        auto screen = weak.lock();
        if (!screen)
            return;
        auto row = screen->datePickerCell_;
        if (expanded) {
            // Opening takes the picker's time as the due date at once, so the row shows a date
            // before the user has turned anything. setDate() also turns the switch on, whichever
            // way the picker was opened.
            const double picked = row->datePicker()->date();
            row->setDate(taskediting::roundedToMinuteInterval(picked, kDueDateStep));
            // The keyboard gives way to the picker here, and afterKeyBoardShow() closes the picker
            // when the keyboard comes up, so the two don't compete for the same space.
            screen->titleTextView_->resignFirstResponder();
            screen->composeTextView()->resignFirstResponder();
        }
        // The row gets its new height first and the content is then placed from that frame. In the
        // other order the content would follow the old height.
        platform::View::animate(kExpandAnimation, [screen, row] {
            auto frame = row->frame();
            frame.size.height = double(row->contentHeight());
            row->setFrame(frame);
            screen->placeContentBelowDueDate();
        });
        screen->changeInputHeightIsNeedChangeOffset(false);
    });
}

// Works on the row's expansion and not on its switch, so making room for the keyboard keeps the
// due date. The check covers a call that comes before buildRows() has made the row.
void QZComposeTaskViewController::hidePicker()
{
    if (datePickerCell_)
        datePickerCell_->changeExpandTo(false);
}

std::optional<double> QZComposeTaskViewController::getDuetDate() const
{
    return datePickerCell_ ? datePickerCell_->date() : std::nullopt;
}

// --- Principals, scope and priority ---

void QZComposeTaskViewController::addPrincipals()
{
    std::weak_ptr<QZComposeTaskViewController> weak = selfTask();
    ContactPickerRequest request;
    request.title = "负责人";
    // The picker gets the present list, and its answer replaces that list whole: a contact missing
    // from the answer is no longer a principal.
    request.selectedContacts = reportToContacts_;
    request.completion = [weak](const std::vector<std::string>& users, const std::vector<std::string>& departments,
                             const std::vector<std::string>& groups) {
        auto screen = weak.lock();
        if (!screen)
            return;
        // Without a navigation controller only the way back is skipped; the picked contacts are
        // still taken over.
        if (auto nav = screen->navigationController())
            nav->popToViewController(screen.get(), true);
        // Users come first, then departments, then groups, all in one list, and the row names them
        // in that order.
        auto picked = ContactBook::fromIds(users);
        for (const auto& more : { ContactBook::fromIds(departments), ContactBook::fromIds(groups) })
            picked.insert(picked.end(), more.begin(), more.end());
        screen->reportToContacts_ = std::move(picked);
        screen->layoutUI();
    };
    auto picker = QZPlaceholderViewController::screenOrPlaceholder(OAAppDelegate::kContactBookViewController, request, "负责人");
    if (auto nav = navigationController())
        nav->pushViewController(picker, true);
}

// The label is null until buildRows() has run, so an earlier call does nothing.
void QZComposeTaskViewController::layoutReviewer()
{
    if (principalsLabel_)
        principalsLabel_->setText(joinedNames(reportToContacts_));
}

void QZComposeTaskViewController::layoutViewer()
{
    // Joins a copy, so the two lists stay apart for the post. Users A and B with department D read
    // as "A、B、D", while userScopeContacts_ still holds only A and B.
    Contact::List shown = userScopeContacts_;
    shown.insert(shown.end(), groupAndDepartListContacts_.begin(), groupAndDepartListContacts_.end());
    if (scopeLabel_)
        scopeLabel_->setText(joinedNames(shown));
}

void QZComposeTaskViewController::addPriority()
{
    auto picker = std::make_shared<KVDProjectTaskLevelCleanViewController>();
    picker->setPreselectedPriority(priority_);
    std::weak_ptr<QZComposeTaskViewController> weak = selfTask();
    picker->completionHandler = [weak](std::uint64_t chosen) {
        if (auto screen = weak.lock()) {
            screen->priority_ = chosen;
            screen->layoutUI();
            screen->layoutPriority();
        }
    };
    openViewController(picker);
}

// setPriority() only stores the number, so a caller that uses it after the view has loaded must
// call this for the row to follow. A priority set earlier is shown by viewDidLoad().
void QZComposeTaskViewController::layoutPriority()
{
    if (priorityLabel_)
        priorityLabel_->setText(descriptionForPriority(priority_));
}

// --- Text ---

bool QZComposeTaskViewController::textViewShouldChangeText(platform::TextView& view, platform::TextRange range,
                                                          const std::string& replacement)
{
    // Mentions belong to the description; the title takes "@" as it is.
    if (&view == titleTextView_.get())
        return true;
    return QZComposeBaseViewController::textViewShouldChangeText(view, range, replacement);
}

// The base hears only of changes outside the title, but the placeholders are checked after a
// change in either view.
void QZComposeTaskViewController::textViewDidChange(platform::TextView& view)
{
    if (&view != titleTextView_.get())
        QZComposeBaseViewController::textViewDidChange(view);
    updatePlaceholders();
}

void QZComposeTaskViewController::updatePlaceholders()
{
    // buildRows() makes the text view before this label, so a label that exists means the title
    // view does too.
    if (titlePlaceholder_)
        titlePlaceholder_->setHidden(!titleTextView_->text().empty());
    if (descriptionPlaceholder_)
        descriptionPlaceholder_->setHidden(!composeTextView()->text().empty());
}

// --- Checks, bodies and drafts ---

std::optional<std::string> QZComposeTaskViewController::checkContent()
{
    return composetask::checkContent(titleTextView_->text(), composeTextView()->text());
}

std::optional<std::string> QZComposeTaskViewController::getPostApi()
{
    return std::string(composetask::kPostApi);
}

void QZComposeTaskViewController::buildSpecificJson(Json& body)
{
    composetask::TaskFields fields;
    fields.title = titleTextView_->text();
    // With no type chosen the field stays unset and is not passed as an empty string.
    if (!selectedType_.empty())
        fields.selectedType = selectedType_;
    fields.principals = reportToContacts_;
    fields.userScope = userScopeContacts_;
    // Departments and groups go in as the one combined list; the separate lists filled by
    // restoreDraft() are not read here.
    fields.groupAndDepartments = groupAndDepartListContacts_;
    fields.receiptRequired = isReceiptRequired_;
    fields.priority = priority_;
    // Empty while the switch is off, even if the row's base still holds a date.
    fields.dueDate = getDuetDate();
    composetask::buildSpecificJson(body, fields);
}

void QZComposeTaskViewController::buildWorkType(Json& body)
{
    composetask::buildWorkType(body);
}

bool QZComposeTaskViewController::checkNeedSaveDraft()
{
    composetask::LeaveState state;
    state.fromDraft = !draft().is_null();
    state.title = titleTextView_->text();
    state.description = composeTextView()->text();
    state.pictures = metaImages().size();
    state.files = fileList().size();
    state.customers = customers().size();
    // Only AskToSave gives true. Close and RefuseTooLong both give false, and the second also
    // shows a message.
    switch (composetask::checkNeedSaveDraft(state)) {
    case composetask::Leave::Close:
        return false;
    case composetask::Leave::RefuseTooLong:
        AlertBox::showMessage(composetask::tooLongText(), 2);
        return false;
    case composetask::Leave::AskToSave:
        break;
    }
    return true;
}

void QZComposeTaskViewController::restoreDraft()
{
    // A call before buildRows() has no view to fill and ends here; viewDidLoad() calls again once
    // the views exist.
    if (draft().is_null() || !titleTextView_)
        return;
    auto restored = composetask::restoreDraft(draft());
    titleTextView_->setText(restored.title);
    composeTextView()->setText(restored.content);
    // The type and the due date may be missing from a draft. The type then keeps its value and the
    // due-date row stays as it was built, with no date shown.
    if (restored.selectedType)
        selectedType_ = *restored.selectedType;
    reportToContacts_ = std::move(restored.principals);
    userScopeContacts_ = std::move(restored.scope.users);
    // The scope comes back as four lists. layoutViewer() and the post body use the users and the
    // combined list.
    departmentListContacts_ = std::move(restored.scope.departments);
    groupScopeContacts_ = std::move(restored.scope.groups);
    groupAndDepartListContacts_ = std::move(restored.scope.groupAndDepartments);
    if (restored.dueDate)
        datePickerCell_->setDate(restored.dueDate);
    QZComposeBaseViewController::restoreDraft();
    // The texts were set by code and not typed, so the placeholders are brought up to date here
    // without waiting for an edit.
    updatePlaceholders();
}
