#pragma once
#include <memory>

#include "platform/ui/ImageView.h"

// The charts' loading animation: the GIF "crm_chart_loading", decoded once
// for all loading views and given back at a memory warning (the next view
// set up decodes it again). It keeps itself centred in its parent.
class CrmLoadingView : public platform::ImageView {
public:
    static std::shared_ptr<CrmLoadingView> create(platform::Rect frame);
    explicit CrmLoadingView(platform::Rect frame);
    ~CrmLoadingView() override;

    void layoutSubviews() override;
    void didMoveToSuperview() override;

    // The picture all loading views share, or nullptr when none is held.
    static std::shared_ptr<platform::AnimatedImage> sharedLoadingImage();

    static constexpr const char* kImageName = "crm_chart_loading";

private:
    void setUp();
};

// The loading overlay: a cover of the view's size at alpha 0 (tag 80873413)
// and a 20 × 20 loading view centred on it, each brought to the front.
void showCrmLoadingInView(platform::View& view);
// Removes the last loading view and the last cover among the view's direct
// subviews.
void hideCrmLoadingInView(platform::View& view);
constexpr int kCrmLoadingCoverTag = 80873413;
