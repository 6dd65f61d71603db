/*
 * Draws the two-coloured text by stacking two labels with the same text and frame. The lower one
 * lies on the track, the upper one inside the done part, whose clipping cuts it off at the
 * progress edge. Text and font therefore go to both labels, while each colour setter serves one
 * layer's background and the other layer's text.
 */
#include "SDK/customViews/RQProgressView.h"

#include "platform/ui/Label.h"

namespace {
std::shared_ptr<platform::Label> rqProgressLabel()
{
    auto label = std::make_shared<platform::Label>();
    label->setTextAlignment(platform::TextAlignment::Center);
    label->setBackgroundColor(platform::Color::clear());
    label->setClipsToBounds(true);
    return label;
}
}

RQProgressView::RQProgressView(platform::Rect frame)
    : View(frame)
    , oneView_(std::make_shared<platform::View>())
    , oneLabel_(rqProgressLabel())
    , twoView_(std::make_shared<platform::View>())
    , twoLabel_(rqProgressLabel())
{
    View::setBorderWidth(1);
    twoView_->setClipsToBounds(true);
    addSubview(twoView_);
    addSubview(twoLabel_);
    oneView_->setClipsToBounds(true);
    // Added last so that it covers the track and the track's label.
    addSubview(oneView_);
    oneLabel_->setCornerRadius(5);
    oneView_->addSubview(oneLabel_);
    fitToSize();
}

void RQProgressView::boundsSizeChanged(platform::Size)
{
    fitToSize();
}

void RQProgressView::fitToSize()
{
    // The labels take the full bar size here, and setProgress leaves them alone.
    double w = bounds().width(), h = bounds().height();
    setCornerRadius(h / 2);
    oneView_->setFrame(platform::Rect(0, 0, w, h));
    oneView_->setCornerRadius(h / 2);
    oneLabel_->setFrame(platform::Rect(0, 0, w, h));
    twoView_->setFrame(platform::Rect(0, 0, w, h));
    twoLabel_->setFrame(platform::Rect(0, 0, w, h));
}

void RQProgressView::setProgress(double p)
{
    // A bar 200 wide at 0.3 gets a done part 60 wide. The label inside stays 200 wide, so its text
    // remains centred on the whole bar and lines up with the copy below. p is not clamped here.
    oneView_->setFrame(platform::Rect(0, 0, p * bounds().width(), bounds().height()));
}

void RQProgressView::setPrsColor(platform::Color color)
{
    setBorderColor(color);
    oneView_->setBackgroundColor(color);
    twoLabel_->setTextColor(color);
}

void RQProgressView::setNoColor(platform::Color color)
{
    twoView_->setBackgroundColor(color);
    oneLabel_->setTextColor(color);
}

void RQProgressView::setText(const std::string& text)
{
    oneLabel_->setText(text);
    twoLabel_->setText(text);
}

void RQProgressView::setTextFont(const platform::Font& font)
{
    oneLabel_->setFont(font);
    twoLabel_->setFont(font);
}

void RQProgressView::setBorderWidth(int width)
{
    View::setBorderWidth(width);
}
