/*
 * A filter bar with two rows that slide sideways: coloured buttons for the filter classes, and the
 * chips with the options of the class that was opened. A button calls openClass(), which records
 * the class in clickIndex_ and passes its options to showFilterItem(); the collection view then
 * draws items_ as chips. Tapping a chip adds a tag of class, position and text to the tag control,
 * and the return button slides back to the classes. awakeFromNib() builds the subviews and has to
 * run before the first layout.
 */
#include "projects/KVDProjectFilterButtonView.h"

#include <cstdio>
#include <map>

#include "SDK/NetClient/FilesOnDisk.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/MainScreen.h"
#include "projects/UIFilterCollectionViewCell.h"
#include "projects/ZTTagsControl.h"

namespace {

constexpr double kFilterTitleHeight = 24;
constexpr double kFilterRowTop = 28;
constexpr double kFilterRowHeight = 44;
constexpr double kFilterButtonSpace = 10;
constexpr double kFilterChipGap = 10;
constexpr double kFilterReturnWidth = 44;
constexpr platform::Color kFilterProjectGreen = platform::Color::hex(0x1AB394);

// The chips in one sideways scrolling row, each as wide as the delegate asks.
class FilterChipRowLayout : public platform::CollectionViewLayout {
public:
    // Places the chips from left to right, centred in height. With insets of 5 and chips 60 and 50
    // wide they start at 5 and 75, and the content is 5 + 60 + 10 + 50 + 5 = 130 wide.
    void prepare(platform::CollectionView& view) override
    {
        all_.clear();
        auto d = view.delegate();
        platform::EdgeInsets inset;
        if (d)
            if (auto v = d->insetForSection(view, 0))
                inset = *v;
        double x = inset.left;
        const double height = view.bounds().height();
        const int n = view.numberOfSections() > 0 ? view.numberOfItems(0) : 0;
        for (int i = 0; i < n; ++i) {
            const auto path = platform::IndexPath::forItem(i, 0);
            // Used when there is no delegate or it gives no size for the item.
            platform::Size size { 50, KVDProjectFilterButtonView::kChipHeight };
            if (d)
                if (auto v = d->sizeForItem(view, path))
                    size = *v;
            all_.push_back({ path, platform::Rect(x, (height - size.height) / 2, size.width, size.height), "" });
            x += size.width + kFilterChipGap;
        }
        // The loop adds a gap after each chip, so the one after the last is taken off again; an
        // empty row has none to take off.
        if (n > 0)
            x -= kFilterChipGap;
        contentSize_ = { x + inset.right, height };
    }
    platform::Size contentSize() const override { return contentSize_; }
    // Uses the frames stored by prepare(), so scrolling needs no new text measuring.
    std::vector<platform::CollectionViewLayoutAttributes> attributesInRect(platform::Rect rect) const override
    {
        std::vector<platform::CollectionViewLayoutAttributes> out;
        for (const auto& a : all_)
            if (a.frame.intersects(rect))
                out.push_back(a);
        return out;
    }
    std::optional<platform::CollectionViewLayoutAttributes> attributesForItem(const platform::IndexPath& path) const override
    {
        // The sign is tested before the cast to an unsigned index; paths outside the single
        // section or past the last chip get no attributes.
        if (path.section != 0 || path.item() < 0 || std::size_t(path.item()) >= all_.size())
            return std::nullopt;
        return all_[std::size_t(path.item())];
    }

private:
    std::vector<platform::CollectionViewLayoutAttributes> all_;
    platform::Size contentSize_;
};

} // namespace

// The way to get a finished view: it builds the object and then its subviews. A frame without
// width is replaced entirely by one as wide as the screen and kHeight high, so its origin is
// dropped too.
std::shared_ptr<KVDProjectFilterButtonView> KVDProjectFilterButtonView::viewFromNib(platform::Rect frame)
{
    if (frame.width() <= 0)
        frame = platform::Rect(0, 0, platform::MainScreen::bounds().width(), kHeight);
    auto view = std::make_shared<KVDProjectFilterButtonView>(frame);
    view->awakeFromNib();
    return view;
}

// Creates no subviews, because awakeFromNib() calls shared_from_this(), which needs a shared_ptr
// that already owns the view and so cannot work during construction.
KVDProjectFilterButtonView::KVDProjectFilterButtonView(platform::Rect frame) : platform::View(frame) { }

