/*
 * Registers the CRM's form cells and sample screens, then hands the form classes and the
 * custom-field check the callbacks through which they reach the interface registries and the
 * message box. It ends by registering the preview screen, which takes its choice as a string
 * argument.
 */
#include "crm/foundation/views/CrmFoundationScreens.h"

#include "SDK/customViews/AlertBox.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "crm/foundation/CrmCustomField.h"
#include "crm/foundation/forms/CrmFormSamples.h"
#include "crm/foundation/forms/GNFormBaseCell.h"
#include "crm/foundation/forms/GNFormClasses.h"
#include "crm/foundation/views/CrmFoundationPreviewController.h"
#include "platform/ui/InterfaceRegistry.h"

void registerCrmFoundationScreens()
{
    GNFormCells::registerBuiltinCells();
    registerCrmFormSampleScreens();
    GNFormClasses::ViewResolver resolver;
    resolver.isCellClass = [](const std::string& name) { return platform::InterfaceRegistry::hasBuilder(name); };
    // A screen name counts if either registry knows it. The lookup runs at each call, so names
    // registered after this function are found too.
    resolver.isScreenClass = [](const std::string& name) {
        return ScreenFactoryRegistry::hasFactory(name) || platform::InterfaceRegistry::hasBuilder(name);
    };
    resolver.isViewClass = [](const std::string& name) { return platform::InterfaceRegistry::hasBuilder(name); };
    GNFormClasses::setViewResolver(std::move(resolver));
    CrmCustomField::messageHook() = [](const std::string& text, double seconds) { AlertBox::showMessage(text, seconds); };
    ScreenFactoryRegistry::registerFactory<std::string>("CrmFoundationPreviewController",
        [](const std::string& choice) { return std::make_shared<CrmFoundationPreviewController>(choice); });
}
