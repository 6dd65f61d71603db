/*
 * Sends CRM calls through QZClient and turns model values into the JSON they carry. The GET, POST
 * and DELETE wrappers end in crmSendTakingReply, which builds the reply wrapper and picks the
 * block to call. crmParamFromValue works apart from them: it tests the kind of the value and of
 * the default in turn, and calls itself for list elements.
 */
#include "crm/foundation/CrmRequest.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/QZClient.h"
#include "crm/foundation/CrmUtil.h"
#include "files/OAFileCenterFile.h"
#include "files/OAFileCenterRecord.h"

namespace {

void crmSendTakingReply(int method, const std::string& path, const Json& params, CrmReplyTaker success,
                        CrmFailureBlock failure)
{
    // Checked before the cast to ApiRequestMethod below; the wrappers further down use 0 for GET,
    // 1 for POST and 3 for DELETE.
    if (method < 0 || method > 3)
        return;
    const Json sent = isAbsent(params) ? Json() : params;
    QZClient::instance().requestOwnedWithAPI(path, static_cast<ApiRequestMethod>(method), sent,
        [success = std::move(success), failure = std::move(failure)](Json&& data,
            const std::optional<std::string>& message, const std::optional<std::string>& status) {
            // Success is the text "0" alone; a reply without a status counts as a failure and
            // reports empty texts for what is missing.
            if (status && *status == "0") {
                if (!success)
                    return;
                Json reply = Json::object();
                // Left out and not set to null, so that a caller can tell by the member's presence
                // whether data came.
                if (!isAbsent(data))
                    reply["data"] = std::move(data);
                reply["status"] = *status;
                success(std::move(reply));
                return;
            }
            if (failure)
                failure(message.value_or(""), status.value_or(""));
        });
}

} // namespace

void crmSendRequest(int method, const std::string& path, const Json& params, CrmSuccessBlock success,
                    CrmFailureBlock failure)
{
    // Stays empty when there is no success block: a lambda around an empty std::function would
    // look callable and throw std::bad_function_call.
    CrmReplyTaker taker;
    if (success)
        taker = [success = std::move(success)](Json&& reply) { success(reply); };
    crmSendTakingReply(method, path, params, std::move(taker), std::move(failure));
}

void crmGetRequestTakingReply(const std::string& path, const Json& params, CrmReplyTaker success,
                              CrmFailureBlock failure)
{
    crmSendTakingReply(0, path, params, std::move(success), std::move(failure));
}

void crmGetRequest(const std::string& path, const Json& params, CrmSuccessBlock success, CrmFailureBlock failure)
{
    crmSendRequest(0, path, params, std::move(success), std::move(failure));
}

void crmPostRequest(const std::string& path, const Json& params, CrmSuccessBlock success, CrmFailureBlock failure)
{
    crmSendRequest(1, path, params, std::move(success), std::move(failure));
}

void crmDeleteRequest(const std::string& path, const Json& params, CrmSuccessBlock success, CrmFailureBlock failure)
{
    crmSendRequest(3, path, params, std::move(success), std::move(failure));
}

namespace {

// A null file gives the same keys with empty texts and length 0. The pointer is read only during
// the call, so a temporary owner at the call site is enough.
Json crmAttachmentOf(const OAFileCenterFile* file, const Json& recordId)
{
    Json a = Json::object();
    a["id"] = file ? file->fileID() : std::string();
    a["version"] = file ? file->fileVersion() : std::string();
    a["name"] = file ? file->fileName() : std::string();
    a["type"] = file ? file->fileType() : std::string();
    a["length"] = file ? file->fileSize() : 0;
    a["url"] = file ? file->fileUrl() : std::string();
    a["recordId"] = recordId;
    return a;
}

bool crmIsFileObject(const GNValue& v)
{
    return v.objectAs<OAFileCenterRecord>() || v.objectAs<OAFileCenterFile>();
}

} // namespace

Json crmParamFromValue(const GNValue& value, const GNValue& defaultValue, CrmParamFailure* failure)
{
    if (value.isNone())
        return defaultValue.toJson();
    // Cuts towards zero: 12.9 s gives 12000 and -1.5 s gives -1000.
    if (value.isDate())
        return static_cast<std::int64_t>(std::trunc(value.asDateSeconds())) * 1000;
    if (auto image = value.asImage()) {
        std::string message;
        Json result = CrmUtil::postImage(image, &message);
        if (result.is_object() && result.contains("id"))
            return jsonStringAtPath(result, "id");
        // The default alone does not show that an upload failed, so a caller that must know passes
        // failure and checks it.
        if (failure)
            failure->note(message);
        return defaultValue.toJson();
    }
    if (value.isList() && defaultValue.isText()) {
        std::string joined;
        auto append = [&joined](const std::string& part) {
            if (part.empty())
                return;
            if (!joined.empty())
                joined += ",";
            joined += part;
        };
        for (const auto& element : value.asList()) {
            // Pictures in a list go by "imageUrl", a single picture above by "id". One that fails
            // is noted and skipped while the rest are still joined.
            if (auto image = element.asImage()) {
                std::string message;
                Json result = CrmUtil::postImage(image, &message);
                if (result.is_object() && result.contains("imageUrl"))
                    append(jsonStringAtPath(result, "imageUrl"));
                else if (failure)
                    failure->note(message);
                continue;
            }
            // The text default makes nested lists join too: "3", ["5", "7"] and "" give "3,5,7".
            Json converted = crmParamFromValue(element, GNValue::text(""), failure);
            if (converted.is_string())
                append(converted.get<std::string>());
        }
        return joined;
    }
    if (value.isList() && defaultValue.isList()) {
        const auto& items = value.asList();
        if (items.empty())
            return defaultValue.toJson();
        // The first element decides for the whole list; a later one that is neither a record nor a
        // file becomes an attachment with empty fields.
        if (!crmIsFileObject(items.front()))
            return value.toJson();
        Json out = Json::array();
        for (const auto& item : items) {
            if (auto record = item.objectAs<OAFileCenterRecord>())
                out.push_back(crmAttachmentOf(record->file().get(), record->Id()));
            else
                out.push_back(crmAttachmentOf(item.objectAs<OAFileCenterFile>().get(), ""));
        }
        return out;
    }
    return value.toJson();
}

Json crmParamFromValueOrEmpty(const GNValue& value, CrmParamFailure* failure)
{
    return crmParamFromValue(value, GNValue::text(""), failure);
}

BaseRequestDelegate& BaseRequestDelegate::share()
{
    // Built inside a static member because the constructor is protected.
    static BaseRequestDelegate instance;
    return instance;
}