// The order of the options matters: a tapped chip is reported by its position, so 紧急 is 1 in its
// class and 非常紧急 is 2. The principal's options start empty, as they are the names given to
// setMembers().
std::vector<KVDProjectFilterButtonView::FilterClass> KVDProjectFilterButtonView::getTemplate()
{
    return {
        { kClassStatus, { "未完成", "已完成" } },
        { kClassPrincipal, {} },
        { kClassPriority, { "普通", "紧急", "非常紧急" } },
        { kClassDueTime, { "逾期", "明天到期", "一周内到期", "一月内到期" } },
    };
}

// An unknown code gives an empty name; find() is used since it doesn't add an entry for a missing
// code.
std::string KVDProjectFilterButtonView::filterItemName(std::int64_t code)
{
    static const std::map<std::int64_t, std::string> names { { kClassStatus, "状态" }, { kClassPrincipal, "负责人" },
        { kClassPriority, "优先级" }, { kClassDueTime, "截止时间" } };
    const auto found = names.find(code);
    return found == names.end() ? std::string() : found->second;
}

platform::Color KVDProjectFilterButtonView::filterItemColor(std::int64_t code)
{
    switch (code) {
    case kClassStatus: return platform::Color::hex(0x68B711);
    case kClassPrincipal: return platform::Color::hex(0x45A9F2);
    case kClassPriority: return platform::Color::hex(0xFF713C);
    // Covers the due time class as well as codes not listed above.
    default: return platform::Color::hex(0xFCC434);
    }
}

// The background goes in first so that it lies behind the rest. The class row is visible at the
// start and the chip row has an alpha of 0.
void KVDProjectFilterButtonView::awakeFromNib()
{
    backgroundtoolbar_ = std::make_shared<platform::View>(bounds());
    backgroundtoolbar_->setBackgroundColor(platform::Color::white(0.97));
    backgroundtoolbar_->setClipsToBounds(true);
    addSubview(backgroundtoolbar_);
    titleLabel_ = std::make_shared<platform::Label>();
    titleLabel_->setFont(platform::Font::systemFont(12));
    titleLabel_->setTextColor(platform::Color::white(0.6));
    addSubview(titleLabel_);
    buttonRow_ = std::make_shared<platform::View>();
    addSubview(buttonRow_);
    switchView_ = std::make_shared<platform::View>();
    switchView_->setAlpha(0);
    addSubview(switchView_);

    std::weak_ptr<platform::Responder> weak = weak_from_this();
    // Handlers stored in the view's own button must not own the view, or the two would keep each
    // other alive. The cast of an expired pointer gives null, which the handler checks.
    auto self = [weak] { return std::static_pointer_cast<KVDProjectFilterButtonView>(weak.lock()); };
    returnBtn_ = std::make_shared<platform::Button>();
    returnBtn_->setBackgroundColor(platform::Color::clear());
    returnBtn_->setImage(bundleImage(kReturnImage));
    returnBtn_->setImageEdgeInsets({ 6, 14, 6, 14 });
    returnBtn_->setAccessibilityIdentifier("KVDProjectFilterReturn");
    returnBtn_->addTarget(platform::ControlEvent::TouchUpInside, [self](platform::Control&) {
        if (auto view = self())
            view->returnToFilterClass();
    });
    switchView_->addSubview(returnBtn_);
    collection_ = std::make_shared<platform::CollectionView>(platform::Rect(0, 0, platform::MainScreen::bounds().width(), kFilterRowHeight),
                                                            std::make_shared<FilterChipRowLayout>());
    collection_->setBackgroundColor(platform::Color::clear());
    collection_->registerCell(UIFilterCollectionViewCell::kReuseIdentifier,
                              [] { return std::make_shared<UIFilterCollectionViewCell>(); });
    auto me = std::static_pointer_cast<KVDProjectFilterButtonView>(shared_from_this());
    // The collection belongs to this view, so it gets weak pointers back to it.
    collection_->setDataSource(std::weak_ptr<platform::CollectionViewDataSource>(me));
    collection_->setDelegate(std::weak_ptr<platform::CollectionViewDelegate>(me));
    switchView_->addSubview(collection_);
    // Needs buttonRow_, where the class buttons are put.
    setFilters(getTemplate());
    showBoardsCount();
}

