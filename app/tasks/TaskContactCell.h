#pragma once
#include <functional>
#include <memory>

#include "platform/ui/TableViewCell.h"

class Contact;
class MLSCircleRemoteImageButton;
namespace platform {
class Button;
class ImageView;
class Label;
}

// A row of one person, department or group of a task: round avatar, name,
// an optional check mark and a delete button that runs the row's block.
// The principal and cc rows are this row. Main thread.
class TaskContactCell : public platform::TableViewCell {
public:
    static constexpr double kHeight = 54;
    static constexpr const char* kDeleteImage = "project_task_row_delete.png";
    static constexpr const char* kCheckImage = "project_task_principal_done.png";

    explicit TaskContactCell(std::string reuseIdentifier);

    void setContact(const std::shared_ptr<Contact>& contact);
    void setCanDelete(bool canDelete);
    void setChecked(bool checked);

    std::shared_ptr<MLSCircleRemoteImageButton> iconImageButton() const { return iconImageButton_; }
    std::shared_ptr<platform::Label> nameLabel() const { return nameLabel_; }
    std::shared_ptr<platform::Button> deleteButton() const { return deleteButton_; }
    std::shared_ptr<platform::ImageView> checkImageView() const { return checkImageView_; }
    std::function<void()> block;

    void prepareForReuse() override;
    void layoutSubviews() override;

private:
    std::shared_ptr<MLSCircleRemoteImageButton> iconImageButton_;
    std::shared_ptr<platform::Label> nameLabel_;
    std::shared_ptr<platform::Button> deleteButton_;
    std::shared_ptr<platform::ImageView> checkImageView_;
};

// The principals screen's row (reuse identifier of the same name).
class KVDProjectTaskPrincipalCell : public TaskContactCell {
public:
    static constexpr const char* kReuseIdentifier = "KVDProjectTaskPrincipalCell";
    KVDProjectTaskPrincipalCell() : TaskContactCell(kReuseIdentifier) { }
};

// The cc screen's row (reuse identifier of the same name); it shows no check.
class KVDProjectTaskScopeCell : public TaskContactCell {
public:
    static constexpr const char* kReuseIdentifier = "KVDProjectTaskScopeCell";
    KVDProjectTaskScopeCell() : TaskContactCell(kReuseIdentifier) { }
};
