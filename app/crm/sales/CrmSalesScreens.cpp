/*
 * Connects the follow-up and opportunity screens to the rest of the app: it registers them by name
 * and fills the shared subject hook with three reading functions. Each function reads one record
 * by its id, and its callback builds the screen from that record. The result goes to done, either
 * as a screen with no message or as a null screen with the text of the failure.
 */
#include "crm/sales/CrmSalesScreens.h"

#include <nlohmann/json.hpp>

#include "crm/customers/CrmCustomer.h"
#include "crm/customers/CrmCustomerDic.h"
#include "crm/customers/CrmScreenRequests.h"
#include "crm/foundation/CrmOperationCodes.h"
#include "crm/sales/CrmComment.h"
#include "crm/sales/CrmCommentDetailController.h"
#include "crm/sales/CrmCommentDic.h"
#include "crm/sales/CrmOpportunity.h"
#include "crm/sales/CrmChooseOpportunityController.h"
#include "crm/sales/CrmOpportunityController.h"
#include "crm/sales/CrmOpportunityDetailController.h"
#include "crm/sales/CrmOpportunityDic.h"
#include "crm/sales/CrmOpportunityInfoController.h"
#include "crm/sales/CrmOpportunityListViewController.h"
#include "crm/sales/CrmSendCommentController.h"
#include "shell/CrmSubjectHook.h"
#include "shell/QZPlaceholderViewController.h"

namespace {

// Adapts done to the failure callback of the request groups; the status is dropped, as done has no
// place for it. The lambda holds its own copy of done, because the success callback needs one too
// and the reply comes after the hook has returned.
CrmFailureBlock subjectFailureTo(const CrmSubjectHook::Done& done)
{
    return [done](const std::string& message, const std::string&) { done(nullptr, message); };
}

} // namespace

void registerCrmSalesScreens()
{
    registerCrmCommentDetailScreen();
    CrmOpportunityListViewController::registerScreen();
    CrmOpportunityController::registerScreen();
    CrmChooseOpportunityController::registerScreen();
    CrmOpportunityInfoController::registerScreen();
    CrmOpportunityDetailController::registerScreen();
    auto& hook = CrmSubjectHook::shared();
    // The customer as read, shown without reading it again.
    hook.customer = [](std::int64_t objectId, CrmSubjectHook::Done done) {
        CrmCustomerDic::customerForDetailViewWithObjectIdFromRemote(objectId,
            [done](const std::shared_ptr<CrmCustomer>& customer) {
                done(QZPlaceholderViewController::screenOrPlaceholder("CrmCustomerDetailController",
                         CrmCustomerDetailRequest { customer, false }, "客户详情"),
                    std::nullopt);
            },
            subjectFailureTo(done));
    };
    hook.opportunity = [](std::int64_t objectId, CrmSubjectHook::Done done) {
        CrmOpportunityDic::opportunityForObjectIdFromRemote(Json(objectId),
            [done](const std::shared_ptr<CrmOpportunity>& opportunity) {
                // The right to open is carried by the record itself, so it can be checked only
                // after the read. Without it the read still ends through done, with the explaining
                // text and no screen.
                if (!opportunity->hasAuthorization(crmop::kOpportunityAccess)) {
                    done(nullptr, std::string(crmop::kNoOpportunityOpenText));
                    return;
                }
                done(QZPlaceholderViewController::screenOrPlaceholder(CrmCommentDetailController::kOpportunityDetailController,
                         CrmOpportunityDetailRequest { opportunity, false }, "商机详情"),
                    std::nullopt);
            },
            subjectFailureTo(done));
    };
    hook.comment = [](std::int64_t objectId, CrmSubjectHook::Done done) {
        CrmCommentDic::commentforId(Json(objectId),
            [done](const std::shared_ptr<CrmComment>& comment) {
                auto screen = std::make_shared<CrmCommentDetailController>();
                // The comment and its flag are set before done receives the screen, so whoever
                // shows it gets a filled one.
                screen->setComment(comment);
                screen->setCommentJustRead(true);
                done(screen, std::nullopt);
            },
            subjectFailureTo(done));
    };
    registerCrmSendCommentSample();
}
