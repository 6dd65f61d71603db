/*
 * Shows a ZTTagList as a scrolling row of tag views with an optional text field at the end.
 * Changes go to the list first, and the tag views are then rebuilt from it as a whole. Rebuilding
 * also lays out at once, which sets the content size that scrolling to the end relies on. Typing
 * reaches the list through the text field delegate method, whose answer decides whether the field
 * takes the edit.
 */
#include "projects/ZTTagsControl.h"

#include <algorithm>

#include "platform/foundation/Utf16.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Label.h"
#include "projects/UITextFieldEx.h"

namespace {

const platform::Color kTagGreen = platform::Color::hex(0x1AB394);

} // namespace

std::shared_ptr<ZTTagsControl> ZTTagsControl::create(platform::Rect frame, std::vector<tagCustom> tags, unsigned mode)
{
    // The tags are loaded after make_shared because reloadTagSubviews uses weak_from_this, which
    // is still empty inside a constructor and would leave the taps dead.
    auto control = std::make_shared<ZTTagsControl>(frame);
    control->list_.setTags(std::move(tags));
    control->mode_ = mode;
    control->reloadTagSubviews();
    return control;
}

ZTTagsControl::ZTTagsControl(platform::Rect frame) : platform::ScrollView(frame)
{
    setShowsHorizontalScrollIndicator(false);
    setShowsVerticalScrollIndicator(false);
    setTintColor(platform::Color::whiteColor());
}

void ZTTagsControl::setTags(std::vector<tagCustom> tags)
{
    // Replacing the whole list does not run the change block, unlike adding or removing a tag.
    list_.setTags(std::move(tags));
    reloadTagSubviews();
}

void ZTTagsControl::addTag(const tagCustom& tag)
{
    // By the time this returns true the change block has already run, so the block sees the new
    // tags but the old tag views.
    if (!list_.addTag(tag))
        return;
    reloadTagSubviews();
    scrollToEnd();
}

void ZTTagsControl::removeTagAt(std::size_t index)
{
    if (list_.removeTagAt(index))
        reloadTagSubviews();
}

void ZTTagsControl::removeLastTag()
{
    if (list_.removeLastTag())
        reloadTagSubviews();
}

void ZTTagsControl::setMode(unsigned mode)
{
    mode_ = mode;
    reloadTagSubviews();
}

void ZTTagsControl::setTagPlaceholder(std::string placeholder)
{
    placeholder_ = std::move(placeholder);
    setNeedsLayout();
}

void ZTTagsControl::setTagInputField(const std::shared_ptr<UITextFieldEx>& field)
{
    // Only the former field is taken out here; the reload adds the new one if the mode calls for
    // it.
    if (field_ && field_ != field)
        field_->removeFromSuperview();
    field_ = field;
    reloadTagSubviews();
}

double ZTTagsControl::tagWidth(const tagCustom& tag) const
{
    const platform::Font font = field_ ? field_->font() : platform::Font::systemFont(12);
    // Measured as a single line within 3000 points, so a title 40 wide gives a tag of 52.
    return platform::measureText(tag.tagTitle, font, 3000, 1).width + kTagPadding;
}

