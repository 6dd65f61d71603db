#include "platform/ui/SegmentedControl.h"

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

namespace platform {

SegmentedControl::SegmentedControl(std::vector<std::string> titles, Rect frame)
    : Control(frame)
    , titles_(std::move(titles))
    , enabled_(titles_.size(), true)
{
    setBorderWidth(1);
    setBorderColor(tintColor());
    setCornerRadius(4);
    setClipsToBounds(true);
    rebuild();
}

void SegmentedControl::insertSegment(std::string title, std::size_t index)
{
    index = std::min(index, titles_.size());
    titles_.insert(titles_.begin() + std::ptrdiff_t(index), std::move(title));
    enabled_.insert(enabled_.begin() + std::ptrdiff_t(index), true);
    if (selected_ >= int(index))
        ++selected_;
    rebuild();
}

void SegmentedControl::removeAllSegments()
{
    titles_.clear();
    enabled_.clear();
    selected_ = kNoSegment;
    rebuild();
}

std::string SegmentedControl::titleForSegment(std::size_t i) const { return i < titles_.size() ? titles_[i] : std::string(); }

void SegmentedControl::setTitle(std::string title, std::size_t i)
{
    if (i >= titles_.size())
        return;
    titles_[i] = std::move(title);
    rebuild();
}

void SegmentedControl::setEnabledForSegment(bool enabled, std::size_t i)
{
    if (i >= enabled_.size())
        return;
    enabled_[i] = enabled;
    refresh();
}

void SegmentedControl::setSelectedSegmentIndex(int index)
{
    selected_ = index >= 0 && index < int(titles_.size()) ? index : kNoSegment;
    refresh();
}

void SegmentedControl::rebuild()
{
    for (auto& b : buttons_)
        b->removeFromSuperview();
    buttons_.clear();
    for (std::size_t i = 0; i < titles_.size(); ++i) {
        auto b = std::make_shared<Button>();
        b->setTitle(titles_[i]);
        b->titleLabel()->setFont(Font::systemFont(13));
        b->addTarget(ControlEvent::TouchUpInside, [this, i](Control&) {
            if (!isEnabled() || !enabled_[i] || selected_ == int(i))
                return;
            selected_ = int(i);
            refresh();
            sendActionsForControlEvents(ControlEvent::ValueChanged);
        });
        addSubview(b);
        buttons_.push_back(b);
    }
    refresh();
    setNeedsLayout();
}

void SegmentedControl::refresh()
{
    Color tint = tintColor();
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        bool on = int(i) == selected_;
        buttons_[i]->setSelected(on);
        buttons_[i]->setEnabled(enabled_[i]);
        buttons_[i]->setBackgroundColor(on ? tint : Color::clear());
        buttons_[i]->setTitleColor(on ? Color::whiteColor() : tint);
    }
}

void SegmentedControl::layoutSubviews()
{
    Control::layoutSubviews();
    if (buttons_.empty())
        return;
    Rect b = bounds();
    double w = b.width() / double(buttons_.size());
    for (std::size_t i = 0; i < buttons_.size(); ++i)
        buttons_[i]->setFrame(Rect(double(i) * w, 0, w, b.height()));
}

Size SegmentedControl::sizeThatFits(Size) const
{
    double widest = 0;
    for (auto& b : buttons_)
        widest = std::max(widest, b->sizeThatFits({}).width + 20);
    return { widest * double(buttons_.size()), 29 };
}

void SegmentedControl::describe(std::string& line) const
{
    line += " selected=" + std::to_string(selected_);
    Control::describe(line);
}

} // namespace platform
