/*
 * Drops a panel down over a list: a tap on a header button, or on a button of the owner's, slides
 * it in above a dimming mask, and another tap slides it away. The panel holds either menu tables
 * in one or two columns, for which the toolbar is data source and delegate, or the view of a
 * custom controller. showingIndex_ names the menu in use and steers the tables, the stored choices
 * and the button looks, so it is set before opening, and closing resets it to -1. The options cell
 * and controller at the end form a single-choice list.
 */
#include "crm/foundation/views/CrmSearchToolbar.h"

#include <cmath>

#include "SDK/NetClient/FilesOnDisk.h"
#include "crm/foundation/views/CrmColors.h"
#include "crm/foundation/views/CrmImageButtons.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/ScrollView.h"

namespace {

const platform::Color kLineGrey = platform::Color::rgb(228, 228, 228);
const platform::Color kRightBackground = platform::Color::rgb(242, 244, 248);
constexpr double kLeftTableWidth = 135;

std::shared_ptr<platform::View> toolbarLine(platform::Rect frame)
{
    auto view = std::make_shared<platform::View>(frame);
    view->setBackgroundColor(kLineGrey);
    return view;
}

// The panel's height without a panel of the owner's: the application frame
// less the bars above and below the lists.
double defaultPanelHeight()
{
    // The four bars take 210 together, so an application frame of 647 leaves a panel of 437.
    const double application = platform::MainScreen::bounds().height() - platform::MainScreen::kStatusBarHeight;
    return application - 64 - 52 - 44 - 50;
}

} // namespace

CrmSearchToolbarMenuCell::CrmSearchToolbarMenuCell(std::string reuseIdentifier)
    : platform::TableViewCell(platform::TableViewCellStyle::Default, std::move(reuseIdentifier))
{
    auto selected = std::make_shared<platform::View>(platform::Rect());
    selected->setBackgroundColor(kRightBackground);
    selected->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    setSelectedBackgroundView(selected);
    setSeparatorInset({});
}

void CrmSearchToolbarMenuCell::setDefaultBGColor(platform::Color color)
{
    defaultBGColor_ = color;
    // A selected cell keeps its highlight; the new colour shows when setSelected next clears it.
    if (!isSelected())
        setBackgroundColor(color);
}

void CrmSearchToolbarMenuCell::setSelected(bool selected, bool animated)
{
    platform::TableViewCell::setSelected(selected, animated);
    textLabel()->setTextColor(selected ? kCrmBlueColor : platform::Color::rgb(58, 65, 74));
    // In the right table both colours are the same, so there only the blue text marks the choice.
    setBackgroundColor(selected ? kRightBackground : defaultBGColor_);
}

CrmSearchToolbar::CrmSearchToolbar() = default;

// Builds a toolbar with its own header of one button per item. The set-up runs here and not in the
// constructor because layoutUI calls sharedFromThis, which needs a shared_ptr to own the object
// already. Each item gets a pair of left and right row, both -1 while nothing is chosen.
std::shared_ptr<CrmSearchToolbar> CrmSearchToolbar::create(const std::shared_ptr<platform::View>& host,
    std::vector<CrmSearchToolbarItem> items, std::weak_ptr<CrmSearchToolbarDelegate> target)
{
    auto toolbar = std::make_shared<CrmSearchToolbar>();
    toolbar->delegate_ = std::move(target);
    toolbar->toolbarItems_ = std::move(items);
    toolbar->selectedIndex_.assign(toolbar->toolbarItems_.size(), { -1, -1 });
    toolbar->showingIndex_ = -1;
    toolbar->leftTableShowingIndex_ = 0;
    toolbar->layoutUI(host);
    return toolbar;
}

// Like create, but opened by a button of the caller's, so addHeaderBar builds no header and
// buttons_ stays empty.
std::shared_ptr<CrmSearchToolbar> CrmSearchToolbar::createWithButton(const std::shared_ptr<platform::View>& host,
    std::vector<CrmSearchToolbarItem> items, std::weak_ptr<CrmSearchToolbarDelegate> target,
    const std::shared_ptr<platform::Button>& button)
{
    auto toolbar = std::make_shared<CrmSearchToolbar>();
    toolbar->outsideButton_ = button;
    toolbar->delegate_ = std::move(target);
    toolbar->toolbarItems_ = std::move(items);
    toolbar->selectedIndex_.assign(toolbar->toolbarItems_.size(), { -1, -1 });
    toolbar->layoutUI(host);
    return toolbar;
}

