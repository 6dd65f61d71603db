#include "work/attendances/AttendanceScreens.h"

#include <variant>

#include "baseViewController/ScreenFactoryRegistry.h"
#include "platform/devices/LocateCommand.h"
#include "work/attendances/QRBKaoqinViewController.h"

void registerAttendanceScreens()
{
    ScreenFactoryRegistry::registerFactory<std::monostate>("QRBKaoqinViewController",
        [](const std::monostate&) -> std::shared_ptr<platform::ViewController> {
            return QRBKaoqinViewController::create();
        });
    platform::registerLocateCommand();
}
