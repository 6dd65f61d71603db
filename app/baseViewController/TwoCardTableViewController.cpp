/*
 * Runs a screen of two stacked cards, each a header over a table, where moving the second card
 * decides which list shows. Views are built in loadView, wired in viewDidLoad, and the first load
 * starts in viewWillAppear. A load from the first page shows what LocalCache holds and then asks
 * the server; handleWithArray puts the reply into the tab's items and the store and reloads the
 * table. Each tab keeps its own items, page count, loading flag and generation number, by which
 * late replies are dropped, while isFirstTimeRunning_ is shared by both.
 */
#include "TwoCardTableViewController.h"

#include "SDK/NetClient/QZClient.h"
#include "SDK/NetClient/screen/DeviceUtility.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/customViews/LayoutAids/LoadMoreCell.h"
#include "SDK/customViews/LayoutAids/QRBImageFrame.h"
#include "SDK/customViews/LayoutAids/QZThinLine.h"
#include "SDK/customViews/QRBLowVersionView.h"
#include "baseViewController/NavigationAddition.h"
#include "baseViewController/PullToRefreshClosing.h"
#include "store/LocalCache.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Window.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/ValueControls.h"

#include <nlohmann/json.hpp>

#include "baseViewController/SearchBarStyle.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <tuple>
#include <utility>

using platform::IndexPath;
using platform::Rect;
using platform::TableView;

namespace {

constexpr double kTwoCardHeaderHeight = 44;
constexpr double kFilterFadeSeconds = 0.25;
constexpr double kPullOpenSeconds = 0.2;

// The lists' grey, the ground of the search bar and its board.
platform::Color twoCardGround() { return platform::Color::rgb(244, 246, 248); }

// A status text read as an integer the way the server's codes are compared:
// leading digits, nothing when there are none.
std::optional<long> twoCardStatusCode(const std::optional<std::string>& status)
{
    if (!status)
        return std::nullopt;
    long value = 0;
    const char* begin = status->data();
    while (begin != status->data() + status->size() && *begin == ' ')
        ++begin;
    // Reading stops at the first character that is no digit, so "12abc" gives 12, and " 7" gives 7
    // once the space is skipped. "abc" and a number too large for long give nothing.
    auto [end, error] = std::from_chars(begin, status->data() + status->size(), value);
    if (error != std::errc() || end == begin)
        return std::nullopt;
    return value;
}

// The reply's list of items, taken out of it (a long page is not copied on
// its way to the list); an empty array when it has none.
Json takeTwoCardItems(Json& object)
{
    if (object.is_object()) {
        auto it = object.find("items");
        // The move leaves null under "items", so a second call on the same reply would return an
        // empty array.
        if (it != object.end() && it->is_array())
            return std::move(*it);
    }
    return Json::array();
}

std::shared_ptr<platform::Button> twoCardHeader(const std::string& title)
{
    auto button = std::make_shared<platform::Button>();
    button->setTitle(title);
    button->setTitleColor(platform::Color::hex(0x333333));
    button->setBackgroundColor(platform::Color::hex(0xF4F6F8));
    return button;
}

} // namespace

TwoCardTableViewController::TwoCardTableViewController() = default;

// Null means no parameters of its own: the request then carries just limit and offset, and
// cacheParam gives the store no parameter text.
Json TwoCardTableViewController::firstRequestParam() const { return nullptr; }

Json TwoCardTableViewController::secondRequestParam() const { return nullptr; }

// Moves the objects out in their order and drops the rest: an object, the number 5 and another
// object come out as two items. A value that is no array gives an empty array.
Json TwoCardTableViewController::parseArrayOfDictionary(Json array)
{
    // Rows read their item's members: an entry that is no object would throw
    // there.
    Json items = Json::array();
    if (!array.is_array())
        return items;
    items.get_ref<Json::array_t&>().reserve(array.size());
    for (auto& dict : array)
        if (dict.is_object())
            items.push_back(std::move(dict));
    return items;
}

Json TwoCardTableViewController::requestParam(int tab) const
{
    return tab == 1 ? secondRequestParam() : firstRequestParam();
}

TwoCardTableViewController::~TwoCardTableViewController()
{
    // The tables are null when the view was never loaded. A table that something else still holds
    // must not call back into a destroyed screen.
    for (const auto& table : { firstTableView(), secondTableView() }) {
        if (table) {
            table->setDelegate({});
            table->setDataSource({});
        }
    }
}

// --- Views ---

