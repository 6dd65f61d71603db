/*
 * Turns one server entry into a comment. The initialiser list reads the texts, contacts and flags;
 * the body then fills in what needs a choice or a loop, and last puts the reply prefix on the
 * finished content.
 */
#include "work/comment/QZComments.h"

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/categories/StringDateDisplay.h"
#include "contacts/Contact.h"
#include "files/OAFileCenterFile.h"

namespace {

// A number, or a text of digits only; anything else is not a log line's mark.
bool isOne(const Json& dict, const char* key)
{
    return jsonIntegerAtPath(dict, key, 0) == 1;
}

} // namespace

// An entry with no "unread" key counts as unread, and so does any value other than "0"; only an
// explicit "0" makes the comment read.
QZComments::QZComments(const Json& dict)
    : commentId_(jsonStringAtPath(dict, "id"))
    , content_(jsonStringAtPath(dict, "content"))
    , formattedData_(formatedDateString(jsonStringAtPath(dict, "createdAt")))
    , createdByIdInfo_(Contact::fromDict(jsonObjectAtPath(dict, "createdByIdInfo", Json())))
    , replyToIdInfo_(Contact::fromDict(jsonObjectAtPath(dict, "replyToIdInfo", Json())))
    , atUserInfo_(Contact::fromDicts(jsonObjectAtPath(dict, "atUserInfo", Json())))
    , atGroupInfo_(Contact::fromDicts(jsonObjectAtPath(dict, "atGroupInfo", Json())))
    , validAtInfo_(Contact::fromDicts(jsonObjectAtPath(dict, "validAtInfo", Json())))
    , isSystemComment_(isOne(dict, "isSystemComment"))
    , unread_(jsonStringAtPath(dict, "unread") != "0" || !dict.is_object() || !dict.contains("unread"))
{
    const std::string type = jsonStringAtPath(dict, "systemCommentType");
    systemType_ = type == "0" ? 0 : type == "1" ? 1 : 2;
    for (const auto& url : jsonArrayAtPath(dict, "attachments"))
        if (url.is_string())
            imageUrlList_.push_back(url.get<std::string>());
    fileList_ = OAFileCenterFile::instancesFromArray(jsonArrayAtPath(dict, "newAttachments"))
                    .value_or(std::vector<std::shared_ptr<OAFileCenterFile>> {});
    // The name is written into the stored text once: a reply to Li saying "ok" is kept as "回复Li:
    // ok". Replacing the contact later leaves that prefix as it was.
    if (replyToIdInfo_ && !replyToIdInfo_->fullname().empty())
        content_ = "回复" + replyToIdInfo_->fullname() + ": " + content_;
}
