/*
 * Declares a table row that shows one approver in two labels and hands a tap on its delete button
 * to whoever set deletePrincipal.
 */
#pragma once
#include <functional>
#include <memory>

#include "platform/ui/TableViewCell.h"

namespace platform {
class Button;
class Label;
}

// One approver of a flow being built: its position, its name and a control
// that takes it out.
class QZAddPrincipalsTableViewCell : public platform::TableViewCell {
public:
    static constexpr const char* kIdentifier = "QZAddPrincipalsTableViewCell";

    QZAddPrincipalsTableViewCell();
    ~QZAddPrincipalsTableViewCell() override;

    // Gets the tapped cell itself, as this class stores no index or id of its approver.
    std::function<void(QZAddPrincipalsTableViewCell&)> deletePrincipal;
    void deleteButtonClick();

    std::shared_ptr<platform::Button> deleteIcon() const { return deleteIcon_; }
    std::shared_ptr<platform::Label> namedLabel() const { return namedLabel_; }
    std::shared_ptr<platform::Label> nameLabel() const { return nameLabel_; }

    void layoutSubviews() override;

private:
    std::shared_ptr<platform::Button> deleteIcon_;
    std::shared_ptr<platform::Label> namedLabel_;
    std::shared_ptr<platform::Label> nameLabel_;
};
