#pragma once
#include "platform/ui/View.h"

#include <functional>
#include <memory>
#include <string>

class Contact;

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
    // The contact a tile stands for, where its owner keeps one.
    const std::shared_ptr<Contact>& userContact() const { return userContact_; }
    void setUserContact(std::shared_ptr<Contact> contact) { userContact_ = std::move(contact); }
    // Runs on a tap on the avatar.
    void setOnClick(std::function<void()> block) { onClick_ = std::move(block); }
    void clickbtn();
    // Runs on a tap on the delete badge, which takes touches only while set.
    void setOnDeleteClick(std::function<void()> block);
    bool showDeleteBadge() const { return showDeleteBadge_; }
    void setShowDeleteBadge(bool show);
    // The marker of a chat group's manager (1) or a department's leader (2)
    // on tiles that have an owner view; 0 and other values hide it.
    int ownerType() const { return ownerType_; }
    void setOwnerType(int type);
    std::shared_ptr<platform::ImageView> ownerImageView() const { return ownerImageView_.lock(); }
    void setOwnerImageView(const std::shared_ptr<platform::ImageView>& view) { ownerImageView_ = view; }

    void layoutSubviews() override;

private:
    std::shared_ptr<platform::Button> imageButton_;
    std::shared_ptr<platform::ImageView> avatarView_;
    std::shared_ptr<platform::Label> nameLabel_;
    std::shared_ptr<platform::ImageView> deleteBadge_;
    std::weak_ptr<platform::ImageView> ownerImageView_;
    std::string userData_;
    std::shared_ptr<Contact> userContact_;
    std::function<void()> onClick_;
    std::function<void()> onDeleteClick_;
    bool showDeleteBadge_ = false;
    int ownerType_ = 0;
};
