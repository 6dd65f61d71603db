#pragma once
#include <array>
#include <memory>

#include "platform/graphics/Color.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/TableViewCell.h"
#include "tasks/KVDGenericCell.h"

class MLSCircleRemoteImageButton;
class QRBTask;
namespace platform {
class Image;
class ImageView;
class Label;
}

// The card row of a task: its title (struck through when finished, marked
// when a project task), a priority bar, up to three principal avatars and a
// line of sub-task ratio, file count and due date. Heights come from one
// template row per class, laid out again only when the asked width changes.
// The project board's card derives from it. Main thread.
class QRBTaskCell : public platform::TableViewCell, public KVDGenericCell {
public:
    static constexpr unsigned kStyleStrikeFinished = 2;
    static constexpr unsigned kStyleMarkProject = 4;
    static constexpr double kAvatarRowHeight = 24;
    static constexpr double kOtherInfoHeight = 16;
    static constexpr double kTitleTop = 10;
    static constexpr const char* kReuseIdentifier = "QRBTaskCell";

    QRBTaskCell();

    // --- Filling ---
    void setTask(const std::shared_ptr<QRBTask>& task);
    const std::shared_ptr<QRBTask>& task() const { return task_; }
    void setObject(const std::shared_ptr<QRBModel>& object) override;
    std::shared_ptr<QRBModel> object() const override;
    unsigned styleOption() const { return styleOption_; }
    void setStyleOption(unsigned option) { styleOption_ = option; }

    // --- Sizing ---
    static double heightForTask(const std::shared_ptr<QRBTask>& task);
    static double heightForTask(const std::shared_ptr<QRBTask>& task, double cellWidth);
    static double heightForTask(const std::shared_ptr<QRBTask>& task, double cellWidth, unsigned styleOption);
    static double heightForObject(const std::shared_ptr<QRBModel>& object);
    static double heightForObject(const std::shared_ptr<QRBModel>& object, double width);
    // The template row, made once for the process.
    static QRBTaskCell& staticCell();
    // How many times the template was laid out for a new width.
    static std::size_t templateLayouts();

    static bool shouldShowOtherInfo(const QRBTask& task);
    static bool shouldShowUserIcons(const QRBTask& task);
    static platform::Color colorForPriority(std::uint64_t priority);
    // One centred picture as text.
    static platform::AttributedString attributedStringWithImage(const std::shared_ptr<const platform::Image>& image);

    // --- Parts ---
    std::shared_ptr<platform::Label> taskContentLabel() const { return taskContentLabel_; }
    std::shared_ptr<platform::View> otherInfoView() const { return otherInfoView_; }
    std::shared_ptr<platform::View> childTaskView() const { return childTaskView_; }
    std::shared_ptr<platform::View> fileListView() const { return fileListView_; }
    std::shared_ptr<platform::View> deadlineView() const { return deadlineView_; }
    std::shared_ptr<platform::Label> taskRateLabel() const { return taskRateLabel_; }
    std::shared_ptr<platform::Label> timeLabel() const { return timeLabel_; }
    std::shared_ptr<platform::Label> fileNumbersLabel() const { return fileNumbersLabel_; }
    std::shared_ptr<platform::ImageView> deadlineImageView() const { return deadlineImageView_; }
    std::shared_ptr<platform::View> priorityBar() const { return priorityBar_; }
    std::shared_ptr<platform::View> userIconsView() const { return userIconsView_; }
    const std::array<std::shared_ptr<MLSCircleRemoteImageButton>, 3>& userIcons() const { return userIcons_; }
    std::shared_ptr<platform::ImageView> userIconMore() const { return userIconMore_; }

    void layoutSubviews() override;
    void prepareForReuse() override;
    void setHighlighted(bool highlighted, bool animated = false) override;

protected:
    // The title, sized to its text at its width.
    void layoutContent();
    // The title as the row shows it; `decorated` when it is not plain text.
    static platform::AttributedString titleText(const QRBTask* task, unsigned styleOption, bool& decorated);
    // The title's height at the width, as the label measures it.
    static double titleHeight(const QRBTask* task, unsigned styleOption, double width);

private:
    void reset();
    void layoutOtherInfo();
    void layoutUserIcons();
    void layoutOtherOtherInfo();

    std::shared_ptr<QRBTask> task_;
    unsigned styleOption_ = kStyleStrikeFinished;
    std::shared_ptr<platform::Label> taskContentLabel_;
    std::shared_ptr<platform::View> otherInfoView_;
    std::shared_ptr<platform::View> childTaskView_;
    std::shared_ptr<platform::View> fileListView_;
    std::shared_ptr<platform::View> deadlineView_;
    std::shared_ptr<platform::Label> taskRateLabel_;
    std::shared_ptr<platform::Label> timeLabel_;
    std::shared_ptr<platform::Label> fileNumbersLabel_;
    std::shared_ptr<platform::ImageView> deadlineImageView_;
    std::shared_ptr<platform::View> priorityBar_;
    std::shared_ptr<platform::View> userIconsView_;
    std::array<std::shared_ptr<MLSCircleRemoteImageButton>, 3> userIcons_;
    std::shared_ptr<platform::ImageView> userIconMore_;
};
