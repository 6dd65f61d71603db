#include "contacts/ContactsScreens.h"

#include "AppLifecycleHooks.h"
#include "PushHooks.h"
#include "contacts/QZContactDoc.h"
#include "contacts/MemberScreens.h"

void registerContactsScreens()
{
    auto& lifecycle = AppLifecycleHooks::shared();
    lifecycle.openContactDoc = [] { QZContactDoc::instance().openContactDoc(); };
    lifecycle.closeContactDoc = [] { QZContactDoc::instance().closeContactDoc(); };
    // Login success, the catch-up after a reconnect and the
    // "security"/"contacts/update" push all ask through this one entry.
    PushHooks::shared().synchronizeContact = [] { QZContactDoc::instance().synchronizeContact(); };

    // Member pages, member and department administration, invitations.
    registerMemberScreens();
}
