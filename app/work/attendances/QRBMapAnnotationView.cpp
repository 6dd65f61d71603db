/*
 * Shows a marker on the map with a portrait and, while it is selected, a callout bubble above it.
 * The bubble is built at the first selection, taken out of the view tree on deselection and kept
 * for the next time. As it lies outside the marker's own bounds, the hit test is widened to
 * include it.
 */
#include "work/attendances/QRBMapAnnotationView.h"

#include "platform/graphics/Canvas.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

using namespace platform;

QRBMapCalloutView::QRBMapCalloutView(Rect frame)
    : View(frame)
{
    setBackgroundColor({ 0, 0, 0, 0 });
    setShadowColor(Color::rgb(255, 255, 255));
    setShadowOpacity(1);
    setShadowOffset({ 0, 0 });
}

// The body stops 10 points above the lower edge and the arrow fills the rest: at 55 by 30 the body
// is 20 high and the tip lies at (27.5, 30). The two shapes only touch, so the translucent grey is
// not laid on twice.
void QRBMapCalloutView::drawContent(Canvas& canvas) const
{
    const Rect b = bounds();
    const double w = b.size.width;
    const double h = b.size.height;
    Path outline;
    outline.addRoundedRect({ 0, 0, w, h - 10 }, 6);
    Path arrow;
    arrow.moveTo({ w / 2 + 10, h - 10 });
    arrow.lineTo({ w / 2, h });
    arrow.lineTo({ w / 2 - 10, h - 10 });
    arrow.close();
    const Color grey { 0.3, 0.3, 0.3, 0.8 };
    canvas.fillPath(outline, grey);
    canvas.fillPath(arrow, grey);
}

QRBMapAnnotationView::QRBMapAnnotationView(std::shared_ptr<MapPointAnnotation> annotation, std::string reuseIdentifier)
    : MapAnnotationView(std::move(annotation), std::move(reuseIdentifier))
{
    setBounds({ 0, 0, 52, 56 });
    setBackgroundColor({ 0, 0, 0, 0 });
    portraitImageView_ = std::make_shared<ImageView>(Rect { 0, 0, 52, 56 });
    portraitImageView_->setContentMode(ContentMode::ScaleAspectFit);
    nameLabel_ = std::make_shared<Label>(Rect { 52, 0, 0, 56 });
    nameLabel_->setBackgroundColor({ 0, 0, 0, 0 });
    nameLabel_->setTextAlignment(TextAlignment::Center);
    nameLabel_->setTextColor(Color::rgb(255, 255, 255));
    nameLabel_->setFont(Font::systemFont(15));
    addSubview(portraitImageView_);
    addSubview(nameLabel_);
}

std::shared_ptr<Image> QRBMapAnnotationView::portrait() const
{
    return portraitImageView_->image();
}

void QRBMapAnnotationView::setPortrait(std::shared_ptr<Image> image)
{
    portraitImageView_->setImage(std::move(image));
}

std::string QRBMapAnnotationView::name() const
{
    return nameLabel_->text();
}

void QRBMapAnnotationView::setName(std::string name)
{
    nameLabel_->setText(std::move(name));
}

void QRBMapAnnotationView::setSelected(bool selected, bool animated)
{
    // The base class changes the state at the very end, so isSelected still gives the old value
    // here.
    if (selected == isSelected())
        return;
    if (selected) {
        if (!calloutView_) {
            const double w = 55;
            const double h = 30;
            // With no offset the bubble spans x from -1.5 to 53.5 and y from -30 to 0, so its
            // arrow ends on the marker's top edge.
            const double cx = bounds().size.width / 2 + calloutOffset.x;
            const double cy = calloutOffset.y - h / 2;
            calloutView_ = std::make_shared<QRBMapCalloutView>(Rect { cx - w / 2, cy - h / 2, w, h });
            auto label = std::make_shared<Label>(calloutView_->bounds());
            label->setBackgroundColor({ 0, 0, 0, 0 });
            label->setFont(Font::named("HelveticaNeue", 12));
            label->setTextAlignment(TextAlignment::Center);
            calloutView_->addSubview(label);
        }
        addSubview(calloutView_);
    } else if (calloutView_) {
        calloutView_->removeFromSuperview();
    }
    MapAnnotationView::setSelected(selected, animated);
}

bool QRBMapAnnotationView::pointInside(Point point) const
{
    if (MapAnnotationView::pointInside(point))
        return true;
    // The bubble object outlives a deselection, so its existence alone does not mean that it is on
    // screen.
    if (!isSelected() || !calloutView_)
        return false;
    return calloutView_->pointInside(calloutView_->convertPointFrom(point, this));
}
