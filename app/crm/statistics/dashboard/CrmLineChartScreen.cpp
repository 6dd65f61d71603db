/*
 * Puts the shared parts on a monthly line-chart screen, keeps them in members for the subclass to
 * fill, and routes the ranking tap to the subclass's showRanking.
 */
#include "crm/statistics/dashboard/CrmLineChartScreen.h"

#include "SDK/NetClient/screen/OncePrompts.h"
#include "crm/statistics/dashboard/CrmChartScreenParts.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

void CrmLineChartScreen::viewDidAppear(bool animated)
{
    QZViewController::viewDidAppear(animated);
    showOnceTip("点击小图标可以看见排行榜", "crmShowRanking", view());
}

void CrmLineChartScreen::layOutParts(double headerHeight, const std::string& prefix)
{
    // The handler holds the screen weakly, since the screen itself keeps the button.
    // shared_from_this needs a shared_ptr to own the screen already, so this can't run in a
    // constructor.
    std::weak_ptr<CrmLineChartScreen> weak = std::static_pointer_cast<CrmLineChartScreen>(shared_from_this());
    auto layout = crmLayOutChartScreen(*view(), headerHeight, prefix, [weak] {
        if (auto self = weak.lock())
            self->showRanking();
    });
    toolbar_ = layout.toolbar;
    header_ = layout.header;
    finger_ = layout.finger;
    chartView_ = layout.chartView;
    rankingButton_ = layout.rankingButton;
    chartDate_ = crmChartLabel(platform::Rect(12, 8, 160, 20), platform::Font::systemFont(13), platform::Color::rgb(102, 102, 102),
        prefix + ".date");
    header_->addSubview(chartDate_);
}
