/*
 * Puts the project's permission checks in front of the inherited comment and like actions: a
 * refused tap shows a short message and stops there, an allowed one goes on to the base class.
 */
#include "projects/KVDActivityDetailVC.h"

#include "SDK/customViews/AlertBox.h"
#include "SDK/customViews/KVDUI.h"

KVDActivityDetailVC::KVDActivityDetailVC()
{
    setTitleForType("动态");
}

void KVDActivityDetailVC::viewWillAppear(bool animated)
{
    ShareDetailVC::viewWillAppear(animated);
    KVDUI::greenIt(*this);
}

void KVDActivityDetailVC::viewWillDisappear(bool animated)
{
    ShareDetailVC::viewWillDisappear(animated);
    // Undoes the green set on appearing.
    KVDUI::blueIt(*this);
}

void KVDActivityDetailVC::comment(const std::optional<std::string>& commentId, const std::shared_ptr<Contact>& user)
{
    if (!canCommentToActivity_) {
        AlertBox::showMessage(kNoComment, 1);
        return;
    }
    ShareDetailVC::comment(commentId, user);
}

void KVDActivityDetailVC::like()
{
    if (!canClickPraise_) {
        AlertBox::showMessage(kNoPraise, 1);
        return;
    }
    ShareDetailVC::like();
}
