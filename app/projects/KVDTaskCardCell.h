#pragma once
#include <cstdint>
#include <memory>

#include "projects/KVDKanbanViewCell.h"
#include "tasks/QRBTaskCell.h"

namespace platform {
class Image;
class ImageView;
}

// The card of one task on the board: the task row with the priority mark
// above its title for urgent and very urgent tasks.
class KVDTaskCardCell : public QRBTaskCell, public KVDKanbanViewCell {
public:
    static constexpr const char* kReuseIdentifier = "KVDTaskCardCell";
    static constexpr double kMarkTop = 10;
    static constexpr double kMarkGap = 10;
    static constexpr const char* kVeryUrgentImage = "task_very_urgent_icon";
    static constexpr const char* kUrgentImage = "task_urgent_icon";

    KVDTaskCardCell();

    // The row shows the task, then the mark follows its priority.
    void setTask(const std::shared_ptr<QRBTask>& task);
    void setObject(const std::shared_ptr<QRBModel>& object) override;

    // 2 very urgent, 1 urgent; none for the others.
    static std::shared_ptr<platform::Image> imageForPriority(std::uint64_t priority);
    // The row's height, with the mark and its gap for priorities 1 and 2.
    static double heightForTask(const std::shared_ptr<QRBTask>& task, double cellWidth);
    // The marks share one height.
    static double markHeight();

    std::shared_ptr<platform::ImageView> priorityImageView() const { return priorityImageView_; }

    // The pressed look is the rounded ground alone: the row's square
    // selection ground is taken out so it shows no corners around the card.
    void setHighlighted(bool highlighted, bool animated = false) override;
    void layoutSubviews() override;
    void prepareForReuse() override;
    void prepareForMovement() override;
    void finishMovement() override;

private:
    std::shared_ptr<platform::ImageView> priorityImageView_;
};
