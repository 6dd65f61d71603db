/*
 * Declares a reusable list row that setData fills and layoutSubviews then positions. The accessors
 * share the live views, so a change made through one shows in the row until the next setData or
 * layout overwrites it.
 */
#pragma once
#include <memory>
#include <string>

#include "platform/ui/TableViewCell.h"

class BadgeView;
class NotifyCenterItem;
class MLSCircleRemoteImageButton;
namespace platform {
class Label;
class View;
}

// A row of the notification-centre list: the last author's avatar and name,
// what they did, when, the subject's title, an @ mark and the unread badge.
class NotifyCenterCell : public platform::TableViewCell {
public:
    // The constructor gives this identifier to each cell, so a table has to look for reusable rows
    // under the same text.
    static constexpr const char* kReuseIdentifier = "NotifyCenterCell";
    static constexpr double kHeight = 68;

    NotifyCenterCell();

    void setData(const std::shared_ptr<NotifyCenterItem>& item);
    // The item is ignored: a row has two single-line levels of text, whatever their length.
    static double heightForData(const NotifyCenterItem&) { return kHeight; }
    // "%u" below 100, "99+" from 100.
    static std::string badgeText(unsigned unread);

    std::shared_ptr<platform::Label> titleLabel() const { return titleLabel_; }
    std::shared_ptr<platform::Label> operationLabel() const { return operationLabel_; }
    std::shared_ptr<platform::Label> contentLabel() const { return contentLabel_; }
    std::shared_ptr<platform::Label> atWarningLabel() const { return atWarningLabel_; }
    std::shared_ptr<BadgeView> unreadView() const { return unreadView_; }
    const std::string& badge() const { return badge_; }

    void prepareForReuse() override;
    void layoutSubviews() override;

private:
    std::shared_ptr<NotifyCenterItem> item_;
    std::shared_ptr<MLSCircleRemoteImageButton> headBtn_;
    std::shared_ptr<platform::Label> titleLabel_;
    std::shared_ptr<platform::Label> operationLabel_;
    std::shared_ptr<platform::Label> dateLabel_;
    std::shared_ptr<platform::Label> contentLabel_;
    std::shared_ptr<platform::Label> atWarningLabel_;
    std::shared_ptr<BadgeView> unreadView_;
    std::shared_ptr<platform::View> separator_;
    // The text last given to unreadView_, empty when nothing is unread; setData keeps the two in
    // step.
    std::string badge_;
};