void TwoCardTableViewController::loadView()
{
    // A starting size only: viewDidLayoutSubviews gives the cards, headers and lists their frames,
    // which are still empty here.
    auto root = std::make_shared<platform::View>(Rect(0, 0, 375, 603));
    root->setBackgroundColor(platform::Color::hex(0xF4F6F8));
    auto search = std::make_shared<platform::SearchBar>(Rect(0, 0, 375, kSearchBarHeight));
    search->setAccessibilityIdentifier("TwoCardTableViewController.search");
    root->addSubview(search);
    searchBar_ = search;

    // The references handed back are weak, because the view tree owns the views. Their accessors
    // can therefore return null, and the code that uses them checks for it.
    auto makeCard = [&](const std::string& title, std::weak_ptr<platform::View>& card,
                        std::weak_ptr<platform::Button>& header, std::weak_ptr<TableView>& table) {
        auto view = std::make_shared<platform::View>();
        view->setBackgroundColor(platform::Color::whiteColor());
        view->setClipsToBounds(true);
        auto button = twoCardHeader(title);
        view->addSubview(button);
        auto list = std::make_shared<TableView>();
        list->setBackgroundColor(platform::Color::whiteColor());
        view->addSubview(list);
        root->addSubview(view);
        card = view;
        header = button;
        table = list;
        return view;
    };
    makeCard("进行中", firstCardView_, firstButton_, firstTableView_);
    auto second = makeCard("已结束", secondCardView_, secondButton_, secondTableView_);
    // A hairline where the second card's header meets the list above it.
    auto edge = std::make_shared<QZThinLine>(Rect(0, 0, 375, 1));
    edge->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
    second->addSubview(edge);
    auto separator = std::make_shared<platform::View>();
    separator->setBackgroundColor(platform::Color::rgb(0, 0, 0, 25.0 / 255));
    // Stays hidden until the first viewWillAppear has placed the cards.
    separator->setHidden(true);
    firstCardView()->addSubview(separator);
    firstButtonSep_ = separator;

    // Above the first list's rows, uncovered by a pull.
    pullToRefreshView_ = std::make_shared<platform::View>(Rect(0, -kPullToRefreshHeight, 375, kPullToRefreshHeight));
    pullToRefreshView_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
    pullIndicator_ = std::make_shared<platform::ActivityIndicatorView>(platform::ActivityIndicatorStyle::Gray);
    // A stopped spinner stays visible, so that a pull uncovers it before the reload has started.
    pullIndicator_->setHidesWhenStopped(false);
    pullToRefreshView_->addSubview(pullIndicator_);
    if (auto table = firstTableView())
        table->addSubview(pullToRefreshView_);

    // Only prepared here: the board is given no parent, so the member is what keeps it alive until
    // it is shown.
    searchBoard_ = std::make_shared<platform::View>();
    searchBoard_->setBackgroundColor(twoCardGround());
    searchBoard_->setAccessibilityIdentifier("TwoCardTableViewController.searchBoard");
    auto blank = std::make_shared<platform::ImageView>(bundleImage("subSearch_blank"));
    searchBoard_->addSubview(blank);
    blankImage_ = blank;

    rightButtonView = std::make_shared<platform::View>(Rect(0, 0, 80, 44));
    historyButton = std::make_shared<platform::Button>(Rect(0, 0, 40, 44));
    historyButton->setImage(bundleImage("chat_message_history"));
    historyButton->setAccessibilityLabel("历史");
    composeButton = std::make_shared<platform::Button>(Rect(40, 0, 40, 44));
    composeButton->setImage(bundleImage("twocard_nav_compose"));
    composeButton->setAccessibilityLabel("新建");
    rightButtonView->addSubview(historyButton);
    rightButtonView->addSubview(composeButton);
    setView(root);
}

void TwoCardTableViewController::viewDidLoad()
{
    QZViewController::viewDidLoad();
    attachBackButton(*this);
    // The button actions hold the screen weakly. The screen owns its view, the view its buttons
    // and the buttons their actions, so a strong reference would keep the screen alive for good.
    // shared_from_this also requires that a shared_ptr already holds the screen.
    std::weak_ptr<TwoCardTableViewController> weakSelf =
        std::dynamic_pointer_cast<TwoCardTableViewController>(shared_from_this());
    auto self = weakSelf.lock();
    for (const auto& table : { firstTableView(), secondTableView() }) {
        if (!table)
            continue;
        table->setDataSource(std::static_pointer_cast<platform::TableViewDataSource>(self));
        table->setDelegate(std::static_pointer_cast<platform::TableViewDelegate>(self));
    }
    if (auto button = firstButton())
        button->addTarget(platform::ControlEvent::TouchUpInside, [weakSelf](platform::Control&) {
            if (auto self = weakSelf.lock())
                self->firstButtonClick();
        });
    if (auto button = secondButton())
        button->addTarget(platform::ControlEvent::TouchUpInside, [weakSelf](platform::Control&) {
            if (auto self = weakSelf.lock())
                self->secondButtonClick();
        });
    if (historyButton)
        historyButton->addTarget(platform::ControlEvent::TouchUpInside, [weakSelf](platform::Control&) {
            if (auto self = weakSelf.lock())
                self->showHistory();
        });
    if (composeButton)
        composeButton->addTarget(platform::ControlEvent::TouchUpInside, [weakSelf](platform::Control&) {
            if (auto self = weakSelf.lock())
                self->showCompose();
        });
    if (rightButtonView)
        navigationItem().setRightBarButtonItem(std::make_shared<platform::BarButtonItem>(rightButtonView));
    if (auto search = searchBar()) {
        search->setDelegate(std::static_pointer_cast<platform::SearchBarDelegate>(self));
        styleFlatSearchBar(*search, twoCardGround());
    }
    removeNavigationBarBorder();
    emptyCell_ = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Default, "TwoCardEmptyCell");
    emptyCell_->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    emptyCell_->textLabel()->setText("暂无内容");
    emptyCell_->textLabel()->setTextColor(platform::Color::hex(0x999999));
    emptyCell_->textLabel()->setTextAlignment(platform::TextAlignment::Center);
    // Makes the next viewWillAppear run the one-time first load.
    firstAppearance_ = true;
    // The filter starts without choices, and showActionSheet opens nothing while there are none.
    // Names and types set before this point are lost, so a subclass has to fill them after calling
    // this method.
    activityNames.clear();
    activityTypes.clear();
}

// Can be called again to change the picture, since the old one is taken out first. The cell is
// made in viewDidLoad, so an earlier call does nothing. cellForRow gives the picture its frame.
void TwoCardTableViewController::setBlankPage(const std::string& imageName)
{
    if (!emptyCell_)
        return;
    if (blankPageImage_)
        blankPageImage_->removeFromSuperview();
    blankPageImage_ = std::make_shared<platform::ImageView>(bundleImage(imageName));
    emptyCell_->contentView()->addSubview(blankPageImage_);
}

