#pragma once
#include <memory>

#include "crm/sales/CrmBaseCommentCell.h"

class ShowImageView;

// The ordinary follow-up: its text (four lines at most), one row of
// pictures, and, for a follow-up that holds only files, the first file's
// name with the count of the others.
class CrmCommentCell : public CrmBaseCommentCell {
public:
    static constexpr const char* kClassName = "CrmCommentCell";
    explicit CrmCommentCell(std::string reuseIdentifier = kClassName);

    void setComment(std::shared_ptr<CrmComment> comment) override;
    double height(const CrmComment& comment) const override { return heightFor(comment); }
    // ceil(h + 49 + P + B): h the text's height at the screen width − 90 in
    // one measuring row kept for the process, P 85 with pictures, B 50 with
    // the files line, else 42 with pictures, else 32.
    static double heightFor(const CrmComment& comment);
    // The files line shows only for a follow-up without text or pictures
    // that holds a file.
    static bool showsFiles(const CrmComment& comment);

    void layoutSubviews() override;

    std::shared_ptr<platform::Label> contentLabel() const { return contentLabel_; }
    std::shared_ptr<platform::View> imagesView() const { return imagesView_; }
    std::shared_ptr<platform::ImageView> filesIcon() const { return filesIcon_; }
    std::shared_ptr<platform::Label> filesLabel() const { return filesLabel_; }
    std::shared_ptr<platform::Label> filesCountLabel() const { return filesCountLabel_; }
    const std::shared_ptr<ShowImageView>& showImageView() const { return showImageView_; }
    double imageViewsHeight() const { return imageViewsHeight_; }
    double bottomHeight() const { return bottomHeight_; }

private:
    std::shared_ptr<platform::Label> contentLabel_;
    std::shared_ptr<platform::View> imagesView_;
    std::shared_ptr<platform::ImageView> filesIcon_;
    std::shared_ptr<platform::Label> filesLabel_;
    std::shared_ptr<platform::Label> filesCountLabel_;
    std::shared_ptr<ShowImageView> showImageView_;
    double imageViewsHeight_ = 10;
    double bottomHeight_ = 50;
};
