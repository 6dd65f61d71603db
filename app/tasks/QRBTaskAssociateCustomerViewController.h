#pragma once
#include <memory>
#include <string>

#include "tasks/KVDShareColorViewController.h"

class CrmCustomer;
class QRBCellLikeButton;
namespace platform {
class Label;
class View;
}

// The CRM customer linked to a task: its name with a button to its detail,
// and buttons to link one, replace it or remove the link; each change saves
// a copy of the task at once. A task that is gone, or that the user may not
// change, closes the screen a second after saying so. Main thread.
class QRBTaskAssociateCustomerViewController : public KVDShareColorViewController {
public:
    static constexpr const char* kTitle = "关联客户";
    static constexpr const char* kNoTask = "任务不存在";
    static constexpr const char* kNoRight = "不能修改客户";
    static constexpr const char* kInsertTitle = "关联客户";
    static constexpr const char* kChangeTitle = "更换客户";
    static constexpr const char* kDeleteTitle = "取消关联";
    static constexpr const char* kEmptyText = "暂未关联客户";
    static constexpr const char* kCustomerPicker = "CrmChooseCustomerController";
    static constexpr const char* kCustomerDetail = "CrmCustomerDetailController";

    QRBTaskAssociateCustomerViewController();

    void setTask(std::shared_ptr<QRBTask> task) { task_ = std::move(task); }
    std::shared_ptr<QRBTask> task() const override { return task_; }

    void refreshUIAnimated(bool animated);
    void chooseCustomer();
    void changeCustomerTo(const std::shared_ptr<CrmCustomer>& customer);
    void customerInfoButtonClicked();
    void dismissCowardlyWithMessage(const std::string& message);

    std::shared_ptr<platform::Label> customerNameLabel() const { return customerNameLabel_; }
    std::shared_ptr<platform::View> customerInfoContainer() const { return customerInfoContainer_; }
    std::shared_ptr<platform::Label> customerEmptyLabel() const { return customerEmptyLabel_; }
    std::shared_ptr<QRBCellLikeButton> insertCustomerButton() const { return insertCustomerButton_; }
    std::shared_ptr<QRBCellLikeButton> changeCustomerButton() const { return changeCustomerButton_; }
    std::shared_ptr<QRBCellLikeButton> deleteCustomerButton() const { return deleteCustomerButton_; }

    void viewDidLoad() override;

private:
    void setupViews();
    void layoutCustomerInfoAnimated(bool animated);
    void layoutBottomButtonsAnimated(bool animated);

    std::shared_ptr<QRBTask> task_;
    std::shared_ptr<platform::Label> customerNameLabel_;
    std::shared_ptr<platform::View> customerInfoContainer_;
    std::shared_ptr<platform::Label> customerEmptyLabel_;
    std::shared_ptr<QRBCellLikeButton> viewCustomerButton_;
    std::shared_ptr<QRBCellLikeButton> insertCustomerButton_;
    std::shared_ptr<QRBCellLikeButton> changeCustomerButton_;
    std::shared_ptr<QRBCellLikeButton> deleteCustomerButton_;
    std::shared_ptr<platform::View> bottomButtons_;
};
