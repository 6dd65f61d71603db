#include "SDK/customViews/TextScrolling/QZTextScrollingView.h"

#include "platform/graphics/Font.h"
#include "platform/ui/Label.h"

QZTextScrollingView::QZTextScrollingView(platform::Rect frame)
    : View(frame)
{
    auto first = std::make_shared<LinkedListNode>();
    auto second = std::make_shared<LinkedListNode>();
    first->setNext(second);
    second->setNext(first);
    for (const auto& node : { first, second }) {
        auto label = std::make_shared<platform::Label>();
        label->setBackgroundColor(platform::Color::whiteColor());
        label->setTextColor(platform::Color::rgb(102, 102, 102, 1));
        label->setFont(platform::Font::systemFont(14));
        node->setPayload(label);
    }
    nodes_ = { first, second };
    currentNode_ = first;
    setClipsToBounds(true);
}

QZTextScrollingView::~QZTextScrollingView() = default;

std::shared_ptr<platform::Label> QZTextScrollingView::currentLabel() const
{
    auto node = currentNode();
    return node ? std::static_pointer_cast<platform::Label>(node->payload()) : nullptr;
}

void QZTextScrollingView::setNextLine(const std::string& text, std::function<void()> animationDoneBlock)
{
    auto current = currentNode();
    if (!current)
        return;
    auto next = current->next();
    auto incoming = std::static_pointer_cast<platform::Label>(next->payload());
    auto outgoing = std::static_pointer_cast<platform::Label>(current->payload());

    viewWillEnter(*incoming);
    viewWillLeave(*outgoing);
    incoming->setText(text);
    arriving_ = incoming;
    addSubview(incoming);
    addSubview(outgoing);

    auto weakSelf = std::weak_ptr<QZTextScrollingView>(std::static_pointer_cast<QZTextScrollingView>(sharedFromThis()));
    View::animate(kSlideSeconds, [this, incoming, outgoing] {
        viewEnter(*incoming);
        viewLeave(*outgoing);
    }, [weakSelf, next, block = std::move(animationDoneBlock)](bool) {
        if (auto view = weakSelf.lock()) {
            view->setCurrentNode(next);
            view->arriving_.reset();
        }
        if (block)
            block();
    });
}

void QZTextScrollingView::layoutSubviews()
{
    View::layoutSubviews();
    // A line may have come in while this view had no size yet (the
    // workbench's card gets its frame after the first announcements
    // arrived): a label sized for other bounds is put back in place, the
    // line shown across the whole view and the other one above it. Labels
    // already of the right size are left alone, so a slide under way keeps
    // its course.
    const platform::Rect area = bounds();
    auto shown = arriving_.lock();
    if (!shown)
        shown = currentLabel();
    for (const auto& node : nodes_) {
        auto label = std::static_pointer_cast<platform::Label>(node->payload());
        if (!label || label->superview().get() != this || label->frame().size == area.size)
            continue;
        platform::Rect frame = area;
        if (label != shown)
            frame.origin.y = -area.size.height;
        label->setFrame(frame);
    }
}

void QZTextScrollingView::viewWillEnter(platform::Label& label) const
{
    auto frame = bounds();
    frame.origin.y += frame.size.height;
    label.setFrame(frame);
}

void QZTextScrollingView::viewWillLeave(platform::Label&) const { }

void QZTextScrollingView::viewEnter(platform::Label& label) const
{
    label.setFrame(bounds());
}

void QZTextScrollingView::viewLeave(platform::Label& label) const
{
    auto frame = label.frame();
    frame.origin.y = -frame.size.height;
    label.setFrame(frame);
}
