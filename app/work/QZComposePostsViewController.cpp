/*
 * Composes a share post on top of the base composer: hides the title row, names what still stands
 * against sending, and adds scope and work type to the request body. The scope sits in inherited
 * contact lists; restoreDraft fills them from a stored draft, and checkContent and
 * buildSpecificJson both read them.
 */
#include "work/QZComposePostsViewController.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "contacts/Contact.h"
#include "platform/foundation/Utf16.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "work/ComposeBody.h"

QZComposePostsViewController::QZComposePostsViewController()
{
    isNeedAT_ = true;
}

void QZComposePostsViewController::viewDidLoad()
{
    QZComposeBaseViewController::viewDidLoad();
    statusTitle_ = "抄送";
    addSendButton();
    setInputMode(kPostInputMode);
    // A share post is its text alone: no title line above it.
    titleTextLabel()->setHidden(true);
    auto body = composeTextView()->frame();
    // Hiding the title leaves its frame in place, so its top still serves as the anchor: a title
    // at y 10 puts the text at y 18.
    body.origin.y = titleTextLabel()->frame().origin.y + 8;
    composeTextView()->setFrame(body);
    if (!draft().is_null())
        restoreDraft();
    setTitle("分享");
    layoutUI();
}

std::optional<std::string> QZComposePostsViewController::checkContent()
{
    const std::string body = composeTextView() ? composeTextView()->text() : "";
    // One filled list is enough. These are the same two lists that buildSpecificJson sends, so a
    // post that passes names some audience.
    if (userScopeContacts_.empty() && groupAndDepartListContacts_.empty())
        return std::string("缺少可见范围");
    // Blanks are content: only a text of no characters at all is empty.
    if (body.empty() && metaImages().empty() && fileList().empty())
        return std::string("尚未填写分享内容");
    // The length counts UTF-16 units, so an emoji outside the basic plane counts as two.
    if (std::int64_t(platform::utf16Length(body)) > kContentLimit)
        return "分享内容不能超过" + std::to_string(kContentLimit) + "字";
    return std::nullopt;
}

void QZComposePostsViewController::buildSpecificJson(Json& body)
{
    body["userScope"] = Contact::toIds(userScopeContacts_);
    body["groupScope"] = Contact::toIds(groupAndDepartListContacts_);
}

void QZComposePostsViewController::buildWorkType(Json& body)
{
    body["workType"] = "105";
}

bool QZComposePostsViewController::checkNeedSaveDraft()
{
    if (!draft().is_null())
        return true;
    const std::string body = composeTextView() ? composeTextView()->text() : "";
    // A vote or a customer alone is worth a draft, although checkContent does not take either as
    // content.
    return !(body.empty() && metaImages().empty() && fileList().empty() && voteList().empty() && customers().empty());
}

void QZComposePostsViewController::restoreDraft()
{
    const Json& stored = draft();
    if (stored.is_null())
        return;
    composeTextView()->setText(jsonStringAtPath(stored, "content"));
    auto scope = composeScopeFromDraft(stored);
    userScopeContacts_ = std::move(scope.users);
    departmentListContacts_ = std::move(scope.departments);
    groupScopeContacts_ = std::move(scope.groups);
    groupAndDepartListContacts_ = std::move(scope.groupAndDepartments);
    QZComposeBaseViewController::restoreDraft();
}
