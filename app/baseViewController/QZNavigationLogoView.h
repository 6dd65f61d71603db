#pragma once
#include "platform/ui/View.h"

#include <memory>
#include <string>

namespace platform {
class Image;
class ImageView;
class Label;
}

// A navigation title with a small logo before the text (style 0: the
// rejected-message mark). Loaded from its interface file, which is built in
// code and registered under the class name. Main thread.
class QZNavigationLogoView : public platform::View {
public:
    static constexpr const char* kInterfaceName = "QZNavigationLogoView";

    // Registers the interface file once, then loads a new view from it.
    static std::shared_ptr<QZNavigationLogoView> viewFromNib();

    QZNavigationLogoView();

    void setTitle(const std::string& title);
    std::string title() const;
    // The logo of a style from the app's images: style 0 is the
    // rejected-message mark; other styles have none.
    static std::shared_ptr<platform::Image> imageForStyle(unsigned style);
    // Only style 0 has a logo; any other style changes nothing.
    void setStyle(unsigned style);
    unsigned style() const { return style_; }
    std::shared_ptr<platform::Image> logoImage() const;
    // No picture hides the logo, and the title takes its place.
    void setLogoImage(const std::shared_ptr<platform::Image>& image);
    // The frame at the origin, just large enough for logo and title.
    void fitFrame();

    std::shared_ptr<platform::ImageView> logoView() const { return logo_; }
    std::shared_ptr<platform::Label> titleLabel() const { return titleLabel_; }

    platform::Size sizeThatFits(platform::Size size) const override;
    void layoutSubviews() override;

private:
    std::shared_ptr<platform::ImageView> logo_;
    std::shared_ptr<platform::Label> titleLabel_;
    unsigned style_ = 0;
};
