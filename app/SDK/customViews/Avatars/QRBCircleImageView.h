#pragma once
#include "platform/ui/ImageView.h"

// An image view with fully rounded corners: the radius follows half the
// width whenever the width changes by a point or more.
class QRBCircleImageView : public platform::ImageView {
public:
    explicit QRBCircleImageView(platform::Rect frame = {});
    ~QRBCircleImageView() override;

    void layoutSubviews() override;
};
