#pragma once
#include "platform/ui/TableViewCell.h"

#include <memory>

namespace platform {
class ImageView;
}

// The profile's avatar row: the picture and the mark asking for one.
class QZProfileHeadTableViewCell : public platform::TableViewCell {
public:
    static constexpr const char* kNibName = "QZProfileHeadTableViewCell";

    QZProfileHeadTableViewCell();

    static std::shared_ptr<QZProfileHeadTableViewCell> loadFromNib();
    static void registerInterface();

    std::shared_ptr<platform::ImageView> iconView;
    std::shared_ptr<platform::ImageView> noImagePrompt;
};
