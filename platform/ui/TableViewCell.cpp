/*
 * Builds a table row out of layered views: optional backgrounds at the bottom, a content view
 * holding the labels and image, and an accessory, delete control, drag grip and swipe buttons
 * around it. Setters swap these pieces in and out and ask for a layout; layoutSubviews() then
 * works out the frames from whichever pieces exist. Touches set the highlight and report taps to
 * the table, which the cell reaches through a weak pointer. Selection and highlight are separate
 * flags, but the cell looks pressed while either one is set.
 */
#include "platform/ui/TableViewCell.h"

#include "platform/graphics/Canvas.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"

namespace platform {

namespace {

// The least width kept free for an accessory; wider accessories get their own width plus a 15
// point margin.
constexpr double kAccessoryWidth = 33;
// Serves both as the width of the delete control and as the distance the content moves right while
// editing, so the two stay aligned.
constexpr double kEditingIndent = 38;
constexpr double kReorderWidth = 38;

} // namespace

// The 320 by 44 frame is a starting size. layoutSubviews() fits the content view to the cell's
// real bounds later.
TableViewCell::TableViewCell(TableViewCellStyle style, std::string reuseIdentifier)
    : View(Rect(0, 0, 320, 44))
    , reuseIdentifier_(std::move(reuseIdentifier))
    , style_(style)
{
    setBackgroundColor(Color::whiteColor());
    contentView_ = std::make_shared<View>(Rect(0, 0, 320, 44));
    addSubview(contentView_);
}

TableViewCell::~TableViewCell() = default;

std::shared_ptr<Label> TableViewCell::textLabel()
{
    // Made on first use, so a cell that draws its own content carries no empty label. Later calls
    // return the same label.
    if (!textLabel_) {
        textLabel_ = std::make_shared<Label>();
        textLabel_->setFont(Font::systemFont(17));
        // The content view can have been taken out of the cell, and a label added to a detached
        // view would not show, so it is attached again first.
        if (!contentView_->superview())
            addSubview(contentView_);
        contentView_->addSubview(textLabel_);
        // The new label has no useful frame until layoutSubviews() has measured its text.
        setNeedsLayout();
    }
    return textLabel_;
}

std::shared_ptr<Label> TableViewCell::detailTextLabel()
{
    // The Default style has no second label, so callers must be ready for nullptr.
    if (style_ == TableViewCellStyle::Default)
        return nullptr;
    if (!detailTextLabel_) {
        detailTextLabel_ = std::make_shared<Label>();
        detailTextLabel_->setFont(Font::systemFont(style_ == TableViewCellStyle::Subtitle ? 12 : 17));
        detailTextLabel_->setTextColor(style_ == TableViewCellStyle::Subtitle ? Color::black() : Color::white(0.56));
        if (!contentView_->superview())
            addSubview(contentView_);
        contentView_->addSubview(detailTextLabel_);
        setNeedsLayout();
    }
    return detailTextLabel_;
}

std::shared_ptr<ImageView> TableViewCell::imageView()
{
    if (!imageView_) {
        imageView_ = std::make_shared<ImageView>();
        if (!contentView_->superview())
            addSubview(contentView_);
        contentView_->addSubview(imageView_);
        setNeedsLayout();
    }
    return imageView_;
}

void TableViewCell::setAccessoryType(TableViewCellAccessoryType type)
{
    // The type is kept even when a custom accessory view hides it, so that
    // setAccessoryView(nullptr) can bring the built-in mark back.
    accessoryType_ = type;
    if (builtInAccessory_) {
        builtInAccessory_->removeFromSuperview();
        builtInAccessory_.reset();
    }
    // A custom view takes precedence, so no mark is built while one is set. Checkmark gets a blue
    // tick; each other type except None gets the same grey chevron.
    if (type != TableViewCellAccessoryType::None && !accessoryView_) {
        auto l = std::make_shared<Label>(Rect(0, 0, 14, 20));
        l->setText(type == TableViewCellAccessoryType::Checkmark ? "✓" : "›");
        l->setTextColor(type == TableViewCellAccessoryType::Checkmark ? Color::rgb(0, 122, 255) : Color::white(0.78));
        l->setFont(Font::systemFont(20));
        builtInAccessory_ = l;
        addSubview(l);
    }
    setNeedsLayout();
}

void TableViewCell::setAccessoryView(std::shared_ptr<View> view)
{
    // The old view goes first. Passing the current view again is fine too: it is detached here and
    // added back below.
    if (accessoryView_)
        accessoryView_->removeFromSuperview();
    accessoryView_ = std::move(view);
    if (accessoryView_) {
        // Both accessories would sit in the same slot, so the built-in one is dropped when a
        // custom view arrives.
        if (builtInAccessory_) {
            builtInAccessory_->removeFromSuperview();
            builtInAccessory_.reset();
        }
        addSubview(accessoryView_);
    } else {
        // With the custom view gone, running the stored type through its setter rebuilds the mark,
        // or nothing for None.
        setAccessoryType(accessoryType_);
    }
    setNeedsLayout();
}

void TableViewCell::setBackgroundView(std::shared_ptr<View> view)
{
    if (backgroundView_)
        backgroundView_->removeFromSuperview();
    backgroundView_ = std::move(view);
    // Index 0 puts it beneath everything else. A selected background that is already there moves
    // up to index 1, so the two can be set in either order.
    if (backgroundView_)
        insertSubview(backgroundView_, 0);
    setNeedsLayout();
}

void TableViewCell::setSelectedBackgroundView(std::shared_ptr<View> view)
{
    if (selectedBackgroundView_)
        selectedBackgroundView_->removeFromSuperview();
    selectedBackgroundView_ = std::move(view);
    if (selectedBackgroundView_) {
        // The view may arrive while the row is already selected or pressed, so its visibility is
        // taken from the current state and not from the next change.
        selectedBackgroundView_->setHidden(!(selected_ || highlighted_));
        // It belongs above the plain background but below the content, hence index 1 when a
        // background exists and 0 otherwise.
        insertSubview(selectedBackgroundView_, backgroundView_ ? 1 : 0);
    }
    setNeedsLayout();
}

namespace {

// A pressed or selected cell shows the highlighted pictures of the image
// views in its content, as the platform's cells do.
void highlightImageViewsIn(View& view, bool on)
{
    // The walk also goes into the children of image views, so pictures at any depth follow the
    // state.
    for (auto& sub : view.subviews()) {
        if (auto image = std::dynamic_pointer_cast<ImageView>(sub))
            image->setHighlighted(on);
        highlightImageViewsIn(*sub, on);
    }
}

} // namespace

// The look depends on selected_ || highlighted_, so clearing one flag leaves the row marked while
// the other is set. For example, lifting the finger from a selected row clears highlighted_, yet
// the selected background stays visible. The second argument is ignored and the change is
// immediate.
void TableViewCell::setSelected(bool selected, bool)
{
    selected_ = selected;
    if (selectedBackgroundView_)
        selectedBackgroundView_->setHidden(!(selected_ || highlighted_));
    if (textLabel_) textLabel_->setHighlighted(selected_ || highlighted_);
    if (selectionStyle_ != TableViewCellSelectionStyle::None)
        highlightImageViewsIn(*contentView_, selected_ || highlighted_);
}

void TableViewCell::setHighlighted(bool highlighted, bool)
{
    highlighted_ = highlighted;
    if (selectedBackgroundView_)
        selectedBackgroundView_->setHidden(!(selected_ || highlighted_));
    // With selection style None the pictures stay as they are, although the flag itself is still
    // recorded.
    if (selectionStyle_ != TableViewCellSelectionStyle::None)
        highlightImageViewsIn(*contentView_, selected_ || highlighted_);
}

void TableViewCell::setEditing(bool editing, bool)
{
    // Without this check, a repeated call with true would add a second delete control and lose
    // track of the first.
    if (editing_ == editing)
        return;
    editing_ = editing;
    if (editing) {
        auto table = table_.lock();
        deleteControl_ = std::make_shared<Button>(Rect(0, 0, kEditingIndent, 44));
        deleteControl_->setTitle("⊖");
        deleteControl_->setTitleColor(Color::rgb(255, 59, 48));
        deleteControl_->setAccessibilityIdentifier("delete-control");
        // The cell owns the button and the button owns this handler, so a strong pointer to the
        // cell would form a cycle and neither would be freed.
        std::weak_ptr<Responder> weak = weak_from_this();
        deleteControl_->addTarget(ControlEvent::TouchUpInside, [weak](Control&) {
            auto self = std::static_pointer_cast<TableViewCell>(weak.lock());
            if (!self)
                return;
            // Tapping the control does not delete anything itself. It asks the table to reveal the
            // swipe actions for the row, whose index path is looked up at tap time because rows
            // may have moved since the control was made.
            if (auto t = self->table_.lock())
                if (auto ip = t->indexPathForCell(*self))
                    t->showSwipeActions(*ip);
        });
        addSubview(deleteControl_);
    } else if (deleteControl_) {
        deleteControl_->removeFromSuperview();
        deleteControl_.reset();
    }
    setNeedsLayout();
}

void TableViewCell::setShowsReorderControl(bool on)
{
    // Past this check the grip is known to exist when turning off and to be absent when turning
    // on, so reorderControl_ can be used below without a null test.
    if (on == showsReorderControl())
        return;
    if (!on) {
        reorderControl_->removeFromSuperview();
        reorderControl_.reset();
        setNeedsLayout();
        return;
    }
    auto grip = std::make_shared<Label>(Rect(0, 0, kReorderWidth, 44));
    grip->setText("≡");
    grip->setFont(Font::systemFont(22));
    grip->setTextColor(Color::white(0.67));
    grip->setTextAlignment(TextAlignment::Center);
    grip->setAccessibilityIdentifier("reorder-control");
    grip->setUserInteractionEnabled(true);
    // Its own pan is the first on the touch's chain, so it wins over the
    // table's scrolling and the drag moves the row instead.
    std::weak_ptr<Responder> weak = weak_from_this();
    grip->addGestureRecognizer(std::make_shared<PanGestureRecognizer>([weak](GestureRecognizer& g) {
        auto self = std::static_pointer_cast<TableViewCell>(weak.lock());
        auto table = self ? self->table_.lock() : nullptr;
        if (!table)
            return;
        auto& pan = static_cast<PanGestureRecognizer&>(g);
        switch (g.state()) {
        case GestureState::Began:
            // The pan may already have travelled some distance when it is recognised, so an
            // accepted drag applies that offset at once. Only the vertical part matters for moving
            // rows.
            if (table->beginReorder(*self))
                table->moveReorder(pan.translationInView(nullptr).y);
            break;
        case GestureState::Changed: table->moveReorder(pan.translationInView(nullptr).y); break;
        case GestureState::Ended: table->endReorder(); break;
        // Both outcomes abandon the drag instead of committing it, unlike Ended.
        case GestureState::Cancelled:
        case GestureState::Failed: table->cancelReorder(); break;
        default: break;
        }
    }));
    reorderControl_ = grip;
    addSubview(grip);
    setNeedsLayout();
}

void TableViewCell::setActionButtons(std::vector<std::shared_ptr<Button>> buttons)
{
    for (auto& b : actionButtons_)
        b->removeFromSuperview();
    // Each button must already have its width, since layoutSubviews() reads it from the frame. An
    // empty list brings the shift back to zero and closes the row.
    actionButtons_ = std::move(buttons);
    for (auto& b : actionButtons_)
        addSubview(b);
    setNeedsLayout();
    // Lays out right away, so the buttons have their places when this call returns.
    layoutIfNeeded();
}

void TableViewCell::layoutSubviews()
{
    View::layoutSubviews();
    // Puts a detached content view back just above whichever backgrounds exist, at index 0, 1 or
    // 2, so they do not cover it.
    if (!contentView_->superview())
        insertSubview(contentView_, (backgroundView_ ? 1 : 0) + (selectedBackgroundView_ ? 1 : 0));
    Rect b = bounds();
    double left = editing_ ? kEditingIndent : 0;
    double actions = 0;
    // The total button width is how far the content, delete control and grip slide left. Buttons
    // of 74 and 80 give 154.
    for (auto& a : actionButtons_)
        actions += a->frame().width();
    // Collects the width taken at the right edge, grip first and then accessory, so the accessory
    // lands to the left of the grip.
    double right = 0;
    if (reorderControl_) {
        reorderControl_->setFrame(Rect(b.width() - kReorderWidth - actions, 0, kReorderWidth, b.height()));
        right = kReorderWidth;
    }
    auto accessory = accessoryView_ ? accessoryView_ : builtInAccessory_;
    if (accessory) {
        Size s = accessory->frame().size;
        // The accessory ends 15 points before the right edge of its slot. In a 320 wide cell
        // without a grip, a 14 wide mark gets a slot of 33 and x = 320 - 33 + 4 = 291, so it ends
        // at 305.
        double slot = std::max(kAccessoryWidth, s.width + 15);
        accessory->setFrame(Rect(b.width() - right - slot + (slot - 15 - s.width), (b.height() - s.height) / 2, s.width, s.height));
        right += slot;
    }
    // Buttons run left to right and finish flush with the right edge: with widths 74 and 80 in a
    // 320 wide cell they start at 166 and 240.
    double x = b.width() - actions;
    for (auto& a : actionButtons_) {
        a->setFrame(Rect(x, 0, a->frame().width(), b.height()));
        x += a->frame().width();
    }
    // Swiping moves the content without narrowing it; only the edit indent and the right-hand
    // pieces reduce its width. Editing a 320 wide cell with a grip and no accessory leaves 320 -
    // 38 - 38 = 244.
    contentView_->setFrame(Rect(left - actions, 0, std::max(0.0, b.width() - left - right), b.height()));
    if (deleteControl_)
        deleteControl_->setFrame(Rect(-actions, 0, kEditingIndent, b.height()));
    if (backgroundView_) backgroundView_->setFrame(Rect(0, 0, b.width(), b.height()));
    if (selectedBackgroundView_) selectedBackgroundView_->setFrame(Rect(0, 0, b.width(), b.height()));

    // The built-in styles.
    Rect c = contentView_->bounds();
    double x0 = 15;
    if (imageView_ && imageView_->image()) {
        // Images taller than the row shrink in proportion, while smaller ones keep their size. A
        // 60 by 88 image in a 44 high row becomes 30 by 44, and the text then starts at 15 + 30 +
        // 15 = 60. The height test avoids dividing by zero.
        Size s = imageView_->image()->size();
        double h = std::min(s.height, c.height());
        double w = s.height > 0 ? s.width * h / s.height : s.width;
        imageView_->setFrame(Rect(15, (c.height() - h) / 2, w, h));
        x0 = 15 + w + 15;
    }
    double avail = std::max(0.0, c.width() - x0 - 15);
    // Title and detail are centred as one block: heights 21 and 15 in a 44 high row start at 4 and
    // 25. With an empty detail text the branch below centres the title alone.
    if (textLabel_ && style_ == TableViewCellStyle::Subtitle && detailTextLabel_ && !detailTextLabel_->text().empty()) {
        Size t = textLabel_->sizeThatFits({ avail, 0 });
        Size d = detailTextLabel_->sizeThatFits({ avail, 0 });
        double top = (c.height() - t.height - d.height) / 2;
        textLabel_->setFrame(Rect(x0, top, std::min(avail, t.width), t.height));
        detailTextLabel_->setFrame(Rect(x0, top + t.height, std::min(avail, d.width), d.height));
    } else if (textLabel_) {
        Size t = textLabel_->sizeThatFits({ avail, 0 });
        double dw = 0;
        if (detailTextLabel_ && !detailTextLabel_->text().empty()) {
            Size d = detailTextLabel_->sizeThatFits({ 0, 0 });
            // The detail text may take at most half of the room, and the title gets the rest less
            // a gap of 8. With 290 available and a detail 200 wide, the detail gets 145 and the
            // title at most 137.
            dw = std::min(d.width, avail / 2);
            detailTextLabel_->setFrame(Rect(c.width() - 15 - dw, (c.height() - d.height) / 2, dw, d.height));
        }
        double tw = std::min(t.width, std::max(0.0, avail - dw - (dw > 0 ? 8 : 0)));
        textLabel_->setFrame(Rect(x0, (c.height() - t.height) / 2, tw, t.height));
    }
}

void TableViewCell::touchesBegan(const std::vector<Touch>&)
{
    auto t = table_.lock();
    if (!t || selectionStyle_ == TableViewCellSelectionStyle::None)
        return;
    // The table has a say before the row lights up, and a cell it has no index path for stays
    // unlit.
    if (auto ip = t->indexPathForCell(*this); ip && t->mayHighlightRow(*ip))
        setHighlighted(true);
}

void TableViewCell::touchesEnded(const std::vector<Touch>&)
{
    // Handling the tap can make the table drop this cell, so a reference is held until the call
    // returns.
    auto keep = shared_from_this();
    setHighlighted(false);
    if (auto t = table_.lock())
        t->cellTapped(*this);
}

void TableViewCell::touchesCancelled(const std::vector<Touch>&)
{
    setHighlighted(false);
}

void TableViewCell::drawContent(Canvas& canvas) const
{
    Rect b = bounds();
    // The grey fill stands in for a selected background and is left out when a custom one is set.
    if ((selected_ || highlighted_) && selectionStyle_ != TableViewCellSelectionStyle::None && !selectedBackgroundView_)
        canvas.fillRect(Rect(0, 0, b.width(), b.height()), Color::white(0.85));
    if (showsSeparator_) {
        double x = separatorInset_.left;
        canvas.fillRect(Rect(x, b.height() - 0.5, std::max(0.0, b.width() - x - separatorInset_.right), 0.5), separatorColor_);
    }
}

void TableViewCell::describe(std::string& line) const
{
    if (!reuseIdentifier_.empty())
        line += " reuse=" + reuseIdentifier_;
    if (selected_)
        line += " selected";
    if (editing_)
        line += " editing";
    View::describe(line);
}

} // namespace platform
