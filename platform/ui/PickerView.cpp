#include "platform/ui/PickerView.h"

#include "platform/graphics/Canvas.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextSupport.h"

#include <cmath>
#include <ctime>

namespace platform {

PickerView::PickerView(Rect frame)
    : View(frame.isEmpty() ? Rect(frame.origin, { 320, 216 }) : frame)
{
    setBackgroundColor(Color::whiteColor());
    setClipsToBounds(true);
}

int PickerView::numberOfComponents() const
{
    auto ds = dataSource_.lock();
    return ds ? std::max(0, ds->numberOfComponents(const_cast<PickerView&>(*this))) : 0;
}

int PickerView::numberOfRows(int c) const
{
    auto ds = dataSource_.lock();
    return ds && c >= 0 && c < numberOfComponents() ? std::max(0, ds->numberOfRows(const_cast<PickerView&>(*this), c)) : 0;
}

int PickerView::selectedRow(int c) const
{
    return c >= 0 && c < int(selected_.size()) ? selected_[std::size_t(c)] : -1;
}

void PickerView::selectRow(int row, int c, bool)
{
    if (c < 0 || c >= numberOfComponents())
        return;
    if (int(selected_.size()) <= c)
        selected_.resize(std::size_t(c) + 1, 0);
    int n = numberOfRows(c);
    selected_[std::size_t(c)] = n == 0 ? -1 : std::clamp(row, 0, n - 1);
    setNeedsLayout();
}

bool PickerView::pickRow(int row, int c)
{
    if (c < 0 || c >= numberOfComponents() || row < 0 || row >= numberOfRows(c))
        return false;
    selectRow(row, c);
    if (auto d = delegate_.lock())
        d->didSelectRow(*this, row, c);
    return true;
}

void PickerView::reloadAllComponents()
{
    int n = numberOfComponents();
    selected_.resize(std::size_t(n), 0);
    for (int c = 0; c < n; ++c)
        selectRow(selected_[std::size_t(c)], c);
    setNeedsLayout();
}

void PickerView::reloadComponent(int c) { selectRow(selectedRow(c), c); }

std::string PickerView::titleFor(int row, int c)
{
    auto d = delegate_.lock();
    return d ? d->titleForRow(*this, row, c) : std::to_string(row);
}

void PickerView::layoutSubviews()
{
    View::layoutSubviews();
    for (auto& w : wheels_)
        w->removeFromSuperview();
    wheels_.clear();
    int n = numberOfComponents();
    if (n == 0)
        return;
    Rect b = bounds();
    double w = b.width() / n;
    auto d = delegate_.lock();
    for (int c = 0; c < n; ++c) {
        auto wheel = std::make_shared<View>(Rect(w * c, 0, w, b.height()));
        double h = d ? std::max(1.0, d->rowHeight(*this, c)) : 32;
        int sel = selectedRow(c);
        // The selected row in the middle band, two neighbours each side.
        for (int r = sel - 2; r <= sel + 2; ++r) {
            if (r < 0 || r >= numberOfRows(c))
                continue;
            auto l = std::make_shared<Label>(Rect(0, b.height() / 2 - h / 2 + (r - sel) * h, w, h));
            l->setText(titleFor(r, c));
            l->setTextAlignment(TextAlignment::Center);
            l->setFont(Font::systemFont(r == sel ? 20 : 16));
            l->setTextColor(r == sel ? Color::black() : Color::white(0.6));
            wheel->addSubview(l);
        }
        addSubview(wheel);
        wheels_.push_back(wheel);
    }
}

void PickerView::drawContent(Canvas& canvas) const
{
    Rect b = bounds();
    canvas.fillRect(Rect(0, b.height() / 2 - 16, b.width(), 0.5), Color::white(0.8));
    canvas.fillRect(Rect(0, b.height() / 2 + 16, b.width(), 0.5), Color::white(0.8));
}

void PickerView::describe(std::string& line) const
{
    line.append(" selected=(");
    for (std::size_t i = 0; i < selected_.size(); ++i) {
        if (i)
            line.push_back(' ');
        line.append(std::to_string(selected_[i]));
    }
    line.push_back(')');
    View::describe(line);
}

// --- Date picker ---

DatePicker::DatePicker(Rect frame)
    : View(frame.isEmpty() ? Rect(frame.origin, { 320, 216 }) : frame)
{
    setBackgroundColor(Color::whiteColor());
}

void DatePicker::setDate(double d, bool)
{
    if (!std::isfinite(d))
        return;
    if (minimum_) d = std::max(d, *minimum_);
    if (maximum_) d = std::min(d, *maximum_);
    date_ = d;
}

void DatePicker::setMinimumDate(std::optional<double> d)
{
    minimum_ = d;
    setDate(date_);
}

void DatePicker::setMaximumDate(std::optional<double> d)
{
    maximum_ = d;
    setDate(date_);
}

void DatePicker::pick(double d)
{
    if (!std::isfinite(d))
        return;
    double step = 60.0 * minuteInterval_;
    d = std::floor(d / step) * step;
    setDate(d);
    if (onValueChanged)
        onValueChanged(*this);
}

std::string DatePicker::shownText() const
{
    std::time_t t = std::time_t(date_);
    std::tm tm {};
    gmtime_r(&t, &tm);
    char buf[64];
    const char* format = mode_ == DatePickerMode::Time ? "%H:%M" : mode_ == DatePickerMode::Date ? "%Y-%m-%d" : "%Y-%m-%d %H:%M";
    std::strftime(buf, sizeof buf, format, &tm);
    return buf;
}

void DatePicker::drawContent(Canvas& canvas) const
{
    Rect b = bounds();
    canvas.drawText(shownText(), Rect(0, b.height() / 2 - 12, b.width(), 24), Font::systemFont(20), Color::black(), TextAlignment::Center, 1);
}

void DatePicker::describe(std::string& line) const
{
    line += " date=" + uitext::quoted(shownText());
    View::describe(line);
}

} // namespace platform