std::shared_ptr<CrmSearchToolbar> CrmSearchToolbar::createWithViewController(const std::shared_ptr<platform::View>& host,
    const std::shared_ptr<CrmSearchToolbarCustomViewController>& controller, const std::shared_ptr<platform::Button>& button)
{
    auto toolbar = std::make_shared<CrmSearchToolbar>();
    toolbar->outsideButton_ = button;
    toolbar->custom_ = controller;
    // Weak, since the toolbar owns the controller through custom_ and strong captures in its
    // callbacks would keep both alive.
    std::weak_ptr<CrmSearchToolbar> weak = std::static_pointer_cast<CrmSearchToolbar>(toolbar->sharedFromThis());
    // The panel asks for its close from inside its own call: it happens on
    // the next turn of the loop.
    controller->setOnClose([weak] {
        platform::RunLoop::main().post([weak] {
            if (auto self = weak.lock())
                self->closeSearchToolbar();
        });
    });
    controller->setOnChangeUI([weak] {
        if (auto self = weak.lock())
            self->updateUI();
    });
    // Index 0 merely stands for the single panel; the menu look-ups still find nothing, as
    // toolbarItems_ is empty.
    toolbar->showingIndex_ = 0;
    toolbar->layoutUI(host);
    return toolbar;
}

void CrmSearchToolbar::wireButton(platform::Button& button)
{
    // An outside button may outlive the toolbar; the weak reference then makes its taps do
    // nothing.
    std::weak_ptr<CrmSearchToolbar> weak = std::static_pointer_cast<CrmSearchToolbar>(sharedFromThis());
    button.addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control& sender) {
        if (auto self = weak.lock())
            self->buttonTapped(static_cast<platform::Button&>(sender));
    });
}

// Measures the panel, parks it hidden above the host's top edge and adds header, mask and panel to
// the host. A panel of 300 starts at -302, so its bottom edge lies 2 above the host. The items or
// custom_ must be set by then, as height and header depend on them.
void CrmSearchToolbar::layoutUI(const std::shared_ptr<platform::View>& host)
{
    host_ = host;
    panelHeight_ = custom_ ? custom_->contentHeight() : defaultPanelHeight();
    headerHeight_ = kHeaderHeight;
    const double width = host->bounds().width();
    setFrame(platform::Rect(0, -(panelHeight_ + 2), width, panelHeight_));
    setBackgroundColor(platform::Color::whiteColor());
    setAlpha(1);
    setShadowColor(platform::Color::rgb(128, 128, 128));
    setShadowOffset({ 0, 2 });
    setShadowRadius(0.5);
    setShadowOpacity(0.8);
    setClipsToBounds(false);
    buttons_.clear();
    if (custom_) {
        auto panel = custom_->panelView();
        panel->setFrame(platform::Rect(0, 0, width, panelHeight_));
        addSubview(panel);
    }
    addHeaderBar(host);
    addMask(host);
    setHidden(true);
    host->addSubview(sharedFromThis());
}

void CrmSearchToolbar::addHeaderBar(const std::shared_ptr<platform::View>& host)
{
    // No header is made on this path, but headerHeight_ still counts: the panel opens that far
    // below the host's top.
    if (outsideButton_) {
        wireButton(*outsideButton_);
        return;
    }
    headerView_ = std::make_shared<platform::View>(platform::Rect(0, 0, host->bounds().width(), headerHeight_));
    headerView_->setBackgroundColor(platform::Color::whiteColor());
    addMiddleLine();
    addToolbarButton();
    host->addSubview(headerView_);
}

