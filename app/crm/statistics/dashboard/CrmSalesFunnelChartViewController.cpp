/*
 * Shows the sales funnel with a card for the picked stage and opens that stage's opportunities.
 * initUI builds the views, then creates the data source, which starts the first load. Touches on
 * the funnel arrive in stageSelected, which fills the card and keeps the stage's progress in
 * touchedProgress_; the detail button filters its list by that value. The people live in the
 * source's search parameters, which the toolbar, the loads and the opened list all read.
 */
#include "crm/statistics/dashboard/CrmSalesFunnelChartViewController.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/AppGlue.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "shell/QZPlaceholderViewController.h"
#include "crm/customers/CrmCustomerSearchParam.h"
#include "crm/foundation/CrmUtil.h"
#include "crm/sales/CrmOpportunitySearchParam.h"
#include "crm/statistics/charts/CrmFunnelChart.h"
#include "crm/statistics/dashboard/CrmChartScreenParts.h"
#include "crm/statistics/dashboard/CrmSalesFunnelChart.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

using platform::Color;
using platform::Font;
using platform::Rect;

namespace {
constexpr double kFunnelHeaderHeight = 70;
}

CrmSalesFunnelChartViewController::~CrmSalesFunnelChartViewController()
{
    // Ends observation under this pointer, so that a later notice can't reach a destroyed
    // controller.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void CrmSalesFunnelChartViewController::viewDidLoad()
{
    QZViewController::viewDidLoad();
    // Comes before the notice is hooked up, so refreshData finds the funnel and its source in
    // place.
    initUI();
    crmRefreshOnNotice(*this, "crmCustomerOppChanged", &CrmSalesFunnelChartViewController::refreshData);
}

void CrmSalesFunnelChartViewController::initUI()
{
    setTitle("机会漏斗");
    auto root = view();
    root->setBackgroundColor(kCrmChartScreenBackground);
    // A view that has no size yet is laid out as 320 by 480; zero would give the cards negative
    // widths.
    const double width = root->bounds().width() > 0 ? root->bounds().width() : 320;
    const double height = root->bounds().height() > 0 ? root->bounds().height() : 480;
    std::weak_ptr<CrmSalesFunnelChartViewController> weak = std::static_pointer_cast<CrmSalesFunnelChartViewController>(shared_from_this());
    toolbar_ = std::make_shared<platform::View>(Rect(0, 0, width, kCrmChartToolbarHeight));
    toolbar_->setBackgroundColor(Color::whiteColor());
    CrmUtil::addShadowToView(*toolbar_);
    userButton_ = std::make_shared<platform::Button>(Rect(10, 0, width - 20, kCrmChartToolbarHeight));
    userButton_->setTitleColor(Color::rgb(102, 102, 102));
    userButton_->titleLabel()->setFont(Font::systemFont(14));
    userButton_->setAccessibilityIdentifier("CrmSalesFunnelChart.users");
    userButton_->setTitleColor(Color::rgb(40, 136, 229), platform::ControlState::Selected);
    userButton_->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto self = weak.lock())
            self->userButtonTapped();
    });
    toolbar_->addSubview(userButton_);
    auto header = crmChartCard(Rect(10, kCrmChartHeaderTop, width - 20, kFunnelHeaderHeight));
    // Splits the card's width, less 100 kept for the button side, into thirds: one for the count
    // and two for the longer amount. At a width of 320 that is about 66.7 and 133.3.
    const double third = (width - 20 - 100) / 3;
    nameLabel_ = crmChartLabel(Rect(12, 10, width - 130, 22), Font::systemFont(15), Color::rgb(51, 51, 51), "CrmSalesFunnelChart.name");
    countLabel_ = crmChartLabel(Rect(12, 36, third, 26), Font::boldSystemFont(18), Color::rgb(51, 51, 51), "CrmSalesFunnelChart.count");
    amountLabel_ = crmChartLabel(Rect(12 + third, 36, 2 * third, 26), Font::boldSystemFont(18), Color::rgb(51, 51, 51), "CrmSalesFunnelChart.amount");
    for (const auto& label : { nameLabel_, countLabel_, amountLabel_ })
        header->addSubview(label);
    auto detail = std::make_shared<platform::Button>(Rect(width - 20 - 90, 0, 90, kFunnelHeaderHeight));
    detail->setTitle("查看机会");
    detail->setTitleColor(Color::rgb(40, 136, 229));
    detail->titleLabel()->setFont(Font::systemFont(13));
    detail->setAccessibilityIdentifier("CrmSalesFunnelChart.detail");
    detail->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto self = weak.lock())
            self->tappedDetailButton();
    });
    header->addSubview(detail);
    const double top = kCrmChartHeaderTop + kFunnelHeaderHeight + 10;
    // The card takes the height left over but at least 300, so on a short screen it runs past the
    // lower edge instead of squeezing the funnel.
    auto card = crmChartCard(Rect(10, top, width - 20, std::max(300.0, height - top - 10)));
    funnelChart_ = std::make_shared<CrmFunnelChart>(Rect(0, 0, card->frame().width(), card->frame().height()));
    funnelChart_->setAccessibilityIdentifier("CrmSalesFunnelChart.funnel");
    // Both the card and the funnel need the flexible mask: the funnel follows the card, and the
    // card follows the root view.
    card->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    funnelChart_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    card->addSubview(funnelChart_);
    root->addSubview(card);
    root->addSubview(header);
    root->addSubview(toolbar_);
    // Called for its effect: it creates the source and starts loading. It has to precede
    // updateToolbar, which reads the people the source restored and does nothing without a source.
    salesFunnelChart();
    updateToolbar();
}

