#pragma once
#include "platform/ui/CollectionView.h"

#include <memory>

class Contact;
namespace platform {
class ImageView;
class Label;
}

// One user of the users sheet: a round avatar over the name. A tap on the
// avatar opens the user. Main thread only.
class QZProfileIconListViewControllerCell : public platform::CollectionViewCell {
public:
    explicit QZProfileIconListViewControllerCell(platform::Rect frame = {});

    std::shared_ptr<platform::ImageView> userIcon() const { return userIcon_; }
    std::shared_ptr<platform::Label> nameLabel() const { return nameLabel_; }
    std::shared_ptr<Contact> user() const { return user_; }
    // Keeps a copy; with a contact the avatar shows its picture and a tap
    // opens it, without one the default picture, no name and no tap.
    void setUser(const std::shared_ptr<const Contact>& user);

    void prepareForReuse() override;
    void layoutSubviews() override;

    // Taps closer together than this, on any cell of the kind, are ignored.
    static constexpr double kTapInterval = 0.5;

private:
    void avatarTapped();

    std::shared_ptr<platform::ImageView> userIcon_;
    std::shared_ptr<platform::Label> nameLabel_;
    std::shared_ptr<Contact> user_;
};
