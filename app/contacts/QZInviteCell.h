#pragma once
#include "platform/ui/TableViewCell.h"

#include <memory>

namespace platform {
class ImageView;
class Label;
}

// A row of the invite screen: an icon, the channel's or list's name and,
// on the pending list's row, the number of requests.
class QZInviteCell : public platform::TableViewCell {
public:
    static constexpr const char* kInterfaceName = "QZInviteCell";
    static void registerInterface();
    QZInviteCell();

    const std::shared_ptr<platform::ImageView>& iconView() const { return iconView_; }
    const std::shared_ptr<platform::Label>& hintLabel() const { return hintLabel_; }
    const std::shared_ptr<platform::Label>& numberLabel() const { return numberLabel_; }

private:
    std::shared_ptr<platform::ImageView> iconView_;
    std::shared_ptr<platform::Label> hintLabel_;
    std::shared_ptr<platform::Label> numberLabel_;
};
