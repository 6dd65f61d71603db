#pragma once
#include <memory>
#include <string>

#include "platform/ui/TableViewCell.h"

class CrmCustomer;
namespace platform {
class Label;
class View;
class MarkupLabel;
}

// One customer found by the duplicate check: a white card with rounded
// corners holding the name with the matched parts in colour, the owner (or
// the open sea holding the customer) and the entry and update dates. A
// touch greys the card; it turns white again as the touch ends.
class CrmCustomerCheckCell : public platform::TableViewCell {
public:
    static constexpr const char* kIdentifier = "CrmCustomerCheckCell";
    static constexpr double kHeight = 84;
    static constexpr const char* kHighlightColor = "#2888E5";
    static constexpr double kCardCornerRadius = 3;
    static constexpr double kCardMargin = 10;
    // How long the card takes to turn white again after a touch.
    static constexpr double kUnhighlightSeconds = 0.4;

    CrmCustomerCheckCell();

    std::shared_ptr<platform::View> mainContentView() const { return mainContentView_; }
    std::shared_ptr<platform::MarkupLabel> nameLabel() const { return nameLabel_; }
    std::shared_ptr<platform::Label> ownerNameLabel() const { return ownerNameLabel_; }
    std::shared_ptr<platform::Label> createAtLabel() const { return createAtLabel_; }
    std::shared_ptr<platform::Label> updateAtLabel() const { return updateAtLabel_; }

    void setCustomer(const CrmCustomer& customer);
    void setHighlighted(bool highlighted, bool animated = false) override;
    void layoutSubviews() override;

    // The label markup of a name the server marked with "<hl>" and "</hl>":
    // the name is cut at the marks first and each piece escaped, so nothing
    // the name holds ("&", "<", a font tag, "_pre_") ever becomes markup;
    // marked pieces show in the highlight colour, the whole at size 17.
    static std::string nameMarkup(const std::string& name);

private:
    std::shared_ptr<platform::View> mainContentView_;
    std::shared_ptr<platform::MarkupLabel> nameLabel_;
    std::shared_ptr<platform::Label> ownerNameLabel_;
    std::shared_ptr<platform::Label> createAtLabel_;
    std::shared_ptr<platform::Label> updateAtLabel_;
};