void CrmSearchToolbar::addToolbarButton()
{
    const auto n = toolbarItems_.size();
    if (n == 0)
        return;
    // Rounded down to whole units: 375 over 4 buttons gives 93 each and leaves 3 unused at the
    // right.
    const double width = std::floor(headerView_->frame().width() / static_cast<double>(n));
    for (std::size_t i = 0; i < n; ++i) {
        auto button = std::make_shared<CrmImageRightButton>(
            platform::Rect(static_cast<double>(i) * width, 0, width, std::floor(headerView_->frame().height())));
        button->setTitle(toolbarItems_[i].title);
        button->setTitleColor(platform::Color::black());
        button->setTitleColor(kCrmBlueColor, platform::ControlState::Highlighted);
        button->titleLabel()->setFont(platform::Font::systemFont(15));
        button->titleLabel()->setLineBreakMode(platform::LineBreakMode::TruncatingTail);
        button->setTitleEdgeInsets({ 0, 0, 0, 15 });
        // The tag is the index into both toolbarItems_ and selectedIndex_, and buttonTapped
        // compares it with showingIndex_.
        button->setTag(static_cast<int>(i));
        wireButton(*button);
        headerView_->addSubview(button);
        buttons_.push_back(button);
    }
    updateButton();
}

void CrmSearchToolbar::addMiddleLine()
{
    const double width = headerView_->frame().width();
    const double height = headerView_->frame().height();
    const auto n = toolbarItems_.size();
    if (n > 0) {
        // The same rounding as in addToolbarButton, so each divider falls on the left edge of a
        // button. Three items give two dividers.
        const double step = std::floor(width / static_cast<double>(n));
        for (std::size_t k = 1; k < n; ++k)
            headerView_->addSubview(toolbarLine(platform::Rect(static_cast<double>(k) * step, 8, 1, height - 16)));
    }
    headerView_->addSubview(toolbarLine(platform::Rect(0, height - 1, width, 1)));
}

void CrmSearchToolbar::addMask(const std::shared_ptr<platform::View>& host)
{
    // Transparent until the panel opens; openSearchToolbar fits it to the host's bounds again in
    // case they changed.
    mask_ = std::make_shared<platform::Control>(host->bounds());
    mask_->setBackgroundColor(platform::Color::black());
    mask_->setAlpha(0);
    mask_->setAccessibilityIdentifier("crmSearchToolbarMask");
    std::weak_ptr<CrmSearchToolbar> weak = std::static_pointer_cast<CrmSearchToolbar>(sharedFromThis());
    mask_->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto self = weak.lock())
            self->maskTapped();
    });
    host->addSubview(mask_);
}

void CrmSearchToolbar::setHeaderView(const std::shared_ptr<platform::View>& header)
{
    // Only the pointer changes: the view is not added to the host, and openSearchToolbar raises it
    // just when the host is its superview.
    headerView_ = header;
}

// Creates both tables on the first open, and on each open picks one or two columns for the menu
// that showingIndex_ names. With one column the left table takes the full width.
void CrmSearchToolbar::setupTableView()
{
    if (!leftTable_ || !rightTable_) {
        auto self = std::static_pointer_cast<CrmSearchToolbar>(sharedFromThis());
        // Added before the tables, so a left table at full width covers it.
        addSubview(toolbarLine(platform::Rect(kLeftTableWidth, 0, 1, bounds().height())));
        const auto makeTable = [&](platform::Rect frame, platform::Color background) {
            auto table = std::make_shared<platform::TableView>(frame, platform::TableViewStyle::Plain);
            table->setBackgroundColor(background);
            table->setTableFooterView(std::make_shared<platform::View>(platform::Rect()));
            table->setSeparatorColor(kLineGrey);
            table->setDataSource(std::static_pointer_cast<platform::TableViewDataSource>(self));
            table->setDelegate(std::static_pointer_cast<platform::TableViewDelegate>(self));
            addSubview(table);
            return table;
        };
        leftTable_ = makeTable(platform::Rect(0, 0, kLeftTableWidth, panelHeight_), platform::Color::whiteColor());
        leftTable_->setAccessibilityIdentifier("crmSearchLeftTable");
        rightTable_ = makeTable(platform::Rect(kLeftTableWidth + 1, 0, bounds().width() - kLeftTableWidth, panelHeight_),
            kRightBackground);
        rightTable_->setAccessibilityIdentifier("crmSearchRightTable");
    }
    if (hasRightTable()) {
        leftTable_->setFrame(platform::Rect(0, 0, kLeftTableWidth, panelHeight_));
        rightTable_->setHidden(false);
    } else {
        leftTable_->setFrame(platform::Rect(0, 0, bounds().width(), panelHeight_));
        rightTable_->setHidden(true);
    }
}

