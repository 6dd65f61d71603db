/*
 * Turns the top navigation item, and the one below it, into a row of buttons with a title in the
 * middle. Changes to the items, the title font or the title colour do not touch the views at once:
 * they set dirty_ and ask for layout. The next layoutSubviews then calls rebuild once, however
 * many changes came before, and positions the new views. Items report changes through their
 * onChange slot, which watch and viewFor fill with weak references to the bar. The bar must be
 * owned by a shared_ptr before it is laid out with items, because rebuild and viewFor call
 * shared_from_this.
 */
#include "platform/ui/NavigationBar.h"

#include "platform/graphics/Canvas.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"

namespace platform {

namespace {

constexpr double kMargin = 8;
constexpr double kItemGap = 8;

} // namespace

NavigationBar::NavigationBar(Rect frame)
    : View(frame)
{
    setBackgroundColor(barTint_);
}

NavigationBar::~NavigationBar()
{
    // The items are shared and may outlive the bar, so their callbacks are taken back.
    if (top_) top_->onChange = nullptr;
    if (back_) back_->onChange = nullptr;
}

void NavigationBar::watch(const std::shared_ptr<NavigationItem>& item)
{
    if (!item)
        return;
    // An item can outlive the bar, so the callback locks a weak reference and does nothing once
    // the bar is gone.
    std::weak_ptr<Responder> weak = weak_from_this();
    item->onChange = [weak] {
        if (auto self = std::static_pointer_cast<NavigationBar>(weak.lock())) {
            self->dirty_ = true;
            self->setNeedsLayout();
        }
    };
}

void NavigationBar::setItems(std::shared_ptr<NavigationItem> top, std::shared_ptr<NavigationItem> back)
{
    // Just an item that leaves both places loses its callback. When B is pushed over A, A moves
    // from top to back and keeps reporting. The comparison has to come before the moves below,
    // which overwrite the old items.
    if (top_ && top_ != top && top_ != back) top_->onChange = nullptr;
    if (back_ && back_ != top && back_ != back) back_->onChange = nullptr;
    top_ = std::move(top);
    back_ = std::move(back);
    watch(top_);
    watch(back_);
    dirty_ = true;
    setNeedsLayout();
}

void NavigationBar::setBarTintColor(Color color)
{
    barTint_ = color;
    setBackgroundColor(color);
}

void NavigationBar::setTranslucent(bool translucent) { translucent_ = translucent; }

void NavigationBar::setTitleFont(Font font)
{
    titleFont_ = std::move(font);
    dirty_ = true;
    setNeedsLayout();
}

// The back button is drawn in this colour as well as the title, so the whole row is rebuilt.
void NavigationBar::setTitleColor(Color color)
{
    titleColor_ = color;
    dirty_ = true;
    setNeedsLayout();
}

std::shared_ptr<View> NavigationBar::viewFor(const std::shared_ptr<BarButtonItem>& item)
{
    std::weak_ptr<NavigationBar> weakBar = std::static_pointer_cast<NavigationBar>(shared_from_this());
    item->onChange = [weakBar] {
        if (auto bar = weakBar.lock()) {
            bar->dirty_ = true;
            bar->setNeedsLayout();
        }
    };
    // A custom view is used as it is: the button set-up below, with its width and its tap handler,
    // does not apply to it.
    if (item->customView()) {
        item->setView(item->customView());
        return item->customView();
    }
    auto b = std::make_shared<Button>(ButtonType::Custom);
    item->setView(b);
    b->setAccessibilityLabel(item->accessibilityLabel());
    if (item->image())
        b->setImage(item->image());
    if (!item->title().empty()) {
        b->setTitle(item->title());
        b->titleLabel()->setFont(item->style() == BarButtonItemStyle::Done ? Font::boldSystemFont(16) : Font::systemFont(16));
    }
    b->setTitleColor(item->tintColor());
    b->setEnabled(item->isEnabled());
    b->setTag(item->tag());
    std::weak_ptr<BarButtonItem> weakItem = item;
    b->addTarget(ControlEvent::TouchUpInside, [weakItem](Control&) {
        if (auto it = weakItem.lock())
            it->trigger();
    });
    b->sizeToFit();
    // A width above 0 replaces the fitted one but keeps the fitted height; 0 leaves the button at
    // its natural size.
    if (item->width() > 0)
        b->setFrame(Rect(0, 0, item->width(), b->frame().height()));
    return b;
}

void NavigationBar::rebuild()
{
    for (auto& v : leftViews_) v->removeFromSuperview();
    for (auto& v : rightViews_) v->removeFromSuperview();
    leftViews_.clear();
    rightViews_.clear();
    if (backButton_) backButton_->removeFromSuperview();
    backButton_.reset();
    if (titleView_) titleView_->removeFromSuperview();
    titleView_.reset();
    if (titleLabel_) titleLabel_->removeFromSuperview();
    titleLabel_.reset();
    // Without a top item the bar stays empty, the old views having just been removed.
    if (!top_)
        return;
    for (auto& item : top_->leftBarButtonItems())
        if (!item->isSpace())
            leftViews_.push_back(viewFor(item));
    // Spaces get no view, so a left side made of spaces alone still lets the back button appear.
    if (leftViews_.empty() && back_ && !top_->hidesBackButton()) {
        std::string title = "返回";
        // The text comes from the lower item's own back button item when that has a title;
        // otherwise the default above stands.
        if (auto b = back_->backBarButtonItem(); b && !b->title().empty())
            title = b->title();
        backButton_ = std::make_shared<Button>(ButtonType::Custom);
        backButton_->setTitle("‹ " + title);
        backButton_->titleLabel()->setFont(Font::systemFont(16));
        backButton_->setTitleColor(titleColor_);
        backButton_->setAccessibilityIdentifier("back");
        std::weak_ptr<NavigationBar> weakBar = std::static_pointer_cast<NavigationBar>(shared_from_this());
        backButton_->addTarget(ControlEvent::TouchUpInside, [weakBar](Control&) {
            // onBack is looked up at the tap, so it may be set or replaced after the button is
            // made.
            if (auto bar = weakBar.lock(); bar && bar->onBack)
                bar->onBack();
        });
        backButton_->sizeToFit();
        addSubview(backButton_);
    }
    for (auto& v : leftViews_) addSubview(v);
    for (auto& item : top_->rightBarButtonItems())
        if (!item->isSpace())
            rightViews_.push_back(viewFor(item));
    for (auto& v : rightViews_) addSubview(v);
    if (top_->titleView()) {
        titleView_ = top_->titleView();
        addSubview(titleView_);
    } else {
        titleLabel_ = std::make_shared<Label>();
        titleLabel_->setText(top_->title());
        titleLabel_->setFont(titleFont_);
        titleLabel_->setTextColor(titleColor_);
        titleLabel_->setTextAlignment(TextAlignment::Center);
        addSubview(titleLabel_);
    }
}

void NavigationBar::layoutSubviews()
{
    if (dirty_) {
        // Cleared before the rebuild, so a change reported during it marks the bar for another
        // pass instead of being lost.
        dirty_ = false;
        rebuild();
    }
    Rect b = bounds();
    double x = kMargin;
    auto place = [&](const std::shared_ptr<View>& v) {
        Size s = v->frame().size;
        v->setFrame(Rect(x, (b.height() - s.height) / 2, s.width, s.height));
        x += s.width + kItemGap;
    };
    if (backButton_)
        place(backButton_);
    for (auto& v : leftViews_)
        place(v);
    double leftEnd = x;
    double r = b.width() - kMargin;
    // Works inward from the right edge, which puts the first right item outermost.
    for (auto& v : rightViews_) {
        Size s = v->frame().size;
        r -= s.width;
        v->setFrame(Rect(r, (b.height() - s.height) / 2, s.width, s.height));
        r -= kItemGap;
    }
    // The title is centred on the bar, squeezed between the side items.
    double side = std::max(leftEnd, b.width() - r);
    // The wider side is reserved twice to keep the title centred. On a bar 320 wide, a back button
    // of 50 gives leftEnd 66 and a right item of 30 gives r 274, so 46 on the right; side is 66
    // and the title may take 188.
    double titleWidth = std::max(0.0, b.width() - 2 * side);
    if (titleView_) {
        Size s = titleView_->frame().size;
        double w = std::min(s.width, std::max(titleWidth, 0.0));
        // With no room left the title view keeps its own width and may overlap the side items
        // instead of vanishing.
        if (w <= 0) w = s.width;
        titleView_->setFrame(Rect((b.width() - w) / 2, (b.height() - s.height) / 2, w, s.height));
    } else if (titleLabel_) {
        // Measured afresh on each pass, not read from the frame, so a label squeezed earlier can
        // widen again.
        Size s = titleLabel_->sizeThatFits({ 0, 0 });
        double w = std::min(s.width, titleWidth);
        titleLabel_->setFrame(Rect((b.width() - w) / 2, (b.height() - s.height) / 2, w, s.height));
    }
    View::layoutSubviews();
}

void NavigationBar::drawContent(Canvas& canvas) const
{
    Rect b(0, 0, bounds().width(), bounds().height());
    // Fills with the first colour alone; the image is drawn second and so lies over it.
    if (gradient_.size() >= 1)
        canvas.fillRect(b, gradient_.front());
    if (backgroundImage_)
        canvas.drawImage(*backgroundImage_, b);
}

} // namespace platform
