#pragma once
#include <memory>
#include <string>

#include "platform/ui/CollectionView.h"

class MLSCircleRemoteImageButton;
namespace platform {
class Label;
}

// One invitee of "被邀请人": the round avatar over the name. A tap on the
// avatar opens the person's profile; taps on any invitee cell within 0.5 s
// of the last one taken are ignored, so a double tap opens one profile.
// Main thread.
class QRBInviteesViewControllerCell : public platform::CollectionViewCell {
public:
    static constexpr const char* kIdentifier = "QRBInviteesViewControllerCell";
    static constexpr double kTapInterval = 0.5;
    static constexpr double kWidth = 64;
    static constexpr double kHeight = 84;

    static std::shared_ptr<QRBInviteesViewControllerCell> create();
    explicit QRBInviteesViewControllerCell(platform::Rect frame = { 0, 0, kWidth, kHeight });

    const std::string& userId() const { return userId_; }
    void setUser(const std::string& userId, const std::string& name, const std::string& thumbnail);
    void avatarTapped();
    static void resetTapForTesting();

    void layoutSubviews() override;
    const std::shared_ptr<MLSCircleRemoteImageButton>& userIcon() const { return userIcon_; }
    const std::shared_ptr<platform::Label>& nameLabel() const { return nameLabel_; }

private:
    std::shared_ptr<MLSCircleRemoteImageButton> userIcon_;
    std::shared_ptr<platform::Label> nameLabel_;
    std::string userId_;
};
