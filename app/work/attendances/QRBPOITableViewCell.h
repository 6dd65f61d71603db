#pragma once
#include <memory>

#include "platform/ui/TableViewCell.h"

namespace platform {
class Label;
struct AMapPOI;
} // namespace platform

// One place of the picker's lists: its name over its address.
class QRBPOITableViewCell : public platform::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "QRBPOITableViewCell";
    static constexpr double kRowHeight = 50;

    QRBPOITableViewCell();
    void setupCellWithAMapPOI(const platform::AMapPOI& poi);

    std::shared_ptr<platform::Label> poiNameLabel;
    std::shared_ptr<platform::Label> poiAddressLabel;

protected:
    void layoutSubviews() override;
};
