#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/graphics/Geometry.h"

class CrmComment;
namespace platform {
class Button;
class ImageView;
class Label;
class TableView;
class TableViewCell;
class View;
class ViewController;
struct IndexPath;
}

// What the detail pages of a customer and of an opportunity are made of
// alike: a list under a blue header that stretches when the list is pulled
// down, a title that slides into the bar as the header goes, the record's
// follow-ups as a timeline, a round floating button that slides away while
// the list moves and comes back once it rests, the empty timeline's picture
// with an arrow pointing at that button, and the loading overlay. The page
// owns one, places the parts in its own layout and reads and writes the
// timeline through it. Main thread.
//
// The timeline keeps one page request in flight: a page asked for a list the
// page has restarted meanwhile (or at another offset) does not count, a
// follow-up already held is never shown twice, and each row is measured once
// while it is held.
class CrmDetailParts : public std::enable_shared_from_this<CrmDetailParts> {
public:
    static constexpr double kButtonSide = 54;
    static constexpr double kButtonMargin = 20;
    static constexpr double kTitleDrop = 44;
    static constexpr const char* kBlankText = "还没有跟进记录哦，\n点击右下角按钮添加跟进吧~";
    static constexpr const char* kNoNetwork = "当前网络不可用!";
    static constexpr const char* kEmptyComment = "请填写内容";
    static constexpr const char* kSendFailed = "发送失败";

    // `relayout` lays the owning page's parts out again; the button's slide
    // runs it inside its animations. It must not keep the page alive.
    explicit CrmDetailParts(std::function<void()> relayout);

    // --- Views ---
    // The page's root view: the list over all of it and the header above,
    // both named for the screen driver.
    std::shared_ptr<platform::View> makeRootView(const char* tableIdentifier, const char* headerIdentifier,
                                                 double headerHeight);
    const std::shared_ptr<platform::TableView>& tableView() const { return tableView_; }
    const std::shared_ptr<platform::View>& headerView() const { return headerView_; }
    // The list starts below a header of `insetTop`, scrolled to its top.
    void startListBelowHeader(double insetTop);
    // A header that never gets lower than `rest` and stretches as the list
    // is pulled down beyond it.
    static double stretchedHeaderHeight(double offsetY, double rest);

    // The bar's title: a white bold label in a clipping container, made on
    // first use, resting kTitleDrop below the container's top (out of sight).
    const std::shared_ptr<platform::Label>& titleLabel();
    const std::shared_ptr<platform::View>& titleContainer();
    bool hasTitleLabel() const { return titleLabel_ != nullptr; }

    // The floating button with the follow-up picture; added to `into` when
    // there is one. Made once.
    const std::shared_ptr<platform::Button>& makeButton(const char* identifier, std::function<void()> tap,
                                                       platform::View* into);
    const std::shared_ptr<platform::Button>& button() const { return button_; }
    // The button's distance above the bottom edge: kButtonMargin at rest,
    // minus its side while the list moves.
    double buttonToBottom() const { return buttonToBottom_; }
    // The list moved: the button slides away at half opacity and comes back
    // 0.3 s after the last move of any detail page's list.
    void listDidScroll();

    // The empty timeline: its picture `imageTop` from the top, and, given an
    // identifier, the arrow down to the button. Made once, hidden or not as
    // the page wants.
    const std::shared_ptr<platform::View>& makeBlankView(double imageTop, const char* arrowIdentifier);
    const std::shared_ptr<platform::View>& blankView() const { return blankView_; }
    const std::shared_ptr<platform::ImageView>& blankArrow() const { return blankArrow_; }
    // Places the button at the right edge of `bounds`, and the arrow from
    // `arrowTop` down to 23 points above the button at rest.
    void layoutButtonAndArrow(const platform::Rect& bounds, double arrowTop);

    // --- Loading overlay ---
    void showHud(const std::shared_ptr<platform::View>& view);
    void hideHud(const std::shared_ptr<platform::View>& view);
    bool hudShown() const { return hudShown_; }

    // --- Timeline ---
    const std::vector<std::shared_ptr<CrmComment>>& comments() const { return comments_; }
    // Replaces the rows (the stored page, say).
    void setComments(std::vector<std::shared_ptr<CrmComment>> comments);
    // Appends a page, or replaces the rows with it; follow-ups held already
    // are left out.
    void takePage(const std::vector<std::shared_ptr<CrmComment>>& page, bool replace);
    std::shared_ptr<CrmComment> commentAt(const platform::IndexPath& path) const;
    // The row's height as a cell of `cellClass` lays it out, measured once.
    double rowHeight(const platform::IndexPath& path, const std::string& cellClass);
    // A cell about to show gets its row's follow-up.
    void showInCell(platform::TableViewCell& cell, const platform::IndexPath& path) const;
    // The clear 10-point gap above the timeline.
    static std::shared_ptr<platform::View> sectionGap();

    // --- Paging ---
    struct PageTicket {
        std::uint64_t generation = 0;
        std::int64_t offset = 0;
    };
    std::int64_t offset() const { return offset_; }
    bool pageInFlight() const { return pageInFlight_; }
    // The list starts again from its first page.
    void restart();
    // The ticket of the next page; none while one is on its way.
    std::optional<PageTicket> beginPage();
    // The page of `ticket` landed: whether it still is the list's next page
    // (otherwise the page asks again).
    bool pageLanded(const PageTicket& ticket);
    // The next page starts after the rows held.
    void offsetToRows() { offset_ = static_cast<std::int64_t>(comments_.size()); }
    // How a page is asked for: from `offset`, answering `page` or `failed`.
    using PageBlock = std::function<void(const std::vector<std::shared_ptr<CrmComment>>&)>;
    using FailureBlock = std::function<void(const std::string& message, const std::string& status)>;
    using PageRequest = std::function<void(std::int64_t offset, PageBlock page, FailureBlock failed)>;
    // Asks for the next page unless one is on its way. A page that still
    // counts joins the rows (the first replaces them) and `landed` runs
    // with true; a failure runs it with false; a page the list no longer
    // wants runs `askAgain` instead. The blocks must not keep the page alive.
    void loadPage(const PageRequest& request, std::function<void(bool)> landed, std::function<void()> askAgain);

    // A composer that is still the top screen closes (once its follow-up
    // went out).
    static void closeIfOnTop(const std::weak_ptr<platform::ViewController>& screen);

private:
    std::function<void()> relayout_;
    std::shared_ptr<platform::TableView> tableView_;
    std::shared_ptr<platform::View> headerView_;
    std::shared_ptr<platform::View> titleContainer_;
    std::shared_ptr<platform::Label> titleLabel_;
    std::shared_ptr<platform::Button> button_;
    double buttonToBottom_ = kButtonMargin;
    std::shared_ptr<platform::View> blankView_;
    std::shared_ptr<platform::ImageView> blankArrow_;
    bool hudShown_ = false;

    std::vector<std::shared_ptr<CrmComment>> comments_;
    // The ids of the follow-ups held, kept beside them so that a page checks
    // its rows against them without going over every row held.
    std::unordered_set<std::int64_t> heldIds_;
    std::unordered_map<const CrmComment*, double> rowHeights_;
    std::int64_t offset_ = 0;
    std::uint64_t generation_ = 0;
    bool pageInFlight_ = false;
};
