/*
 * Declares a control that keeps titles, title colours, images and backgrounds in maps keyed by
 * control state. The getters resolve a state through one shared lookup, and a private refresh step
 * carries the results for the current state into the subviews. Layout and size both work from what
 * those subviews and maps hold.
 */
#pragma once
#include "platform/graphics/Image.h"
#include "platform/ui/Control.h"

#include <map>

namespace platform {

class ImageView;
class Label;

// System buttons start with a blue title in a 15 point font, dim it while highlighted and are at
// least 30 high when sized to fit; custom ones start with white at 18 points.
enum class ButtonType { Custom, System };

// A control with a title and an image per state (falling back to the normal
// state), laid out image first, then title, centred.
class Button : public Control {
public:
    explicit Button(ButtonType type = ButtonType::Custom);
    explicit Button(Rect frame, ButtonType type = ButtonType::Custom);
    ~Button() override;

    ButtonType buttonType() const { return type_; }

    void setTitle(std::string title, unsigned state = ControlState::Normal);
    std::string title(unsigned state = ControlState::Normal) const;
    std::string currentTitle() const { return title(state()); }
    void setTitleColor(Color color, unsigned state = ControlState::Normal);
    Color titleColor(unsigned state = ControlState::Normal) const;
    void setImage(std::shared_ptr<Image> image, unsigned state = ControlState::Normal);
    std::shared_ptr<Image> image(unsigned state = ControlState::Normal) const;
    void setBackgroundImage(std::shared_ptr<Image> image, unsigned state = ControlState::Normal);
    std::shared_ptr<Image> backgroundImage(unsigned state = ControlState::Normal) const;

    // Both accessors create their subview on the first call, so merely asking adds it to the
    // button.
    std::shared_ptr<Label> titleLabel();
    std::shared_ptr<ImageView> imageView();
    EdgeInsets contentEdgeInsets() const { return contentInsets_; }
    void setContentEdgeInsets(EdgeInsets insets) { contentInsets_ = insets; setNeedsLayout(); }
    EdgeInsets titleEdgeInsets() const { return titleInsets_; }
    void setTitleEdgeInsets(EdgeInsets insets) { titleInsets_ = insets; setNeedsLayout(); }
    EdgeInsets imageEdgeInsets() const { return imageInsets_; }
    void setImageEdgeInsets(EdgeInsets insets) { imageInsets_ = insets; setNeedsLayout(); }

    void layoutSubviews() override;
    Size sizeThatFits(Size size) const override;
    Size intrinsicContentSize() const override;
    void drawContent(Canvas& canvas) const override;

protected:
    void stateChanged() override;
    void describe(std::string& line) const override;

private:
    // Defined in the source file, so it can only be used there.
    template<class T> static T lookup(const std::map<unsigned, T>& m, unsigned state, T fallback);
    void refresh();

    ButtonType type_;
    // Keys are whole state values, so a combination such as selected+highlighted can have an entry
    // of its own.
    std::map<unsigned, std::string> titles_;
    std::map<unsigned, Color> titleColors_;
    std::map<unsigned, std::shared_ptr<Image>> images_;
    std::map<unsigned, std::shared_ptr<Image>> backgrounds_;
    // Null until a title or image is first shown or the accessor is called.
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<ImageView> imageView_;
    EdgeInsets contentInsets_;
    EdgeInsets titleInsets_;
    EdgeInsets imageInsets_;
};

} // namespace platform
