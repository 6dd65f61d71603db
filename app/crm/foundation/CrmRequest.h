#pragma once
#include <functional>
#include <string>

#include "crm/foundation/forms/GNValue.h"
#include "platform/foundation/Json.h"

// Every CRM request goes through these functions over QZClient. On success
// the block gets the reply wrapper {"data": the envelope's "data" as it came
// (absent when the envelope had none), "status": "0"}; on any other status
// the failure block gets the message and the status as the client gave them
// ("未知错误" for a refusal without a message; "您当前的网络状况不佳或者不可用"
// and "1" for no JSON or no connection). Both blocks are optional and run on
// the main thread, at most once; a reply of an earlier session or a 401 calls
// neither. A method code outside 0 to 3 sends nothing and calls nothing.
using CrmSuccessBlock = std::function<void(const Json& reply)>;
using CrmFailureBlock = std::function<void(const std::string& message, const std::string& status)>;

void crmSendRequest(int method, const std::string& path, const Json& params, CrmSuccessBlock success,
                    CrmFailureBlock failure);
void crmGetRequest(const std::string& path, const Json& params, CrmSuccessBlock success, CrmFailureBlock failure);
void crmPostRequest(const std::string& path, const Json& params, CrmSuccessBlock success, CrmFailureBlock failure);
void crmDeleteRequest(const std::string& path, const Json& params, CrmSuccessBlock success, CrmFailureBlock failure);
// A GET as above whose block is handed the reply wrapper to keep or take
// apart (a page's rows go on to the cache's queue without a copy).
using CrmReplyTaker = std::function<void(Json&& reply)>;
void crmGetRequestTakingReply(const std::string& path, const Json& params, CrmReplyTaker success,
                              CrmFailureBlock failure);

// Why a value could not become a request parameter: a picture that did not
// upload. The first failure is kept; the caller refuses the save with its
// message instead of sending the record without the picture.
struct CrmParamFailure {
    bool failed = false;
    std::string message;
    void note(const std::string& m)
    {
        if (!failed) {
            failed = true;
            message = m;
        }
    }
};

// A model value as a request parameter. Dates become milliseconds since 1970
// of their whole seconds; a picture is uploaded (CrmUtil::postImage) and
// becomes its id (the default when the upload fails). A list with a text
// default becomes its elements' non-empty texts joined with "," (pictures
// by their URL, nested lists joined alike; numbers and dates are left out,
// which is why option ids are read as texts); with a list
// default, a list of file-centre records or files becomes attachment
// dictionaries. Anything else goes as it is. No value gives the default.
Json crmParamFromValue(const GNValue& value, const GNValue& defaultValue, CrmParamFailure* failure = nullptr);
// The same with "" as default.
Json crmParamFromValueOrEmpty(const GNValue& value, CrmParamFailure* failure = nullptr);

// The base of the CRM request groups, which are used through their static
// operations only. It holds no state.
class BaseRequestDelegate {
public:
    // One shared instance of this class itself, made on first use.
    static BaseRequestDelegate& share();

protected:
    BaseRequestDelegate() = default;
};
