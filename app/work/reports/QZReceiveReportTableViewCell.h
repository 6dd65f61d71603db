#pragma once
#include <memory>
#include <string>

#include "platform/ui/TableViewCell.h"

namespace platform {
class ImageView;
class Label;
}
class MLSCircleRemoteImageButton;
class QZReport;
class WQCopyableLabel;

// One received work report in a list: the author's avatar and name, when,
// the kind and title, the start of the text (100 characters on two lines at
// most) and a clip when files come with it. Main thread.
class QZReceiveReportTableViewCell : public platform::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "QZReceiveReportTableViewCell";
    static constexpr double kRowHeight = 112;
    static constexpr std::size_t kContentPreviewLength = 100;

    QZReceiveReportTableViewCell();
    ~QZReceiveReportTableViewCell() override;

    // The report's text as the row shows it: its first 100 characters.
    static std::string contentPreview(const std::string& content);

    void setReport(const std::shared_ptr<QZReport>& report);
    const std::shared_ptr<QZReport>& report() const { return report_; }
    const std::string& userId() const { return userId_; }

    std::shared_ptr<MLSCircleRemoteImageButton> iconButton;
    std::shared_ptr<platform::Label> nameLabel;
    std::shared_ptr<platform::Label> timeLabel;
    std::shared_ptr<platform::Label> typeLabel;
    std::shared_ptr<platform::Label> titleLabel;
    std::shared_ptr<WQCopyableLabel> contentLabel;
    std::shared_ptr<platform::ImageView> attachmentIcon;

    void prepareForReuse() override;

protected:
    void layoutSubviews() override;

private:
    std::shared_ptr<QZReport> report_;
    std::string userId_;
};
