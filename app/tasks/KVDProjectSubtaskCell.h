#pragma once
#include <memory>

#include "platform/ui/TableViewCell.h"

namespace platform {
class ImageView;
class Label;
}

// The add row at the foot of the sub-task list: a plus drawn in the tint and
// its text. Main thread.
class KVDProjectSubtaskCell : public platform::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "KVDProjectSubtaskCell";
    static constexpr double kHeight = 46;
    static constexpr const char* kAddText = "添加子任务";

    KVDProjectSubtaskCell();

    std::shared_ptr<platform::ImageView> addImageView() const { return addImageView_; }
    std::shared_ptr<platform::Label> addLabel() const { return addLabel_; }

    void tintColorDidChange() override;

private:
    std::shared_ptr<platform::ImageView> addImageView_;
    std::shared_ptr<platform::Label> addLabel_;
};
