#pragma once
#include "platform/ui/TableViewCell.h"

#include <memory>

class QZUser;
namespace platform {
class ImageView;
class Label;
}

// The Me page's header row: the user's avatar, name and position.
class MeHeadTableViewCell : public platform::TableViewCell {
public:
    static constexpr const char* kNibName = "MeHeadTableViewCell";

    MeHeadTableViewCell();

    void setUser(const QZUser& user);

    static void registerInterface();

    std::shared_ptr<platform::ImageView> iconView;
    std::shared_ptr<platform::Label> nameLabel;
    std::shared_ptr<platform::Label> positionLabel;
};
