/*
 * Holds the shared building blocks of the chart screens: conversions between people and toolbar
 * values, styled labels and cards, the people picker, the way to the ranking screen and the common
 * layout. The functions keep no state of their own; what must outlive a call is captured in the
 * callbacks given to buttons, the picker, the notification centre or the main loop. Such a
 * callback may run after its screen has gone, so those tied to a screen should hold it weakly, as
 * the picker's does.
 */
#include "crm/statistics/dashboard/CrmChartScreenParts.h"

#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "contacts/Contact.h"
#include "contacts/QZGroupContactBookViewController.h"
#include "crm/foundation/CrmUtil.h"
#include "crm/foundation/views/CrmStoryboard.h"
#include "crm/statistics/ranking/CrmRankingViewController.h"
#include "SDK/NetClient/FilesOnDisk.h"
#include "crm/statistics/CrmStatisticsSearchParam.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"

GNValue crmChartUsersValue(const CrmChartUsers& users)
{
    GNValue::List list;
    for (const auto& contact : users)
        list.push_back(GNValue::object(contact));
    return GNValue::list(std::move(list));
}

// The reverse of crmChartUsersValue, but tolerant: a value that is no list gives nobody, and
// elements that are not a Contact are left out.
CrmChartUsers crmChartUsersOfValue(const GNValue& value)
{
    CrmChartUsers users;
    if (value.isList())
        for (const auto& user : value.asList())
            if (auto contact = user.objectAs<Contact>())
                users.push_back(contact);
    return users;
}

CrmToolbar::FieldDefinition crmChartField(const char* key, const char* type)
{
    return { GNFieldDict { { "key", GNValue::text(key) }, { "type", GNValue::text(type) } }, {} };
}

std::shared_ptr<platform::Label> crmChartLabel(platform::Rect frame, const platform::Font& font, platform::Color color,
    const std::string& identifier)
{
    auto label = std::make_shared<platform::Label>(frame);
    label->setFont(font);
    label->setTextColor(color);
    label->setAccessibilityIdentifier(identifier);
    return label;
}

std::shared_ptr<platform::View> crmChartCard(platform::Rect frame)
{
    auto card = std::make_shared<platform::View>(frame);
    card->setBackgroundColor(platform::Color::whiteColor());
    card->setCornerRadius(3);
    CrmUtil::addShadowToView(*card);
    return card;
}

void crmUpdateChartUsersButton(platform::Button& button, const CrmChartUsers& users)
{
    std::string text = crmChartUserNames(users);
    if (text.empty())
        text = CrmToolbarItemUsers::kPickerTitle;
    button.setSelected(!users.empty());
    // The title is set for both states because the button switches to selected as soon as somebody
    // is chosen, and the names have to show in either.
    button.setTitle(text, platform::ControlState::Normal);
    button.setTitle(text, platform::ControlState::Selected);
}

// The picker is set up completely before it opens. The result comes only through the callback, so
// the function returns while the user is still choosing.
void crmPickChartUsers(const CrmChartUsers& chosen, const std::shared_ptr<platform::ViewController>& opener,
    std::function<void(CrmChartUsers)> picked)
{
    auto picker = QZGroupContactBookViewController::create();
    picker->setScreenTitle(CrmToolbarItemUsers::kPickerTitle);
    picker->setParentGroup(Contact::createWithSpecialGroup(Contact::kGroupMyDepartmentAndMember, std::nullopt));
    picker->setBSelMode(true);
    picker->setBShowDepartNaviBar(false);
    if (!chosen.empty())
        picker->setSelIds(chosen);
    // The picker's callback must not keep the opener alive. If the opener has gone by the time of
    // confirmation, the choice is dropped and picked is not called.
    std::weak_ptr<platform::ViewController> weakOpener = opener;
    picker->setOnOKSel([weakOpener, picked = std::move(picked)](const Contact::List& contacts) {
        auto screen = weakOpener.lock();
        if (!screen)
            return;
        // The choice is handed over before any navigation, so the opener has it even when the pop
        // below cannot take place.
        picked(CrmChartUsers(contacts.begin(), contacts.end()));
        // Back over the picker's screens (one per department opened) to the
        // opener.
        auto nav = std::dynamic_pointer_cast<platform::NavigationController>(topMostViewController());
        if (!nav)
            return;
        // Looks for the opener itself, not merely a screen of its class, and pops to it. When it
        // is not on the topmost navigation stack, nothing is popped.
        for (const auto& kept : nav->viewControllers())
            if (kept == screen) {
                nav->popToViewController(kept.get(), true);
                // Leaves at once, since the pop changes the stack being walked.
                return;
            }
    });
    openViewController(picker);
}

std::shared_ptr<platform::ViewController> crmChartScreen(const std::string& name)
{
    auto storyboard = crmStoryboardNamed(name);
    return storyboard ? storyboard->instantiateInitialViewController() : nullptr;
}

