/*
 * Holds permission codes and Chinese refusal texts as compile-time C strings, so that a check and
 * its message take their spelling from one place. A code has to match the server's text byte for
 * byte, and it is compared as text, since == on two const char* compares addresses. Being
 * constexpr, the constants have internal linkage, so several source files can include them without
 * clashing definitions.
 */
#pragma once

// The operations the server grants the signed-in user on a CRM record (its
// "operations"), and the texts the screens show when one is missing.
namespace crmop {
constexpr const char* kCustomerAccess = "CUSTOMER_ACCESS";
constexpr const char* kCustomerEdit = "CUSTOMER_EDIT";
constexpr const char* kCustomerPutOpensea = "CUSTOMER_PUT_OPENSEA";
constexpr const char* kCustomerEnter = "CUSTOMER_ENTER";
constexpr const char* kContactAccess = "CONTACT_ACCESS";
constexpr const char* kContactCreate = "CONTACT_CREATE";
constexpr const char* kContactDelete = "CONTACT_DELETE";
constexpr const char* kContactEdit = "CONTACT_EDIT";
constexpr const char* kOpportunityAccess = "OPPORTUNITY_ACCESS";
constexpr const char* kOpportunityCreate = "OPPORTUNITY_CREATE";
constexpr const char* kOpportunityDelete = "OPPORTUNITY_DELETE";
constexpr const char* kOpportunityEdit = "OPPORTUNITY_EDIT";
constexpr const char* kCommentCreate = "COMMENT_CREATE";
constexpr const char* kCommentAccess = "COMMENT_ACCESS";
constexpr const char* kCommentEnter = "COMMENT_ENTER";
constexpr const char* kContractAccess = "CONTRACT_ACCESS";
constexpr const char* kContractCreate = "CONTRACT_CREATE";
constexpr const char* kContractDelete = "CONTRACT_DELETE";
constexpr const char* kContractEdit = "CONTRACT_EDIT";
// Plans and records have codes for access, create and edit but none for delete, unlike the
// contract itself.
constexpr const char* kContractPlanAccess = "CONTRACT_PLAN_ACCESS";
constexpr const char* kContractPlanCreate = "CONTRACT_PLAN_CREATE";
constexpr const char* kContractPlanEdit = "CONTRACT_PLAN_EDIT";
constexpr const char* kContractRecordAccess = "CONTRACT_RECORD_ACCESS";
constexpr const char* kContractRecordCreate = "CONTRACT_RECORD_CREATE";
constexpr const char* kContractRecordEdit = "CONTRACT_RECORD_EDIT";
constexpr const char* kJointChange = "JOINT_CHANGE";
constexpr const char* kOwnerChange = "OWNER_CHANGE";

// Refusals.
constexpr const char* kNoPutOpenseaText = "您不是客户负责人，您无权限将此客户放入公海";
// "%@": the customer owner's name.
constexpr const char* kNoContactCreateText = "您无权限新增联系人，请联系客户的负责人%@授权。";
// Takes the owner's name in "%@" as the contact text above does; the placeholder has to be
// replaced before the text is shown, and printf does not know it. The texts below have no
// placeholder.
constexpr const char* kNoOpportunityCreateText = "您无权限添加机会，请联系客户的负责人%@授权。";
constexpr const char* kNoAccessTitle = "无权限";
constexpr const char* kNoContactAccessText = "无权查看联系人信息";
constexpr const char* kNoOpportunityAccessText = "无权查看机会信息";
constexpr const char* kNoOpportunityOpenText = "无权查看该信息";
constexpr const char* kNoOpportunityDeleteText = "无权删除该机会";
constexpr const char* kNoCustomerCommentCreateText = "没有创建跟进记录的权限";
constexpr const char* kNoOpportunityCommentCreateText = "无权添加跟进记录";
constexpr const char* kNoContractDeleteText = "无权删除该合同";
constexpr const char* kNoContractPlanCreateText = "没有添加回款计划的权限";
constexpr const char* kNoContractRecordCreateText = "没有添加回款记录的权限";
} // namespace crmop
