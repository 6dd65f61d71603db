#include "work/calendar/CalendarScreens.h"

#include <variant>

#include "baseViewController/ScreenFactoryRegistry.h"
#include "work/calendar/OACalendarViewController.h"

void registerCalendarScreens()
{
    // The app grid opens a new screen each time; the calendar card keeps
    // OACalendarViewController::defaultCalendar().
    ScreenFactoryRegistry::registerFactory<std::monostate>(OACalendarViewController::kInterfaceName,
        [](const std::monostate&) -> std::shared_ptr<platform::ViewController> { return OACalendarViewController::create(); });
}