// Replaces the classes and builds one button for each. The old buttons are taken out of the row
// before the list is cleared, otherwise the row would go on showing them.
void KVDProjectFilterButtonView::setFilters(std::vector<FilterClass> filters)
{
    filters_ = std::move(filters);
    for (const auto& button : classButtons_)
        button->removeFromSuperview();
    classButtons_.clear();
    std::weak_ptr<platform::Responder> weak = weak_from_this();
    for (const auto& filter : filters_) {
        auto button = std::make_shared<platform::Button>();
        button->setTitle(filterItemName(filter.code));
        button->setTitleColor(platform::Color::whiteColor());
        button->setCornerRadius(2);
        button->setBackgroundColor(filterItemColor(filter.code));
        button->setContentEdgeInsets({ 6, 10, 6, 10 });
        // The button remembers the class code, not its position, so openClass() finds the right
        // class whatever the order.
        const std::int64_t code = filter.code;
        button->addTarget(platform::ControlEvent::TouchUpInside, [weak, code](platform::Control&) {
            if (auto view = std::static_pointer_cast<KVDProjectFilterButtonView>(weak.lock()))
                view->openClass(code);
        });
        buttonRow_->addSubview(button);
        classButtons_.push_back(button);
    }
    showingItems_ = false;
    setNeedsLayout();
}

// The names are copied into the principal class, and members_ is kept as well, because openClass()
// builds its chips from there.
void KVDProjectFilterButtonView::setMembers(Contact::List members)
{
    members_ = std::move(members);
    for (auto& filter : filters_)
        if (filter.code == kClassPrincipal) {
            filter.options.clear();
            // A null member still gets an empty entry, so that positions in the options match
            // those in members_.
            for (const auto& member : members_)
                filter.options.push_back(member ? member->fullname() : std::string());
        }
}

void KVDProjectFilterButtonView::setBoardsCount(std::size_t count)
{
    boardsCount_ = count;
    showBoardsCount();
}

void KVDProjectFilterButtonView::showBoardsCount()
{
    // 64 bytes are enough: a 64-bit count has at most 20 digits and the text after it takes 15
    // bytes in UTF-8. A count of 3 reads 3个任务列表.
    char text[64];
    std::snprintf(text, sizeof text, "%zu个任务列表", boardsCount_);
    titleLabel_->setText(text);
}

// Shows the options of one class as chips and puts its name in the title. A code without a
// matching class opens an empty row.
void KVDProjectFilterButtonView::openClass(std::int64_t code)
{
    titleLabel_->setText(filterItemName(code));
    // Set before the chips are loaded, because their colours and sizes depend on the class and are
    // asked for through this field.
    clickIndex_ = code;
    std::vector<std::string> options;
    // The principal's names come from members_, so they are right even if setFilters() has
    // replaced the classes since setMembers(). A null member becomes a blank chip, which
    // didSelectItem() ignores.
    if (code == kClassPrincipal) {
        aryName_.clear();
        for (const auto& member : members_)
            aryName_.push_back(member ? member->fullname() : std::string());
        options = aryName_;
    } else {
        for (const auto& filter : filters_)
            if (filter.code == code)
                options = filter.options;
    }
    showFilterItem(std::move(options));
}

void KVDProjectFilterButtonView::showFilterItem(std::vector<std::string> options)
{
    // Replaced before reloadData(), as the collection takes its count, texts and sizes from here.
    items_ = std::move(options);
    std::weak_ptr<platform::Responder> weak = weak_from_this();
    platform::View::animate(kSlideDuration, [weak] {
        auto view = std::static_pointer_cast<KVDProjectFilterButtonView>(weak.lock());
        if (!view)
            return;
        view->showingItems_ = true;
        view->buttonRow_->setAlpha(0);
        view->switchView_->setAlpha(1);
        view->setNeedsLayout();
        // Forces the layout inside the animation block, so the rows' new frames are part of the
        // slide; left to a later pass, the rows would jump.
        view->layoutIfNeeded();
    });
    collection_->reloadData();
}

// Runs showFilterItem() backwards and puts the count of task lists back into the title. items_
// stays as it is until a class is opened again.
void KVDProjectFilterButtonView::returnToFilterClass()
{
    showBoardsCount();
    std::weak_ptr<platform::Responder> weak = weak_from_this();
    platform::View::animate(kSlideDuration, [weak] {
        auto view = std::static_pointer_cast<KVDProjectFilterButtonView>(weak.lock());
        if (!view)
            return;
        view->showingItems_ = false;
        view->buttonRow_->setAlpha(1);
        view->switchView_->setAlpha(0);
        view->setNeedsLayout();
        view->layoutIfNeeded();
    });
}

