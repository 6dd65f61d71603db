/*
 * Keeps an image view round by deriving its corner radius from its width on layout, and drops its
 * pending thumbnail load on destruction.
 */
#include "QRBCircleImageView.h"

#include "QRBUserThumbnail.h"

#include <cmath>

QRBCircleImageView::QRBCircleImageView(platform::Rect frame) : ImageView(frame)
{
    setCornerRadius(frame.width() / 2);
    setClipsToBounds(true);
}

QRBCircleImageView::~QRBCircleImageView() { qrb::cancelImageLoad(*this); }

void QRBCircleImageView::layoutSubviews()
{
    ImageView::layoutSubviews();
    const double width = frame().width();
    if (std::abs(width - 2 * cornerRadius()) >= 1)
        setCornerRadius(width / 2);
}