void TwoCardTableViewController::viewDidLayoutSubviews()
{
    QZViewController::viewDidLayoutSubviews();
    const Rect box = view()->bounds();
    auto search = searchBar();
    const double top = search ? kSearchBarHeight : 0;
    if (search)
        search->setFrame(Rect(0, 0, box.width(), kSearchBarHeight));
    // Both cards get this height, which leaves room for one header. In a view 603 high whose cards
    // start at 44, each is 603 - 44 - 44 = 515 high, and the second card's header fits below the
    // first card. The floor of 0 covers a view smaller than the bars.
    const double cardHeight = std::max(0.0, box.height() - top - kTwoCardHeaderHeight);
    if (searchBoard_) {
        searchBoard_->setFrame(Rect(0, top, box.width(), std::max(0.0, box.height() - top)));
        if (auto blank = blankImage()) {
            const platform::Size size = blank->sizeThatFits({});
            blank->setFrame(Rect((box.width() - size.width) / 2, 80, size.width, size.height));
        }
    }
    auto first = firstCardView();
    auto second = secondCardView();
    if (!first || !second)
        return;
    first->setFrame(Rect(0, top, box.width(), cardHeight));
    // The old y is kept for the moment. statusChangeTo works out the new one from the first card's
    // frame and its header's height, so it has to run after both are set, at the end of this
    // method.
    second->setFrame(Rect(0, second->frame().y(), box.width(), cardHeight));
    for (const auto& [card, header, table] :
         { std::tuple(first, firstButton(), firstTableView()), std::tuple(second, secondButton(), secondTableView()) }) {
        if (header)
            header->setFrame(Rect(0, 0, box.width(), kTwoCardHeaderHeight));
        if (table)
            table->setFrame(Rect(0, kTwoCardHeaderHeight, box.width(), cardHeight - kTwoCardHeaderHeight));
    }
    if (auto separator = firstButtonSep_.lock())
        separator->setFrame(Rect(0, kTwoCardHeaderHeight - 0.5, box.width(), 0.5));
    if (pullToRefreshView_) {
        pullToRefreshView_->setFrame(Rect(0, -kPullToRefreshHeight, box.width(), kPullToRefreshHeight));
        const platform::Size spinner = pullIndicator_->sizeThatFits({});
        pullIndicator_->setFrame(Rect((box.width() - spinner.width) / 2, (kPullToRefreshHeight - spinner.height) / 2,
                                      spinner.width, spinner.height));
    }
    statusChangeTo(displayStatus_);
}

void TwoCardTableViewController::viewWillAppear(bool animated)
{
    QZViewController::viewWillAppear(animated);
    // The view may have loaded before the screen was put in its stack.
    removeNavigationBarBorder();
    // On later appearances, such as the return from a pushed screen, the lists are left as they
    // are.
    if (!firstAppearance_)
        return;
    firstAppearance_ = false;
    statusChangeTo(0);
    if (auto separator = firstButtonSep_.lock())
        separator->setHidden(false);
    // The stored first page is in the first frame; the refresh from the
    // server comes after its usual pause.
    showStoredPage(0);
    triggerPullToRefresh();
}

void TwoCardTableViewController::removeNavigationBarBorder()
{
    auto navigation = navigationController();
    if (!navigation)
        return;
    // The bar runs straight into the search bar, with no line between.
    auto bar = navigation->navigationBar();
    // As in UIKit, a custom shadow image takes effect only together with a custom background
    // image, so both are replaced to get rid of the line.
    bar->setBackgroundImage(platform::Image::create(1, 1));
    bar->setShadowImage(platform::Image::create(1, 1));
    if (isIOS7OrLater())
        bar->setBackIndicatorTransitionMaskImage(platform::Image::create(1, 1));
}

bool TwoCardTableViewController::searchBarShouldBeginEditing(platform::SearchBar&)
{
    // The bar serves as a button: refusing to begin editing keeps the keyboard away, and
    // searchClick takes over.
    searchClick();
    return false;
}

// Only the second card moves. With 0 it sits at the first card's bottom edge and shows just its
// header; with 1 it goes up to the first card's header and covers the first list. In a view 603
// high, with cards 515 high starting at 44, its top is at 559 or at 88, and from 88 it reaches
// down to 603 exactly.
void TwoCardTableViewController::statusChangeTo(int status)
{
    if (status != 0 && status != 1)
        return;
    // Stored before the views are looked up, so that a status set while there are no cards is
    // applied by the next layout.
    displayStatus_ = status;
    auto first = firstCardView();
    auto second = secondCardView();
    if (!first || !second)
        return;
    const Rect f = second->frame();
    const double y = status == 0 ? first->frame().y() + first->frame().height()
                                 : first->frame().y() + (firstButton() ? firstButton()->frame().height() : 0);
    second->setFrame(Rect(f.x(), y, f.width(), f.height()));
    if (auto button = secondButton())
        button->setImage(status == 0 ? bundleImage("detail_icon_down") : bundleImage("detail_icon_up"));
}

// One cell per tab, made on first use and kept. The spinner that scrollViewDidScroll starts and
// finishLoading stops is thus the one in the cell that cellForRow returns.
const std::shared_ptr<LoadMoreCell>& TwoCardTableViewController::loadMoreCell(int tab)
{
    auto& cell = tabs_[tabIndex(tab)].loadMore;
    if (!cell)
        cell = std::make_shared<LoadMoreCell>(platform::TableViewCellStyle::Default, "LoadMoreCell");
    return cell;
}

// --- Title drop-down ---

void TwoCardTableViewController::prepareTopCenterDropList()
{
    // The views and the tap action are made once; a later call only renews the text and the
    // layout, so the action is not added twice.
    if (!dropDownButton_) {
        dropDownButton_ = std::make_shared<platform::Button>(Rect(0, 0, 180, 44));
        dropDownLabel_ = std::make_shared<platform::Label>();
        dropDownLabel_->setTextAlignment(platform::TextAlignment::Center);
        // The title sits on the app's blue bar.
        dropDownLabel_->setTextColor(platform::Color::whiteColor());
        dropDownButton_->addSubview(dropDownLabel_);
        dropDownIndicator_ = std::make_shared<platform::ImageView>(bundleImage("nav_title_drop_down_white"));
        dropDownButton_->addSubview(dropDownIndicator_);
        std::weak_ptr<TwoCardTableViewController> weakSelf =
            std::dynamic_pointer_cast<TwoCardTableViewController>(shared_from_this());
        dropDownButton_->addTarget(platform::ControlEvent::TouchUpInside, [weakSelf](platform::Control&) {
            if (auto self = weakSelf.lock())
                self->showActionSheet();
        });
    }
    dropDownLabel_->setText(isHistory_ && activityName == "全部" ? "已完成" : activityName);
    dropDownLabel_->setFont(platform::Font::boldSystemFont(17));
    layoutDropDown();
    navigationItem().setTitleView(dropDownButton_);
}

