/*
 * Builds and lays out one tappable visibility option. viewFromNib creates the view in code and
 * connects the tap; setPrivacy then fills in texts and picture, and setSelected shows or hides the
 * check mark. Tapping only runs the caller's block: it does not change the selection, so the
 * caller has to call setSelected on the options concerned.
 */
#include "projects/KVDProjectPrivacyOptionView.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/customViews/KVDUI.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "tasks/KVDProject.h"

namespace {

constexpr double kOptionLogoSide = 24;
constexpr double kOptionInset = 10;
constexpr double kOptionCheckSide = 16;

} // namespace

// The tap is connected here and not in the constructor, because the handler needs a weak pointer,
// which exists only once a shared_ptr owns the view. An option made directly with the constructor
// therefore does not react to taps.
std::shared_ptr<KVDProjectPrivacyOptionView> KVDProjectPrivacyOptionView::viewFromNib()
{
    auto view = std::make_shared<KVDProjectPrivacyOptionView>();
    // The background button covers the option, so a tap anywhere on it
    // chooses it; the block is read at the tap, not when the view wakes.
    std::weak_ptr<platform::View> weak = view;
    // The view owns the button and the button owns this handler, so a strong capture would form a
    // cycle and the view would never be freed.
    view->backgroundButton_->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        auto me = std::static_pointer_cast<KVDProjectPrivacyOptionView>(weak.lock());
        if (me && me->onClickBlock_) {
            // Runs a copy, so the block may replace onClickBlock_ on this view without destroying
            // itself while it is running.
            auto block = me->onClickBlock_;
            block();
        }
    });
    return view;
}

std::string KVDProjectPrivacyOptionView::imageForPrivacy(std::int64_t privacy)
{
    switch (privacy) {
    case KVDProject::kPrivacyPrivate: return "project_privacy_personal";
    case KVDProject::kPrivacyPublic: return "project_privacy_public";
    case KVDProject::kPrivacyTeam: return "project_privacy_team";
    // The empty name tells setPrivacy to show no picture.
    default: return {};
    }
}

KVDProjectPrivacyOptionView::KVDProjectPrivacyOptionView() : platform::View(platform::Rect(0, 0, kWidth, kHeight))
{
    logoImageView_ = std::make_shared<platform::ImageView>();
    titleLabel_ = std::make_shared<platform::Label>();
    titleLabel_->setFont(platform::Font::systemFont(15));
    titleLabel_->setTextColor(platform::Color::rgb(51, 51, 51));
    descriptionLabel_ = std::make_shared<platform::Label>();
    descriptionLabel_->setFont(platform::Font::systemFont(11));
    descriptionLabel_->setTextColor(platform::Color::white(0.55));
    descriptionLabel_->setNumberOfLines(2);
    selectedIndicator_ = std::make_shared<platform::Button>();
    selectedIndicator_->setImage(bundleImage("project_privacy_selected"));
    selectedIndicator_->setUserInteractionEnabled(false);
    // Hidden from the start, to agree with selected_ being false.
    selectedIndicator_->setHidden(true);
    // Added after the other parts, so that it lies over them and receives the tap.
    backgroundButton_ = std::make_shared<platform::Button>();
    for (const auto& part : { std::static_pointer_cast<platform::View>(logoImageView_), std::static_pointer_cast<platform::View>(titleLabel_),
                              std::static_pointer_cast<platform::View>(descriptionLabel_),
                              std::static_pointer_cast<platform::View>(selectedIndicator_),
                              std::static_pointer_cast<platform::View>(backgroundButton_) })
        addSubview(part);
}

void KVDProjectPrivacyOptionView::setPrivacy(std::int64_t privacy)
{
    privacy_ = privacy;
    const auto title = KVDProject::privacyTitleForPrivacy(privacy);
    // An unknown code clears the title, so a view used again keeps nothing from its former code;
    // the description and picture below are cleared likewise.
    titleLabel_->setText(title ? *title + "可见" : std::string());
    descriptionLabel_->setText(KVDProject::privacyDescriptionForPrivacy(privacy).value_or(std::string()));
    const std::string image = imageForPrivacy(privacy);
    logoImageView_->setImage(image.empty() ? nullptr : bundleImage(image));
}

void KVDProjectPrivacyOptionView::setSelected(bool selected)
{
    selected_ = selected;
    selectedIndicator_->setHidden(!selected);
}

void KVDProjectPrivacyOptionView::layoutSubviews()
{
    platform::View::layoutSubviews();
    const platform::Rect b = bounds();
    logoImageView_->setFrame(platform::Rect(kOptionInset, (b.height() - kOptionLogoSide) / 2, kOptionLogoSide, kOptionLogoSide));
    // Inset, logo, inset: 10 + 24 + 10 puts the text at 44.
    const double textLeft = kOptionInset * 2 + kOptionLogoSide;
    // Leaves room for the check mark with an inset on both sides of it. At the default width of
    // 175 the text gets 175 - 44 - 20 - 16 = 95 and ends at 139, 10 before the mark at 149.
    const double textWidth = b.width() - textLeft - kOptionInset * 2 - kOptionCheckSide;
    titleLabel_->setFrame(platform::Rect(textLeft, 8, textWidth, 20));
    // Starts right under the title (8 + 20) and ends 4 above the bottom edge: at height 64 it runs
    // from 28 to 60.
    descriptionLabel_->setFrame(platform::Rect(textLeft, 28, textWidth, b.height() - 32));
    selectedIndicator_->setFrame(
        platform::Rect(b.width() - kOptionInset - kOptionCheckSide, (b.height() - kOptionCheckSide) / 2, kOptionCheckSide, kOptionCheckSide));
    backgroundButton_->setFrame(b);
}
