#include "crm/sales/CrmDetailParts.h"

#include <algorithm>

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "crm/foundation/CrmUtil.h"
#include "crm/foundation/views/CrmColors.h"
#include "crm/sales/CrmBaseCommentCell.h"
#include "crm/sales/CrmComment.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"

namespace crmdetailparts {

// When a detail page's list last moved: one value for the process, so that
// the floating button comes back only once scrolling has stopped.
double gLastScrollTime = 0;

} // namespace crmdetailparts

CrmDetailParts::CrmDetailParts(std::function<void()> relayout)
    : relayout_(std::move(relayout))
{
}

// --- Views ---

std::shared_ptr<platform::View> CrmDetailParts::makeRootView(const char* tableIdentifier, const char* headerIdentifier,
                                                             double headerHeight)
{
    auto root = std::make_shared<platform::View>(platform::MainScreen::bounds());
    root->setBackgroundColor(kCrmBackgroundColor);
    tableView_ = std::make_shared<platform::TableView>(root->bounds(), platform::TableViewStyle::Plain);
    tableView_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    tableView_->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
    tableView_->setAccessibilityIdentifier(tableIdentifier);
    root->addSubview(tableView_);

    headerView_ = std::make_shared<platform::View>(platform::Rect(0, 0, root->bounds().width(), headerHeight));
    headerView_->setBackgroundColor(platform::Color::rgb(41, 151, 236));
    headerView_->setClipsToBounds(true);
    headerView_->setAccessibilityIdentifier(headerIdentifier);
    root->addSubview(headerView_);
    return root;
}

void CrmDetailParts::startListBelowHeader(double insetTop)
{
    tableView_->setBackgroundColor(kCrmBackgroundColor);
    tableView_->setContentInset({ insetTop, 0, 0, 0 });
    tableView_->setContentOffset({ 0, -insetTop });
}

double CrmDetailParts::stretchedHeaderHeight(double offsetY, double rest)
{
    return offsetY >= -rest ? rest : -offsetY;
}

const std::shared_ptr<platform::Label>& CrmDetailParts::titleLabel()
{
    if (titleLabel_)
        return titleLabel_;
    titleContainer_ = std::make_shared<platform::View>(platform::Rect(0, 0, 160, 44));
    titleContainer_->setClipsToBounds(true);
    titleLabel_ = std::make_shared<platform::Label>(platform::Rect(0, kTitleDrop, 160, 44));
    titleLabel_->setFont(platform::Font::boldSystemFont(17));
    titleLabel_->setTextAlignment(platform::TextAlignment::Center);
    titleLabel_->setTextColor(platform::Color::whiteColor());
    titleContainer_->addSubview(titleLabel_);
    return titleLabel_;
}

const std::shared_ptr<platform::View>& CrmDetailParts::titleContainer()
{
    titleLabel();
    return titleContainer_;
}

const std::shared_ptr<platform::Button>& CrmDetailParts::makeButton(const char* identifier, std::function<void()> tap,
                                                                  platform::View* into)
{
    if (button_)
        return button_;
    button_ = std::make_shared<platform::Button>(platform::Rect(0, 0, kButtonSide, kButtonSide));
    button_->setImage(bundleImage("crm_add_comment_icon"));
    button_->setAccessibilityIdentifier(identifier);
    button_->addTarget(platform::ControlEvent::TouchUpInside, [tap = std::move(tap)](platform::Control&) { tap(); });
    if (into)
        into->addSubview(button_);
    return button_;
}

void CrmDetailParts::listDidScroll()
{
    using crmdetailparts::gLastScrollTime;
    const double now = platform::RunLoop::main().now();
    gLastScrollTime = now;
    std::weak_ptr<CrmDetailParts> weak = shared_from_this();
    const auto relayout = [weak] {
        if (auto parts = weak.lock(); parts && parts->relayout_)
            parts->relayout_();
    };
    if (button_ && buttonToBottom_ > -kButtonSide) {
        buttonToBottom_ = -kButtonSide;
        button_->setAlpha(0.5);
        platform::View::animate(0.3, relayout);
    }
    platform::RunLoop::main().schedule(0.3, [weak, now, relayout] {
        auto parts = weak.lock();
        if (!parts || gLastScrollTime != now)
            return;
        parts->buttonToBottom_ = kButtonMargin;
        platform::View::animate(0.3, relayout, [weak](bool) {
            if (auto later = weak.lock(); later && later->button_)
                later->button_->setAlpha(1);
        });
    });
}

const std::shared_ptr<platform::View>& CrmDetailParts::makeBlankView(double imageTop, const char* arrowIdentifier)
{
    if (blankView_)
        return blankView_;
    const auto size = platform::MainScreen::bounds().size;
    blankView_ = CrmUtil::blankBackgroundViewWithTitle("", kBlankText, bundleImage("crm_comment_blank"), imageTop, size);
    blankView_->setBackgroundColor(kCrmBackgroundColor);
    if (arrowIdentifier) {
        auto arrow = bundleImage("crm_customer_detail_back_arrow");
        blankArrow_ = std::make_shared<platform::ImageView>(arrow ? arrow->resizableImage({ 5, 0, 25, 0 }) : nullptr);
        blankArrow_->setAccessibilityIdentifier(arrowIdentifier);
        blankView_->addSubview(blankArrow_);
    }
    return blankView_;
}

