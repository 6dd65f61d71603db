#pragma once
#include <memory>

#include "platform/ui/TableViewCell.h"

namespace platform {
class Image;
class ImageView;
class Label;
}
class KVDProject;

// A row of the project list: the star mark and the project's name.
class KVDProjectCell : public platform::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "KVDProjectCell";
    static constexpr const char* kStarImage = "project_list_star";
    static constexpr double kHeight = 66;

    KVDProjectCell();
    // With the star picture given: a list finds it once for all its rows.
    explicit KVDProjectCell(std::shared_ptr<platform::Image> star);

    // Nothing changes for no project.
    void setProject(const std::shared_ptr<KVDProject>& project);
    const std::shared_ptr<platform::ImageView>& treatureImageView() const { return treatureImageView_; }
    const std::shared_ptr<platform::Label>& projectName() const { return projectName_; }

    void layoutSubviews() override;

private:
    std::shared_ptr<platform::ImageView> treatureImageView_;
    std::shared_ptr<platform::Label> projectName_;
};
