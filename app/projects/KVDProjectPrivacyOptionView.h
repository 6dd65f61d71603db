#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/View.h"

namespace platform {
class Button;
class ImageView;
class Label;
}

// One visibility choice of the project information screen's sheet: its
// picture, "私有可见" and the like, what it means, and a check mark on the
// current one. The whole option takes the tap.
class KVDProjectPrivacyOptionView : public platform::View {
public:
    static constexpr double kWidth = 175;
    static constexpr double kHeight = 64;

    static std::shared_ptr<KVDProjectPrivacyOptionView> viewFromNib();
    // The picture name of a visibility code; empty for an unknown code.
    static std::string imageForPrivacy(std::int64_t privacy);

    KVDProjectPrivacyOptionView();

    std::int64_t privacy() const { return privacy_; }
    void setPrivacy(std::int64_t privacy);
    bool selected() const { return selected_; }
    void setSelected(bool selected);
    void setOnClickBlock(std::function<void()> block) { onClickBlock_ = std::move(block); }

    const std::shared_ptr<platform::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<platform::Label>& descriptionLabel() const { return descriptionLabel_; }
    const std::shared_ptr<platform::Button>& selectedIndicator() const { return selectedIndicator_; }
    const std::shared_ptr<platform::Button>& backgroundButton() const { return backgroundButton_; }
    void layoutSubviews() override;

private:
    std::shared_ptr<platform::ImageView> logoImageView_;
    std::shared_ptr<platform::Label> titleLabel_;
    std::shared_ptr<platform::Label> descriptionLabel_;
    std::shared_ptr<platform::Button> selectedIndicator_;
    std::shared_ptr<platform::Button> backgroundButton_;
    bool selected_ = false;
    std::int64_t privacy_ = -1;
    std::function<void()> onClickBlock_;
};
