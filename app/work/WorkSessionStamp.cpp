/*
 * Copies the user id, organisation id and API base as they stand at the call; a missing
 * organisation becomes empty text.
 */
#include "work/WorkSessionStamp.h"

#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/ServerEnvironment.h"

WorkSessionStamp WorkSessionStamp::current()
{
    WorkSessionStamp stamp;
    const auto& user = QZUser::currentUser();
    stamp.userId_ = user.userId();
    stamp.organizationId_ = user.organizationId().value_or("");
    stamp.apiBase_ = ServerEnvironment::instance().API_BASE_URL();
    return stamp;
}
