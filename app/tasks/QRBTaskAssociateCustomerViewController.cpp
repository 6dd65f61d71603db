/*
 * Shows the customer linked to a task and lets the user link, change or remove it. A refresh first
 * checks the task and the user's right to change its customer, then lays out the card and buttons
 * from task_. Choosing and removing both end in changeCustomerTo, which saves an edited copy; the
 * saved task then replaces task_ and triggers the next refresh. The task has to be set before the
 * view loads, since loading refreshes at once and dismisses the screen without one.
 */
#include "tasks/QRBTaskAssociateCustomerViewController.h"

#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "SDK/customViews/KVDUI.h"
#include "SDK/customViews/QRBCellLikeButton.h"
#include "baseViewController/NavigationAddition.h"
#include "crm/customers/CrmCustomer.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Label.h"
#include "platform/ui/UIAnimation.h"
#include "shell/QZPlaceholderViewController.h"
#include "tasks/QRBTask.h"
#include "tasks/TaskEditing.h"
#include "tasks/TaskRules.h"
#include "tasks/TaskScreenRequests.h"
#include "tasks/TaskScreenViews.h"

namespace {

constexpr double kButtonHeight = 40;
constexpr double kStackDuration = 0.3;

} // namespace

QRBTaskAssociateCustomerViewController::QRBTaskAssociateCustomerViewController()
    : KVDShareColorViewController("QRBTaskAssociateCustomerViewController")
{
}

void QRBTaskAssociateCustomerViewController::viewDidLoad()
{
    KVDShareColorViewController::viewDidLoad();
    // The views must exist before the refresh, which writes to them without testing for null.
    setupViews();
    refreshUIAnimated(false);
}

void QRBTaskAssociateCustomerViewController::setupViews()
{
    setTitle(kTitle);
    auto root = view();
    root->setBackgroundColor(taskscreens::kScreenBackground);
    const double width = root->bounds().width();
    std::weak_ptr<platform::ViewController> weak = sharedFromThis();
    // Shared by the button handlers below, and gives null once the screen is gone. The weak
    // pointer matters: the screen owns the buttons and they own their handlers, so a strong one
    // would form a cycle and keep the screen alive.
    auto screen = [weak] { return std::dynamic_pointer_cast<QRBTaskAssociateCustomerViewController>(weak.lock()); };

    customerInfoContainer_ = std::make_shared<platform::View>(platform::Rect(14, 20, width - 28, 60));
    customerInfoContainer_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
    viewCustomerButton_ = std::make_shared<QRBCellLikeButton>(platform::Rect(0, 0, width - 28, 60));
    viewCustomerButton_->setNormalColor(platform::Color::whiteColor());
    viewCustomerButton_->setCornerRadius(3);
    viewCustomerButton_->setShadowColor(platform::Color::rgb(0, 0, 0));
    viewCustomerButton_->setShadowOpacity(0.1);
    viewCustomerButton_->setShadowOffset({ 0, 2 });
    // The shadow is drawn outside the button's bounds and would be cut off by clipping.
    viewCustomerButton_->setClipsToBounds(false);
    viewCustomerButton_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
    viewCustomerButton_->addTarget(platform::ControlEvent::TouchUpInside, [screen](platform::Control&) {
        if (auto self = screen())
            self->customerInfoButtonClicked();
    });
    customerInfoContainer_->addSubview(viewCustomerButton_);
    customerNameLabel_ = std::make_shared<platform::Label>(platform::Rect(14, 0, width - 56, 60));
    customerNameLabel_->setFont(platform::Font::systemFont(16));
    customerNameLabel_->setTextColor(platform::Color::rgb(51, 51, 51));
    // The label lies over the button as a later sibling, so it must let touches through for the
    // card to react to a tap on the name.
    customerNameLabel_->setUserInteractionEnabled(false);
    customerInfoContainer_->addSubview(customerNameLabel_);
    root->addSubview(customerInfoContainer_);

    // Takes the same place as the customer card; layoutCustomerInfoAnimated shows one and hides
    // the other.
    customerEmptyLabel_ = std::make_shared<platform::Label>(platform::Rect(14, 20, width - 28, 60));
    customerEmptyLabel_->setText(kEmptyText);
    customerEmptyLabel_->setTextAlignment(platform::TextAlignment::Center);
    customerEmptyLabel_->setTextColor(platform::Color::rgb(153, 153, 153));
    customerEmptyLabel_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
    root->addSubview(customerEmptyLabel_);

    bottomButtons_ = std::make_shared<platform::View>(platform::Rect(0, 100, width, 110));
    bottomButtons_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
    root->addSubview(bottomButtons_);
    // Makes a button without adding it to a view. The y of 0 is provisional:
    // layoutBottomButtonsAnimated places the buttons and decides which are shown.
    auto button = [&](const char* title, platform::Color titleColor, std::function<void(QRBTaskAssociateCustomerViewController&)> action) {
        auto b = std::make_shared<QRBCellLikeButton>(platform::Rect(14, 0, width - 28, kButtonHeight));
        b->setTitle(title);
        b->setTitleColor(titleColor);
        b->setCornerRadius(4);
        b->addTarget(platform::ControlEvent::TouchUpInside, [screen, action](platform::Control&) {
            if (auto self = screen())
                action(*self);
        });
        return b;
    };
    insertCustomerButton_ = button(kInsertTitle, platform::Color::whiteColor(), [](auto& self) { self.chooseCustomer(); });
    changeCustomerButton_ = button(kChangeTitle, platform::Color::whiteColor(), [](auto& self) { self.chooseCustomer(); });
    // Removing is a change to no customer, so it takes the same save path as choosing one.
    deleteCustomerButton_ = button(kDeleteTitle, platform::Color::rgb(250, 79, 79), [](auto& self) { self.changeCustomerTo(nullptr); });
    deleteCustomerButton_->setNormalColor(platform::Color::whiteColor());
}

