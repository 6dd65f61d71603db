/*
 * A table row for typing an event's content, with a grey hint behind a transparent text view. The
 * text view is the only holder of the text; both typing and setContent refresh the hint, and the
 * typing callback also reports the change. The delegate's display mode decides between a fixed and
 * a fitted height.
 */
#include "work/calendar/OAEventContentCell.h"

#include <algorithm>
#include <limits>

#include "platform/ui/Label.h"
#include "platform/ui/TextView.h"

std::shared_ptr<OAEventContentCell> OAEventContentCell::create()
{
    return std::shared_ptr<OAEventContentCell>(new OAEventContentCell());
}

OAEventContentCell::OAEventContentCell()
    : OAEventTableViewCell("OAEventContentCell")
{
    hintTextLabel_ = std::make_shared<platform::Label>();
    hintTextLabel_->setFont(platform::Font::systemFont(16));
    hintTextLabel_->setTextColor(platform::Color::rgb(187, 187, 187));
    hintTextLabel_->setText("日程内容");
    contentTextView_ = std::make_shared<platform::TextView>();
    contentTextView_->setFont(platform::Font::systemFont(16));
    contentTextView_->setBackgroundColor(platform::Color::clear());
    editing_ = makeTextEditing([this] {
        updateHintLabelStatus();
        tellValueChanged();
    });
    contentTextView_->setDelegate(editing_);
    // The placeholder shows through the empty text view.
    contentView()->addSubview(hintTextLabel_);
    contentView()->addSubview(contentTextView_);
    updateHintLabelStatus();
}

OAEventContentCell::~OAEventContentCell() = default;

void OAEventContentCell::setContent(const std::string& content)
{
    contentTextView_->setText(content);
    updateHintLabelStatus();
}

const std::string& OAEventContentCell::content() const { return contentTextView_->text(); }

void OAEventContentCell::updateHintLabelStatus() { updateHint(*hintTextLabel_, *contentTextView_); }

double OAEventContentCell::eventCellHeight() const
{
    const auto listener = delegate();
    if (!listener || listener->eventDisplayMode() != 0)
        return kFormHeight;
    // The 20 and the 4 are the margins layoutSubviews leaves around the text view, so they must
    // change together. At a width of 320 the text is measured at 300; if it needs 60, the row
    // becomes 64.
    const double width = std::max(1.0, bounds().width() - 20);
    return contentTextView_->sizeThatFits({ width, std::numeric_limits<double>::max() }).height + 4;
}

void OAEventContentCell::layoutSubviews()
{
    OAEventTableViewCell::layoutSubviews();
    const double width = bounds().width();
    // Clamping keeps sizes from going negative while the row is still smaller than its margins.
    contentTextView_->setFrame({ 10, 2, std::max(0.0, width - 20), std::max(0.0, bounds().height() - 4) });
    hintTextLabel_->setFrame({ 15, 10, std::max(0.0, width - 30), 20 });
}
