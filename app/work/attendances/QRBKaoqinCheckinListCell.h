/*
 * Declares a table row whose four labels are created by the constructor, given text by
 * updateWithRequriedTime and placed by layoutSubviews.
 */
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/TableViewCell.h"

namespace platform {
// The forward declaration is enough because the class holds its labels through shared_ptr.
class Label;
}

// One row of the punch clock's table: the required time and when the user
// punched.
class QRBKaoqinCheckinListCell : public platform::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "QRBKaoqinCheckinListCell";
    QRBKaoqinCheckinListCell();

    void updateWithRequriedTime(std::optional<double> requiredTime, const std::string& requiredTimeTitle,
                                std::optional<double> checkinTime, unsigned displayMode);

    // Set in the constructor, before layoutSubviews or an update dereferences them.
    std::shared_ptr<platform::Label> requiredTimeHeaderLabel;
    std::shared_ptr<platform::Label> requiredTimeLabel;
    std::shared_ptr<platform::Label> checkInTimeHeaderLabel;
    std::shared_ptr<platform::Label> checkInTimeLabel;

    void layoutSubviews() override;
};