void TwoCardTableViewController::layoutDropDown()
{
    // The name centred in the title, the indicator just right of it.
    const Rect bounds = dropDownButton_->bounds();
    const double indicator = 12;
    // Room for the indicator and its gap of 4 is kept on both sides, so that the text stays
    // centred. In a title 180 wide the text gets at most 180 - 2 * 16 = 148: it then runs from 16
    // to 164 and the indicator from 168 to 180.
    const double textWidth = std::min(bounds.width() - 2 * (indicator + 4),
                                      dropDownLabel_->sizeThatFits({ bounds.width(), bounds.height() }).width);
    dropDownLabel_->setFrame(Rect((bounds.width() - textWidth) / 2, 0, textWidth, bounds.height()));
    dropDownIndicator_->setFrame(Rect(dropDownLabel_->frame().maxX() + 4, (bounds.height() - indicator) / 2, indicator,
                                      indicator));
}

void TwoCardTableViewController::showActionSheet()
{
    // A list that is still open goes first, so that its cover is not left on the window when
    // actionSheet_ takes the new one.
    dismissActionsheet();
    platform::Window* window = view()->window();
    if (!window || activityNames.empty())
        return;
    constexpr double kRowHeight = 44, kWidth = 140;
    // The cover goes on the window rather than on the screen's view, so that it also lies over the
    // navigation bar and a tap there closes the list too.
    auto cover = std::make_shared<platform::View>(window->bounds());
    cover->setBackgroundColor(platform::Color::clear());
    cover->setAccessibilityIdentifier("TwoCardTableViewController.filter");
    // Under the title, where the finger lifted.
    Rect title = dropDownButton_ ? dropDownButton_->convertRect(dropDownButton_->bounds(), window)
                                 : Rect(window->bounds().width() / 2, 20, 0, 44);
    // Centred under the title, with one row for each name. For a title centred at 187.5 whose
    // lower edge is at 64, three names give a panel at x 117.5 and y 68, 140 wide and 132 high.
    auto panel = std::make_shared<platform::View>(Rect(title.midX() - kWidth / 2, title.maxY() + 4, kWidth,
                                                       kRowHeight * double(activityNames.size())));
    panel->setBackgroundColor(platform::Color::rgb(40, 62, 84).withAlpha(0.9));
    panel->setCornerRadius(5);
    panel->setClipsToBounds(true);
    std::weak_ptr<TwoCardTableViewController> weakSelf =
        std::dynamic_pointer_cast<TwoCardTableViewController>(shared_from_this());
    for (std::size_t i = 0; i < activityNames.size(); ++i) {
        auto button = std::make_shared<platform::Button>(Rect(0, kRowHeight * double(i), kWidth, kRowHeight));
        qrb::setImageWithTitle(*button, nullptr, activityNames[i]);
        button->setTitleColor(platform::Color::whiteColor());
        // The action keeps its own copy of the name, because activityNames may change while the
        // panel is open.
        const std::string name = activityNames[i];
        button->addTarget(platform::ControlEvent::TouchUpInside, [weakSelf, name](platform::Control&) {
            if (auto self = weakSelf.lock())
                self->onTapButton(name);
        });
        panel->addSubview(button);
    }
    std::weak_ptr<platform::View> weakPanel = panel;
    cover->addGestureRecognizer(std::make_shared<platform::TapGestureRecognizer>(
        [weakSelf, weakPanel](platform::GestureRecognizer& tap) {
            auto self = weakSelf.lock();
            auto panel = weakPanel.lock();
            // Taps on the panel belong to its names.
            if (!self || (panel && panel->pointInside(tap.locationInView(panel.get()))))
                return;
            self->dismissActionsheet();
        }));
    cover->addSubview(panel);
    window->addSubview(cover);
    cover->setAlpha(0);
    platform::View::animate(kFilterFadeSeconds, [cover] { cover->setAlpha(1); });
    actionSheet_ = cover;
}

void TwoCardTableViewController::dismissActionsheet()
{
    // The member is emptied before the fade begins, so a second call during the fade does nothing
    // and showActionSheet can store a new cover meanwhile. The animation's closures keep the old
    // cover alive until it has left the window.
    auto cover = std::exchange(actionSheet_, nullptr);
    if (!cover)
        return;
    platform::View::animate(kFilterFadeSeconds, [cover] { cover->setAlpha(0); },
                            [cover](bool) { cover->removeFromSuperview(); });
}

void TwoCardTableViewController::onTapButton(const std::string& title)
{
    dismissActionsheet();
    // Looked up by name, since the list may have changed after the panel was built; a name that is
    // gone changes nothing.
    const auto it = std::find(activityNames.begin(), activityNames.end(), title);
    if (it == activityNames.end())
        return;
    const std::size_t index = std::size_t(it - activityNames.begin());
    activityName = title;
    // The two lists run in parallel. A name without a type at its position, such as the third name
    // when there are two types, gets an empty type.
    activityType = index < activityTypes.size() ? activityTypes[index] : std::string();
    if (dropDownLabel_) {
        dropDownLabel_->setText(title);
        layoutDropDown();
    }
    for (auto& tab : tabs_) {
        tab.items.items_.clear();
        // The version must go up with each change of the items, because shownState compares
        // versions and not contents.
        ++tab.itemsVersion;
    }
    reloadTab(0);
    reloadTab(1);
    refresh();
}

// --- Loading ---

