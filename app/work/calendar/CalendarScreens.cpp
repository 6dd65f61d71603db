#include "work/calendar/CalendarScreens.h"

#include <variant>

#include "baseViewController/ScreenFactoryRegistry.h"
#include "work/calendar/OACalendarViewController.h"
#include "work/calendar/OAEvent.h"
#include "work/calendar/OAEventViewController.h"
#include "work/draft/DraftScreenArgument.h"

void registerCalendarScreens()
{
    // The app grid opens a new screen each time; the calendar card keeps
    // OACalendarViewController::defaultCalendar().
    ScreenFactoryRegistry::registerFactory<std::monostate>(OACalendarViewController::kInterfaceName,
        [](const std::monostate&) -> std::shared_ptr<platform::ViewController> { return OACalendarViewController::create(); });

    // The event screen: by id from the router, the reminder and the calendar;
    // with a new event for the form; with a draft of the draft box.
    ScreenFactoryRegistry::registerFactory<std::string>(OAEventViewController::kInterfaceName,
        [](const std::string& eventId) -> std::shared_ptr<platform::ViewController> {
            auto screen = OAEventViewController::create();
            screen->setSigninId(eventId);
            return screen;
        });
    ScreenFactoryRegistry::registerFactory<std::shared_ptr<OAEvent>>(OAEventViewController::kInterfaceName,
        [](const std::shared_ptr<OAEvent>& event) -> std::shared_ptr<platform::ViewController> {
            auto screen = OAEventViewController::create();
            screen->showCreateModeWithDefaultEvent(event ? event : std::make_shared<OAEvent>());
            return screen;
        });
    ScreenFactoryRegistry::registerFactory<DraftScreenArgument>(OAEventViewController::kInterfaceName,
        [](const DraftScreenArgument& argument) -> std::shared_ptr<platform::ViewController> {
            auto event = OAEvent::eventWithDictionary(argument.draft);
            if (!event)
                return nullptr;
            auto screen = OAEventViewController::create();
            screen->showEditModeWithEvent(event);
            screen->setDraft(argument.draft);
            screen->setIsDraft(true);
            screen->onDelete = argument.onDelete;
            return screen;
        });
}
