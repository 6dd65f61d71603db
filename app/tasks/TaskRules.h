#pragma once
#include <cstdint>
#include <string>
#include <utility>

#include "contacts/Contact.h"

class QRBTask;

// What a user may do with a task, and the tests the task screens ask before
// they offer something. Every rule takes the signed-in user's id; an empty id
// (nobody signed in) or a task without creator never grants anything.

// The status action the task detail offers the user.
enum class TaskStatusAction : std::uint64_t {
    CompleteMyPart = 0,    // "完成任务"
    WithdrawMyPart = 1,    // "取消完成"
    ConfirmCompletion = 2, // "确认完成"
    Reopen = 3,            // "重新打开"
    Nothing = 4,
};

bool isTaskCreator(const QRBTask& task, const std::string& userId);
bool isPricipal(const QRBTask& task, const std::string& userId);
bool isOnlyPrincipal(const QRBTask& task, const std::string& userId);
bool isOnlyCreater(const QRBTask& task, const std::string& userId);
bool isPrincipalAndCreater(const QRBTask& task, const std::string& userId);
bool haveComplete(const QRBTask& task, const std::string& userId);
// The creator of an ancestor, a leader of the task's project, or the creator.
bool canDelete(const QRBTask& task, const std::string& userId);
bool canEdit(const QRBTask& task, const std::string& userId);
bool canOpenOrCloseTask(const QRBTask& task, const std::string& userId);
bool canChangeCustomer(const QRBTask& task, const std::string& userId);
TaskStatusAction statusAction(const QRBTask& task, const std::string& userId);
bool likedByCurrentUser(const QRBTask& task, const std::string& userId);

bool isProjectTask(const QRBTask& task);
bool isPropertyAllHaveValue(const QRBTask& task);
// The priority plays no part: the property panel tests it by itself.
bool isPropertyEmpty(const QRBTask& task);
// 2 for an open task, 0 for a completed one, else unset.
std::uint64_t nextStatusToToggle(const QRBTask& task);
// The due date lies before now (milliseconds); no due date counts as overdue.
bool overDue(const QRBTask& task, std::int64_t nowMilliseconds);
std::string descriptionForStatus(std::uint64_t status);
std::string descriptionForPriority(std::uint64_t priority);
bool isPrincipalUserComplete(const QRBTask& task, const Contact& principal);
bool isAllDone(const QRBTask& task);
std::size_t likeListCount(const QRBTask& task);

// A new cc selection split into the plain scope and the mentioned part: a
// recipient mentioned before and still selected stays mentioned, a new one
// is plain, one no longer selected drops out.
std::pair<Contact::List, Contact::List> getScopeAndAtScopeFromNewSelectedUserContacts(
    const Contact::List& users, const Contact::List& departments, const Contact::List& groups, const QRBTask& task);
void setScopeAndAtScopeFromNewSelectedUserContacts(
    QRBTask& task, const Contact::List& users, const Contact::List& departments, const Contact::List& groups);