void TwoCardTableViewController::triggerPullToRefresh()
{
    // Set before the pause, so that scrollViewDidEndDragging already refuses a second pull during
    // it. finishLoading clears it again through stopPullToRefresh.
    pullLoading_ = true;
    if (pullIndicator_)
        pullIndicator_->startAnimating();
    if (auto table = firstTableView()) {
        std::weak_ptr<TableView> weakTable = table;
        platform::View::animate(kPullOpenSeconds, [weakTable] {
            auto table = weakTable.lock();
            if (!table)
                return;
            // The inset keeps room for the spinner above the rows; with the offset alone the list
            // would spring back to its top.
            table->setContentInset({ kPullToRefreshHeight, 0, 0, 0 });
            // A list resting at its top opens to show the spinner.
            if (!table->isDragging() && table->contentOffset().y <= 0)
                table->setContentOffset({ table->contentOffset().x, -kPullToRefreshHeight });
        });
    }
    std::weak_ptr<TwoCardTableViewController> weakSelf =
        std::dynamic_pointer_cast<TwoCardTableViewController>(shared_from_this());
    // The screen is held weakly during the pause: if it goes before the time is up, no request is
    // sent.
    platform::DispatchQueue::main().asyncAfter(kPullToRefreshDelay, [weakSelf] {
        if (auto self = weakSelf.lock())
            self->refreshTab(0);
    });
}

void TwoCardTableViewController::refresh()
{
    statusChangeTo(displayStatus_);
    triggerPullToRefresh();
}

// A refreshStatus of 0 starts again at the first page; 1 asks for the page after those already
// loaded.
void TwoCardTableViewController::refreshTab(int tab) { requestTableViewDataSource(tab, 0); }

void TwoCardTableViewController::loadMoreData(int tab) { requestTableViewDataSource(tab, 1); }

// Changes the held items only. Neither the table nor the store is told, so the caller has to
// delete the row or reload. A row out of range, such as row 5 of 5 items, gives false and changes
// nothing.
bool TwoCardTableViewController::removeActivityAt(int tab, int row)
{
    auto& items = tabs_[tabIndex(tab)].items.items_;
    if (row < 0 || row >= static_cast<int>(items.size()))
        return false;
    items.erase(items.begin() + row);
    ++tabs_[tabIndex(tab)].itemsVersion;
    return true;
}

// The new item belongs to no page and has its own allocation. As with removeActivityAt, the table
// shows the change only once the caller reloads it.
bool TwoCardTableViewController::replaceActivityAt(int tab, int row, Json item)
{
    auto& items = tabs_[tabIndex(tab)].items.items_;
    if (row < 0 || row >= static_cast<int>(items.size()))
        return false;
    // The page the row came in stays as it was: the store may be writing it.
    items[std::size_t(row)] = std::make_shared<const Json>(std::move(item));
    ++tabs_[tabIndex(tab)].itemsVersion;
    return true;
}

// Together with the API name, this text tells the store which list is meant. Reads and writes both
// take it from here, so that a page written under one filter is looked for under the same one.
std::optional<std::string> TwoCardTableViewController::cacheParam(int tab) const
{
    const Json param = requestParam(tab);
    if (param.is_null())
        return std::nullopt;
    return param.dump();
}

// What the rows of a tab depend on: the version of the items, whether a load-more row ends the
// list, whether the empty row is held back, and the table's height, from which the empty row gets
// its own. If two states are equal, a reload would bring the same rows again.
std::optional<TwoCardTableViewController::Tab::Shown> TwoCardTableViewController::shownState(int tab) const
{
    auto table = tableOf(tab);
    if (!table)
        return std::nullopt;
    const Tab& state = tabs_[tabIndex(tab)];
    return Tab::Shown { state.itemsVersion, state.hasMore, isFirstTimeRunning_, table->bounds().height() };
}

void TwoCardTableViewController::reloadTab(int tab)
{
    auto table = tableOf(tab);
    if (!table)
        return;
    tabs_[tabIndex(tab)].shown = shownState(tab);
    table->reloadData();
}

void TwoCardTableViewController::reloadTabIfChanged(int tab)
{
    // A cached page shown and then a request that failed at once (offline)
    // would otherwise make every row in sight twice.
    const Tab& state = tabs_[tabIndex(tab)];
    if (state.shown && state.shown == shownState(tab))
        return;
    reloadTab(tab);
}

namespace {

// A reload replaces every item: a long list's old items are let go of on
// another thread, so the main thread does not spend their frees before the
// new rows show. Read-only and shared, they go with the last holder of their
// page (this list, or the store once it has written them).
void releaseItemsForReload(std::vector<std::shared_ptr<const Json>>& items)
{
    if (items.size() > static_cast<std::size_t>(TwoCardTableViewController::kPageSize))
        platform::releaseOnGlobalQueue(std::move(items));
    // Needed after the move as well, since a moved-from vector is not guaranteed to be empty.
    items.clear();
}

// The parsed page becomes read-only and its entries join the items, each
// sharing the page (one allocation for the page, none per item). The page is
// handed back for the store to write from.
std::shared_ptr<const Json> appendSharedItems(std::vector<std::shared_ptr<const Json>>& items, Json parsed)
{
    auto page = std::make_shared<const Json>(std::move(parsed));
    if (!page->is_array())
        return page;
    items.reserve(items.size() + page->size());
    // Each pointer aims at one item but counts as a holder of the whole page, so the page lives
    // until the last of its items is dropped. The page is const, so its array does not grow and
    // the addresses stay good.
    for (const Json& item : *page)
        items.emplace_back(page, &item);
    return page;
}

// Runs the task once, the next time the main loop is about to rest (after
// the work under way, and where the window draws what it changed).
void whenMainLoopRests(std::function<void()> task)
{
    auto& loop = platform::RunLoop::main();
    // The observer needs its own id to remove itself, but the id is known only after it has been
    // added. The shared box lets the lambda read the value that is stored afterwards.
    auto id = std::make_shared<platform::RunLoop::ObserverId>(0);
    *id = loop.addBeforeWaitingObserver([id, task = std::move(task)]() mutable {
        platform::RunLoop::main().removeBeforeWaitingObserver(*id);
        if (auto run = std::exchange(task, nullptr))
            run();
    });
}

} // namespace

