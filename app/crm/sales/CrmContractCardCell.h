#pragma once
#include <memory>
#include <string>

#include "crm/foundation/views/CrmBaseTableViewCell.h"
#include "platform/graphics/Color.h"

class CrmRoundCornerView;
namespace platform {
class Label;
}

// The white card the contract, plan and record rows lie on: grey while the
// finger is on it, white again afterwards (over 0.4 s when animated).
class CrmContractCardCell : public CrmBaseTableViewCell {
public:
    explicit CrmContractCardCell(std::string reuseIdentifier);

    const std::shared_ptr<CrmRoundCornerView>& backView() const { return backView_; }
    void setHighlighted(bool highlighted, bool animated = false) override;

protected:
    // A label on the card.
    std::shared_ptr<platform::Label> addLabel(double fontSize, platform::Color color, const char* identifier,
        bool bold = false);

    // The card inset in the row, the stage number at its top left and the
    // date beside it ("3" "期   2016-5-3"); the card's width.
    double layoutStageAndDate(platform::Label& stage, platform::Label& date);

    std::shared_ptr<CrmRoundCornerView> backView_;
};
