#pragma once
#include <memory>
#include <string>

#include "platform/ui/TableViewCell.h"

namespace platform {
class ImageView;
class Label;
class View;
}
class QZAllReviewModel;

// A row of the approval lists: the filer with departments and job title, the
// record's title, its status and when it last changed. The directory is
// asked by the filer's id through its indexes, once per row shown.
class QZMyAllReviewTableViewCell : public platform::TableViewCell {
public:
    explicit QZMyAllReviewTableViewCell(std::string reuseIdentifier);
    ~QZMyAllReviewTableViewCell() override;

    virtual void setReviewObj(std::shared_ptr<QZAllReviewModel> record);
    const std::shared_ptr<QZAllReviewModel>& reviewObj() const { return reviewObj_; }
    bool isHistory = false;

    std::shared_ptr<platform::Label> titleLabel;
    std::shared_ptr<platform::Label> nameLabel;
    std::shared_ptr<platform::Label> statusLabel;
    std::shared_ptr<platform::Label> statustitleLabel;
    std::shared_ptr<platform::Label> dueDateLabel;
    std::shared_ptr<platform::Label> createTimeLabel;
    std::shared_ptr<platform::Label> departmentLabel;
    std::shared_ptr<platform::ImageView> attachmentIcon;

    void layoutSubviews() override;

protected:
    std::shared_ptr<QZAllReviewModel> reviewObj_;
};

// The row the lists and the workbench card use: the status by the signed-in
// user's part in the record.
class QZMyAllReviewTableViewSendCell : public QZMyAllReviewTableViewCell {
public:
    static constexpr const char* kPendingIdentifier = "QZMyAllReviewTableViewSendCell";
    static constexpr const char* kHistoryIdentifier = "QZMyAllReviewTableViewSendCellType2";
    static constexpr const char* kAttachmentImage = "mine_icon_annex";

    explicit QZMyAllReviewTableViewSendCell(std::string reuseIdentifier);

    void setReviewObj(std::shared_ptr<QZAllReviewModel> record) override;
    void setShouldHideBottomSeparator(bool hide);
    void setShouldHideStatus(bool hide);

    std::shared_ptr<platform::View> bottomSeparatorView;
};
