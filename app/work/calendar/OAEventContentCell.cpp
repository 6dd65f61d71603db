#include "work/calendar/OAEventContentCell.h"

#include <algorithm>
#include <limits>

#include "platform/ui/Label.h"
#include "platform/ui/TextView.h"

// The text view's delegate, owned by the cell whose text view it serves.
class OAEventContentCell::Editing : public platform::TextViewDelegate {
public:
    explicit Editing(OAEventContentCell& cell)
        : cell_(cell)
    {
    }
    bool textViewShouldBeginEditing(platform::TextView&) override
    {
        if (auto listener = cell_.delegate())
            listener->cellDidBecomeFirstResponder(cell_, true);
        return true;
    }
    void textViewDidChange(platform::TextView&) override
    {
        cell_.updateHintLabelStatus();
        cell_.tellValueChanged();
    }

private:
    OAEventContentCell& cell_;
};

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
    editing_ = std::make_shared<Editing>(*this);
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

void OAEventContentCell::updateHintLabelStatus()
{
    const bool hasText = !content().empty();
    hintTextLabel_->setHidden(hasText);
    contentTextView_->setBackgroundColor(hasText ? platform::Color::whiteColor() : platform::Color::clear());
}

double OAEventContentCell::eventCellHeight() const
{
    const auto listener = delegate();
    if (!listener || listener->eventDisplayMode() != 0)
        return kFormHeight;
    const double width = std::max(1.0, bounds().width() - 20);
    return contentTextView_->sizeThatFits({ width, std::numeric_limits<double>::max() }).height + 4;
}

void OAEventContentCell::layoutSubviews()
{
    OAEventTableViewCell::layoutSubviews();
    const double width = bounds().width();
    contentTextView_->setFrame({ 10, 2, std::max(0.0, width - 20), std::max(0.0, bounds().height() - 4) });
    hintTextLabel_->setFrame({ 15, 10, std::max(0.0, width - 30), 20 });
}
