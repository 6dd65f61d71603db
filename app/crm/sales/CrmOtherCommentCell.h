#pragma once
#include <memory>
#include <string>

#include "crm/sales/CrmBaseCommentCell.h"
#include "platform/foundation/Json.h"

// A follow-up that records a linked work object: the type icon, a line and
// the title; the follow-up's content is the object as JSON text. 153 pt
// high, except the report row, which is measured.
class CrmOtherCommentCell : public CrmBaseCommentCell {
public:
    static constexpr double kHeight = 153;
    explicit CrmOtherCommentCell(std::string reuseIdentifier);

    double height(const CrmComment&) const override { return kHeight; }
    void layoutSubviews() override;

    std::shared_ptr<platform::ImageView> typeIcon() const { return typeIcon_; }
    std::shared_ptr<platform::Label> titleLabel() const { return titleLabel_; }

protected:
    // Sets the icon and returns the content's JSON (an empty object when it
    // holds none).
    Json linkedObject(const char* iconName) const;
    // Detail labels: font 12, grey, from the text column.
    std::shared_ptr<platform::Label> detailLabel(const char* identifier);

private:
    std::shared_ptr<platform::ImageView> typeIcon_;
    std::shared_ptr<platform::View> separator_;
    std::shared_ptr<platform::Label> titleLabel_;
};

// A task: its principals ("负责人 \t" and their names) and due date
// ("截止时间\t" with the date or "未限制").
class CrmTaskCommentCell : public CrmOtherCommentCell {
public:
    static constexpr const char* kClassName = "CrmTaskCommentCell";
    explicit CrmTaskCommentCell(std::string reuseIdentifier = kClassName);
    void setComment(std::shared_ptr<CrmComment> comment) override;
    void layoutSubviews() override;
    std::shared_ptr<platform::Label> taskOwnerLabel() const { return taskOwnerLabel_; }
    std::shared_ptr<platform::Label> dueDateLabel() const { return dueDateLabel_; }

private:
    std::shared_ptr<platform::Label> taskOwnerLabel_;
    std::shared_ptr<platform::Label> dueDateLabel_;
};

// A work report: its title and two lines of its text; measured.
class CrmReportCommentCell : public CrmOtherCommentCell {
public:
    static constexpr const char* kClassName = "CrmReportCommentCell";
    explicit CrmReportCommentCell(std::string reuseIdentifier = kClassName);
    void setComment(std::shared_ptr<CrmComment> comment) override;
    double height(const CrmComment& comment) const override { return heightFor(comment); }
    static double heightFor(const CrmComment& comment);
    void layoutSubviews() override;
    std::shared_ptr<platform::Label> reportContentLabel() const { return reportContentLabel_; }

private:
    std::shared_ptr<platform::Label> reportContentLabel_;
};

// An outdoor visit: "标题：" and its title, the place's name and address.
class CrmOutDoorCommentCell : public CrmOtherCommentCell {
public:
    static constexpr const char* kClassName = "CrmOutDoorCommentCell";
    explicit CrmOutDoorCommentCell(std::string reuseIdentifier = kClassName);
    void setComment(std::shared_ptr<CrmComment> comment) override;
    void layoutSubviews() override;
    std::shared_ptr<platform::Label> addressTitleLabel() const { return addressTitleLabel_; }
    std::shared_ptr<platform::Label> addressLabel() const { return addressLabel_; }

private:
    std::shared_ptr<platform::ImageView> localIcon_;
    std::shared_ptr<platform::Label> addressTitleLabel_;
    std::shared_ptr<platform::Label> addressLabel_;
};

// A calendar event: its text, start and end; no like count.
class CrmEventCommentCell : public CrmOtherCommentCell {
public:
    static constexpr const char* kClassName = "CrmEventCommentCell";
    explicit CrmEventCommentCell(std::string reuseIdentifier = kClassName);
    void setComment(std::shared_ptr<CrmComment> comment) override;
    void layoutSubviews() override;
    std::shared_ptr<platform::Label> startTimeLabel() const { return startTimeLabel_; }
    std::shared_ptr<platform::Label> endTimeLabel() const { return endTimeLabel_; }

private:
    std::shared_ptr<platform::Label> startTimeLabel_;
    std::shared_ptr<platform::Label> endTimeLabel_;
};
