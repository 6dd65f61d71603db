/*
 * Declares a table row whose single label is centred again on each layout.
 */
#pragma once
#include "platform/ui/TableViewCell.h"

#include <memory>

namespace platform {
class Label;
}

// The member settings' delete row: one centred red label.
class QZDelAccountCell : public platform::TableViewCell {
public:
    static constexpr const char* kInterfaceName = "QZDelAccountCell";
    static void registerInterface();

    QZDelAccountCell();
    std::shared_ptr<platform::Label> label() const { return label_.lock(); }
    void layoutSubviews() override;

private:
    // Owned by the view tree, so label() is null once the label is gone.
    std::weak_ptr<platform::Label> label_;
};
