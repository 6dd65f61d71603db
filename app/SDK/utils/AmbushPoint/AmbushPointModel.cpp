/*
 * Builds usage events either fresh from a code and a time or back from stored text, stamping both
 * with the user and organisation current at that moment.
 */
#include "SDK/utils/AmbushPoint/AmbushPointModel.h"

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/QZUser.h"
#include "platform/foundation/RunLoop.h"

void AmbushPointModel::stampNow()
{
    createTime_ = platform::RunLoop::main().now();
    const auto& user = QZUser::currentUser();
    userId_ = user.userId();
    companyId_ = user.organizationId().value_or("");
}

AmbushPointModel AmbushPointModel::initWithLogTime(double timeSeconds, const std::string& code)
{
    AmbushPointModel event;
    event.stampNow();
    event.l_time_ = timeSeconds;
    event.l_type_ = code;
    // Seconds become whole milliseconds: 1700000000.25 gives 1700000000250.
    event.t_ = jsonNumberAsInt64(Json(timeSeconds * 1000));
    event.a_ = code;
    event.log_ = jsonStringFromObject(Json { { "t", event.t_ }, { "a", code } });
    return event;
}

AmbushPointModel AmbushPointModel::initWithDictionary(const Json& dict)
{
    AmbushPointModel event;
    // The stamp describes this rebuilding, not the original recording; l_time_ and l_type_ keep
    // their defaults, and only t_ and a_ come from the text.
    event.stampNow();
    event.log_ = nonNilString(jsonObjectAtPath(dict, "log"));
    const auto logged = dictionaryWithJsonString(event.log_);
    event.t_ = jsonIntegerAtPath(logged, "t", 0);
    event.a_ = jsonStringAtPath(logged, "a");
    return event;
}