void CrmSearchToolbar::buttonTapped(platform::Button& button)
{
    // A tap on the button of the open menu closes it, and so does any tap with a custom panel.
    // With menu 0 open, a tap on button 2 goes straight on to opening, which reloads the tables
    // for menu 2.
    if (isOpen_ && (custom_ || button.tag() == showingIndex_)) {
        closeSearchToolbar(true);
        return;
    }
    showingIndex_ = custom_ ? 0 : button.tag();
    openSearchToolbar();
}

void CrmSearchToolbar::maskTapped()
{
    if (isOpen_)
        closeSearchToolbar(true);
    else
        openSearchToolbar();
}

// Runs for a closed toolbar and also for an open one that switches menus, so the steps must stand
// being repeated. The content is prepared before the slide begins.
void CrmSearchToolbar::openSearchToolbar()
{
    auto host = this->host();
    if (!host)
        return;
    // Only one drop-down of a screen is open at a time.
    auto siblings = host->subviews();
    // This reaches siblings that are already closed too, so their delegates are told false again.
    // Closing also turns the host's scrolling back on, which is why it is turned off only further
    // down.
    for (const auto& sub : siblings)
        if (auto other = std::dynamic_pointer_cast<CrmSearchToolbar>(sub); other && other.get() != this)
            other->closeSearchToolbar(true);

    const double width = host->bounds().width();
    if (custom_) {
        setFrame(platform::Rect(0, headerHeight_ - panelHeight_, platform::MainScreen::bounds().width(), panelHeight_));
        custom_->onShowing();
    } else {
        setupTableView();
        const int left = leftTableSelectedIndex();
        // No choice yet (-1) shows the sub-items of row 0 but selects no row. This must precede
        // the reloads, as the right table's rows come from leftTableShowingIndex_.
        leftTableShowingIndex_ = left < 1 ? 0 : left;
        leftTable_->reloadData();
        rightTable_->reloadData();
        if (left >= 0 && left < leftTable_->numberOfRows(0)) {
            leftTable_->selectRow(platform::IndexPath::forRow(left, 0), false, platform::TableViewScrollPosition::Top);
        }
        const int right = rightTableSelectedIndex();
        if (hasRightTable() && right >= 0 && right < rightTable_->numberOfRows(0))
            rightTable_->selectRow(platform::IndexPath::forRow(right, 0), false, platform::TableViewScrollPosition::Top);
    }
    updateButton();
    mask_->setFrame(host->bounds());
    // Stacks mask, panel and header from back to front: the mask covers the list, and the panel
    // slides out from behind the header.
    host->bringSubviewToFront(mask_.get());
    host->bringSubviewToFront(this);
    if (headerView_ && headerView_->superview().get() == host.get())
        host->bringSubviewToFront(headerView_.get());
    isOpen_ = true;
    setHidden(false);
    if (auto scroll = std::dynamic_pointer_cast<platform::ScrollView>(host))
        scroll->setScrollEnabled(false);
    const double height = panelHeight_;
    const double header = headerHeight_;
    std::weak_ptr<CrmSearchToolbar> weak = std::static_pointer_cast<CrmSearchToolbar>(sharedFromThis());
    platform::View::animate(kAnimationDuration, [this, width, height, header] {
        mask_->setAlpha(0.3);
        // A panel of 300 under a header of 40 gets its centre at 190 and so its top edge at 40.
        setCenter({ width / 2, header + height / 2 });
    });
    if (auto delegate = this->delegate())
        delegate->toolbarOpened(*this, isOpen_);
}

