#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/TableViewCell.h"

class BadgeView;
class MLSCircleRemoteImageButton;
namespace platform {
class ImageView;
class Label;
class View;
}

// One row of the conversation list: avatar, title, a preview of the last
// message (or of the draft) behind a marker or a send-state icon, time,
// unread badge and do-not-disturb icon. Loaded from the interface file
// "ThreadCell". Main thread.
class ThreadCell : public platform::TableViewCell {
public:
    static constexpr const char* kNibName = "ThreadCell";
    static constexpr double kRowHeight = 69;
    // The side of the conversation's picture.
    static constexpr double kAvatarSide = 45;
    static constexpr double kStatusIconSize = 16;
    static constexpr const char* kMentionMarker = "[有人@我]";
    static constexpr const char* kDraftMarker = "[草稿]";

    explicit ThreadCell(std::string reuseIdentifier = kNibName);

    // Registers the row's interface file.
    static void registerInterfaces();

    // The preview line: a mention marks the last message, else a draft
    // replaces it, else the send state shows in front of it.
    void setDetail(const std::string& detail, const std::string& draft, std::uint64_t status, bool hasAt);
    // The icon of the last message's send state (1 sending, 3 failed); any
    // other state hides it.
    void setMsgStatus(std::uint64_t status);
    // "0" hides the badge; counts of 100 and more read "99+".
    void setUnread(const std::string& unread);
    const std::string& unread() const { return unread_; }

    void prepareForReuse() override;

    std::shared_ptr<MLSCircleRemoteImageButton> imageButton;
    std::shared_ptr<platform::Label> titleLabel;
    std::shared_ptr<platform::Label> detailLabel;
    std::shared_ptr<platform::Label> dateTextLabel;
    std::shared_ptr<BadgeView> badgeView;
    std::shared_ptr<platform::View> cellContentView;
    std::shared_ptr<platform::Label> draftLabel;
    std::shared_ptr<platform::ImageView> noDisturbView;
    std::shared_ptr<platform::View> separatorLine;
    // Made on first need.
    std::shared_ptr<platform::ImageView> statusImageView;

private:
    // The preview label starts at x and keeps its right edge.
    void movePreviewTo(double x);

    std::string unread_;
};
