#pragma once
#include <memory>

#include "platform/ui/TableViewCell.h"

class QRBTask;
namespace platform {
class ImageView;
class Label;
}

// The compact task row, always 67 points: a priority ball, the title (struck
// through when finished) and a line with the due date and the project mark.
// Main thread.
class QRBTaskCellStyle1 : public platform::TableViewCell {
public:
    static constexpr double kHeight = 67;
    static constexpr const char* kReuseIdentifier = "QRBTaskCellStyle1";
    static constexpr const char* kProjectMark = "项目任务";

    QRBTaskCellStyle1();

    static double heightForTask() { return kHeight; }
    void setTask(const std::shared_ptr<QRBTask>& task);
    const std::shared_ptr<QRBTask>& task() const { return task_; }
    void updateCell();

    std::shared_ptr<platform::ImageView> taskLevelImageView() const { return taskLevelImageView_; }
    std::shared_ptr<platform::Label> taskNameLabel() const { return taskNameLabel_; }
    std::shared_ptr<platform::Label> taskInfoLabel() const { return taskInfoLabel_; }
    // The top distances of the ball and the title.
    double levelTop() const { return levelTop_; }
    double nameTop() const { return nameTop_; }
    // The ball's picture name.
    const std::string& levelImageName() const { return levelImageName_; }

    void prepareForReuse() override;
    void layoutSubviews() override;

private:
    void setLevelImage(const std::string& name);

    std::shared_ptr<QRBTask> task_;
    std::shared_ptr<platform::ImageView> taskLevelImageView_;
    std::shared_ptr<platform::Label> taskNameLabel_;
    std::shared_ptr<platform::Label> taskInfoLabel_;
    std::string levelImageName_;
    double levelTop_ = 16;
    double nameTop_ = 10;
};
