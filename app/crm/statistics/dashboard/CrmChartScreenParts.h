#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "crm/foundation/CrmToolbar.h"
#include "crm/statistics/dashboard/CrmChartSelection.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"

namespace platform {
class Button;
class ImageView;
class Label;
class View;
class ViewController;
}

// Pieces the chart screens are built from.

constexpr platform::Color kCrmChartScreenBackground = platform::Color::rgb(244, 246, 248);
constexpr double kCrmChartToolbarHeight = 40;
constexpr double kCrmChartHeaderTop = kCrmChartToolbarHeight + 10;

// The toolbar's values live on a chart or a query, not on a form model: the
// screen hands the toolbar these functions instead.
class CrmChartToolbarOwner : public CrmToolbarDelegate {
public:
    std::function<GNValue(const std::string& key)> get;
    std::function<bool(const std::string& key, const GNValue& value)> set;
    std::function<void()> changed;

    void toolbarValueDidChanged(CrmToolbar&) override
    {
        if (changed)
            changed();
    }
    GNValue toolbarValueForKey(const std::string& key) const override { return get ? get(key) : GNValue(); }
    bool setToolbarValueForKey(const std::string& key, const GNValue& value) override
    {
        return set && set(key, value);
    }
};

// The people of a toolbar value, and back.
GNValue crmChartUsersValue(const CrmChartUsers& users);
CrmChartUsers crmChartUsersOfValue(const GNValue& value);

// The year and people fields of a model that has year(), setYear(),
// users() and setUsers() (a chart, a query), while `model` gives it.
template<class Model>
std::shared_ptr<CrmChartToolbarOwner> crmYearAndUsersOwner(std::function<Model*()> model, std::function<void()> changed)
{
    auto owner = std::make_shared<CrmChartToolbarOwner>();
    owner->get = [model](const std::string& key) -> GNValue {
        Model* m = model();
        if (!m)
            return {};
        if (key == "year")
            return GNValue::integer(m->year());
        if (key == "users")
            return crmChartUsersValue(m->users());
        return {};
    };
    owner->set = [model](const std::string& key, const GNValue& value) {
        Model* m = model();
        if (!m)
            return false;
        if (key == "year")
            m->setYear(value.asInt64());
        else if (key == "users")
            m->setUsers(crmChartUsersOfValue(value));
        else
            return false;
        return true;
    };
    owner->changed = std::move(changed);
    return owner;
}

// A field of the toolbar on its delegate's value.
CrmToolbar::FieldDefinition crmChartField(const char* key, const char* type);

// What every monthly chart screen stacks in its view: the toolbar, the
// header card with the ranking icon, the marker under the card and the
// chart area below, which follows the screen's size.
struct CrmChartScreenLayout {
    std::shared_ptr<CrmToolbar> toolbar;
    std::shared_ptr<platform::View> header;
    std::shared_ptr<platform::Button> rankingButton;
    std::shared_ptr<platform::ImageView> finger;
    std::shared_ptr<platform::View> chartView;
};
// Identifiers "<prefix>.ranking" and "<prefix>.chart".
CrmChartScreenLayout crmLayOutChartScreen(platform::View& root, double headerHeight, const std::string& prefix,
    std::function<void()> onRanking);

std::shared_ptr<platform::Label> crmChartLabel(platform::Rect frame, const platform::Font& font, platform::Color color,
    const std::string& identifier);
// A white card with rounded corners and the CRM card shadow.
std::shared_ptr<platform::View> crmChartCard(platform::Rect frame);

// The people button of the status and funnel screens: the names joined
// with "、", or "选择部门或人员" with nobody; selected when somebody is chosen.
void crmUpdateChartUsersButton(platform::Button& button, const CrmChartUsers& users);
// The directory picker of departments and people (the user's department
// and its members), the chosen ones preselected. On confirmation `picked`
// gets the new choice and the picker's screens leave, back to the first
// screen of the opener's class on the stack.
void crmPickChartUsers(const CrmChartUsers& chosen, const std::shared_ptr<platform::ViewController>& opener,
    std::function<void(CrmChartUsers)> picked);

class CrmStatisticsSearchParam;
// Opens the ranking of the mode (1 entered, 2 follow-ups, 3 contracts, 4
// payments) on the query; a title leaves the kind menu's own.
void crmOpenChartRanking(int mode, const CrmStatisticsSearchParam& param, const std::string& title = {});
// The same on a chart's year, month and people.
void crmOpenChartRanking(int mode, std::int64_t year, std::int64_t month, const CrmChartUsers& users);

// A column of a chart screen's header: its title over its figure, `x` and
// `width` across the card. Gives the figure's label, showing `initial`.
std::shared_ptr<platform::Label> crmAddChartFigure(platform::View& header, double x, double width, const std::string& title,
    platform::Color titleColor, const std::string& titleIdentifier, const std::string& figureIdentifier,
    const std::string& initial);

// Calls `noticed` on each notice of that name for the observer.
void crmObserveChartNotice(const void* observer, const char* name, std::function<void()> noticed);

// Runs `work` on the main loop's next turn (a screen's chart, once the
// screen has its size).
void crmChartScreenLater(std::function<void()> work);

// The loading of the two monthly line-chart screens: the title unless the
// opener gave one, the layout at once and the chart on the next turn.
template<class Screen>
void crmLoadLineChartScreen(Screen& screen, const char* title)
{
    if (screen.title().empty())
        screen.setTitle(title);
    screen.setupUI();
    std::weak_ptr<Screen> weak = std::static_pointer_cast<Screen>(screen.shared_from_this());
    crmChartScreenLater([weak] {
        if (auto self = weak.lock())
            self->initChart();
    });
}

// A screen refreshed by `refresh` on each notice of that name while it
// lives (its destructor removes it as an observer).
template<class Screen>
void crmRefreshOnNotice(Screen& screen, const char* name, void (Screen::*refresh)())
{
    std::weak_ptr<Screen> weak = std::static_pointer_cast<Screen>(screen.shared_from_this());
    crmObserveChartNotice(&screen, name, [weak, refresh] {
        if (auto self = weak.lock())
            ((*self).*refresh)();
    });
}
// The first screen of a CRM interface file (nothing when it is missing).
std::shared_ptr<platform::ViewController> crmChartScreen(const std::string& name);
