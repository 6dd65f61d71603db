#pragma once
#include "platform/graphics/Geometry.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>
#include <string>

namespace platform {

class Button;
class Image;
class ImageView;
class View;

// The system's picture crop screen: the picture moves (one finger) and zooms
// (two) under a fixed crop frame; done hands over the pixels of the source
// picture that lie under the frame, cancel hands over nothing.
//
// The zoom limits are factors of the scale at which the picture just covers
// the frame (what a reset shows). With check bounds on, the picture always
// covers the frame: a move or zoom that would uncover part of it is held at
// the edge.
class ImageCropViewController : public ViewController {
public:
    // The cropped picture, or nothing and `canceled`.
    using DoneCallback = std::function<void(std::shared_ptr<Image> edited, bool canceled)>;

    explicit ImageCropViewController(std::string nibName = {});

    // --- Settings ---
    std::shared_ptr<Image> sourceImage() const { return sourceImage_; }
    void setSourceImage(std::shared_ptr<Image> image);
    // What shows while editing (a smaller copy of the source may do); the
    // source when none is given.
    std::shared_ptr<Image> previewImage() const { return previewImage_; }
    void setPreviewImage(std::shared_ptr<Image> image);
    // In the frame view's coordinates.
    Rect cropRect() const { return cropRect_; }
    void setCropRect(Rect rect);
    double minimumScale() const { return minimumScale_; }
    void setMinimumScale(double scale) { minimumScale_ = scale; }
    double maximumScale() const { return maximumScale_; }
    void setMaximumScale(double scale) { maximumScale_ = scale; }
    bool checkBounds() const { return checkBounds_; }
    void setCheckBounds(bool on) { checkBounds_ = on; }
    bool rotationEnabled() const { return rotationEnabled_; }
    void setRotationEnabled(bool on) { rotationEnabled_ = on; }
    DoneCallback doneCallback;

    // --- Editing ---
    // The picture back to covering the frame, centred on it.
    void reset(bool animated);
    // The picture's frame in the frame view.
    Rect pictureFrame() const;
    // The zoom as a factor of the covering scale.
    double zoom() const { return zoom_; }
    // What the gestures do; each runs the transform hooks around it.
    void moveBy(Point delta);
    void zoomBy(double factor, Point anchor);
    // The part of the source under the crop frame, at the source's pixels.
    std::shared_ptr<Image> croppedImage() const;
    void done();
    void cancel();

    // --- Views ---
    std::shared_ptr<View> frameView();
    std::shared_ptr<ImageView> imageView();
    std::shared_ptr<Button> cancelButton() const { return cancelButton_; }
    std::shared_ptr<Button> doneButton() const { return doneButton_; }

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

protected:
    // Around every move or zoom by the user: from the first change to the end.
    virtual void startTransformHook() { }
    virtual void endTransformHook() { }

private:
    double coverScale() const;
    void clampToFrame();
    void applyMove(Point delta);
    void applyZoom(double factor, Point anchor);
    void applyPicture();
    void beginTransform();
    void endTransform();

    std::shared_ptr<Image> sourceImage_;
    std::shared_ptr<Image> previewImage_;
    std::shared_ptr<View> frameView_;
    std::shared_ptr<ImageView> imageView_;
    std::shared_ptr<View> overlay_;
    std::shared_ptr<View> toolbar_;
    std::shared_ptr<Button> cancelButton_;
    std::shared_ptr<Button> doneButton_;
    Rect cropRect_ { 0, 0, 320, 320 };
    Point centre_;       // the picture's centre in the frame view
    double zoom_ = 1;
    double minimumScale_ = 1;
    double maximumScale_ = 1;
    bool checkBounds_ = false;
    bool rotationEnabled_ = false;
    bool transforming_ = false;
    bool placed_ = false;
};

} // namespace platform