void ZTTagsControl::reloadTagSubviews()
{
    for (const auto& view : tagViews_)
        view->removeFromSuperview();
    tagViews_.clear();
    // Tags match the field's height and font when there is a field; without one they use the
    // control's own height and size 12.
    const double height = field_ ? field_->frame().height() : bounds().height();
    const platform::Font font = field_ ? field_->font() : platform::Font::systemFont(12);
    // A strong reference in the tap handlers would let the control keep itself alive through its
    // own tag views.
    std::weak_ptr<platform::Responder> weak = weak_from_this();
    for (std::size_t i = 0; i < tags().size(); ++i) {
        const tagCustom& tag = tags()[i];
        const bool typed = tag.tagType == tagCustom::kTypeText;
        auto view = std::make_shared<platform::View>(platform::Rect(0, 0, tagWidth(tag), height));
        view->setCornerRadius(2);
        view->setBackgroundColor(typed ? kTagGreen : platform::Color::whiteColor());
        if (typed) {
            view->setBorderWidth(1);
            view->setBorderColor(platform::Color::whiteColor());
        }
        auto label = std::make_shared<platform::Label>(view->bounds());
        label->setFont(font);
        label->setText(tag.tagTitle);
        label->setTextAlignment(platform::TextAlignment::Center);
        label->setTextColor(typed ? platform::Color::whiteColor() : kTagGreen);
        label->setClipsToBounds(true);
        label->setCornerRadius(2);
        view->addSubview(label);
        // The captured index stays right only because every change of the tags rebuilds all the
        // views.
        auto tap = std::make_shared<platform::TapGestureRecognizer>([weak, i](platform::GestureRecognizer& g) {
            if (g.state() != platform::GestureState::Ended)
                return;
            if (auto self = std::static_pointer_cast<ZTTagsControl>(weak.lock()))
                self->tagTapped(i);
        });
        view->addGestureRecognizer(tap);
        addSubview(view);
        tagViews_.push_back(view);
    }
    if (field_) {
        if (mode_ == kModeEditing && !field_->superview())
            addSubview(field_);
        else if (mode_ == kModeList)
            field_->removeFromSuperview();
    }
    setNeedsLayout();
    // Laid out now rather than on the next pass, because scrollToEnd reads the content size
    // straight after a reload.
    layoutIfNeeded();
}

void ZTTagsControl::tagTapped(std::size_t index)
{
    // In list mode the tag stays and only the delegate hears of the tap; otherwise the tap removes
    // it.
    if (mode_ == kModeList) {
        if (auto d = tapDelegate_.lock())
            d->tagsControlTappedAtIndex(*this, index);
        return;
    }
    removeTagAt(index);
}

void ZTTagsControl::layoutSubviews()
{
    platform::ScrollView::layoutSubviews();
    double x = 0;
    double end = 0;
    // Tags 40 and 30 wide land at 0 and 44, so end is 74 and the field begins at 78.
    for (const auto& view : tagViews_) {
        const platform::Rect f = view->frame();
        view->setFrame({ x, 0, f.width(), f.height() });
        end = x + f.width();
        x = end + kTagSpacing;
    }
    const double height = bounds().height();
    if (field_ && mode_ == kModeEditing) {
        const double fieldX = tagViews_.empty() ? kFieldStart : end + kTagSpacing;
        const double room = bounds().width() - fieldX;
        // The field fills what is left, less a margin of 12, but falls back to 100 when space is
        // short. Starting at 78, it is 230 wide in a 320 control; in a 150 control it is 100,
        // making the content 178 wide and scrollable.
        const double width = room > kFieldMinWidth ? bounds().width() - fieldX - 12 : kFieldMinWidth;
        field_->setFrame({ fieldX, 0, width, height });
        field_->setPlaceholder(placeholder_);
        field_->setPlaceholderColor(platform::Color::whiteColor());
        end = fieldX + width;
    }
    setContentSize({ end, height });
}

void ZTTagsControl::scrollToEnd()
{
    const double excess = contentSize().width - bounds().width();
    // Content narrower than the control has no excess and stays at offset 0.
    setContentOffset({ excess > 0 ? excess : 0, 0 });
}

bool ZTTagsControl::textFieldShouldChangeCharacters(platform::TextField& field, platform::TextRange range, const std::string& replacement)
{
    // Copied first, because the field may be emptied below and the old text is still needed for
    // the comparison at the end.
    const std::string before = field.text();
    const std::size_t tagsBefore = tags().size();
    const ZTTagList::Edit edit = list_.shouldChangeCharacters(before, { range.location, range.length }, replacement);
    if (edit.clearField) {
        field.setText({});
        // An unchanged count means the text was a duplicate tag: the field is cleared but the
        // views need no rebuild.
        if (tags().size() != tagsBefore) {
            reloadTagSubviews();
            scrollToEnd();
        }
    }
    // After an accepted edit the keyword is the field's coming text, so a shorter one means
    // characters went away: "abc" to "ab" sets the flag, "abc" to "abcd" clears it.
    if (edit.accept && field_ && &field == field_.get())
        field_->setValueChangeByBackSpace(platform::utf16Length(keyword()) < platform::utf16Length(before));
    return edit.accept;
}