void CrmSearchToolbar::closeSearchToolbar(bool animated)
{
    // Reset before updateButton, which then draws no header button as open. From here on the index
    // setters ignore their calls and the tables count no rows.
    showingIndex_ = -1;
    isOpen_ = false;
    updateButton();
    auto host = this->host();
    if (host)
        if (auto scroll = std::dynamic_pointer_cast<platform::ScrollView>(host))
            scroll->setScrollEnabled(true);
    const double width = host ? host->bounds().width() : frame().width();
    const double height = panelHeight_;
    const auto place = [this, width, height] {
        mask_->setAlpha(0);
        // A panel of 300 gets its centre at -148 and so ends 2 below the host's top; hiding it
        // takes care of that strip.
        setCenter({ width / 2, 2 - height / 2 });
    };
    if (animated) {
        std::weak_ptr<CrmSearchToolbar> weak = std::static_pointer_cast<CrmSearchToolbar>(sharedFromThis());
        platform::View::animate(kAnimationDuration, place, [weak](bool) {
            // A toolbar opened again meanwhile stays shown.
            if (auto self = weak.lock(); self && !self->isOpen_)
                self->setHidden(true);
        });
    } else {
        place();
        setHidden(true);
    }
    // Sent without waiting for the slide to end.
    if (auto delegate = this->delegate())
        delegate->toolbarOpened(*this, false);
}

// Takes over a new content height while keeping the top edge, so an open panel grows or shrinks at
// the bottom. Menu panels keep their height.
void CrmSearchToolbar::updateUI()
{
    if (!custom_)
        return;
    panelHeight_ = custom_->contentHeight();
    auto f = frame();
    f.size.height = panelHeight_;
    setFrame(f);
    custom_->panelView()->setFrame(platform::Rect(0, 0, f.width(), f.height()));
}

void CrmSearchToolbar::updateButton()
{
    for (const auto& button : buttons_) {
        const int tag = button->tag();
        const bool showing = tag == showingIndex_;
        button->setTitleColor(showing ? kCrmBlueColor : platform::Color::black());
        button->setImage(bundleImage(showing ? "detail_icon_up.png" : "detail_icon_down.png"));
        // Without a complete choice the title stays as it is. It is set before the measuring
        // below, since the arrow's place depends on the title's width.
        if (auto entry = menuItemSelectedForIndex(tag))
            button->setTitle(entry->itemName);
        const double width = button->frame().width();
        const double fitting = button->titleLabel()->sizeThatFits({ width - 40, 15 }).width;
        auto insets = button->imageEdgeInsets();
        // Places the arrow after the title but keeps it inside the button: at a width of 125 a
        // title of 30 gives 90, while one of 60 gives 110 in place of 120.
        insets.left = std::min(fitting + 60, width - 15);
        button->setImageEdgeInsets(insets);
    }
}

// The row chosen in the showing menu, -1 if none. With no menu showing, as after a close, it
// answers 0 and not -1.
int CrmSearchToolbar::leftTableSelectedIndex() const
{
    if (showingIndex_ < 0 || showingIndex_ >= static_cast<int>(selectedIndex_.size()))
        return 0;
    return selectedIndex_[static_cast<std::size_t>(showingIndex_)][0];
}

// Drops the value when no menu is showing, so it must be called before closeSearchToolbar.
void CrmSearchToolbar::setLeftTableSelectedIndex(int index)
{
    if (showingIndex_ < 0 || showingIndex_ >= static_cast<int>(selectedIndex_.size()))
        return;
    selectedIndex_[static_cast<std::size_t>(showingIndex_)][0] = index;
}

int CrmSearchToolbar::rightTableSelectedIndex() const
{
    if (showingIndex_ < 0 || showingIndex_ >= static_cast<int>(selectedIndex_.size()))
        return 0;
    return selectedIndex_[static_cast<std::size_t>(showingIndex_)][1];
}

void CrmSearchToolbar::setRightTableSelectedIndex(int index)
{
    if (showingIndex_ < 0 || showingIndex_ >= static_cast<int>(selectedIndex_.size()))
        return;
    selectedIndex_[static_cast<std::size_t>(showingIndex_)][1] = index;
}