// Fills an empty tab from the store and sends no request; a tab that has items is left alone. The
// page count is not raised, as the stored page stands in for the server's first page and does not
// count as loaded.
void TwoCardTableViewController::showStoredPage(int tab)
{
    tab = tabIndex(tab);
    Tab& state = tabs_[tab];
    if (!state.items.empty())
        return;
    ++state.itemsVersion;
    appendSharedItems(state.items.items_, parseArrayOfDictionary(LocalCache::instance().queryMyListItems(
                                              requestAPI(tab), cacheParam(tab), 0, kPageSize)));
    if (!state.items.empty())
        reloadTab(tab);
}

// Loads one page of a tab. When no page is counted yet, the stored first page is shown while the
// server is asked; otherwise the rows stay and the reply is added below them.
void TwoCardTableViewController::requestTableViewDataSource(int tab, int refreshStatus)
{
    tab = tabIndex(tab);
    Tab& state = tabs_[tab];
    // Loading more while a page is still on its way would ask for the same
    // offset twice and add its items twice.
    if (refreshStatus == 1 && state.loading)
        return;
    const std::string api = requestAPI(tab);
    const Json param = requestParam(tab);
    LocalCache& store = LocalCache::instance();
    bool storedPageShown = false;
    if (refreshStatus == 0)
        state.pages = 0;
    // The count decides here, not refreshStatus: loading more in a tab whose first page never came
    // also begins with the stored page.
    if (state.pages == 0) {
        releaseItemsForReload(state.items.items_);
        ++state.itemsVersion;
        // The parsed page is this screen's own: its items move in, uncopied.
        appendSharedItems(state.items.items_,
                          parseArrayOfDictionary(store.queryMyListItems(api, cacheParam(tab), 0, kPageSize)));
        // Nothing stored and no successful reply so far means that the list is unknown, not empty.
        // numberOfRows then holds back the empty row and a HUD shows instead. Once the key is set,
        // an empty list shows its empty row at once.
        if (state.items.empty() && !store.getValueForKey(alreadyFetchedKey(api))) {
            isFirstTimeRunning_ = true;
            if (auto table = tableOf(tab))
                showHudInView(table);
        }
        storedPageShown = !state.items.empty();
        reloadTab(tab);
    }
    // The number of pages loaded is also the index of the next one: with two pages loaded, the
    // offset is 2 * kPageSize. Both numbers are sent as text.
    Json params = { { "limit", std::to_string(kPageSize) }, { "offset", std::to_string(state.pages * kPageSize) } };
    // Merged in after limit and offset, so a parameter of the same name replaces them.
    if (param.is_object())
        for (const auto& [key, value] : param.items())
            params[key] = value;
    state.loading = true;
    // A new number makes the tab's earlier requests stale. Their replies return before
    // finishLoading, so the loading flag stays set for the newest request.
    const std::uint64_t generation = ++state.generation;
    if (storedPageShown && requestAfterStoredPage_) {
        // Held like the request holds it: the reply still updates the store
        // for the next opening when the screen has gone.
        auto self = std::dynamic_pointer_cast<TwoCardTableViewController>(shared_from_this());
        whenMainLoopRests([self, tab, refreshStatus, generation, api, params = std::move(params)] {
            // A later request of the tab took its place before it went.
            if (self->tabs_[tab].generation == generation)
                self->sendRequest(tab, refreshStatus, generation, api, params);
        });
        return;
    }
    sendRequest(tab, refreshStatus, generation, api, params);
}

void TwoCardTableViewController::sendRequest(int tab, int refreshStatus, std::uint64_t generation,
                                             const std::string& api, const Json& params)
{
    // The request holds the screen until its reply has been handled.
    auto self = std::dynamic_pointer_cast<TwoCardTableViewController>(shared_from_this());
    QZClient::instance().requestOwnedWithAPI(api, ApiRequestMethod::GET, params,
        [self, tab, api, generation, refreshStatus](Json&& data, const std::optional<std::string>&,
                                                    const std::optional<std::string>& status) {
            // A reply overtaken by a later request of the tab (a refresh
            // while a page was coming) would put its page at the wrong place.
            if (self->tabs_[tab].generation != generation)
                return;
            // Done before the status is looked at, so that after a failure too the spinners stop
            // and the tab can load again.
            self->finishLoading(tab, refreshStatus);
            // A page that did not come changes nothing; the rows stay those
            // of the items held.
            if (!self->handleLowVersionIfNeeded(status) || status != "0") {
                self->reloadTabIfChanged(tab);
                return;
            }
            // The first tab's items lie at the top of the reply, the second's one level down under
            // "data". When that level is absent, the null noData stands in and the page comes out
            // empty. It is a named variable because takeTwoCardItems needs something it can move
            // from.
            Json noData;
            Json page = takeTwoCardItems(tab == 0 ? data
                                                  : (data.is_object() && data.contains("data") ? data["data"] : noData));
            // Set after an empty reply too: from then on an empty store stands for an empty list
            // and no longer for an unknown one.
            LocalCache::instance().storeValueForKey("true", alreadyFetchedKey(api));
            self->handleWithArray(std::move(page), tab);
            self->success(tab);
        });
}

void TwoCardTableViewController::finishLoading(int tab, int refreshStatus)
{
    Tab& state = tabs_[tabIndex(tab)];
    state.loading = false;
    if (auto table = tableOf(tab))
        hideHudInView(table);
    if (state.loadMore)
        state.loadMore->spinner()->stopAnimating();
    // Only the first table has the pull spinner, and a reply that brings a further page must not
    // close it.
    if (tabIndex(tab) == 0 && refreshStatus == 0)
        stopPullToRefresh();
}

void TwoCardTableViewController::stopPullToRefresh()
{
    // refreshNotFirst also ends up here without having opened the spinner; the flag keeps it from
    // closing what is not open.
    if (!pullLoading_)
        return;
    pullLoading_ = false;
    closePullToRefresh(pullIndicator_.get(), firstTableView());
}