void crmOpenChartRanking(int mode, const CrmStatisticsSearchParam& param, const std::string& title)
{
    // The cast covers two failures at once: a missing storyboard, which gives null, and a first
    // screen of another class. Either way nothing opens.
    auto ranking = std::dynamic_pointer_cast<CrmRankingViewController>(crmChartScreen(CrmRankingViewController::kInterfaceName));
    if (!ranking)
        return;
    ranking->setParam(param);
    ranking->setMode(mode);
    // An empty title is not passed on, which leaves the ranking screen's own in place. The
    // overload below relies on this, as it gives no title.
    if (!title.empty())
        ranking->setTitle(title);
    openViewController(ranking);
}

void crmOpenChartRanking(int mode, std::int64_t year, std::int64_t month, const CrmChartUsers& users)
{
    CrmStatisticsSearchParam param;
    param.setYear(year);
    param.setMonth(month);
    param.setUsers(users);
    crmOpenChartRanking(mode, param);
}

// The title takes the card's rows from 30 to 48 and the figure those from 50 to 74, so a header
// has to be at least 74 high. The header holds both labels; the returned one lets the screen
// change the figure later.
std::shared_ptr<platform::Label> crmAddChartFigure(platform::View& header, double x, double width, const std::string& title,
    platform::Color titleColor, const std::string& titleIdentifier, const std::string& figureIdentifier,
    const std::string& initial)
{
    auto titleLabel = crmChartLabel(platform::Rect(x, 30, width, 18), platform::Font::systemFont(12), titleColor, titleIdentifier);
    titleLabel->setText(title);
    header.addSubview(titleLabel);
    auto figure = crmChartLabel(platform::Rect(x, 50, width, 24), platform::Font::boldSystemFont(18), platform::Color::rgb(51, 51, 51),
        figureIdentifier);
    figure->setText(initial);
    header.addSubview(figure);
    return figure;
}

// The notification itself is dropped, so the callback learns only that something happened. The
// observer serves as a bare key and is not kept alive, which is why crmRefreshOnNotice locks a
// weak pointer before it calls the screen.
void crmObserveChartNotice(const void* observer, const char* name, std::function<void()> noticed)
{
    platform::NotificationCenter::defaultCenter().addObserver(observer, name,
        [noticed = std::move(noticed)](const platform::Notification&) { noticed(); });
}

// The work runs after the current call has returned. crmLoadLineChartScreen depends on this to
// have setupUI finished before initChart.
void crmChartScreenLater(std::function<void()> work)
{
    platform::RunLoop::main().post(std::move(work));
}

CrmChartScreenLayout crmLayOutChartScreen(platform::View& root, double headerHeight, const std::string& prefix,
    std::function<void()> onRanking)
{
    using platform::Rect;
    root.setBackgroundColor(kCrmChartScreenBackground);
    // A view that has no size yet is laid out as 320 by 480, so that the frames below do not come
    // out negative.
    const double width = root.bounds().width() > 0 ? root.bounds().width() : 320;
    const double height = root.bounds().height() > 0 ? root.bounds().height() : 480;
    CrmChartScreenLayout out;
    // The toolbar stands in the screen's own view: its menus drop down in
    // the view it stands in, and a menu hanging below a strip of its own
    // height would show there but take no touch.
    out.toolbar = CrmToolbar::create(Rect(0, 0, width, kCrmChartToolbarHeight));
    out.toolbar->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
    out.header = crmChartCard(Rect(10, kCrmChartHeaderTop, width - 20, headerHeight));
    out.rankingButton = std::make_shared<platform::Button>(Rect(width - 20 - 40, 2, 36, 30));
    out.rankingButton->setImage(bundleImage("crm_chart_ranking"));
    out.rankingButton->setAccessibilityIdentifier(prefix + ".ranking");
    out.rankingButton->addTarget(platform::ControlEvent::TouchUpInside, [onRanking = std::move(onRanking)](platform::Control&) {
        // An empty callback is allowed and makes the button do nothing.
        if (onRanking)
            onRanking();
    });
    out.finger = std::make_shared<platform::ImageView>(bundleImage("crm_chart_finger"));
    out.finger->setFrame(Rect(0, kCrmChartHeaderTop + headerHeight + 2, 12, 8));
    // The marker starts 2 points under the card and is 8 high, which leaves 2 more before the
    // chart. With a header of 80 the card ends at 130, the marker spans 132 to 140 and the chart
    // starts at 142.
    const double chartTop = kCrmChartHeaderTop + headerHeight + 12;
    // The chart gets the remaining height but at least 160: in a 480 view with its top at 142 that
    // is 338, while a 300 view would leave 158 and gets 160, running past the bottom.
    out.chartView = std::make_shared<platform::View>(Rect(0, chartTop, width, std::max(160.0, height - chartTop)));
    out.chartView->setAccessibilityIdentifier(prefix + ".chart");
    // The area follows the screen once it takes its place under the bar.
    out.chartView->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    // Later subviews lie on top, so the toolbar goes in last and its menus can drop down over the
    // card and the chart.
    root.addSubview(out.chartView);
    root.addSubview(out.header);
    root.addSubview(out.finger);
    root.addSubview(out.toolbar);
    return out;
}
