#pragma once
#include <memory>
#include <string>

#include "platform/kits/SimulatedMapView.h"

namespace platform {
class ImageView;
class Label;
}

// The bubble over a selected work-place marker: a grey rounded box with an
// arrow at its bottom middle.
class QRBMapCalloutView : public platform::View {
public:
    explicit QRBMapCalloutView(platform::Rect frame);
    void drawContent(platform::Canvas& canvas) const override;
};

// The check-in map's work-place marker: a 52 x 56 portrait with a name, and
// a bubble while selected.
class QRBMapAnnotationView : public platform::MapAnnotationView {
public:
    QRBMapAnnotationView(std::shared_ptr<platform::MapPointAnnotation> annotation, std::string reuseIdentifier);

    std::shared_ptr<platform::Image> portrait() const;
    void setPortrait(std::shared_ptr<platform::Image> image);
    std::string name() const;
    void setName(std::string name);
    std::shared_ptr<QRBMapCalloutView> calloutView() const { return calloutView_; }

    void setSelected(bool selected, bool animated) override;
    bool pointInside(platform::Point point) const override;
    void drawContent(platform::Canvas&) const override { }

private:
    std::shared_ptr<QRBMapCalloutView> calloutView_;
    std::shared_ptr<platform::ImageView> portraitImageView_;
    std::shared_ptr<platform::Label> nameLabel_;
};

// The work-place marker's own kind, so that the map's delegate knows it.
class QRBPointAnnotation : public platform::MapPointAnnotation { };
