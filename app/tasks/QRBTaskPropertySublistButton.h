#pragma once
#include <memory>

#include "tasks/QRBTaskPropertyButton.h"

namespace platform {
class ProgressView;
}

// The sub-task row of the property panel: how many sub-tasks, how many of
// them are done, and a progress bar. Main thread.
class QRBTaskPropertySublistButton : public QRBTaskPropertyButton {
public:
    static std::shared_ptr<QRBTaskPropertySublistButton> viewFromNib();

    explicit QRBTaskPropertySublistButton(platform::Rect frame = {});

    const std::shared_ptr<platform::Label>& taskTitleLeftLabel() const { return taskTitleLeftLabel_; }
    const std::shared_ptr<platform::Label>& taskTitleRightLabel() const { return taskTitleRightLabel_; }
    const std::shared_ptr<platform::ProgressView>& completeProgressView() const { return completeProgressView_; }

    void layoutSubviews() override;

protected:
    void build() override;

private:
    std::shared_ptr<platform::Label> taskTitleLeftLabel_;
    std::shared_ptr<platform::Label> taskTitleRightLabel_;
    std::shared_ptr<platform::ProgressView> completeProgressView_;
};
