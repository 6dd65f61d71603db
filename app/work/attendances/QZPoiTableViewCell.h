#pragma once
#include <memory>
#include <string>

#include "platform/ui/TableViewCell.h"

namespace platform {
class ImageView;
class Label;
} // namespace platform

// A place row of the older lists: its title over its detail, with a check
// mark on the chosen one.
class QZPoiTableViewCell : public platform::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "QZPoiTableViewCell";
    static constexpr const char* kCheckImage = "poi_check";
    static constexpr double kRowHeight = 50;

    QZPoiTableViewCell();

    void setTitle(const std::string& title);
    void setDetail(const std::string& detail);
    void setIsChecked(bool checked);
    bool isChecked() const;

    std::shared_ptr<platform::Label> titleLabel() const { return titleLabel_; }
    std::shared_ptr<platform::Label> detailLabel() const { return detailLabel_; }
    std::shared_ptr<platform::ImageView> checkImageView() const { return checkImageView_; }

protected:
    void layoutSubviews() override;

private:
    std::shared_ptr<platform::Label> titleLabel_;
    std::shared_ptr<platform::Label> detailLabel_;
    std::shared_ptr<platform::ImageView> checkImageView_;
};