// Takes in a page that arrived. With no pages counted it replaces the tab's items and the stored
// list; otherwise it is added to both. These choices read state.pages, so the count is raised only
// at the end.
void TwoCardTableViewController::handleWithArray(Json array, int tab)
{
    tab = tabIndex(tab);
    Tab& state = tabs_[tab];
    if (!array.is_array())
        array = Json::array();
    const std::string api = requestAPI(tab);
    const auto param = cacheParam(tab);
    LocalCache& store = LocalCache::instance();
    // Taken before the array is moved away. It also counts entries that parseArrayOfDictionary
    // drops, because paging depends on how many the server sent.
    const std::size_t pageSize = array.size();
    // A full page suggests that another follows; one entry fewer ends the list. If the total is an
    // exact multiple of kPageSize, one more request comes back empty, and only that sets hasMore
    // to false.
    state.hasMore = pageSize > std::size_t(kPageSize - 1);
    if (state.pages == 0) {
        releaseItemsForReload(state.items.items_);
        ++state.itemsVersion;
    }
    // The stored copy is for the next opening; what shows now is the page
    // itself, not the store's copy read back (a long first page took most of
    // its time in that round trip). The rows and the store share the page's
    // items: the store makes their text and writes it on its own queue while
    // the rows show, and any read of the list after this finds it there.
    auto page = appendSharedItems(state.items.items_, parseArrayOfDictionary(std::move(array)));
    const bool hasItems = page->is_array() && !page->empty();
    // An empty first page clears the stored list, or items gone from the server would show again
    // at the next opening. An empty later page leaves the store as it is.
    if (state.pages == 0) {
        if (hasItems)
            store.replaceMyListItems(api, param, page);
        else
            store.removeMyListItems(api, param);
    } else if (hasItems) {
        store.insertMyListItems(api, param, page);
    }
    if (hasItems) {
        // Raised again because items were added. afterDataLoad comes before the reload, so that
        // whatever it changes is in the rows when they are made.
        ++state.itemsVersion;
        afterDataLoad(tab);
    }
    reloadTab(tab);
    if (state.loadMore)
        state.loadMore->spinner()->stopAnimating();
    dataSourceDidFinishLoadingNewData(tab);
    // An empty page is not counted: a list that is still empty stays at 0, and its next load
    // begins with the stored page again.
    if (pageSize > 0)
        ++state.pages;
}

// Reloads in a single request everything the open tab has loaded, so that the list keeps its
// length: with three pages loaded it asks for 3 * kPageSize items from offset 0. Nothing is
// cleared beforehand, so the old rows stay until the reply is there.
void TwoCardTableViewController::refreshNotFirst()
{
    const int tab = tabIndex(displayStatus_);
    const std::int64_t loaded = tabs_[tab].pages;
    const std::string api = requestAPI(tab);
    Json params = { { "limit", std::to_string(loaded * kPageSize) }, { "offset", "0" } };
    const Json param = requestParam(tab);
    if (param.is_object())
        for (const auto& [key, value] : param.items())
            params[key] = value;
    tabs_[tab].loading = true;
    const std::uint64_t generation = ++tabs_[tab].generation;
    auto self = std::dynamic_pointer_cast<TwoCardTableViewController>(shared_from_this());
    QZClient::instance().requestOwnedWithAPI(api, ApiRequestMethod::GET, params,
        [self, tab, api, loaded, generation](Json&& data, const std::optional<std::string>&,
                                             const std::optional<std::string>& status) {
            if (self->tabs_[tab].generation != generation)
                return;
            self->finishLoading(tab, 0);
            // Makes handleWithArray replace the items and the stored list instead of adding to
            // them.
            self->tabs_[tab].pages = 0;
            if (!self->handleLowVersionIfNeeded(status)) {
                self->reloadTab(tab);
                return;
            }
            if (status == "0") {
                LocalCache::instance().storeValueForKey("true", alreadyFetchedKey(api));
                self->handleWithArray(takeTwoCardItems(data), tab);
                self->success(tab);
            }
            // handleWithArray counted the long reply as one page. With the old count back, three
            // in the example, the next page is asked for at offset 3 * kPageSize. A failed reply
            // gets its count back here as well.
            self->tabs_[tab].pages = loaded;
        });
}

// True means only that the reply may be handled further, not that it succeeded: a missing or
// unreadable status gives true as well. The callers therefore still compare the status with "0".
bool TwoCardTableViewController::handleLowVersionIfNeeded(const std::optional<std::string>& status)
{
    if (twoCardStatusCode(status) != kLowVersionStatus)
        return true;
    // Once shown, the overlay is all the screen holds; it stays.
    if (!lowVersionView_)
        lowVersionView_ = QRBLowVersionView::showInView(view());
    // The buttons sit in the navigation bar, which an overlay inside the screen's view does not
    // cover, so they are taken away separately.
    navigationItem().setRightBarButtonItems({});
    return false;
}

// Has to follow handleWithArray. When the very first reply is empty, that method reloads while
// isFirstTimeRunning_ is still true, and the table shows no row. Clearing the flag changes
// shownState, so the reload below brings up the empty row. If the flag was already false, the
// state is usually unchanged and nothing is made twice.
void TwoCardTableViewController::success(int tab)
{
    if (isFirstTimeRunning_) {
        if (auto table = tableOf(tab))
            hideHudInView(table);
    }
    isFirstTimeRunning_ = false;
    // The rows may have been hidden while nothing was known.
    reloadTabIfChanged(tab);
}

void TwoCardTableViewController::firstSuccess() { success(0); }

void TwoCardTableViewController::secondSuccess() { success(1); }

void TwoCardTableViewController::dataSourceDidFinishLoadingNewData(int tab)
{
    auto table = tableOf(tab);
    if (!table)
        return;
    std::weak_ptr<TableView> weakTable = table;
    // Takes back the room that triggerPullToRefresh made above the rows. The table is held weakly,
    // as it may go before the animation runs.
    platform::View::animate(0.3, [weakTable] {
        if (auto table = weakTable.lock())
            table->setContentInset({});
    });
}

// --- Table callbacks ---

int TwoCardTableViewController::tabOf(const TableView& table) const
{
    // Any table but the second counts as tab 0, so a method that may be handed some other table
    // has to check first, as numberOfRows does.
    return secondTableView().get() == &table ? 1 : 0;
}