// Resolves a stored pair to its second-level entry: {1, 2} gives the third sub-item of the second
// entry. A -1 on either side, an entry without sub-items or a row past the end gives null, so a
// one-column choice never changes its button's title.
std::shared_ptr<CrmSearchToolbarMenuItem> CrmSearchToolbar::menuItemSelectedForIndex(int index) const
{
    if (index < 0 || index >= static_cast<int>(selectedIndex_.size()) || index >= static_cast<int>(toolbarItems_.size()))
        return nullptr;
    const auto [left, right] = selectedIndex_[static_cast<std::size_t>(index)];
    if (left < 0 || right < 0)
        return nullptr;
    const auto& menu = toolbarItems_[static_cast<std::size_t>(index)].menuItems;
    if (left >= static_cast<int>(menu.size()) || !menu[static_cast<std::size_t>(left)]->subItems)
        return nullptr;
    const auto& subs = *menu[static_cast<std::size_t>(left)]->subItems;
    if (right >= static_cast<int>(subs.size()))
        return nullptr;
    return subs[static_cast<std::size_t>(right)];
}

// The pointer leads into toolbarItems_ and holds only while that vector is unchanged. Null after a
// close.
const CrmSearchToolbarItem* CrmSearchToolbar::toolbarItemSelected() const
{
    if (showingIndex_ < 0 || showingIndex_ >= static_cast<int>(toolbarItems_.size()))
        return nullptr;
    return &toolbarItems_[static_cast<std::size_t>(showingIndex_)];
}

const std::shared_ptr<CrmSearchToolbarMenuItem> CrmSearchToolbar::firstLevelEntry(int index) const
{
    const auto* item = toolbarItemSelected();
    if (!item || index < 0 || index >= static_cast<int>(item->menuItems.size()))
        return nullptr;
    return item->menuItems[static_cast<std::size_t>(index)];
}

// A table other than leftTable_ counts as the right one. Its rows are the sub-items of
// leftTableShowingIndex_, the row being browsed, which may differ from the stored choice.
std::shared_ptr<CrmSearchToolbarMenuItem> CrmSearchToolbar::menuItemFor(
    platform::TableView& table, const platform::IndexPath& path) const
{
    if (&table == leftTable_.get())
        return firstLevelEntry(path.row);
    auto entry = firstLevelEntry(leftTableShowingIndex_);
    if (!entry || !entry->subItems || path.row < 0 || path.row >= static_cast<int>(entry->subItems->size()))
        return nullptr;
    return (*entry->subItems)[static_cast<std::size_t>(path.row)];
}

bool CrmSearchToolbar::hasRightTable() const
{
    const auto* item = toolbarItemSelected();
    // The first entry decides for the whole menu; an empty sub-item list still counts as a second
    // column.
    return item && !item->menuItems.empty() && item->menuItems.front()->subItems.has_value();
}

int CrmSearchToolbar::numberOfRows(platform::TableView& table, int)
{
    const auto* item = toolbarItemSelected();
    if (!item)
        return 0;
    if (&table == leftTable_.get())
        return static_cast<int>(item->menuItems.size());
    // In a two-column menu, an entry without sub-items leaves the right table empty.
    auto entry = firstLevelEntry(leftTableShowingIndex_);
    return entry && entry->subItems ? static_cast<int>(entry->subItems->size()) : 0;
}

std::shared_ptr<platform::TableViewCell> CrmSearchToolbar::cellForRow(platform::TableView& table, const platform::IndexPath& path)
{
    auto cell = std::dynamic_pointer_cast<CrmSearchToolbarMenuCell>(table.dequeueReusableCell(kMenuCellIdentifier));
    if (!cell)
        cell = std::make_shared<CrmSearchToolbarMenuCell>(kMenuCellIdentifier);
    auto entry = menuItemFor(table, path);
    cell->textLabel()->setText(entry ? entry->itemName : std::string());
    cell->textLabel()->setFont(platform::Font::systemFont(14));
    cell->setDefaultBGColor(&table == leftTable_.get() ? platform::Color::whiteColor() : kRightBackground);
    return cell;
}

