#pragma once
#include "platform/foundation/Json.h"
#include "platform/ui/TableViewCell.h"

#include <functional>
#include <memory>

namespace platform {
class Button;
}

// A row of the organisation choice: one white, shadowed button over the whole
// row that names the organisation. A tap is taken only through the button.
// Main thread only.
class SelectCompanyCell : public platform::TableViewCell {
public:
    static constexpr const char* kIdentifier = "SelectCompanyCell";

    SelectCompanyCell();

    // Puts the builder of the cell's interface file in the registry (once).
    static void registerInterface();

    // The organisation's "organization/fullname" becomes the button's title
    // in the normal and highlighted states.
    void setCompany(const Json& profile);
    // The button's tap: runs onClick when it is set.
    void clickName();
    // The button's look, once its frame is known.
    void awakeFromNib();
    void layoutSubviews() override;

    std::shared_ptr<platform::Button> nameButton() const { return nameButton_.lock(); }
    void setNameButton(const std::shared_ptr<platform::Button>& button) { nameButton_ = button; }

    std::function<void()> onClick;

    static constexpr double kButtonInset = 15;
    static constexpr double kButtonHeight = 44;

private:
    std::weak_ptr<platform::Button> nameButton_;
};