void QRBTaskAssociateCustomerViewController::refreshUIAnimated(bool animated)
{
    if (!task_ || !task_->isValid()) {
        dismissCowardlyWithMessage(kNoTask);
        return;
    }
    // Checked on each refresh, so also on the one after a save: if the saved task no longer grants
    // the right, the screen closes. The early return matters, as the layout steps below expect a
    // usable task.
    if (!canChangeCustomer(*task_, QZUser::currentUser().userId())) {
        dismissCowardlyWithMessage(kNoRight);
        return;
    }
    layoutCustomerInfoAnimated(animated);
    layoutBottomButtonsAnimated(animated);
}

void QRBTaskAssociateCustomerViewController::layoutCustomerInfoAnimated(bool)
{
    // The conditional yields a temporary pointer, which the const reference keeps alive to the end
    // of the method.
    const auto& customer = task_ ? task_->customer() : nullptr;
    customerNameLabel_->setText(customer ? customer->name() : std::string());
    customerInfoContainer_->setHidden(!customer);
    customerEmptyLabel_->setHidden(bool(customer));
    viewCustomerButton_->setUserInteractionEnabled(bool(customer));
}

void QRBTaskAssociateCustomerViewController::layoutBottomButtonsAnimated(bool animated)
{
    // All three are taken out first, because the linked state may have changed since the last
    // layout and a button of the old set would stay visible.
    for (const auto& b : { insertCustomerButton_, changeCustomerButton_, deleteCustomerButton_ })
        b->removeFromSuperview();
    const bool linked = task_ && task_->customer();
    std::vector<std::pair<std::shared_ptr<QRBCellLikeButton>, double>> stack;
    // The number beside each button is the space below it. Linked, the buttons sit at 0 and 40 +
    // 10 = 50, and the container ends at 50 + 40 + 20 = 110; unlinked, the single button gives 40
    // + 20 = 60.
    if (linked)
        stack = { { changeCustomerButton_, 10 }, { deleteCustomerButton_, 20 } };
    else
        stack = { { insertCustomerButton_, 20 } };
    const double width = view()->bounds().width();
    double y = 0;
    for (const auto& [b, gap] : stack) {
        b->setFrame({ 14, y, width - 28, kButtonHeight });
        bottomButtons_->addSubview(b);
        y += kButtonHeight + gap;
    }
    bottomButtons_->setFrame({ 0, 100, width, y });
    // Dereferences task_ without a test, relying on the check in refreshUIAnimated; a new caller
    // must make sure of a task first.
    const auto colour = isProjectTask(*task_) ? KVDGreen() : QRBBlue();
    insertCustomerButton_->setNormalColor(colour);
    changeCustomerButton_->setNormalColor(colour);
    if (animated)
        platform::UIAnimation::finishAfter(kStackDuration, nullptr);
}