// In a two-column menu a tap on the left only browses; the choice is stored, and the delegate
// told, once a right row is tapped. Browsing from row 0 to row 3 and then closing leaves the
// stored pair as it was.
void CrmSearchToolbar::didSelectRow(platform::TableView& table, const platform::IndexPath& path)
{
    if (&table == leftTable_.get()) {
        leftTableShowingIndex_ = path.row;
        if (hasRightTable()) {
            rightTable_->reloadData();
            if (rightTable_->numberOfRows(0) > 0)
                rightTable_->scrollToRow(platform::IndexPath::forRow(0, 0), platform::TableViewScrollPosition::Top, false);
            return;
        }
        // In a one-column menu the left row is the whole choice. This path does not close the
        // panel itself.
        setLeftTableSelectedIndex(path.row);
        if (auto delegate = this->delegate())
            delegate->didSelectRow(selectedIndex_);
        return;
    }
    // Both halves are stored before the close: it resets showingIndex_, and its updateButton call
    // puts the new choice in the button's title.
    setLeftTableSelectedIndex(leftTableShowingIndex_);
    setRightTableSelectedIndex(path.row);
    if (auto delegate = this->delegate())
        delegate->didSelectRow(selectedIndex_);
    closeSearchToolbar(true);
}

// --- The options panel ---

CrmSearchToolbarOptionsCell::CrmSearchToolbarOptionsCell(platform::TableViewCellStyle style, std::string reuseIdentifier)
    : CrmOptionSelectCell(style, std::move(reuseIdentifier))
{
    setUp();
}

void CrmSearchToolbarOptionsCell::setUp()
{
    // Takes out an earlier check mark, so a repeated call leaves one and not two.
    if (checkView_)
        checkView_->removeFromSuperview();
    const double width = platform::MainScreen::bounds().width();
    // Measured from the screen's width, not the cell's: at 375 the mark runs from 345 to 359.
    checkView_ = std::make_shared<platform::ImageView>(platform::Rect(width - 15 - 15, 16, 14, 12));
    checkView_->setImage(bundleImage("crm_check"));
    checkView_->setHidden(!isSelected());
    contentView()->addSubview(checkView_);
    if (style() != platform::TableViewCellStyle::Default) {
        detailTextLabel()->setFont(platform::Font::systemFont(11));
        detailTextLabel()->setTextColor(platform::Color::rgb(155, 155, 155));
    }
    setSelectionStyle(platform::TableViewCellSelectionStyle::None);
}

void CrmSearchToolbarOptionsCell::setSelected(bool selected, bool animated)
{
    CrmOptionSelectCell::setSelected(selected, animated);
    textLabel()->setTextColor(selected ? kCrmBlueColor : platform::Color::rgb(29, 29, 29));
}

void CrmSearchToolbarOptionsViewController::loadView()
{
    // A table filling the panel; the picker's OK bar plays no part here.
    auto view = std::make_shared<platform::View>(platform::Rect(0, 0, platform::MainScreen::bounds().width(), contentHeight()));
    auto table = std::make_shared<platform::TableView>(view->bounds(), platform::TableViewStyle::Plain);
    table->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    // Rows below the table's edge cannot be scrolled to, so contentHeight() has to cover them all.
    table->setScrollEnabled(false);
    table->setTableFooterView(std::make_shared<platform::View>(platform::Rect()));
    view->addSubview(table);
    setView(view);
    setTableView(table);
}

void CrmSearchToolbarOptionsViewController::viewDidLoad()
{
    // These are set before the base class's viewDidLoad so that it finds them in place.
    setAllowMultipleSelection(false);
    setTitleFontSize(14);
    setNoOkBtn(true);
    CrmOptionSelectViewController::viewDidLoad();
}

std::shared_ptr<platform::TableViewCell> CrmSearchToolbarOptionsViewController::makeCell()
{
    return std::make_shared<CrmSearchToolbarOptionsCell>(cellStyle(), kCellIdentifier);
}

void CrmSearchToolbarOptionsViewController::willDisplayCell(
    platform::TableView&, platform::TableViewCell& cell, const platform::IndexPath& indexPath)
{
    // A size of 0 counts as unset and falls back to 14.
    cell.textLabel()->setFont(platform::Font::systemFont(titleFontSize() == 0 ? 14 : titleFontSize()));
    std::optional<platform::Color> color;
    if (auto delegate = this->delegate())
        color = delegate->colorForOptionIndex(*this, indexPath.row, cell.isSelected());
    // The delegate's colour wins; without a delegate or an answer, the colours match those of the
    // cell's setSelected.
    cell.textLabel()->setTextColor(color.value_or(cell.isSelected() ? kCrmBlueColor : platform::Color::rgb(29, 29, 29)));
}
