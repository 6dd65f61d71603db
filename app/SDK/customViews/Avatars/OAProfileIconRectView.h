#pragma once
#include "platform/ui/View.h"

#include <functional>
#include <memory>
#include <string>

namespace platform {
class Button;
class ImageView;
class Label;
}

// One tile of an avatar grid: a round avatar button over the name, with an
// optional delete badge on the avatar's corner. It keeps the id of the user
// it shows. Made from its interface file ("OAProfileIconRectView5", 60 by 60
// points). Main thread only.
class OAProfileIconRectView : public platform::View {
public:
    static constexpr const char* kInterfaceName = "OAProfileIconRectView5";
    static constexpr double kSide = 60;
    static constexpr double kAvatarSide = 40;

    // Registers the tile's interface file (once).
    static void registerInterface();
    explicit OAProfileIconRectView(platform::Rect frame = {});

    // The avatar: a button whose picture is the round image view inside it.
    std::shared_ptr<platform::Button> imageButton() const { return imageButton_; }
    std::shared_ptr<platform::ImageView> avatarView() const { return avatarView_; }
    std::shared_ptr<platform::Label> nameLabel() const { return nameLabel_; }
    std::shared_ptr<platform::ImageView> deleteBadge() const { return deleteBadge_; }

    const std::string& userData() const { return userData_; }
    void setUserData(std::string userId) { userData_ = std::move(userId); }
    // Runs on a tap on the avatar.
    void setOnClick(std::function<void()> block) { onClick_ = std::move(block); }
    bool showDeleteBadge() const { return showDeleteBadge_; }
    void setShowDeleteBadge(bool show);
    // 0: no owner marker. Kept for the screens that mark an owner.
    int ownerType() const { return ownerType_; }
    void setOwnerType(int type) { ownerType_ = type; }

    void layoutSubviews() override;

private:
    std::shared_ptr<platform::Button> imageButton_;
    std::shared_ptr<platform::ImageView> avatarView_;
    std::shared_ptr<platform::Label> nameLabel_;
    std::shared_ptr<platform::ImageView> deleteBadge_;
    std::string userData_;
    std::function<void()> onClick_;
    bool showDeleteBadge_ = false;
    int ownerType_ = 0;
};
