/*
 * Declares a reusable header view that exposes its label, so the owner of the collection sets the
 * text directly.
 */
#pragma once
#include <memory>

#include "platform/ui/CollectionView.h"

namespace platform {
class Label;
}

// The title of one answer group of "被邀请人" ("已接受(3)"). Main thread.
class QRBInviteesViewControllerSectionTitle : public platform::CollectionReusableView {
public:
    static constexpr const char* kIdentifier = "QRBInviteesViewControllerSectionTitle";
    // Also the height the invitees screen reports for a titled section, so both change together.
    static constexpr double kHeight = 30;

    explicit QRBInviteesViewControllerSectionTitle(platform::Rect frame = { 0, 0, 375, kHeight });
    const std::shared_ptr<platform::Label>& titleLabel() const { return titleLabel_; }
    void layoutSubviews() override;

private:
    std::shared_ptr<platform::Label> titleLabel_;
};