void CrmDetailParts::layoutButtonAndArrow(const platform::Rect& bounds, double arrowTop)
{
    const double w = bounds.width();
    if (button_)
        button_->setFrame({ w - kButtonMargin - kButtonSide, bounds.height() - buttonToBottom_ - kButtonSide, kButtonSide,
            kButtonSide });
    if (blankArrow_) {
        const double buttonTop = bounds.height() - kButtonMargin - kButtonSide;
        const double width = blankArrow_->image() ? blankArrow_->image()->size().width : 20;
        blankArrow_->setFrame({ w - 47 - width / 2, arrowTop, width, std::max(0.0, buttonTop - 23 - arrowTop) });
    }
}

// --- Loading overlay ---

void CrmDetailParts::showHud(const std::shared_ptr<platform::View>& view)
{
    if (hudShown_ || !view)
        return;
    hudShown_ = true;
    showHudInView(view);
}

void CrmDetailParts::hideHud(const std::shared_ptr<platform::View>& view)
{
    if (!hudShown_)
        return;
    hudShown_ = false;
    hideHudInView(view);
}

// --- Timeline ---

void CrmDetailParts::setComments(std::vector<std::shared_ptr<CrmComment>> comments)
{
    comments_ = std::move(comments);
    rowHeights_.clear();
    heldIds_.clear();
    for (const auto& comment : comments_)
        if (auto id = comment ? comment->commentId() : std::nullopt)
            heldIds_.insert(*id);
}

void CrmDetailParts::takePage(const std::vector<std::shared_ptr<CrmComment>>& page, bool replace)
{
    if (replace) {
        comments_.clear();
        heldIds_.clear();
        rowHeights_.clear();
    }
    for (const auto& comment : page) {
        if (!comment)
            continue;
        if (auto id = comment->commentId(); id && !heldIds_.insert(*id).second)
            continue;
        comments_.push_back(comment);
    }
}

std::shared_ptr<CrmComment> CrmDetailParts::commentAt(const platform::IndexPath& path) const
{
    if (path.row < 0 || static_cast<std::size_t>(path.row) >= comments_.size())
        return nullptr;
    return comments_[static_cast<std::size_t>(path.row)];
}

double CrmDetailParts::rowHeight(const platform::IndexPath& path, const std::string& cellClass)
{
    auto comment = commentAt(path);
    if (!comment)
        return 0.0;
    // A follow-up's text never changes while it is held: each is measured
    // once, not at every reload of a long timeline.
    const auto known = rowHeights_.find(comment.get());
    if (known != rowHeights_.end())
        return known->second;
    const double height = crmCommentCellHeight(cellClass, *comment);
    rowHeights_.emplace(comment.get(), height);
    return height;
}

void CrmDetailParts::showInCell(platform::TableViewCell& cell, const platform::IndexPath& path) const
{
    auto* row = dynamic_cast<CrmBaseCommentCell*>(&cell);
    auto comment = row ? commentAt(path) : nullptr;
    if (!comment)
        return;
    // The row already holding this follow-up is not filled again, but its
    // counts may have changed in place since (a detail handed them back).
    if (row->comment() != comment)
        row->setComment(comment);
    else
        row->showCounts();
}

std::shared_ptr<platform::View> CrmDetailParts::sectionGap()
{
    auto gap = std::make_shared<platform::View>(platform::Rect(0, 0, platform::MainScreen::bounds().width(), 10));
    gap->setBackgroundColor(platform::Color::clear());
    return gap;
}

// --- Paging ---

void CrmDetailParts::restart()
{
    offset_ = 0;
    ++generation_;
}

std::optional<CrmDetailParts::PageTicket> CrmDetailParts::beginPage()
{
    if (pageInFlight_)
        return std::nullopt;
    pageInFlight_ = true;
    return PageTicket { generation_, offset_ };
}

bool CrmDetailParts::pageLanded(const PageTicket& ticket)
{
    pageInFlight_ = false;
    return ticket.generation == generation_ && ticket.offset == offset_;
}

void CrmDetailParts::loadPage(const PageRequest& request, std::function<void(bool)> landed,
                              std::function<void()> askAgain)
{
    const auto ticket = beginPage();
    if (!ticket)
        return;
    std::weak_ptr<CrmDetailParts> weak = shared_from_this();
    const auto settle = [weak, ticket = *ticket, landed = std::move(landed), askAgain = std::move(askAgain)](
                            const std::vector<std::shared_ptr<CrmComment>>* page) {
        auto parts = weak.lock();
        if (!parts)
            return;
        if (!parts->pageLanded(ticket)) {
            if (askAgain)
                askAgain();
            return;
        }
        if (page)
            parts->takePage(*page, ticket.offset == 0);
        if (landed)
            landed(page != nullptr);
    };
    request(ticket->offset, [settle](const std::vector<std::shared_ptr<CrmComment>>& page) { settle(&page); },
        [settle](const std::string&, const std::string&) { settle(nullptr); });
}

void CrmDetailParts::closeIfOnTop(const std::weak_ptr<platform::ViewController>& screen)
{
    auto shown = screen.lock();
    if (!shown)
        return;
    auto top = topMostViewController();
    if (top && (top == shown || top == shown->navigationController()))
        popOrDismissTop(true);
}
