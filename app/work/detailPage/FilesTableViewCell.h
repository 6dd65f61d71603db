#pragma once
#include <memory>

#include "platform/ui/TableViewCell.h"

class WorkFile;
namespace platform {
class ImageView;
class Label;
}

// One file attachment of a work object in a detail: the type icon, the name,
// the size, and whether the file is in the local file cache. 54 points high.
class FilesTableViewCell : public platform::TableViewCell {
public:
    static constexpr const char* kInterfaceName = "FilesTableViewCell";
    static constexpr double kRowHeight = 54;

    static std::shared_ptr<FilesTableViewCell> create();
    FilesTableViewCell();

    // The same file object again does not refresh the row.
    void setWorkFile(std::shared_ptr<WorkFile> file);
    const std::shared_ptr<WorkFile>& workFile() const { return workFile_; }

    std::shared_ptr<platform::ImageView> iconImageView() const { return iconImageView_; }
    std::shared_ptr<platform::Label> titleNameLabel() const { return titleNameLabel_; }
    std::shared_ptr<platform::Label> sizeLabel() const { return sizeLabel_; }
    std::shared_ptr<platform::ImageView> accessoryIconImageView() const { return accessoryIconImageView_; }
    std::shared_ptr<platform::ImageView> seperatorLine() const { return seperatorLine_; }

private:
    std::shared_ptr<WorkFile> workFile_;
    std::shared_ptr<platform::ImageView> bgImageView_;
    std::shared_ptr<platform::ImageView> iconImageView_;
    std::shared_ptr<platform::Label> titleNameLabel_;
    std::shared_ptr<platform::ImageView> accessoryIconImageView_;
    std::shared_ptr<platform::Label> sizeLabel_;
    std::shared_ptr<platform::ImageView> seperatorLine_;
};