// Gives null for a tab other than 0 or 1 and for a row out of range. The pointer leads into the
// held items, so it must not be kept beyond a change of the list.
const Json* TwoCardTableViewController::objectForIndex(const IndexPath& indexPath, int tab) const
{
    if (tab != 0 && tab != 1)
        return nullptr;
    const auto& items = tabs_[tab].items;
    if (indexPath.row < 0 || std::size_t(indexPath.row) >= items.size())
        return nullptr;
    return &items[std::size_t(indexPath.row)];
}

bool TwoCardTableViewController::shouldShowEmptyCellInTableView(const TableView& table) const
{
    if (&table == firstTableView().get())
        return tabs_[0].items.empty();
    if (&table == secondTableView().get())
        return tabs_[1].items.empty();
    return false;
}

int TwoCardTableViewController::numberOfRows(TableView& table, int)
{
    if (&table != firstTableView().get() && &table != secondTableView().get())
        return 0;
    // An empty list has one row, for the empty cell, or none while the first reply is awaited.
    if (shouldShowEmptyCellInTableView(table))
        return isFirstTimeRunning_ ? 0 : 1;
    return int(tabs_[tabOf(table)].items.size());
}

std::optional<double> TwoCardTableViewController::heightForRow(TableView& table, const IndexPath& indexPath)
{
    if (&table != firstTableView().get() && &table != secondTableView().get())
        return 0.0;
    // Most of the table's height, so that the cell's centred text stands near the middle: a table
    // 500 high gives a row of 400. cellForRow does the same sum to place the picture, and the two
    // must agree.
    if (shouldShowEmptyCellInTableView(table))
        return std::max(0.0, table.bounds().height() - 100);
    return tabOf(table) == 1 ? secondCellHeight(indexPath) : firstCellHeight(indexPath);
}

std::shared_ptr<platform::TableViewCell> TwoCardTableViewController::cellForRow(TableView& table,
                                                                                 const IndexPath& indexPath)
{
    if (shouldShowEmptyCellInTableView(table) && emptyCell_) {
        // The picture stands above the row's centred text.
        if (blankPageImage_) {
            // In a table 500 high the row is 400 high and its text is centred at 200. A picture
            // 100 high goes to y 200 - 100 - 16 = 84 and ends at 184, which is 16 above the text's
            // centre line. A picture too tall for that starts at 0.
            const double rowHeight = std::max(0.0, table.bounds().height() - 100);
            const platform::Size size = blankPageImage_->sizeThatFits({});
            blankPageImage_->setFrame(Rect((table.bounds().width() - size.width) / 2,
                                           std::max(0.0, rowHeight / 2 - size.height - 16), size.width, size.height));
        }
        return emptyCell_;
    }
    const int tab = tabOf(table);
    const int rows = numberOfRows(table, indexPath.section);
    // With several sections, only the end of the last one has the load-more row.
    const bool lastSection = indexPath.section + 1 == numberOfSections(table);
    if (lastSection && indexPath.row + 1 == rows && tabs_[tab].hasMore)
        return loadMoreCell(tab);
    std::shared_ptr<platform::TableViewCell> cell;
    if (const Json* item = objectForIndex(indexPath, tab))
        cell = cellForObject(*item, table);
    // The table needs a cell for each row it asks about, so a row without an item, or one for
    // which cellForObject returns nothing, gets a blank one.
    if (!cell)
        cell = std::make_shared<platform::TableViewCell>();
    return cell;
}

bool TwoCardTableViewController::shouldHighlightRow(TableView& table, const IndexPath&)
{
    return !shouldShowEmptyCellInTableView(table);
}

void TwoCardTableViewController::didSelectRow(TableView& table, const IndexPath& indexPath)
{
    // Done before any early return, so that no row stays marked when the tap leads nowhere.
    table.deselectRow(indexPath, true);
    if (shouldShowEmptyCellInTableView(table))
        return;
    const int tab = tabOf(table);
    // The load-more row stands for the next page, not for an item.
    if (tabs_[tab].hasMore && indexPath.row + 1 == numberOfRows(table, indexPath.section))
        return;
    // Copied: the tap may change the list.
    if (const Json* item = objectForIndex(indexPath, tab)) {
        const Json tapped = *item;
        didTapCellForObject(tapped);
    }
}

void TwoCardTableViewController::scrollViewDidEndDragging(platform::ScrollView& scrollView, bool)
{
    // Let go far enough past the top of the first list: it reloads, once,
    // however often it is pulled while the reload runs.
    if (&scrollView != firstTableView().get() || pullLoading_ || isShowingLowVersion())
        return;
    // The offset is negative while the list is pulled below its top. The pull counts once the
    // whole height of the spinner's view is uncovered.
    if (scrollView.contentOffset().y > -kPullToRefreshHeight)
        return;
    triggerPullToRefresh();
}

void TwoCardTableViewController::scrollViewDidScroll(platform::ScrollView& scrollView)
{
    // Scrolling the first table's load-more row into sight asks for the next
    // page. Only a scroll does: a reload after a failed page shows the row
    // again without asking again and again.
    auto table = firstTableView();
    Tab& state = tabs_[0];
    // The loading flag stays set from the request to its reply, so the many scroll events in
    // between ask for the page once.
    if (&scrollView != table.get() || !state.hasMore || state.loading || state.items.empty())
        return;
    const int rows = table->numberOfRows(0);
    if (rows == 0)
        return;
    const Rect last = table->rectForRow(IndexPath::forRow(rows - 1, 0));
    const double bottom = scrollView.contentOffset().y + scrollView.bounds().height();
    // The row is in sight once its top lies above the lower edge of the visible part. For a last
    // row starting at 880 in a table 500 high, an offset of 400 gives 900 and loads; an offset of
    // 380 gives 880 and does not yet.
    if (last.y() >= bottom)
        return;
    // finishLoading stops this spinner when the reply comes, whether or not it brought a page.
    loadMoreCell(0)->spinner()->startAnimating();
    loadMoreData(0);
}