void QRBTaskAssociateCustomerViewController::chooseCustomer()
{
    CrmChooseCustomerRequest request;
    request.title = kTitle;
    // Hands the current customer to the picker as the selection.
    request.selected = task_ ? task_->customer() : nullptr;
    request.searchMode = 1;
    std::weak_ptr<platform::ViewController> weak = sharedFromThis();
    request.chosen = [weak](const std::vector<std::shared_ptr<CrmCustomer>>& chosen) {
        // Only the first chosen customer counts, and an empty choice removes the link just as the
        // delete button does.
        if (auto self = std::dynamic_pointer_cast<QRBTaskAssociateCustomerViewController>(weak.lock()))
            self->changeCustomerTo(chosen.empty() ? nullptr : chosen.front());
    };
    openViewController(QZPlaceholderViewController::screenOrPlaceholder(kCustomerPicker, request, kTitle));
}

void QRBTaskAssociateCustomerViewController::changeCustomerTo(const std::shared_ptr<CrmCustomer>& customer)
{
    if (!task_)
        return;
    // The edit goes into a copy, so task_ and whoever shares it keep the old customer until the
    // save reports back.
    auto copy = task_->copy();
    // The customer is copied too, which keeps the task's record apart from the object the picker
    // handed over.
    copy->setCustomer(customer ? std::make_shared<CrmCustomer>(*customer) : nullptr);
    std::weak_ptr<platform::ViewController> weak = sharedFromThis();
    taskediting::saveEditedTask(copy, nullptr, [weak](const std::shared_ptr<QRBTask>& saved) {
        auto self = std::dynamic_pointer_cast<QRBTaskAssociateCustomerViewController>(weak.lock());
        if (!self)
            return;
        // The new task must be set before the refresh, which reads the customer and the right from
        // task_. If the screen has gone by then, the result is dropped here.
        self->setTask(saved);
        self->refreshUIAnimated(true);
    });
}

void QRBTaskAssociateCustomerViewController::customerInfoButtonClicked()
{
    // The card is hidden without a customer, but the name is read through the pointer below, so it
    // is tested here as well.
    if (!task_ || !task_->customer())
        return;
    openViewController(QZPlaceholderViewController::screenOrPlaceholder(kCustomerDetail,
        CrmCustomerDetailRequest { task_->customer(), true }, task_->customer()->name()));
}

void QRBTaskAssociateCustomerViewController::dismissCowardlyWithMessage(const std::string& message)
{
    AlertBox::showMessage(message, 1);
    // Touches are blocked while the message shows, so no button can start a save or open a picker
    // on a screen about to close.
    view()->setUserInteractionEnabled(false);
    std::weak_ptr<platform::ViewController> weak = sharedFromThis();
    // Dismissal waits the same 1 that is given to the message. The weak pointer makes it a no-op
    // if the screen has already been released.
    platform::RunLoop::main().schedule(1, [weak] {
        if (auto self = weak.lock())
            qrb_dismissSafely(*self);
    });
}
