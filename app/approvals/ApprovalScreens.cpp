#include "approvals/ApprovalScreens.h"

#include <string>

#include "approvals/NormalReviewCreateViewController.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "platform/ui/ViewController.h"

void registerApprovalScreens()
{
    ScreenFactoryRegistry::registerFactory<std::string>(kNormalReviewCreateViewController,
        [](const std::string& formId) -> std::shared_ptr<platform::ViewController> {
            return NormalReviewCreateViewController::initWithReviewAPI(formId);
        });
}