const std::shared_ptr<CrmSalesFunnelChart>& CrmSalesFunnelChartViewController::salesFunnelChart()
{
    // Built once, on first use. Until initUI has made the funnel this returns an empty pointer, so
    // callers must check it.
    if (salesFunnelChart_ || !funnelChart_)
        return salesFunnelChart_;
    salesFunnelChart_ = CrmSalesFunnelChart::initWithFunnelChart(funnelChart_);
    funnelChart_->setStyle(1);
    std::weak_ptr<CrmSalesFunnelChartViewController> weak = std::static_pointer_cast<CrmSalesFunnelChartViewController>(shared_from_this());
    // The funnel belongs to this controller and stores this callback, so a strong pointer here
    // would keep both alive forever. It is set before the highlight and the load, so no index
    // reported by either is missed.
    funnelChart_->didTouchedIndex = [weak](std::int64_t index) {
        if (auto self = weak.lock())
            self->stageSelected(index);
    };
    funnelChart_->setHightlightedIndex(0);
    salesFunnelChart_->reloadData();
    return salesFunnelChart_;
}

void CrmSalesFunnelChartViewController::refreshData()
{
    if (funnelChart_) {
        // The funnel highlights the stage of its last touch after every
        // drawing: that touch is forgotten too, or the top stage would not
        // stay picked.
        funnelChart_->touchesCancelled({});
        funnelChart_->setHightlightedIndex(0);
    }
    // Reloads with the people already chosen; the highlight is reset first so that the new drawing
    // starts from the top stage.
    if (salesFunnelChart_)
        salesFunnelChart_->reloadData();
}

void CrmSalesFunnelChartViewController::updateToolbar()
{
    if (salesFunnelChart_)
        crmUpdateChartUsersButton(*userButton_, salesFunnelChart_->searchParam().scope);
}

void CrmSalesFunnelChartViewController::stageSelected(std::int64_t index)
{
    trackEvent("M10273");
    // A negative index leaves the current pick alone. Cast to size_t, -1 would become a huge
    // number and clear the pick below.
    if (!salesFunnelChart_ || index < 0)
        return;
    const auto i = static_cast<std::size_t>(index);
    const auto& source = *salesFunnelChart_;
    // A funnel of fewer stages than its six places: the empty ones pick
    // nothing.
    if (i >= source.names().size()) {
        // With no progress kept, the detail button opens nothing.
        touchedProgress_.reset();
        return;
    }
    nameLabel_->setText(source.names()[i]);
    countLabel_->setText(i < source.counts().size() ? source.counts()[i] : std::string());
    amountLabel_->setText(i < source.amounts().size() ? source.amounts()[i] : std::string());
    // Stays empty for a stage whose progress isn't a whole number. Being optional, it can tell
    // that case from a real progress of 0.
    touchedProgress_ = i < source.progresses().size() ? source.progresses()[i] : std::nullopt;
    const auto& pressed = funnelChart_->pressedColors();
    // The figures take the stage's pressed colour; past the end of the palette they keep the
    // colour they had.
    if (i < pressed.size()) {
        countLabel_->setTextColor(pressed[i]);
        amountLabel_->setTextColor(pressed[i]);
    }
}

void CrmSalesFunnelChartViewController::tappedDetailButton()
{
    trackEvent("M10274");
    // The tap is tracked even when no usable stage is picked; only the opening of the list depends
    // on one.
    if (!touchedProgress_ || !salesFunnelChart_)
        return;
    CrmOpportunitySearchParam param;
    param.searchMode = 5;
    // The list covers the same people as the funnel and only the picked stage, passed as a list of
    // one progress.
    param.scope = salesFunnelChart_->searchParam().scope;
    param.progress = { *touchedProgress_ };
    // A stand-in names the list while the opportunity screens are missing.
    auto list = QZPlaceholderViewController::screenOrPlaceholder(kOpportunityListName, param, nameLabel_->text());
    list->setTitle(nameLabel_->text());
    openViewController(list);
}

void CrmSalesFunnelChartViewController::userButtonTapped()
{
    if (!salesFunnelChart_)
        return;
    userButton_->setTitleColor(Color::rgb(40, 136, 229), platform::ControlState::Selected);
    std::weak_ptr<CrmSalesFunnelChartViewController> weak = std::static_pointer_cast<CrmSalesFunnelChartViewController>(shared_from_this());
    crmPickChartUsers(salesFunnelChart_->searchParam().scope, sharedFromThis(), [weak](CrmChartUsers users) {
        // The choice may come back after the screen has closed, so the controller is looked up
        // again instead of being kept alive by the picker.
        auto self = weak.lock();
        if (!self || !self->salesFunnelChart_)
            return;
        // The new people must be in place before the other two calls: the button shows them and
        // reloadData builds its request from them. They are stored only once that load succeeds.
        self->salesFunnelChart_->searchParam().scope = std::move(users);
        self->updateToolbar();
        self->salesFunnelChart_->reloadData();
    });
}
