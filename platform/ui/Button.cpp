/*
 * Resolves a button's title, colour and images for the current state and pushes them into a label
 * and an image view that are made on first need. Setters for title, title colour and image store a
 * value per state and then run refresh(), as a state change does. refresh() updates the two
 * subviews and asks for layout, and layoutSubviews() later centres them as one group. The
 * background image has no subview: drawContent() looks it up each time it draws.
 */
#include "platform/ui/Button.h"

#include "platform/graphics/Canvas.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextSupport.h"

namespace platform {

Button::Button(ButtonType type)
    : Button(Rect(), type)
{
}

Button::Button(Rect frame, ButtonType type)
    : Control(frame)
    , type_(type)
{
    setOpaque(false);
    // The normal colour is set here and entries are only ever overwritten, so a title colour
    // lookup finds at least this one.
    if (type == ButtonType::System)
        titleColors_[ControlState::Normal] = Color::rgb(0, 122, 255);
    else
        titleColors_[ControlState::Normal] = Color::whiteColor();
}

Button::~Button() = default;

// Tries the exact state, then the selected entry if that bit is set, then the normal one. With
// entries for normal and selected, selected+highlighted gives the selected entry and highlighted
// alone the normal one. An entry that holds an empty title or null image still counts as found and
// ends the search.
template<class T>
T Button::lookup(const std::map<unsigned, T>& m, unsigned state, T fallback)
{
    auto it = m.find(state);
    if (it != m.end())
        return it->second;
    // Selected+highlighted falls back to selected, then normal.
    if (state & ControlState::Selected) {
        it = m.find(ControlState::Selected);
        if (it != m.end())
            return it->second;
    }
    it = m.find(ControlState::Normal);
    return it != m.end() ? it->second : fallback;
}

void Button::setTitle(std::string title, unsigned state)
{
    titles_[state] = std::move(title);
    refresh();
}

std::string Button::title(unsigned state) const { return lookup<std::string>(titles_, state, {}); }

void Button::setTitleColor(Color color, unsigned state)
{
    titleColors_[state] = color;
    refresh();
}

Color Button::titleColor(unsigned state) const { return lookup<Color>(titleColors_, state, Color::whiteColor()); }

void Button::setImage(std::shared_ptr<Image> image, unsigned state)
{
    images_[state] = std::move(image);
    refresh();
}

std::shared_ptr<Image> Button::image(unsigned state) const { return lookup<std::shared_ptr<Image>>(images_, state, nullptr); }

void Button::setBackgroundImage(std::shared_ptr<Image> image, unsigned state)
{
    backgrounds_[state] = std::move(image);
}

std::shared_ptr<Image> Button::backgroundImage(unsigned state) const
{
    return lookup<std::shared_ptr<Image>>(backgrounds_, state, nullptr);
}

std::shared_ptr<Label> Button::titleLabel()
{
    if (!titleLabel_) {
        titleLabel_ = std::make_shared<Label>();
        titleLabel_->setFont(Font::systemFont(type_ == ButtonType::System ? 15 : 18));
        titleLabel_->setTextAlignment(TextAlignment::Center);
        addSubview(titleLabel_);
        // titleLabel_ is already set here, so the refresh() this starts does not come back to
        // create a second label.
        refresh();
    }
    return titleLabel_;
}

std::shared_ptr<ImageView> Button::imageView()
{
    if (!imageView_) {
        imageView_ = std::make_shared<ImageView>();
        addSubview(imageView_);
        refresh();
    }
    return imageView_;
}

void Button::stateChanged() { refresh(); }

void Button::refresh()
{
    unsigned s = state();
    std::string t = title(s);
    // No label is made until some state shows a title; once made it stays and is hidden while the
    // title is empty.
    if (!t.empty() && !titleLabel_)
        titleLabel();
    if (titleLabel_) {
        titleLabel_->setText(t);
        Color c = titleColor(s);
        if (type_ == ButtonType::System && (s & ControlState::Highlighted))
            c = c.withAlpha(c.a * 0.3);
        // Without a colour of its own for disabled, the title fades to half. A system button both
        // highlighted and disabled ends at 0.3 * 0.5 = 0.15 of its alpha.
        if (!isEnabled() && !titleColors_.count(ControlState::Disabled))
            c = c.withAlpha(c.a * 0.5);
        titleLabel_->setTextColor(c);
        titleLabel_->setHidden(t.empty());
    }
    auto img = image(s);
    if (img && !imageView_)
        imageView();
    if (imageView_) {
        imageView_->setImage(img);
        imageView_->setHidden(!img);
    }
    invalidateIntrinsicContentSize();
    setNeedsLayout();
}

// The proposed size is ignored. A 20x20 image beside 60x18 text with content insets of 8 all round
// gives 20 + 60 + 16 = 96 by 20 + 16 = 36. Title and image insets do not count.
Size Button::sizeThatFits(Size) const
{
    Size img = images_.empty() ? Size {} : (image(state()) ? image(state())->size() : Size {});
    Size txt = titleLabel_ && !titleLabel_->text().empty() ? titleLabel_->sizeThatFits({ 0, 0 }) : Size {};
    double w = img.width + txt.width + contentInsets_.left + contentInsets_.right;
    double h = std::max(img.height, txt.height) + contentInsets_.top + contentInsets_.bottom;
    if (type_ == ButtonType::System)
        h = std::max(h, 30.0);
    return { w, h };
}

Size Button::intrinsicContentSize() const { return sizeThatFits({}); }

void Button::layoutSubviews()
{
    Control::layoutSubviews();
    Rect area = bounds().inset(contentInsets_);
    Size img = imageView_ && imageView_->image() ? imageView_->image()->size() : Size {};
    Size txt = titleLabel_ && !titleLabel_->text().empty() ? titleLabel_->sizeThatFits({ 0, 0 }) : Size {};
    // The image keeps its width and the title gives way: in an area 100 wide with an image of 30,
    // text of 90 is cut to 70. Text of 40 leaves 30 spare, so the group starts at 15 and the title
    // at 45.
    txt.width = std::min(txt.width, std::max(0.0, area.width() - img.width));
    double total = img.width + txt.width;
    double x = area.x() + (area.width() - total) / 2;
    // The insets are applied after both places are fixed, so they change one subview's frame
    // without moving the other.
    if (imageView_)
        imageView_->setFrame(Rect(x, area.y() + (area.height() - img.height) / 2, img.width, img.height)
                                 .inset(imageInsets_));
    if (titleLabel_)
        titleLabel_->setFrame(Rect(x + img.width, area.y() + (area.height() - txt.height) / 2, txt.width, txt.height)
                                  .inset(titleInsets_));
}

void Button::drawContent(Canvas& canvas) const
{
    if (auto bg = backgroundImage(state()))
        canvas.drawImage(*bg, Rect(0, 0, bounds().width(), bounds().height()));
}

void Button::describe(std::string& line) const
{
    std::string t = title(state());
    if (!t.empty())
        line += " title=" + uitext::quoted(t);
    Control::describe(line);
}

} // namespace platform
