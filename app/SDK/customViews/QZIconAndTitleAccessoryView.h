#pragma once
#include "platform/ui/View.h"

#include <memory>
#include <string>

namespace platform {
class Image;
class ImageView;
class Label;
}

// A strip with a square icon on the left and text beside it, that lists show
// to stand for a linked item. Style 1 (the style it is made with): two title
// lines. Style 0: one title of up to two lines and a small caption at the
// right end.
class QZIconAndTitleAccessoryView : public platform::View {
public:
    static constexpr unsigned kStyleSmallCaption = 0;
    static constexpr unsigned kStyleTwoLines = 1;

    explicit QZIconAndTitleAccessoryView(platform::Rect frame = {});

    unsigned style() const { return style_; }
    // Stores the style and gives the labels its fonts and colours; a view
    // made without it lays out as style 1 in the labels' own fonts.
    void setStyle(unsigned style);
    void updateUIForStyle(unsigned style);

    void setIconImage(std::shared_ptr<platform::Image> image);
    // The cached picture of the URL, the placeholder until there is one.
    void setIconURL(const std::string& url);
    void setFirstLine(const std::string& text);
    void setSecondLine(const std::string& text);
    void setSmallTitle(const std::string& text);
    void setIconBackgroundColor(platform::Color color);

    std::shared_ptr<platform::ImageView> imageView() const { return imageView_; }
    std::shared_ptr<platform::Label> firstTitleLabel() const { return firstTitleLabel_; }
    std::shared_ptr<platform::Label> secondTitleLabel() const { return secondTitleLabel_; }
    std::shared_ptr<platform::Label> smallLabel() const { return smallLabel_; }
    std::shared_ptr<platform::View> iconBackgroundView() const { return iconBackgroundView_; }

    void layoutSubviews() override;

private:
    unsigned style_ = kStyleTwoLines;
    std::shared_ptr<platform::ImageView> imageView_;
    std::shared_ptr<platform::Label> firstTitleLabel_;
    std::shared_ptr<platform::Label> secondTitleLabel_;
    std::shared_ptr<platform::Label> smallLabel_;
    std::shared_ptr<platform::View> iconBackgroundView_;
};
