#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "files/FileItems.h"
#include "platform/foundation/Json.h"

class Contact;
class CrmCustomer;
class VoteModel;

// The members of a compose body that every composer shares, in the form a
// send (mode 0) or a draft (mode 1) takes, and what a draft gives back.

enum class ComposeMode { send = 0, draft = 1 };

// "newAttachments": one dictionary per file in order (a record gives its
// file). A send carries the file's metadata ("length" a number); a draft the
// six keys "id", "url", "name", "length" (decimal text), "version", "type",
// missing values left out. Absent without files.
Json composeFileList(const std::vector<FileItem>& files, ComposeMode mode);

// The contacts whose display name occurs in the text, in order.
std::vector<std::shared_ptr<Contact>> validateAtContacts(const std::vector<std::shared_ptr<Contact>>& contacts,
                                                         const std::string& text);
// "atUser" and "atGroup", always present: the mentions still named in the
// body (trimmed of white space and line breaks).
void setComposeAtMembers(Json& body, const std::vector<std::shared_ptr<Contact>>& atContacts,
                         const std::vector<std::shared_ptr<Contact>>& atGroupContacts, const std::string& content);
// The text a mention inserts at the cursor: "@name " after a space, else " @name ".
std::string composeMentionInsertion(const std::string& textBeforeCursor, const std::string& fullname);

// "customerId" of the first customer, and "associateCustomer" {"id", "name"}
// when it has both.
void setComposeCustomer(Json& body, const std::vector<std::shared_ptr<CrmCustomer>>& customers);
// The customer of a draft's "associateCustomer"; needs a non-empty id and name.
std::shared_ptr<CrmCustomer> composeCustomerFromDraft(const Json& draft);

// "elementsObject" {"voteList": [{"id", "title"}]} of the first vote; absent without one.
Json composeVoteElements(const std::vector<VoteModel>& votes);
// The votes of a draft's "elementsObject".
std::vector<VoteModel> composeVotesFromDraft(const Json& draft);

// The files of a draft's "newAttachments".
std::vector<FileItem> composeFilesFromDraft(const Json& draft);
// "receiptRequired" read as an integer above 0.
bool composeReceiptFromDraft(const Json& draft);

// A draft's visible scope. The stored "groupScopeInfo" holds departments and
// chat groups together: each goes back to its own list, and the group scope
// sent again is the stored one, in its order.
struct ComposeScope {
    std::vector<std::shared_ptr<Contact>> users;
    std::vector<std::shared_ptr<Contact>> departments;
    std::vector<std::shared_ptr<Contact>> groups;
    std::vector<std::shared_ptr<Contact>> groupAndDepartments;
};
ComposeScope composeScopeFromDraft(const Json& draft);