void KVDProjectFilterButtonView::layoutSubviews()
{
    platform::View::layoutSubviews();
    const double width = bounds().width();
    backgroundtoolbar_->setFrame(bounds());
    titleLabel_->setFrame(platform::Rect(10, 0, width - 20, kFilterTitleHeight));
    // The class row and the chip row sit side by side; the slide moves both
    // one width to the left.
    const double rowX = showingItems_ ? -width : 0;
    buttonRow_->setFrame(platform::Rect(rowX, kFilterRowTop, width, kFilterRowHeight));
    switchView_->setFrame(platform::Rect(rowX + width, kFilterRowTop, width, kFilterRowHeight));
    // Each button is as wide as its title needs, with a space of 10 before it: widths of 48 and 58
    // put the first two at 10 and 68.
    double x = 0;
    for (const auto& button : classButtons_) {
        const platform::Size size = button->sizeThatFits({ width, kFilterRowHeight });
        x += kFilterButtonSpace;
        button->setFrame(platform::Rect(x, (kFilterRowHeight - size.height) / 2, size.width, size.height));
        x += size.width;
    }
    returnBtn_->setFrame(platform::Rect(0, 0, kFilterReturnWidth, kFilterRowHeight));
    // The chips take what the return button leaves: 375 - 44 = 331, starting at 44.
    collection_->setFrame(platform::Rect(kFilterReturnWidth, 0, width - kFilterReturnWidth, kFilterRowHeight));
}

// Priorities are told apart by their text, so these strings must stay the same as in
// getTemplate(); 普通 and unknown priorities come out grey. The other classes share one green.
platform::Color KVDProjectFilterButtonView::chipTextColor(std::int64_t code, const std::string& option)
{
    if (code == kClassPriority) {
        if (option == "紧急")
            return platform::Color::hex(0xFCC434);
        if (option == "非常紧急")
            return platform::Color::hex(0xFF713C);
        return platform::Color::white(0.4);
    }
    return kFilterProjectGreen;
}

// Priority chips have one fixed width whatever their text; the others follow the text, so a name
// measuring 42 gives 42 + kChipPadding.
platform::Size KVDProjectFilterButtonView::chipSize(std::int64_t code, const std::string& option)
{
    if (code == kClassPriority)
        return { kPriorityChipWidth, kChipHeight };
    const double textWidth = platform::measureText(option, platform::Font::systemFont(14), 10000, 1).width;
    return { textWidth + kChipPadding, kChipHeight };
}

int KVDProjectFilterButtonView::numberOfItems(platform::CollectionView&, int)
{
    return int(items_.size());
}

std::shared_ptr<platform::CollectionViewCell> KVDProjectFilterButtonView::cellForItem(platform::CollectionView& view,
                                                                                      const platform::IndexPath& path)
{
    auto cell = std::static_pointer_cast<UIFilterCollectionViewCell>(
        view.dequeueReusableCell(UIFilterCollectionViewCell::kReuseIdentifier, path));
    const std::string& option = items_.at(std::size_t(path.item()));
    // Cells are reused, so text and colour are set each time, or a chip could show what its cell
    // held for another option.
    cell->titleNameLabel()->setText(option);
    cell->titleNameLabel()->setTextColor(chipTextColor(clickIndex_, option));
    cell->setCornerRadius(2);
    return cell;
}

std::optional<platform::Size> KVDProjectFilterButtonView::sizeForItem(platform::CollectionView&, const platform::IndexPath& path)
{
    // Without a size the layout falls back to its own default, so a path beyond items_ does no
    // harm here.
    if (path.item() < 0 || std::size_t(path.item()) >= items_.size())
        return std::nullopt;
    return chipSize(clickIndex_, items_[std::size_t(path.item())]);
}

std::optional<platform::EdgeInsets> KVDProjectFilterButtonView::insetForSection(platform::CollectionView&, int)
{
    return platform::EdgeInsets { 0, 5, 0, 5 };
}

// Hands the chip to the tag control and lets it light up briefly. Chips without text, such as
// those of null members, do nothing.
void KVDProjectFilterButtonView::didSelectItem(platform::CollectionView& view, const platform::IndexPath& path)
{
    auto cell = std::dynamic_pointer_cast<UIFilterCollectionViewCell>(view.cellForItem(path));
    if (!cell || cell->titleNameLabel()->text().empty())
        return;
    // The control is held weakly; if it is gone, the chip still flashes but no tag is added. The
    // position is the one in the class's option list.
    if (auto control = tagControl_.lock())
        control->addTag(tagCustom { clickIndex_, path.item(), cell->titleNameLabel()->text() });
    cell->setHighlighted(true);
    view.deselectItem(path, true);
    // The delayed block holds the cell weakly, so a cell dropped in the meantime is not kept alive
    // just to lose its highlight.
    std::weak_ptr<UIFilterCollectionViewCell> weakCell = cell;
    platform::DispatchQueue::main().asyncAfter(kUnhighlightDelay, [weakCell] {
        if (auto c = weakCell.lock(); c && c->isHighlighted())
            c->setHighlighted(false);
    });
}
