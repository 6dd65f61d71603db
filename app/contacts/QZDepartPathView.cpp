/*
 * Shows a department path as a row of labels in a scroll view and reports taps on its levels.
 * buildByDepartPath throws the old labels away and makes new ones through addSegment, then places
 * them side by side. subViews_ and ids_ run in parallel, one id slot per label, separators
 * included.
 */
#include "contacts/QZDepartPathView.h"

#include "platform/graphics/Font.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Label.h"

#include <algorithm>
#include <cmath>

QZDepartPathView::QZDepartPathView(platform::Rect frame)
    : ScrollView(frame)
{
    setShowsHorizontalScrollIndicator(false);
    setShowsVerticalScrollIndicator(false);
}

void QZDepartPathView::buildByDepartPath(const Contact::List& departs)
{
    departs_ = departs;
    for (const auto& label : subViews_)
        label->removeFromSuperview();
    subViews_.clear();
    ids_.clear();
    addSegment(kContactBookSegment, std::string("0"));
    addSegment(kSeparator, std::nullopt);
    // Two departments A and B give six segments: the contact book, a separator, A, a separator, B
    // and the trailer. Only the first and A carry an id; a null department gets an empty text and
    // none.
    for (std::size_t i = 0; i < departs.size(); ++i) {
        const bool last = i + 1 == departs.size();
        const auto& depart = departs[i];
        addSegment(depart ? depart->fullname() : std::string(), last || !depart ? std::nullopt : std::optional(depart->cid()));
        addSegment(last ? kTrailer : kSeparator, std::nullopt);
    }
    double x = kFirstX;
    const double height = bounds().height();
    for (const auto& label : subViews_) {
        auto size = label->sizeThatFits({ 10000, height });
        label->setFrame({ x, std::floor((height - size.height) / 2), size.width, size.height });
        x += size.width;
    }
    setContentSize({ x, height });
    // Scrolls to the end, so that the current department is in view: a path 500 wide in a view of
    // 320 starts at 180, a short one at 0.
    const double maxX = std::max(0.0, x - bounds().width());
    setContentOffset({ maxX, 0 }, false);
}

void QZDepartPathView::addSegment(const std::string& text, std::optional<std::string> id)
{
    auto label = std::make_shared<platform::Label>();
    label->setText(text);
    label->setFont(platform::Font::systemFont(14));
    label->setNumberOfLines(1);
    label->setBackgroundColor(platform::Color::clear());
    label->setTextColor(id ? platform::Color::rgb(40, 136, 229) : platform::Color::rgb(139, 144, 151));
    label->setUserInteractionEnabled(true);
    label->addGestureRecognizer(std::make_shared<platform::TapGestureRecognizer>([this, id](platform::GestureRecognizer&) {
        if (id && clickDepartBlock_) {
            // Calls a copy, so that a block that sets a new click block does not destroy itself
            // while it runs.
            auto block = clickDepartBlock_;
            block(*id);
        }
    }));
    addSubview(label);
    subViews_.push_back(label);
    ids_.push_back(std::move(id));
}

std::optional<std::string> QZDepartPathView::segmentId(const platform::Label& label) const
{
    // Labels are matched by address, not by text, since two levels may share a name.
    for (std::size_t i = 0; i < subViews_.size(); ++i)
        if (subViews_[i].get() == &label)
            return ids_[i];
    return std::nullopt;
}
