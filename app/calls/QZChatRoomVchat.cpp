/*
 * Starts a call from a chat room. launchVchatInRoom needs a conversation with a target and a
 * signed-in user, leaves a call already running to QRBVchatStore, and then launches directly for
 * target type "2" or through the member picker otherwise. The picker's OK handler hands the chosen
 * ids, plus the user's own, to the block that launches.
 */
#include "calls/QZChatRoomVchat.h"

#include "SDK/NetClient/AppGlue.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "calls/QRBVchatStore.h"
#include "chat/QZChatRoom.h"
#include "chat/Thread.h"
#include "contacts/QZContactDoc.h"
#include "contacts/QZGroupContactBookViewController.h"

namespace QZChatRoomVchat {

void launchVchatInRoom(QZChatRoom& room)
{
    auto thread = room.thread();
    if (!thread || thread->targetId().empty() || currentUserId().empty())
        return;
    // Holds the conversation, not the room, so the launch does not depend on the room still
    // existing.
    QRBVchatStore::checkAndAlertWhenCurrentSessionExistsAndTryToPresentCurrentSessionDoOnInsist([thread] {
        if (thread->targetType() == "2") {
            QRBVchatStore::currentStore()->launchWithMessageThread(thread, { thread->targetId() });
            return;
        }
        selectMemberInChatRoomThenDo(thread, [thread](const std::vector<std::string>& ids) {
            QRBVchatStore::currentStore()->launchWithMessageThread(thread, ids);
        });
    }, nullptr);
}

void selectMemberInChatRoomThenDo(const std::shared_ptr<Thread>& thread, std::function<void(const std::vector<std::string>&)> block)
{
    const std::string me = currentUserId();
    if (me.empty()) {
        AlertBox::showMessage(kNoUserText, 1);
        return;
    }
    auto picker = QZGroupContactBookViewController::create();
    picker->setScreenTitle(kPickerTitle);
    picker->setParentGroup(Contact::createWithSpecialGroup(Contact::kGroupThreadMember, thread->targetId()));
    picker->setBSelMode(true);
    picker->setBSingleSel(false);
    if (auto mine = QZContactDoc::instance().getContactWithId(me))
        picker->setSelNoChangedIds({ mine });
    picker->setOnOKSel([me, block](const Contact::List& chosen) {
        auto ids = Contact::qzcr_convertContactsToUserIds(chosen).value_or(std::vector<std::string> {});
        if (ids.empty()) {
            AlertBox::showMessage(kNobodyChosenText, 1);
            return;
        }
        // Added only after the empty check; added earlier, it would make choosing nobody pass as a
        // choice.
        ids.push_back(me);
        // Closes the picker while it is still on top, before the block can open another screen
        // over it.
        popOrDismissTop(true);
        if (block)
            block(ids);
    });
    openViewController(picker);
}

}
